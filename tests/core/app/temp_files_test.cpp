/*
 * Tests the temp-file helpers: removeStaleTempFiles clears old prefixed files from a given folder
 * and reports removed, kept and failed counts, and ownTempFilePath makes fresh prefixed paths that
 * isOwnTempFileName recognises. The time stamps are set by hand so the one-day cutoff is tested at
 * 23 and 25 hours against a fixed now.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>

#include "app/temp_files.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// Writes one byte, then sets the file's time stamps to `accessed` at whole-second precision.
void touch(const fs::path& p, std::chrono::system_clock::time_point accessed) {
    std::ofstream(p) << "x";
    const auto secs = std::chrono::system_clock::to_time_t(accessed);
    // Index 0 is the access time and index 1 the modification time; both are set alike so the test
    // holds whichever one removal looks at.
    struct timespec times[2] = {{secs, 0}, {secs, 0}};
    // ASSERT in a void helper only returns from the helper, not from the calling test.
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(TempFiles, RemovesOnlyOurOwnFilesUnusedForMoreThanADay) {
    const fs::path dir = test::makeTempDir();
    const auto now = std::chrono::system_clock::now();
    const std::string prefix(kTempFilePrefix);
    touch(dir / (prefix + "old.png"), now - std::chrono::hours(25));
    touch(dir / (prefix + "recent.png"), now - std::chrono::hours(23));
    // Far older than a day, but without the prefix, so it must stay.
    touch(dir / "someone-elses-old.png", now - std::chrono::hours(100));
    // A prefixed folder and a prefixed symlink are neither removed nor counted as kept.
    fs::create_directory(dir / (prefix + "folder"));
    fs::create_symlink(dir / "someone-elses-old.png", dir / (prefix + "link"));

    const auto report = removeStaleTempFiles(dir, now);
    // Only old.png counts as removed and only recent.png as kept; the folder and the link fall in
    // neither count.
    EXPECT_EQ(report.removed, 1u);
    EXPECT_EQ(report.kept, 1u);
    EXPECT_FALSE(fs::exists(dir / (prefix + "old.png")));
    EXPECT_TRUE(fs::exists(dir / (prefix + "recent.png")));
    EXPECT_TRUE(fs::exists(dir / "someone-elses-old.png"));
    EXPECT_TRUE(fs::is_directory(dir / (prefix + "folder")));
    EXPECT_TRUE(fs::is_symlink(dir / (prefix + "link")));
    fs::remove_all(dir);
}

TEST(TempFiles, AMissingFolderIsNoError) {
    const auto report =
        removeStaleTempFiles("/nonexistent/ordovik", std::chrono::system_clock::now());
    // A folder that does not exist gives all-zero counts rather than a failure.
    EXPECT_EQ(report.removed + report.kept + report.failed, 0u);
}

TEST(TempFiles, NewTempPathsCarryThePrefixAndDiffer) {
    const auto a = ownTempFilePath(".png");
    const auto b = ownTempFilePath(".png");
    // Two calls in a row must not return the same path.
    EXPECT_NE(a, b);
    EXPECT_TRUE(isOwnTempFileName(a.filename().string()));
    EXPECT_EQ(a.extension(), ".png");
    // The prefix on its own is not accepted; a name needs something after it.
    EXPECT_FALSE(isOwnTempFileName(std::string(kTempFilePrefix)));
    EXPECT_FALSE(isOwnTempFileName("ordovik-test-abc"));
}

}  // namespace
}  // namespace ov
