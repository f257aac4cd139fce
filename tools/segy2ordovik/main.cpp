// segy2ordovik: converts a SEG-Y file into an Ordovik file (JPEG 2000 section + sxml headers).
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/parse_number.h"
#include "common/version.h"
#include "segy/segy_converter.h"

namespace {

// Printed on stdout for --help; command-line errors only point to it.
const char* const usage =
    "Usage: segy2ordovik IN.sgy OUT.jp2 [options]\n"
    "\n"
    "Converts a SEG-Y file (revision 0 or 1; EBCDIC or ASCII text header; big- or\n"
    "little-endian; sample formats 1 IBM float, 2 int32, 3 int16, 5 IEEE float, 8 int8)\n"
    "into an Ordovik file: a JPEG 2000 image with one column per trace and one row per\n"
    "sample, and an sxml box holding every SEG-Y header.\n"
    "\n"
    "Amplitudes become signed integers of the image precision. Whole-number amplitudes\n"
    "that fit (int16 and int8 files, and others that hold integers) are stored as they\n"
    "are; otherwise the largest absolute amplitude maps to 2^(P-1)-1. The header record's\n"
    "transform_gain gives them back within half a step in lossless mode.\n"
    "\n"
    "Options:\n"
    "  --lossless        reversible 5/3 wavelet, exact samples (default)\n"
    "  --rate R          lossy: irreversible 9/7 wavelet at R bits per sample\n"
    "  --levels N        wavelet levels (default: enough for an overview of about\n"
    "                    1000 pixels, at least 5)\n"
    "  --tile N          square tiles of N samples (default 1024; 0 = a single tile)\n"
    "  --precision P     bits per image sample, 8 to 24 (default 16)\n"
    "  --threads N       encoder threads (default: one per core)\n"
    "  --no-align        keep image row r = sample r of every trace even when the\n"
    "                    recording delay changes along the line (by default traces\n"
    "                    are placed on one time grid from the smallest delay)\n"
    "  --force           replace OUT if it exists\n"
    "  -q, --quiet       no progress and no summary (warnings are still shown)\n"
    "  -h, --help        this text\n"
    "  --version         the program version\n"
    "\n"
    "Warnings (for example headers that disagree on the sample count) go to stderr. On\n"
    "failure the exit status is 1 (2 for a wrong command line) and no output is left.\n";

// Set by Ctrl-C or a termination request: the conversion stops at its next progress report
// and removes its temporary file, instead of dying with a half-written file on disk.
volatile std::sig_atomic_t interrupted = 0;
// Only sets the flag; the progress callback sees it and answers false from then on.
void onSignal(int) { interrupted = 1; }

// Numbers as C's strtol and strtod read them; the options check their ranges.
bool parseInt(const char* text, int& out) {
    const auto v = ov::parseNumber<long>(text, {.leadingSpace = ov::cSpace});
    // Values beyond a million either way are refused before the narrowing cast, so the int cannot
    // overflow; each option then checks its own lower bound.
    if (!v || *v < -1000000 || *v > 1000000) return false;
    out = static_cast<int>(*v);
    return true;
}

bool parseDouble(const char* text, double& out) {
    // Accepts C's special words, hex floats and out-of-range magnitudes, which become zero or
    // infinity instead of failing; out keeps its old value when the text is no number.
    const auto v = ov::parseNumber<double>(text, {.leadingSpace = ov::cSpace,
                                                  .specials = ov::NumberForms::Specials::C,
                                                  .hexFloat = true,
                                                  .underflowToZero = true,
                                                  .overflowToInfinity = true});
    if (v) out = *v;
    return v.has_value();
}

// Status 2 marks a wrong command line, apart from the conversion's failure status 1.
int commandLineError(const std::string& message) {
    std::fprintf(stderr, "segy2ordovik: %s\nTry 'segy2ordovik --help'.\n", message.c_str());
    return 2;
}

// What the command line asks for.
struct CommandLine {
    // Starts at its default values; each option overrides one field.
    ov::SegyConvertOptions options;
    // Positional arguments in order: the SEG-Y input, then the output path.
    std::vector<std::string> files;
    bool quiet = false;
};

// Reads the arguments into `line`; answers the status to end with at once (help, version,
// wrong usage), or nothing.
std::optional<int> readCommandLine(int argc, char** argv, CommandLine& line) {
    ov::SegyConvertOptions& options = line.options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as this option's value by advancing i, or answers null when the
        // option ends the line, as in 'segy2ordovik a b --rate'.
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "-h" || a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("segy2ordovik %s\n", ov::version());
            return 0;
        } else if (a == "--lossless") {
            options.lossless = true;
        } else if (a == "--rate") {
            const char* v = value();
            if (!v || !parseDouble(v, options.rate))
                return commandLineError("--rate needs a number of bits per sample");
            // A rate switches to lossy mode; a later --lossless switches back, so the last of the
            // two wins.
            options.lossless = false;
        } else if (a == "--levels") {
            const char* v = value();
            // 0 is accepted; for --tile the usage gives it the meaning of a single tile.
            if (!v || !parseInt(v, options.levels) || options.levels < 0)
                return commandLineError("--levels needs a whole number from 0");
        } else if (a == "--tile") {
            const char* v = value();
            if (!v || !parseInt(v, options.tileSize) || options.tileSize < 0)
                return commandLineError("--tile needs a whole number of samples");
        } else if (a == "--precision") {
            const char* v = value();
            if (!v || !parseInt(v, options.precision))
                return commandLineError("--precision needs a number of bits");
        } else if (a == "--threads") {
            const char* v = value();
            if (!v || !parseInt(v, options.threads) || options.threads < 0)
                return commandLineError("--threads needs a whole number");
        } else if (a == "--no-align") {
            options.alignDelays = false;
        } else if (a == "--force") {
            options.overwrite = true;
        } else if (a == "-q" || a == "--quiet") {
            line.quiet = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return commandLineError("unknown option " + a);
        } else {
            line.files.push_back(a);
        }
    }
    // Checked after the loop, so -h still answers 0 when no files are given.
    if (line.files.size() != 2) return commandLineError("give one SEG-Y file and one output file");
    return std::nullopt;
}

