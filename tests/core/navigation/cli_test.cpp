/*
 * Runs the built ordovik program on a generated file and checks its output against the library.
 * nav rows are compared with a NavigationStore filled from the same header record, and readout
 * text with traceReadout. Before each test the fixture writes a 40 by 16 file into a fresh
 * temporary directory, and removes that directory afterwards. A table of bad inputs checks exit
 * status 1 for unreadable files and 2 for bad arguments.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "navigation/navigation_store.h"
#include "navigation/timestamp.h"
#include "navigation/trace_readout.h"
#include "support/ordovik_file_builder.h"
#include "support/run_program.h"
#include "support/test_data.h"

namespace ov {

namespace {

namespace fs = std::filesystem;

using CommandRun = test::ProgramRun;

CommandRun runOrdovik(const std::vector<std::string>& args, const std::string& dir) {
    return test::runProgram(test::ordovikBinary(), args, dir);
}

// A last line without a newline is still kept, and a trailing newline adds no empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class NavCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping happens before dir_ is set, so TearDown sees an empty dir_ and removes nothing.
        if (!fs::exists(ORDOVIK_BINARY_DIR "/src/cli/ordovik")) GTEST_SKIP() << "ordovik not built";
        dir_ = test::makeTempDir("ordovik-nav-cli-");
        params_.image.width = 40;
        params_.image.height = 16;
        // The blank in the name checks that paths with spaces get through; the first output line
        // shows it without the extension.
        file_ = dir_ + "/Line 7.jp2";
        test::buildOrdovikFile(file_, params_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    std::string dir_, file_;
    test::OrdovikFileParams params_;
};

}  // namespace

TEST_F(NavCommands, NavPrintsFlagsAndOneRowPerTraceOfTheStore) {
    const CommandRun r = runOrdovik({"nav", file_}, dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    JPEG2000_SEGY record = test::makeHeaderRecord(params_);
    NavigationStore store;
    EXPECT_TRUE(store.RefreshNav(record, file_).ok());
    const auto l = lines(r.out);
    // Three header lines (file, flags, column names) come before the rows, one per trace: 40 here,
    // the image width.
    ASSERT_EQ(l.size(), 3 + store.size());
    EXPECT_EQ(l[0], "# file: Line 7");
    EXPECT_EQ(l[1], "# HasNav=true HasTime=true IsUtm=false time_referenced=true traces=40");
    EXPECT_EQ(l[2], "index,time,day_number,x,y,distance_m");
    // Samples the first, an interior and the last row; each is split on commas into six fields.
    for (std::size_t i : {std::size_t{0}, std::size_t{17}, store.size() - 1}) {
        SCOPED_TRACE(l[3 + i]);
        std::istringstream row(l[3 + i]);
        std::string f[6];
        for (auto& field : f) std::getline(row, field, ',');
        EXPECT_EQ(std::stoul(f[0]), i);
        EXPECT_EQ(f[1], isoText(store.nav_t[i].ticks));
        EXPECT_EQ(std::stod(f[2]), store.nav_t_oa[i]);  // shortest text that reads back exactly
        EXPECT_EQ(std::stod(f[3]), store.nav_x[i]);
        EXPECT_EQ(std::stod(f[4]), store.nav_y[i]);
        EXPECT_EQ(std::stod(f[5]), (*store.nav_distance_along_track)[i]);
    }
}

TEST_F(NavCommands, ReadoutPrintsTheClickTextAndSentenceAndTakesNegativeTimes) {
    const CommandRun r = runOrdovik({"readout", file_, "4.5", "-12.5"}, dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    JPEG2000_SEGY record = test::makeHeaderRecord(params_);
    NavigationStore store;
    EXPECT_TRUE(store.RefreshNav(record, file_).ok());
    // Trace position 4.5 and time -12.5 msec at 1500 m/s; the depth is -12.5 × 1500 / 2000 =
    // -9.375, printed as -9.38 m.
    const auto expected = traceReadout(&record, store, 4.5, -12.5, 1500);
    ASSERT_TRUE(expected && expected->gga);
    EXPECT_EQ(r.out, expected->text + "\n" + *expected->gga + "\n");
    EXPECT_NE(r.out.find(" Trace : 4  TWT : -12.50 msec  Depth : -9.38 m "), std::string::npos);

    // The depth at another sound speed, as the viewer shows it after a change in its setup.
    const CommandRun faster =
        runOrdovik({"readout", "--sound-speed", "1600", file_, "4.5", "-12.5"}, dir_);
    ASSERT_EQ(faster.status, 0) << faster.err;
    // At 1600 m/s the same time gives -12.5 × 1600 / 2000 = -10.00 m.
    const auto at1600 = traceReadout(&record, store, 4.5, -12.5, 1600);
    EXPECT_EQ(faster.out, at1600->text + "\n" + *at1600->gga + "\n");
    EXPECT_NE(faster.out.find("  Depth : -10.00 m "), std::string::npos);
}

TEST_F(NavCommands, BadInputGetsAMessageAndExitStatusOne) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::string plain = dir_ + "/plain.jp2";
    test::SectionParams image;
    image.width = 8;
    image.height = 8;
    ASSERT_TRUE(test::writeSectionJp2(plain, image));
    // Status 1 covers a missing file, a plain image without the sxml record, and a position of
    // 39.6 past the last trace, 39. Status 2 covers argument errors: a non-number, too few values,
    // a bad or value-less option, and an unknown option.
    const std::vector<Case> cases = {
        {{"nav", dir_ + "/absent.jp2"}, 1, "absent.jp2"},
        {{"nav", plain}, 1, "sxml"},
        {{"readout", plain, "1", "-1"}, 1, "sxml"},
        {{"readout", file_, "39.6", "-1"}, 1, "outside the traces 0 .. 39"},
        {{"readout", file_, "x", "-1"}, 2, "X is not a number"},
        {{"readout", file_, "1"}, 2, "give FILE X Y"},
        {{"readout", "--zone", "61", file_, "1", "-1"}, 2, "--zone"},
        {{"readout", "--sound-speed", "0", file_, "1", "-1"}, 2, "--sound-speed"},
        {{"readout", "--sound-speed", "fast", file_, "1", "-1"}, 2, "--sound-speed"},
        {{"readout", file_, "1", "-1", "--sound-speed"}, 2, "--sound-speed"},
        {{"nav"}, 2, "exactly one file"},
        {{"nav", "--bogus", file_}, 2, "unknown option"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const CommandRun r = runOrdovik(c.args, dir_);
        EXPECT_EQ(r.status, c.status);
        // No case may write anything to standard output; the message goes to standard error.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // --help is not an error: status 0, with the usage on standard output.
    for (const char* cmd : {"nav", "readout"}) {
        const CommandRun r = runOrdovik({cmd, "--help"}, dir_);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(std::string("Usage: ordovik ") + cmd), std::string::npos);
    }
}

}  // namespace ov
