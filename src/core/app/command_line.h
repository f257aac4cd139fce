#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace ov {

// What the viewer program was asked to do by its positional arguments:
//   (none)                         an empty launcher
//   FILE                           open FILE
//   FILE SOUND_SPEED TRACES        render FILE as PNG frames of TRACES traces and end
//   --open FILE...                 list every file and open a viewer on each
struct LaunchRequest {
    enum class Mode { EmptyLauncher, ViewFile, ViewFiles, SnapshotBatch, Help, Version };
    Mode mode = Mode::EmptyLauncher;
    std::string path;                // the first (or only) file
    std::vector<std::string> paths;  // every file of --open
    double soundSpeed = 1500;        // m/s
    double tracesPerFrame = 10000;   // as given; the batch replaces values below 2
};

// Reads the arguments after the program name. Numbers are decimal, with a point or with the
// user's decimal separator. A sound speed without a frame length, a value that is not a
// number, a sound speed that is not above zero, or extra arguments give a message (the program
// then exits with status 2).
Result<LaunchRequest> parseCommandLine(const std::vector<std::string>& args,
                                       char localeDecimalPoint = '.');

// Text for --help and for the end of every command-line error message.
std::string commandLineUsage(const std::string& programName);

// A decimal number filling the whole text (blanks around it allowed); empty when it is not one.
std::optional<double> parseDecimal(const std::string& text, char localeDecimalPoint = '.');

}  // namespace ov
