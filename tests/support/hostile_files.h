#pragma once
#include <functional>
#include <string>
#include <vector>

namespace ov::test {

// What a command must do with a hostile file.
enum class Expect {
    Ok,    // status 0
    Fail,  // status 1 with a message
    Any,   // either, as long as it ends cleanly (no signal, no hang, no blow-up)
};

// The commands every hostile file goes through: the `ordovik` subcommands and the viewer's
// frame mode. FILE stands for the file, OUT for a fresh output path.
struct HostileCommand {
    std::string name;               // "info", "decode", "frames", ...
    std::vector<std::string> args;  // after the program; FILE and OUT replaced
    bool viewer = false;            // ordovik-viewer (frame mode) rather than ordovik
};
const std::vector<HostileCommand>& hostileCommands();

// One family of damaged, lying or oversized files, made afresh: a small Ordovik line (40
// traces x 48 samples, three wavelet levels, one horizon) spoilt in one way.
struct HostileFile {
    std::string name;   // file name, ending in .jp2
    std::string fault;  // what is wrong with it, in a few words
    // Which parts still read: the header record (sxml), the interpretation (hxml), the image,
    // the box structure. Each command's expectation follows from these (expectFor).
    bool header = true, hxml = true, image = true, boxes = true;
    // A plain JP2 file: no header record to read, but an image that decodes (scaled by 255).
    bool plain = false;
    // Text every failing command's message must contain; empty: not checked.
    std::string failureSays;
    // Text the commands named in warnedBy must print as a warning when they go on.
    std::string warningSays;
    std::vector<std::string> warnedBy;
    // Slow to make and to refuse (hundreds of MiB of XML behind a few MB): left out of the
    // quick test table, run by scripts/hostile-files-test.
    bool large = false;
    // Only how the program ends is checked (no signal, no hang, no blow-up), not its status.
    bool statusOpen = false;
    std::function<void(const std::string& path)> write;
};
std::vector<HostileFile> hostileFiles();
// Writes the family of that name (see hostileFiles) to `path`; throws when there is none.
void writeHostileFile(const std::string& name, const std::string& path);

// What `command` must do with `file`.
Expect expectFor(const HostileFile& file, const HostileCommand& command);
// The text `command`'s failure message must contain for `file`; empty when not checked. The
// file's failureSays, except where a command fails for its own reason: `boxes` lists the
// damage itself, and a plain JP2 file has no hxml box and goes to the registration tool.
std::string failureFor(const HostileFile& file, const HostileCommand& command);
// The warning `command` must print for `file`; empty when none.
std::string warningFor(const HostileFile& file, const HostileCommand& command);

// A line of `traces` traces for the families and the lock tests: 48 samples, three levels,
// one short horizon; as bytes, so that each family can spoil a copy.
std::string hostileBaseLine(int traces = 40);

}  // namespace ov::test
