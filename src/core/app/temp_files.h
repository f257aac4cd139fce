#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ov {

// Every temporary file the program makes starts with this name, so that the start-up clean-up
// removes only our own leftovers from the shared temporary folder.
inline constexpr std::string_view kTempFilePrefix = "ordovik-viewer-tmp-";

bool isOwnTempFileName(std::string_view fileName);

// A fresh, not yet existing path in the user's temporary folder carrying our prefix.
std::filesystem::path ownTempFilePath(std::string_view suffix);

struct TempCleanupReport {
    std::size_t removed = 0;
    std::size_t kept = 0;    // ours but used within the last day
    std::size_t failed = 0;  // ours and stale, but could not be removed
};

// Removes the regular files directly in `dir` whose names carry our prefix and that were last
// accessed more than `maxAge` before `now`. Folders, links and other people's files are never
// touched; a file that cannot be removed is skipped.
TempCleanupReport removeStaleTempFiles(const std::filesystem::path& dir,
                                       std::chrono::system_clock::time_point now,
                                       std::chrono::seconds maxAge = std::chrono::hours(24));

}  // namespace ov
