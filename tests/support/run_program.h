#pragma once
#include <string>
#include <vector>

namespace ov::test {

struct ProgramRun {
    int status = -1;  // exit status; 128 + signal when killed; -1 when it could not start
    std::string out, err;
};

// Runs `binary` with `args` (no shell involved), stdin from /dev/null, with stdout and stderr
// captured in the files `dir`/out and `dir`/err.
ProgramRun runProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::string& dir);

// The same under caps, for programs fed hostile files: at most `addressSpaceKiB` of address
// space (ulimit -v; none under AddressSanitizer) and `seconds` of running time, after which it
// is killed (status 137).
ProgramRun runProgramCapped(const std::string& binary, const std::vector<std::string>& args,
                            const std::string& dir, long addressSpaceKiB, int seconds);

// The full path of a program found on PATH; empty when there is none.
std::string findProgram(const std::string& name);

// The built `ordovik` command.
std::string ordovikBinary();

}  // namespace ov::test
