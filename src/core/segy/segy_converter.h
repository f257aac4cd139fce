#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"

namespace ov {

// How a SEG-Y file becomes an Ordovik file.
struct SegyConvertOptions {
    int precision = 16;  // bits per image sample (8 to 24)
    // Wavelet levels; -1 = enough for an overview of about 1000 pixels along the longer side,
    // and at least 5.
    int levels = -1;
    int tileSize = 1024;  // square tiles; 0 = the whole image in one tile
    bool lossless = true;
    double rate = 0;         // lossy: target bits per sample
    int threads = 0;         // OpenJPEG worker threads; 0 = one per core
    bool overwrite = false;  // replace an existing output file
    // Place traces of differing delays on one time grid (true), or keep row r = sample r.
    bool alignDelays = true;
};

// What a conversion did, for the user.
struct SegyConversion {
    std::uint64_t traces = 0;
    std::uint32_t samplesPerTrace = 0;
    std::uint32_t imageHeight = 0;
    int levels = 0;
    double step = 1;  // amplitude of one image sample unit
    double transformGain = 0;
    std::uint64_t fileSize = 0;
    std::vector<std::string> warnings;
};

// (stage, done, total): stages are "trace headers", "amplitudes" and "encoding". Answering
// false cancels the conversion (which then fails with "cancelled" and leaves no output).
using SegyConvertProgress = std::function<bool(const char* stage, std::uint64_t, std::uint64_t)>;

// Converts `input` into the Ordovik file `output`: the section image (one column per trace,
// one row per sample on the line's common time grid, signed), then the sxml header record.
// Works in a temporary file beside the output and renames it at the end, so a failure leaves
// no output (and an existing one untouched).
Result<SegyConversion> convertSegyToOrdovik(const std::string& input, const std::string& output,
                                            const SegyConvertOptions& options,
                                            const SegyConvertProgress& progress = {});

// The wavelet levels chosen for an image when none are asked for.
int defaultWaveletLevels(std::uint64_t width, std::uint64_t height);

}  // namespace ov