// Converts with progress on a terminal, stopping cleanly on Ctrl-C; answers the exit status.
int convert(const CommandLine& line) {
    const std::string& output = line.files[1];
    // Progress is drawn only when stderr is a terminal, so redirected logs get no carriage-return
    // lines.
    const bool showProgress = !line.quiet && ::isatty(STDERR_FILENO);
    const char* lastStage = nullptr;
    int lastPercent = -1;
    // Answers false once interrupted is set, before any printing, so a quiet or non-terminal run
    // still stops on Ctrl-C.
    const auto progress = [&](const char* stage, std::uint64_t done, std::uint64_t total) {
        if (interrupted) return false;
        if (!showProgress || total == 0) return true;
        // Whole percent, truncated: done 2,999 of total 1,000,000 gives 299,900 / 1,000,000 = 0%;
        // a total of 0 returned earlier, so there is no division by zero.
        const int percent = static_cast<int>(100 * done / total);
        // Stages are compared by pointer, so each stage is redrawn only when its percent changes.
        if (stage == lastStage && percent == lastPercent) return true;
        lastStage = stage;
        lastPercent = percent;
        std::fprintf(stderr, "\r%-14s %3d%%", stage, percent);
        std::fflush(stderr);
        return true;
    };
    // Handlers are installed just before converting, so Ctrl-C while arguments are read still ends
    // the process at once.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    const auto start = std::chrono::steady_clock::now();
    auto result = ov::convertSegyToOrdovik(line.files[0], output, line.options, progress);
    // Clears the progress line (carriage return, then erase to end of line) before any message,
    // and only when one was drawn.
    if (showProgress && lastStage) std::fputs("\r\033[K", stderr);
    if (!result) {
        if (interrupted) {
            std::fprintf(stderr, "segy2ordovik: interrupted; %s was not written\n", output.c_str());
            // 128 plus SIGINT's number 2, the shell's usual status for Ctrl-C, used here for
            // SIGTERM as well.
            return 130;
        }
        std::fprintf(stderr, "segy2ordovik: %s\n", result.error().c_str());
        return 1;
    }
    // Warnings print even with --quiet; only the summary below depends on it.
    for (const auto& w : result->warnings)
        std::fprintf(stderr, "segy2ordovik: warning: %s\n", w.c_str());
    // The summary goes to stdout, apart from progress and warnings on stderr.
    if (!line.quiet) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf(
            "%s: %llu traces x %u samples (image height %u), %d wavelet levels, "
            "amplitude step %.9g, transform_gain %.17g, %llu bytes, %.2f s\n",
            output.c_str(), static_cast<unsigned long long>(result->traces),
            result->samplesPerTrace, result->imageHeight, result->levels, result->step,
            result->transformGain, static_cast<unsigned long long>(result->fileSize), seconds);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    // Help, version and usage errors end here with their status, before any conversion or signal
    // handling.
    if (auto stop = readCommandLine(argc, argv, line)) return *stop;
    return convert(line);
}
