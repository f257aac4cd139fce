/*
 * Writes synthetic SEG-Y files for tests and predicts the values their samples read back as.
 * writeSyntheticSegy streams the textual header, the binary header, blank extended headers and
 * then each trace's header and samples, applying the test's callbacks after the defaults.
 * storedAmplitude applies the writer's per-format conversion, so a test can compare read samples
 * exactly.
 */
#include "support/segy_builder.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>

#include "segy/ebcdic.h"
#include "segy/ibm_float.h"
#include "segy/segy_headers.h"

namespace ov::test {

namespace {

// Appends the low `bytes` bytes of v, most significant first when be: 0x1234 in 2 bytes gives 12
// 34, otherwise 34 12.
void put(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes, bool be) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = be ? 8 * (bytes - 1 - i) : 8 * i;
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// Clamps before rounding so out-of-range amplitudes saturate instead of wrapping; nearbyint in the
// default rounding mode takes halves to even, so 2.5 becomes 2.
std::int64_t clampRound(double v, double lo, double hi) {
    return static_cast<std::int64_t>(std::nearbyint(std::fmin(std::fmax(v, lo), hi)));
}

}  // namespace

// Integers from -101 to 101: trace 0 gives -1 at sample 0 and 64 at sample 1 (round(100·sin 0.7) =
// 64, plus 1, minus 1).
double defaultAmplitude(int trace, int sample) {
    return std::round(100.0 * std::sin(0.7 * sample + 0.3 * trace)) + (sample % 3) - 1;
}

// IBM floats go through an encode and decode round trip, integer formats are clamped and rounded
// as the writer does, IEEE singles through a float cast.
double storedAmplitude(double v, std::uint16_t format) {
    switch (format) {
    case 1:
        return ibmToDouble(doubleToIbm(v));
    case 2:
        return static_cast<double>(clampRound(v, -2147483648.0, 2147483647.0));
    case 3:
        return static_cast<double>(clampRound(v, -32768, 32767));
    case 5:
        return static_cast<double>(static_cast<float>(v));
    case 8:
        return static_cast<double>(clampRound(v, -128, 127));
    default:
        return v;
    }
}

bool writeSyntheticSegy(const std::string& path, const SyntheticSegy& synth) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) return false;
    const bool be = synth.bigEndian;

    std::vector<std::uint8_t> text(segyTextualHeaderSize);
    for (int line = 0; line < 40; ++line)
        for (int col = 0; col < 80; ++col) {
            char c = ' ';
            if (line < static_cast<int>(synth.textLines.size()) &&
                col < static_cast<int>(synth.textLines[line].size()))
                c = synth.textLines[line][col];
            const auto uc = static_cast<unsigned char>(c);
            text[line * 80 + col] = synth.ebcdic ? latin1ToEbcdic(uc) : uc;
        }
    if (std::fwrite(text.data(), 1, text.size(), f.get()) != text.size()) return false;

    BinaryFileHeader bh;
    bh.sample_interval_in_microseconds = synth.intervalUsec;
    bh.number_of_samples_per_data_trace = static_cast<std::uint16_t>(synth.samples);
    bh.data_sample_format_code = synth.format;
    bh.number_of_extended_Textual_files = static_cast<std::int16_t>(synth.extendedHeaders);
    // Set before the binaryHeader callback, so a test can still override the revision.
    if (synth.extendedHeaders) bh.SEG_Y_Format_Revision_Number = 0x0100;
    if (synth.binaryHeader) synth.binaryHeader(bh);
    std::uint8_t bin[segyBinaryHeaderSize];
    encodeBinaryFileHeader(bh, be, bin);
    if (std::fwrite(bin, 1, sizeof bin, f.get()) != sizeof bin) return false;
    // A space in EBCDIC (0x40) or ASCII (0x20), matching the main header's coding.
    const std::uint8_t blank = synth.ebcdic ? 0x40 : 0x20;
    for (int e = 0; e < synth.extendedHeaders; ++e) {
        std::vector<std::uint8_t> block(segyTextualHeaderSize, blank);
        if (std::fwrite(block.data(), 1, block.size(), f.get()) != block.size()) return false;
    }

    // Bytes per sample; a format not handled below gets this many zero bytes per sample.
    const int bps = (synth.format == 3) ? 2 : (synth.format == 8) ? 1 : 4;
    std::vector<std::uint8_t> trace;
    for (int i = 0; i < synth.traces; ++i) {
        BinaryTrace th;
        th.trace_in_line = th.trace_in_file = static_cast<std::uint32_t>(i + 1);
        th.trace_in_lineSpecified = th.trace_in_fileSpecified = true;
        // The count written is fixed here; a traceHeader callback that changes
        // number_of_samples_in_trace changes only the header, which lets a test make a header
        // disagree with its data.
        const int samples = synth.traceSamples ? synth.traceSamples(i) : synth.samples;
        th.number_of_samples_in_trace = static_cast<std::uint16_t>(samples);
        th.number_of_samples_in_traceSpecified = true;
        th.sample_interval_usec = synth.intervalUsec;
        th.sample_interval_usecSpecified = true;
        if (synth.traceHeader) synth.traceHeader(i, th);
        // The buffer is reused: reset to a zeroed header, encoded, then the samples are appended
        // after it.
        trace.assign(segyTraceHeaderSize, 0);
        encodeTraceHeader(th, be, trace.data());
        for (int s = 0; s < samples; ++s) {
            const double v = synth.amplitude ? synth.amplitude(i, s) : defaultAmplitude(i, s);
            switch (synth.format) {
            case 1:
                put(trace, doubleToIbm(v), 4, be);
                break;
            case 2:
                // A negative value keeps its two's-complement bits through the unsigned cast.
                put(trace, static_cast<std::uint32_t>(clampRound(v, -2147483648.0, 2147483647.0)),
                    4, be);
                break;
            case 3:
                put(trace, static_cast<std::uint16_t>(clampRound(v, -32768, 32767)), 2, be);
                break;
            case 5:
                put(trace, std::bit_cast<std::uint32_t>(static_cast<float>(v)), 4, be);
                break;
            case 8:
                put(trace, static_cast<std::uint8_t>(clampRound(v, -128, 127)), 1, be);
                break;
            default:
                put(trace, 0, bps, be);
                break;
            }
        }
        if (std::fwrite(trace.data(), 1, trace.size(), f.get()) != trace.size()) return false;
    }
    // Reports whether the buffered data reached the file; the file is closed when f goes out of
    // scope.
    return std::fflush(f.get()) == 0;
}

}  // namespace ov::test
