/*
 * Implements the decode subcommand: it parses the options by hand, opens the input with
 * ov::ordovik, and sets memory limit, threads, region and discard level on that decoder. It then
 * fetches either the window's float amplitudes or its grey bitmap and hands the result to the
 * writer chosen by the output suffix. Every argument check and the open happen before any output
 * is produced, and the summary lines are printed only after the writer reports success. Usage
 * mistakes return through usageError, while open, decode and write failures return 1 through fail.
 */
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "common/parse_number.h"
#include "image/image_writer.h"
#include "image/ordovik.h"

namespace {

const char* const kHelp =
    "Usage: ordovik decode FILE [--level L] [--region X Y W H] [--max-memory MIB]\n"
    "                      [--threads N] --out OUT.png|OUT.pgm|OUT.f32\n"
    "\n"
    "Decodes one window of an Ordovik file's section (or of a plain JP2 file) as the viewer\n"
    "does, and writes it:\n"
    "  .png, .pgm  the grey bitmap (8-bit grey): signed sections white at and below zero,\n"
    "              darkening to black at half the window's largest amplitude; unsigned\n"
    "              sections from black (smallest) to white (largest)\n"
    "  .f32        the window's amplitudes as raw little-endian 32-bit floats, one row per\n"
    "              time sample from the top, each row the window's traces left to right,\n"
    "              nothing else in the file\n"
    "\n"
    "  --level L          resolution levels to discard (each halves width and height); at\n"
    "                     most the file's wavelet levels. Default: the overview level the\n"
    "                     viewer opens with (longer side near 1000 samples)\n"
    "  --region X Y W H   the window in full-resolution pixels (X = first trace, Y = first\n"
    "                     sample, W traces, H samples). Default: the whole section\n"
    "  --out PATH         output file; its extension chooses the format\n"
    "  --max-memory MIB   memory the decode may take, in MiB (default 768): the window's\n"
    "                     samples (8 bytes each) and the coding structures of its tiles;\n"
    "                     a larger decode is refused before anything is allocated\n"
    "  --threads N        decode threads, 1 to 64 (default: one per processor this\n"
    "                     process may run on, at most 8; small windows use one)\n"
    "\n"
    "Prints the decoded window at the reduced resolution:\n"
    "    level 2: 1000 x 500 at (250, 0)\n"
    "and the window's amplitude range (for bitmaps, the range mapped to grey).\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be opened or decoded or the output\n"
    "cannot be written (nothing is left behind then), 2 on wrong usage.\n";

// A whole number from lo to hi, as C's strtoll reads it.
bool parseInt(const std::string& s, long long lo, long long hi, long long& out) {
    // Accepts only what parseNumber yields as a long long, with C-style leading white space
    // allowed. The bounds are inclusive, so parseInt("32", 0, 32, v) succeeds, while "33" fails
    // without touching out.
    const auto v = ov::parseNumber<long long>(s, {.leadingSpace = ov::cSpace});
    if (!v || *v < lo || *v > hi) return false;
    out = *v;
    return true;
}

// Case-sensitive suffix test, so ".PNG" does not match. The size check comes first so that
// s.size() - tail.size() cannot wrap; for example, "a.pn" against ".png" is simply false.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int usage(const std::string& message) { return ov::cli::usageError("decode", message); }

int fail(const std::string& message) {
    std::fprintf(stderr, "ordovik decode: %s\n", message.c_str());
    return 1;
}

int runDecode(const std::vector<std::string>& args) {
    // Checked before any option is parsed, so when wantsHelp recognises a help request the other
    // arguments are never validated.
    if (ov::cli::wantsHelp(args)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    std::string file, out;
    std::optional<long long> level;
    std::optional<ov::Roi> region;
    // Left at 0 when --max-memory is absent, and passed to setMemoryLimit as 0; threads likewise
    // stays 0 without --threads.
    std::uint64_t maxMemory = 0;
    int threads = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--level") {
            long long v;
            if (i + 1 >= args.size() || !parseInt(args[i + 1], 0, 32, v))
                return usage("--level needs a number from 0 to 32");
            level = v;
            ++i;
        } else if (a == "--region") {
            long long v[4];
            // With i on the option, i + 4 is the index of H, so i + 4 >= size means at least H is
            // missing.
            if (i + 4 >= args.size()) return usage("--region needs X Y W H");
            for (int k = 0; k < 4; ++k)
                if (!parseInt(args[i + 1 + k], k < 2 ? 0 : 1, 0x7FFFFFFF, v[k]))
                    return usage("--region needs X Y >= 0 and W H >= 1, got '" + args[i + 1 + k] +
                                 "'");
            region = ov::Roi{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                             static_cast<std::int32_t>(v[2]), static_cast<std::int32_t>(v[3])};
            i += 4;
        } else if (a == "--max-memory") {
            long long v;
            if (i + 1 >= args.size() || !parseInt(args[i + 1], 1, 1 << 30, v))
                return usage("--max-memory needs a number of MiB from 1");
            // Converts MiB to bytes: 768 becomes 768 << 20 = 805306368, and the 1 << 30 cap keeps
            // the result well inside 64 bits.
            maxMemory = static_cast<std::uint64_t>(v) << 20;
            ++i;
        } else if (a == "--threads") {
            long long v;
            if (i + 1 >= args.size() || !parseInt(args[i + 1], 1, 64, v))
                return usage("--threads needs a number from 1 to 64");
            threads = static_cast<int>(v);
            ++i;
        } else if (a == "--out") {
            if (i + 1 >= args.size()) return usage("--out needs a file name");
            out = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return usage("unknown option '" + a + "'");
        } else if (file.empty()) {
            file = a;
        } else {
            return usage("more than one input file");
        }
    }
    if (file.empty()) return usage("no file given");
    if (out.empty()) return usage("no --out file given");
    enum class Format { Png, Pgm, F32 } format;
    if (endsWith(out, ".png")) format = Format::Png;
    else if (endsWith(out, ".pgm")) format = Format::Pgm;
    else if (endsWith(out, ".f32")) format = Format::F32;
    else return usage("the output must end in .png, .pgm or .f32");

