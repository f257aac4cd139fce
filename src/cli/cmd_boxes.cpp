/*
 * Implements the boxes subcommand: for each named file it reads a box listing, prints the
 * listing's text on stdout and its problems on stderr, and folds every failure into the exit
 * status. Arguments go through readArgs with no extra option callback, so only operands and the
 * shared help and usage handling apply. The Registration object at the bottom is built during
 * static initialization with the command name, summary and runBoxes.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "container/box_listing.h"

namespace {

const char* const kHelp =
    "Usage: ordovik boxes [--] FILE...\n"
    "\n"
    "Lists the top-level boxes of JP2 files, one line per box, after a header line:\n"
    "\n"
    "    offset     length  type    flags\n"
    "         0         12  \"jP  \"  -\n"
    "        12         20  \"ftyp\"  -\n"
    "        77     628570  \"jp2c\"  xl\n"
    "\n"
    "  offset  position of the box's first byte, in decimal\n"
    "  length  total length of the box in bytes, header included, in decimal; for a box\n"
    "          whose length field is 0 the bytes from its start to the end of the file\n"
    "  type    the four type bytes in double quotes; bytes outside printable ASCII, and\n"
    "          the characters \" and \\, are written as \\xHH (e.g. \"xml\\x00\")\n"
    "  flags   '-', or a comma-separated list of: xl (extended length: length field 1,\n"
    "          64-bit length after the type), len0 (length field 0: runs to the end)\n"
    "\n"
    "With several files, each listing is headed by '==> FILE <=='.\n"
    "A file that is not JP2 (empty, too short, no or a damaged signature box, a raw\n"
    "codestream) or whose boxes cannot be walked to its end (a box running past the\n"
    "end, a header cut short, an extended length of 4 GiB or more) gets a message on\n"
    "stderr after the boxes that could be read.\n"
    "\n"
    "Exit status: 0 when every file is a JP2 file walked to its end, 1 otherwise,\n"
    "2 on wrong usage.\n";

// Returns 0, 1 or whatever readArgs stops with; status only ever moves from 0 to 1, so one bad
// file among several still gives 1 after all files are listed.
int runBoxes(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    if (auto stop = ov::cli::readArgs("boxes", kHelp, args, files)) return *stop;
    if (files.empty()) return ov::cli::usageError("boxes", "no file given");
    int status = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& file = files[i];
        // Headers appear only with two or more files, and each header after the first is preceded
        // by a newline, so consecutive listings are separated by an empty line.
        if (files.size() > 1) std::printf("%s==> %s <==\n", i ? "\n" : "", file.c_str());
        const auto listing = ov::BoxListing::read(file);
        if (!listing) {
            // Flushing stdout before writing to stderr keeps the file header ahead of the message
            // when both streams go to the same terminal or pipe.
            std::fflush(stdout);
            std::fprintf(stderr, "ordovik boxes: %s\n", listing.error().c_str());
            status = 1;
            continue;
        }
        std::fputs(listing->toText().c_str(), stdout);
        std::fflush(stdout);
        for (const auto& problem : listing->problems)
            std::fprintf(stderr, "ordovik boxes: %s: %s\n", file.c_str(), problem.c_str());
        // ok() decides the status on its own, whether or not problems printed anything.
        if (!listing->ok()) status = 1;
    }
    return status;
}

ov::cli::Registration reg({"boxes", "list the top-level boxes of JP2 files", &runBoxes});

}  // namespace
