/*
 * Starts test programs as child processes and collects their exit status, standard output and
 * standard error. runProgram spawns the binary directly with redirected streams and waits for it;
 * runProgramCapped builds a shell line that applies ulimit and timeout, then runs it through
 * runProgram. findProgram searches PATH and ordovikBinary names the built command.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

#include "support/test_data.h"

extern char** environ;

namespace ov::test {

ProgramRun runProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::string& dir) {
    const std::string outPath = dir + "/out", errPath = dir + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so a program that reads input gets end of file instead of
    // waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> all = {binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ProgramRun run;
    pid_t pid;
    // When the spawn fails, status stays -1 and the output files are still read.
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A process killed by signal 9 reports 137.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

ProgramRun runProgramCapped(const std::string& binary, const std::vector<std::string>& args,
                            const std::string& dir, long addressSpaceKiB, int seconds) {
    // AddressSanitizer reserves terabytes of shadow memory up front: under it the address-space
    // cap cannot hold, and only the time cap applies.
#if defined(__SANITIZE_ADDRESS__)  // GCC
    addressSpaceKiB = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)  // clang
    addressSpaceKiB = 0;
#endif
#endif
    const std::string cap =
        addressSpaceKiB > 0 ? "ulimit -v " + std::to_string(addressSpaceKiB) + " && " : "";
    std::vector<std::string> all = {
        "-c", cap + "exec timeout -s KILL " + std::to_string(seconds) + " \"$@\"", "sh", binary};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram("/bin/sh", all, dir);
}

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // Running until at passes the string's size reaches the last entry; end > at skips empty
    // entries from "::" or a trailing colon.
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, end - at) + "/" + name;
        if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return {};
}

std::string ordovikBinary() { return ORDOVIK_BINARY_DIR "/src/cli/ordovik"; }

}  // namespace ov::test
