/*
 * Names, recognises and clears away the program's temporary files, all through kTempFilePrefix.
 * ownTempFilePath makes fresh names carrying it, and removeStaleTempFiles deletes only regular
 * files whose names pass isOwnTempFileName and whose last access is older than the cutoff.
 */
#include "app/temp_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <system_error>

namespace ov {

// The name must be longer than the prefix, so a file named exactly the prefix is not taken as
// ours.
bool isOwnTempFileName(std::string_view fileName) {
    return fileName.size() > kTempFilePrefix.size() && fileName.starts_with(kTempFilePrefix);
}

std::filesystem::path ownTempFilePath(std::string_view suffix) {
    // Shared by all calls and threads, so two names made in one process differ even when the
    // random part repeats.
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::random_device rd;
    for (;;) {
        std::string name(kTempFilePrefix);
        name += std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                std::to_string(rd() % 1000000);
        name += suffix;
        auto p = dir / name;
        // Tries again with a new counter and random part until the name is free; an error from
        // exists counts as free.
        if (!std::filesystem::exists(p, ec)) return p;
    }
}

TempCleanupReport removeStaleTempFiles(const std::filesystem::path& dir,
                                       std::chrono::system_clock::time_point now,
                                       std::chrono::seconds maxAge) {
    TempCleanupReport report;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    if (ec) return report;
    const auto cutoff = now - maxAge;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        const auto& path = it->path();
        if (!isOwnTempFileName(path.filename().string())) continue;
        struct stat st {};
        // lstat: a link named like ours is not followed, and not removed.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Access time, not modification time, decides staleness: with maxAge one day, a file last
        // read 23 hours before now is kept.
        const auto accessed = std::chrono::system_clock::from_time_t(st.st_atim.tv_sec) +
                              std::chrono::nanoseconds(st.st_atim.tv_nsec);
        if (accessed >= cutoff) {
            ++report.kept;
            continue;
        }
        std::error_code rmErr;
        if (std::filesystem::remove(path, rmErr) && !rmErr) ++report.removed;
        else ++report.failed;
    }
    return report;
}

}  // namespace ov
