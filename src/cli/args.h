#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ov::cli {

// Prints "ordovik COMMAND: WHY (see 'ordovik COMMAND --help')" on stderr; returns 2, the
// status of wrong usage.
int usageError(const char* command, const std::string& why);
int unknownOption(const char* command, const std::string& option);

// Takes an option at args[i] (it may consume the words after it by advancing i): nullopt when
// taken, else the status to stop with (e.g. unknownOption or usageError).
using OptionHandler =
    std::function<std::optional<int>(const std::vector<std::string>& args, std::size_t& i)>;

// Reads a subcommand's arguments in order. Operands are "-", words not starting with '-', the
// words `isOperand` accepts, and every word after "--"; --help or -h prints `help` and stops
// with 0; any other option goes to `option` (without one, it is unknown). Returns the status
// to stop with, or nullopt with the operands filled in.
std::optional<int> readArgs(const char* command, const char* help,
                            const std::vector<std::string>& args,
                            std::vector<std::string>& operands, const OptionHandler& option = {},
                            const std::function<bool(const std::string&)>& isOperand = {});

// Prints each warning as "ordovik COMMAND: warning: TEXT" on stderr.
void printWarnings(const char* command, const std::vector<std::string>& warnings);

}  // namespace ov::cli
