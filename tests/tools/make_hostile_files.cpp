// make_hostile_files: writes the hostile files of tests/support/hostile_files.h into a folder,
// with manifest.tsv telling scripts/hostile-files-test what each command must do with each.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/hostile_files.h"

namespace {

// Printed to stdout for --help, and to stderr with status 2 for a wrong command line.
const char* const kUsage =
    "Usage: make_hostile_files DIR [--quick]\n"
    "\n"
    "Writes damaged, lying and oversized Ordovik files into DIR, and DIR/manifest.tsv with\n"
    "one line per file and command, fields separated by tabs:\n"
    "    FILE  COMMAND  EXPECT  PROGRAM  FAILURE_TEXT  WARNING_TEXT  ARG...\n"
    "EXPECT is ok, fail or any; PROGRAM is ordovik or ordovik-viewer; in the arguments FILE\n"
    "stands for the file and OUT for an output path of the script's choice. The texts are\n"
    "what a failure's and a warning's message must contain ('-' when not checked).\n"
    "--quick leaves out the large files (hundreds of MiB of XML behind a few MB).\n";

const char* expectText(ov::test::Expect e) {
    switch (e) {
    case ov::test::Expect::Ok:
        return "ok";
    case ov::test::Expect::Fail:
        return "fail";
    case ov::test::Expect::Any:
        return "any";
    }
    // Reached only for a value outside the three enumerators, which then maps to any.
    return "any";
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    bool quick = false;
    // Arguments may come in any order; the first non-option is DIR, and a second one is a usage
    // error.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) quick = true;
        else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (dir.empty()) dir = argv[i];
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (dir.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        std::filesystem::create_directories(dir);
        std::ofstream manifest(dir + "/manifest.tsv");
        for (const auto& f : ov::test::hostileFiles()) {
            // --quick skips files marked large along with their manifest lines, since lines are
            // written only for files written.
            if (quick && f.large) continue;
            f.write(dir + "/" + f.name);
            std::fprintf(stderr, "%-30s %s\n", f.name.c_str(), f.fault.c_str());
            for (const auto& c : ov::test::hostileCommands()) {
                const std::string warning = ov::test::warningFor(f, c);
                const std::string failure = ov::test::failureFor(f, c);
                // One tab-separated line per file and command, so a file with two commands gets
                // two lines; empty texts become '-' so every line keeps its field positions.
                manifest << f.name << '\t' << c.name << '\t' << expectText(expectFor(f, c)) << '\t'
                         << (c.viewer ? "ordovik-viewer" : "ordovik") << '\t'
                         << (failure.empty() ? "-" : failure) << '\t'
                         << (warning.empty() ? "-" : warning);
                // Command arguments follow as trailing fields as given, so the FILE and OUT
                // placeholders stay for the script to replace.
                for (const auto& a : c.args) manifest << '\t' << a;
                manifest << '\n';
            }
        }
        // Stream errors are checked once after all writes, turning any failed manifest write into
        // exit status 1.
        if (!manifest) throw std::runtime_error("cannot write " + dir + "/manifest.tsv");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_hostile_files: %s\n", e.what());
        return 1;
    }
    return 0;
}
