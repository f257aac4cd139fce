/*
 * Checks parseCommandLine on argument lists. Nothing, one file, a file with sound speed and traces
 * per frame, --open with several files, and help and version each select a launch mode.
 * Incomplete, surplus or non-numeric arguments fail with a message naming the fault. Numbers
 * follow the decimal separator passed as the second argument.
 */
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace ov {
namespace {

using Mode = LaunchRequest::Mode;

// Sound speed 1500 and 10000 traces per frame are the defaults when the batch numbers are not
// given. Surrounding spaces, exponents and a leading '+' are accepted. A help flag after a file
// still selects Help.
TEST(CommandLine, AcceptsNothingAFileOrAFileWithBothBatchNumbers) {
    struct Case {
        std::vector<std::string> args;
        Mode mode;
        double ss;
        double n;
    };
    const std::vector<Case> cases = {
        {{}, Mode::EmptyLauncher, 1500, 10000},
        {{"line.jp2"}, Mode::ViewFile, 1500, 10000},
        {{"line.jp2", "1500", "10000"}, Mode::SnapshotBatch, 1500, 10000},
        {{"line.jp2", " 1480.5 ", "1"}, Mode::SnapshotBatch, 1480.5, 1},
        {{"line.jp2", "1.5e3", "-3"}, Mode::SnapshotBatch, 1500, -3},
        {{"line.jp2", "+1500", "2500.5"}, Mode::SnapshotBatch, 1500, 2500.5},
        {{"-h"}, Mode::Help, 1500, 10000},
        {{"line.jp2", "--help"}, Mode::Help, 1500, 10000},
        {{"--version"}, Mode::Version, 1500, 10000},
        {{"--open", "line.jp2", "b.jp2"}, Mode::ViewFiles, 1500, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto r = parseCommandLine(c.args);
        ASSERT_TRUE(r.ok()) << r.error();
        // Only --open fills paths. Every file mode also sets path to the first file.
        if (c.mode == Mode::ViewFiles) {
            EXPECT_EQ(r->paths, (std::vector<std::string>{"line.jp2", "b.jp2"}));
        }
        EXPECT_EQ(r->mode, c.mode);
        EXPECT_EQ(r->soundSpeed, c.ss);
        EXPECT_EQ(r->tracesPerFrame, c.n);
        if (c.mode != Mode::EmptyLauncher && c.mode != Mode::Help && c.mode != Mode::Version) {
            EXPECT_EQ(r->path, "line.jp2");
        }
    }
}

// nan, inf and empty text are refused as numbers. A sound speed must be above 0, while the
// traces-per-frame value may be negative. A second file name is read as a sound speed.
TEST(CommandLine, RefusesIncompleteOrNonNumericBatchArgumentsWithAMessageNamingThem) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const std::vector<Case> cases = {
        {{"line.jp2", "1500"}, "without the number of traces per frame"},
        {{"line.jp2", "fast", "10000"}, "'fast' is not a number"},
        {{"line.jp2", "1500", "ten"}, "'ten' is not a number"},
        {{"line.jp2", "1500m", "100"}, "'1500m' is not a number"},
        {{"line.jp2", "", "100"}, "'' is not a number"},
        {{"line.jp2", "nan", "100"}, "'nan' is not a number"},
        {{"line.jp2", "1500", "inf"}, "'inf' is not a number"},
        {{"line.jp2", "0", "100"}, "above 0 m/s"},
        {{"line.jp2", "-1500", "100"}, "above 0 m/s"},
        {{"line.jp2", "1500", "100", "extra"}, "too many arguments"},
        {{""}, "file name is empty"},
        {{"line.jp2", "b.jp2"}, "'b.jp2' is not a number"},
        {{"--open"}, "needs at least one file"},
        {{"--fast", "line.jp2"}, "unknown option --fast"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto r = parseCommandLine(c.args);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(c.mentions), std::string::npos) << r.error();
    }
}

// With ',' as the separator, "1480,5" is 1480.5. A '.' thousands mark beside it fails, and ','
// fails when the separator is '.'.
TEST(CommandLine, ReadsTheUsersDecimalSeparatorButNotAMixOfBoth) {
    const auto r = parseCommandLine({"line.jp2", "1480,5", "5000"}, ',');
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->soundSpeed, 1480.5);
    EXPECT_FALSE(parseCommandLine({"line.jp2", "1.480,5", "5000"}, ',').ok());
    EXPECT_FALSE(parseCommandLine({"line.jp2", "1480,5", "5000"}, '.').ok());
}

}  // namespace
}  // namespace ov
