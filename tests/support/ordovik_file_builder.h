#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"

namespace ov::test {

// The section image of a test file: a synthetic line (a sea floor and layered reflectors
// that undulate across the traces, plus deterministic noise), or the test's own samples.
struct SectionParams {
    int width = 64;   // traces (image columns)
    int height = 48;  // samples per trace (image rows)
    int precision = 16;
    bool isSigned = true;  // signed: wavelet amplitudes; unsigned: their envelope
    int levels = 3;        // wavelet levels
    int tileWidth = 0;     // 0 = single tile
    int tileHeight = 0;
    bool lossless = true;  // 5/3 reversible; false = 9/7 at compressionRatio
    double compressionRatio = 8;
    bool plt = false;
    bool tlm = false;
    std::vector<std::pair<int, int>> precincts;
    std::uint32_t seed = 1;
    double noise = 0.05;  // noise amplitude as a fraction of full scale
    int threads = 1;
    // When set, sample (trace, row) of the image; must fit precision and sign.
    std::function<std::int32_t(int trace, int sample)> sampleAt;
};

// The integer sample the encoder is given at (trace, sample); lossless files decode to it.
std::int32_t sectionSample(const SectionParams& p, int trace, int sample);

// Writes just the JP2 file of the section (a plain JP2 file: no sxml box).
Result<std::uint64_t> writeSectionJp2(const std::string& path, const SectionParams& p);

// How the trace headers of the sxml record are generated, trace i from trace 0 by steps.
struct TraceHeaderParams {
    bool withTimes = true;  // false: time fields stay 0 and the bounding box carries no times
    int year = 2018, dayOfYear = 71, hour = 13, minute = 56, second = 40, millisecond = 0;
    double traceIntervalMs = 250;
    // 1 = length (metres), 2 = seconds of arc, 3 = decimal degrees, 4 = packed DDDMMSS.
    std::uint16_t coordinateUnits = 2;
    std::int16_t coordinateScalar = -1000;  // SEG-Y: negative divides, positive multiplies
    double startX = -91.6, startY = 16.1;   // degrees (units 2-4) or metres (units 1)
    double stepX = 1e-5, stepY = 2e-6;
    // When set, (x, y) of trace i in the same units, instead of start + i * step.
    std::function<std::pair<double, double>(int trace)> positionAt;
    double waterDepth = 20;  // metres at trace 0
    double waterDepthStep = 0.01;
    std::int16_t elevationScalar = -10;
    std::int16_t delayMs = 0;
    std::uint16_t sampleIntervalUs = 66;
    bool sideScan = false;  // trace_id_code 25 instead of 1
    std::int32_t firstTrcNum = 1;
};

// One box of raw bytes (type: four characters).
struct RawBox {
    std::string type;
    std::string payload;
};

struct OrdovikFileParams {
    SectionParams image;
    TraceHeaderParams traces;
    double transformGain = 2;
    int significantBits = 0;  // 0 = the image precision
    bool withSxml = true;     // false: a plain JP2 file
    std::optional<horizontoplevel> hxml;
    std::vector<RawBox> foreignBoxes;   // right after the codestream, before sxml
    std::vector<RawBox> trailingBoxes;  // after sxml and hxml
    bool zeroLengthLastBox = false;     // the last box's length field becomes 0
    // A JP2 file already written by writeSectionJp2 with these image parameters, copied
    // instead of encoding again (large benchmark lines).
    std::string imageFrom;
};

// The header record a file built from these parameters carries (no file needed).
JPEG2000_SEGY makeHeaderRecord(const OrdovikFileParams& p);

// Writes the whole Ordovik file; throws std::runtime_error with the reason on failure.
void buildOrdovikFile(const std::string& path, const OrdovikFileParams& p = {});

}  // namespace ov::test
