/*
 * Runs the `ordovik` program. It holds the registry of subcommands that static Registration
 * objects fill, answers --help and --version itself, and otherwise dispatches to the command named
 * by the first argument with the remaining words. An exception that escapes a command becomes a
 * message on stderr and status 1; an unknown command gives status 2.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "command.h"

namespace ov::cli {

std::vector<Command>& commands() {
    // A function-local static is built on first use, so Registrations in other files can push to
    // it during static initialization in any order.
    static std::vector<Command> all;
    return all;
}

bool wantsHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == "--help" || a == "-h"; });
}

}  // namespace ov::cli

static void printHelp() {
    std::printf(
        "Usage: ordovik COMMAND [ARGS...]\n\n"
        "Headless tools for Ordovik files (JPEG 2000 seismic sections with SEG-Y headers).\n\n"
        "Commands:\n");
    // A copy, so sorting by name for display leaves the registry's order as it was.
    auto cmds = ov::cli::commands();
    std::sort(cmds.begin(), cmds.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const auto& c : cmds) std::printf("  %-10s %s\n", c.name, c.summary);
    std::printf(
        "\n'ordovik COMMAND --help' describes one command. --version prints the version.\n");
}

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        printHelp();
        // No command at all is a usage error (2); an explicit request for help succeeds (0).
        return argc < 2 ? 2 : 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("ordovik %s\n", ORDOVIK_VERSION);
        return 0;
    }
    for (const auto& c : ov::cli::commands()) {
        if (std::strcmp(c.name, argv[1]) != 0) continue;
        std::vector<std::string> args(argv + 2, argv + argc);
        // "--" ends the options, so a file named --version can still be given.
        const auto optionsEnd = std::find(args.begin(), args.end(), "--");
        // --version after the command's name counts only before "--": `ordovik xml -- --version
        // hxml` runs the command with --version as a file.
        if (std::find(args.begin(), optionsEnd, "--version") != optionsEnd) {
            std::printf("ordovik %s %s\n", c.name, ORDOVIK_VERSION);
            return 0;
        }
        try {
            // args is passed whole, "--" included; the command's own parsing deals with it.
            return c.run(args);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ordovik %s: %s\n", c.name, e.what());
            return 1;
        }
    }
    // Reached only when no registered name matches the first argument.
    std::fprintf(stderr, "ordovik: unknown command '%s' (see 'ordovik --help')\n", argv[1]);
    return 2;
}
