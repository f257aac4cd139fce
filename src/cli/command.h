#pragma once
#include <string>
#include <vector>

namespace ov::cli {

// A subcommand of `ordovik`. Each lives in its own file and registers itself with a static
// Registration, so that adding one touches no other file.
struct Command {
    const char* name;
    const char* summary;                               // one line for `ordovik --help`
    int (*run)(const std::vector<std::string>& args);  // args after the subcommand's name
};

std::vector<Command>& commands();

struct Registration {
    explicit Registration(Command c) { commands().push_back(c); }
};

// True when args hold --help or -h.
bool wantsHelp(const std::vector<std::string>& args);

}  // namespace ov::cli
