/*
 * Shared argument handling for the ordovik subcommands. readArgs walks a command's words once,
 * left to right, sorting them into operands, help and options. Each other option goes to the
 * command's handler, which may move the index past the values it takes. Usage errors print one
 * line on stderr and answer status 2.
 */
#include "args.h"

#include <cstdio>

namespace ov::cli {

int usageError(const char* command, const std::string& why) {
    std::fprintf(stderr, "ordovik %s: %s (see 'ordovik %s --help')\n", command, why.c_str(),
                 command);
    return 2;
}

void printWarnings(const char* command, const std::vector<std::string>& warnings) {
    // stdout is flushed first so that, on a shared terminal, the warnings come after any output
    // the command already wrote.
    std::fflush(stdout);
    for (const auto& w : warnings)
        std::fprintf(stderr, "ordovik %s: warning: %s\n", command, w.c_str());
}

int unknownOption(const char* command, const std::string& option) {
    return usageError(command, "unknown option '" + option + "'");
}

std::optional<int> readArgs(const char* command, const char* help,
                            const std::vector<std::string>& args,
                            std::vector<std::string>& operands, const OptionHandler& option,
                            const std::function<bool(const std::string&)>& isOperand) {
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" or any one-character word is an operand, as is every word once "--" was seen;
        // isOperand is asked before "--" and "--help" are recognised.
        if (optionsEnd || a.size() < 2 || a[0] != '-' || (isOperand && isOperand(a))) {
            operands.push_back(a);
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(help, stdout);
            return 0;
        } else if (!option) {
            return unknownOption(command, a);
        } else if (auto stop = option(args, i)) {
            return stop;
        }
    }
    return std::nullopt;
}

}  // namespace ov::cli
