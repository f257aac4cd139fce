/*
 * Runs a test body in a forked child whose answer travels back through a pipe, dropping root
 * privileges first so file permissions bind it. The parent reads until the child closes its end,
 * then reaps it; an abnormal or nonzero exit yields no answer.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace ov::test {

namespace {
constexpr uid_t kNobody = 65534;
}

void makeReadOnlyForChild(const std::string& folder, const std::string& file) {
    namespace fs = std::filesystem;
    fs::permissions(folder, fs::perms::all);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read |
                              (::geteuid() == 0 ? fs::perms::owner_write : fs::perms::none));
}

std::optional<std::string> inUnprivilegedChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0) {
            // Supplementary groups go first and the group before the user, because after setuid
            // the process can no longer change them; any failure exits with 3, so the parent
            // answers none.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(3);
        }
        const std::string answer = body();
        std::size_t done = 0;
        while (done < answer.size()) {
            const ssize_t n = ::write(fds[1], answer.data() + done, answer.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

}  // namespace ov::test
