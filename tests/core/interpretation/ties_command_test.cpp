/*
 * Runs the built ordovik program's ties command on the TieLineFiles fixtures and checks its CSV
 * rows on stdout, its messages on stderr and its exit status; each test skips when the binary has
 * not been built. number() spells a double through appendDouble so the expected time columns match
 * the written numbers exactly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "container/xml_value.h"
#include "support/run_program.h"
#include "tie_line_fixtures.h"

namespace ov {

using test::TieLineFiles;

namespace {

std::string number(double v) {
    std::string s;
    appendDouble(s, v);
    return s;
}

}  // namespace

TEST_F(TieLineFiles, TheTiesCommandPrintsOneRowPerCrossingAndNamesTheFilesItCannotUse) {
    if (!std::filesystem::exists(test::ordovikBinary())) GTEST_SKIP() << "ordovik not built";
    auto plain = test::lineParams({{250, -60}, {250, 20}}, 99);
    plain.withSxml = false;
    const std::string plainFile = make("plain.jp2", plain);
    // The reference comes first; after it come an unusable plain file, shortLine without a
    // crossing, the reference again and a repeat of lineA.
    const auto run = test::runProgram(
        test::ordovikBinary(),
        {"ties", reference, lineA, plainFile, shortLine, lineB, reference, lineA}, dir_);
    // Status 1 is expected here, where some given files are refused, even though rows are still
    // printed.
    EXPECT_EQ(run.status, 1);
    // Horizon names with a comma or quotes are quoted; times are the record's numbers.
    const std::string expected = "other_file,other_trace,this_trace,x,y,horizon,time\n" + lineA +
                                 ",74,250,250.3,0,\"sea floor, north\"," +
                                 number(-20 + 74 * (-10.0 / 99)) + ",\"reflector \"\"2\"\"\"," +
                                 number(-40 + 4 * (-4.0 / 10)) + "\n" + lineB +
                                 ",50,700,700.2,0\n" + reference + ",coincident,,,\n";
    EXPECT_EQ(run.out, expected);
    EXPECT_NE(run.err.find(plainFile + ": a plain JP2 file without header record"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(lineA + ": given already"), std::string::npos) << run.err;
}

TEST_F(TieLineFiles, TheTiesCommandExplainsItselfAndRefusesTooFewFiles) {
    if (!std::filesystem::exists(test::ordovikBinary())) GTEST_SKIP() << "ordovik not built";
    // --help exits with 0, a single file exits with 2 and points to --help, and an unusable
    // reference exits with 1.
    const auto help = test::runProgram(test::ordovikBinary(), {"ties", "--help"}, dir_);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: ordovik ties"), std::string::npos);
    const auto one = test::runProgram(test::ordovikBinary(), {"ties", reference}, dir_);
    EXPECT_EQ(one.status, 2);
    EXPECT_NE(one.err.find("--help"), std::string::npos);
    // A reference that cannot be used ends the command before any row.
    const auto bad =
        test::runProgram(test::ordovikBinary(), {"ties", dir_ + "/missing.jp2", lineA}, dir_);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find(dir_ + "/missing.jp2"), std::string::npos) << bad.err;
}

}  // namespace ov