    ov::ordovik decoder;
    if (!decoder.open(file)) return fail(decoder.last_error());
    // A plain JP2 file decodes, scaled by 255; an Ordovik file whose header record cannot be
    // read is damaged, and its samples would come out at a scale it does not have.
    if (decoder.header_record_damaged()) return fail(decoder.header_record_error());
    ov::cli::printWarnings("decode", decoder.header_warnings());
    if (!decoder.scale_warning().empty())
        std::fprintf(stderr, "ordovik decode: warning: %s\n", decoder.scale_warning().c_str());
    decoder.setMemoryLimit(maxMemory);
    decoder.setThreads(threads);
    if (region) decoder.roi = *region;
    // Without --level, the decoder's current level is written back unchanged; with it, the
    // requested value is set.
    decoder.discard_levels(level ? static_cast<std::int32_t>(*level) : decoder.discard_levels());
    // Only requests above number_of_dwt_levels() trigger the message, which prints
    // discard_levels() as read back after setting, not the number asked for.
    if (level && *level > decoder.number_of_dwt_levels())
        std::fprintf(stderr,
                     "ordovik decode: the file has %d wavelet levels; decoding at level %d\n",
                     decoder.number_of_dwt_levels(), decoder.discard_levels());
    // Read back from the decoder rather than taken from level, so the no-samples message and the
    // summary report the decoder's value.
    const int used = decoder.discard_levels();

    const std::string noSamples = "the region holds no samples at level " + std::to_string(used);
    // Starts as a successful zero so that either branch can assign its writer's result. An empty
    // window or bitmap is reported with noSamples instead of being written.
    ov::Result<std::uint64_t> written = std::uint64_t{0};
    if (format == Format::F32) {
        auto window = decoder.get_current_window_data();
        if (!window) return fail(window.error());
        if (window->empty()) return fail(noSamples);
        written = ov::writeF32(out, *window);
    } else {
        auto bitmap = decoder.bitmap();
        if (!bitmap) return fail(bitmap.error());
        if (bitmap->empty()) return fail(noSamples);
        written = format == Format::Png ? ov::writePng(out, *bitmap) : ov::writePgm(out, *bitmap);
    }
    if (!written) return fail(written.error());
    // Printed from decoder.roi after the decode, not from the --region values.
    std::printf("level %d: %d x %d at (%d, %d)\n", used, decoder.roi.width, decoder.roi.height,
                decoder.roi.x, decoder.roi.y);
    // xmin, xmax and maxvalue() are read only after the window or bitmap was fetched.
    std::printf("amplitudes %g to %g (scale %g)\n", static_cast<double>(decoder.xmin),
                static_cast<double>(decoder.xmax), static_cast<double>(decoder.maxvalue()));
    return 0;
}

ov::cli::Registration reg({"decode", "decode a window of the section to PNG, PGM or raw floats",
                           &runDecode});

}  // namespace
