#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/binary_file_header.h"
#include "model/binary_trace.h"

namespace ov::test {

// A SEG-Y file made up in a test: each test states the format, byte order, text coding and
// header values that show its case. Samples are written trace by trace, so large files for the
// benchmarks never sit in memory.
struct SyntheticSegy {
    std::uint16_t format = 3;  // 1 IBM float, 2 int32, 3 int16, 5 IEEE float, 8 int8
    bool bigEndian = true;
    bool ebcdic = true;
    int traces = 8;
    int samples = 16;
    std::uint16_t intervalUsec = 1000;
    int extendedHeaders = 0;             // written as that many blank 3200-byte blocks
    std::vector<std::string> textLines;  // line i goes to columns 1-80 of line i (blank-padded)
    // Amplitude of a sample; integer formats round it. Default: a small pattern of both signs.
    std::function<double(int trace, int sample)> amplitude;
    // When set, trace i has this many samples (and says so in its header) instead of
    // `samples`: a file of variable-length traces.
    std::function<int(int trace)> traceSamples;
    // Adjusts the binary header / a trace header after the defaults are set.
    std::function<void(BinaryFileHeader&)> binaryHeader;
    std::function<void(int trace, BinaryTrace&)> traceHeader;
};

// Writes the file; answers false (and leaves what was written) when the disk refuses.
[[nodiscard]] bool writeSyntheticSegy(const std::string& path, const SyntheticSegy& synth);

// The default amplitude pattern and the value a sample takes once stored in `format`.
double defaultAmplitude(int trace, int sample);
double storedAmplitude(double value, std::uint16_t format);

}  // namespace ov::test
