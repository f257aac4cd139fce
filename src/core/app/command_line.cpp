/*
 * Reads the viewer program's arguments into a LaunchRequest and builds its usage text. --help and
 * --version anywhere take precedence. After that the request is --open with files, a lone file, or
 * a file with a sound speed and a number of traces per frame. Each number is read by parseDecimal,
 * which accepts a point or the user's decimal separator.
 */
#include "app/command_line.h"

#include <cmath>
#include <optional>

#include "common/parse_number.h"

namespace ov {

// Blanks and tabs may surround the number; the locale's separator is given to parseNumber as a
// second accepted decimal point.
std::optional<double> parseDecimal(const std::string& text, char localeDecimalPoint) {
    // Only one kind of separator may appear, so "1.500,5" is not silently misread.
    return parseNumber<double>(
        text,
        {.leadingSpace = " \t", .trailingSpace = " \t", .otherDecimalPoint = localeDecimalPoint});
}

std::string commandLineUsage(const std::string& programName) {
    return "Usage: " + programName +
           " [FILE [SOUND_SPEED TRACES_PER_FRAME]]\n"
           "  FILE                 an Ordovik file to view (a plain JP2 file goes to the\n"
           "                       registration tool)\n"
           "  SOUND_SPEED          mean sound speed in m/s, for example 1500\n"
           "  TRACES_PER_FRAME     traces in each PNG frame (below 2 means 10000)\n"
           "With all three, the line is saved as PNG frames beside FILE\n"
           "(FILE_traces_A_B.png) and the program ends.\n"
           "       " +
           programName +
           " --open FILE...\n"
           "  lists every file in the launcher and opens a viewer on each.\n";
}

Result<LaunchRequest> parseCommandLine(const std::vector<std::string>& args,
                                       char localeDecimalPoint) {
    LaunchRequest r;
    // Every argument is searched first, so `FILE --help` shows help rather than an error about the
    // argument count or an option.
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            r.mode = LaunchRequest::Mode::Help;
            return r;
        }
        if (a == "--version") {
            r.mode = LaunchRequest::Mode::Version;
            return r;
        }
    }
    // No arguments give the default mode, an empty launcher.
    if (args.empty()) return r;
    if (args[0] == "--open") {
        if (args.size() < 2)
            return Result<LaunchRequest>::failure("--open needs at least one file");
        r.mode = LaunchRequest::Mode::ViewFiles;
        r.paths.assign(args.begin() + 1, args.end());
        // path also holds the first of the --open files.
        r.path = r.paths.front();
        return r;
    }
    // A lone "-" is taken as a file name; any other word starting with a dash is an unknown
    // option.
    if (!args[0].empty() && args[0][0] == '-' && args[0] != "-")
        return Result<LaunchRequest>::failure("unknown option " + args[0]);
    // The count is checked before any value, so four arguments fail on the count even when the
    // numbers are bad.
    if (args.size() > 3)
        return Result<LaunchRequest>::failure("too many arguments (" + std::to_string(args.size()) +
                                              "); at most a file, a sound speed and a number of "
                                              "traces per frame are accepted");
    r.path = args[0];
    if (r.path.empty()) return Result<LaunchRequest>::failure("the file name is empty");
    if (args.size() == 1) {
        r.mode = LaunchRequest::Mode::ViewFile;
        return r;
    }
    // The speed is read before the count of two is checked, so `FILE abc` reports the bad number,
    // not the missing frame length.
    const auto ss = parseDecimal(args[1], localeDecimalPoint);
    if (!ss)
        return Result<LaunchRequest>::failure("the sound speed '" + args[1] +
                                              "' is not a number (metres per second, e.g. 1500)");
    // Zero and negative speeds are refused. The traces per frame get no range check, since the
    // batch turns values below 2 into 10000.
    if (*ss <= 0)
        return Result<LaunchRequest>::failure("the sound speed must be above 0 m/s, not " +
                                              args[1]);
    if (args.size() == 2)
        return Result<LaunchRequest>::failure(
            "a sound speed was given without the number of traces per frame; "
            "give both to save the line as PNG frames");
    const auto n = parseDecimal(args[2], localeDecimalPoint);
    if (!n)
        return Result<LaunchRequest>::failure("the number of traces per frame '" + args[2] +
                                              "' is not a number");
    // Only a valid speed with a readable frame length reaches the batch mode.
    r.mode = LaunchRequest::Mode::SnapshotBatch;
    r.soundSpeed = *ss;
    r.tracesPerFrame = *n;
    return r;
}

}  // namespace ov
