/*
 * Runs the built ordovik info command on files made in a temporary directory and checks its exit
 * status and output. A good file prints the summary with CR LF line ends. A file without sxml, a
 * text file or a missing file exits with 1. No argument exits with 2, and --help exits with 0. The
 * summary reads only the head of the header record, so trace-header problems surface only in
 * commands that read them, such as nav.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "container/header_box_rewrite.h"
#include "support/ordovik_file_builder.h"
#include "support/run_program.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// Runs `ordovik info ARGS`, capturing in `dir`.
test::ProgramRun run(std::vector<std::string> args, const fs::path& dir) {
    // The command name goes first, ahead of the caller's arguments.
    args.insert(args.begin(), "info");
    return test::runProgram(test::ordovikBinary(), args, dir.string());
}

TEST(InfoCommand, PrintsTheSummaryOrSaysWhyNot) {
    if (!fs::exists(ORDOVIK_BINARY_DIR "/src/cli/ordovik")) GTEST_SKIP() << "ordovik not built";
    const fs::path dir = test::makeTempDir();
    const std::string line = (dir / "line.jp2").string();
    test::buildOrdovikFile(line);
    test::OrdovikFileParams plain;
    plain.withSxml = false;
    test::buildOrdovikFile((dir / "plain.jp2").string(), plain);
    std::ofstream(dir / "notes.txt") << "x";

    // The summary's first line must open the output, and it names the path exactly as given.
    const test::ProgramRun ok = run({line}, dir);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out.rfind("SGY/JP2 File Name      :  \t\t\t" + line + "\r\n", 0), 0u) << ok.out;
    EXPECT_NE(ok.out.find("Number of Traces        : \t\t\t64\r\n"), std::string::npos);

    EXPECT_EQ(run({(dir / "plain.jp2").string()}, dir).status, 1);
    EXPECT_EQ(run({(dir / "notes.txt").string()}, dir).status, 1);
    EXPECT_EQ(run({(dir / "missing.jp2").string()}, dir).status, 1);
    EXPECT_EQ(run({}, dir).status, 2);
    EXPECT_EQ(run({"--help"}, dir).status, 0);
    fs::remove_all(dir);
}

// After the header box is rewritten with 80 traces, info still reports them, while nav, which
// reads the trace headers, exits with 1 because the image has 64 columns.
TEST(InfoCommand, ReadsOnlyTheHeadOfTheHeaderRecordForTheSummary) {
    if (!fs::exists(ORDOVIK_BINARY_DIR "/src/cli/ordovik")) GTEST_SKIP() << "ordovik not built";
    const fs::path dir = test::makeTempDir();
    const std::string line = (dir / "line.jp2").string();
    test::buildOrdovikFile(line);
    // 80 trace headers on the 64 columns of the image: refused when the trace headers are read,
    // not seen by a summary that needs none of them.
    test::OrdovikFileParams wider;
    wider.image.width = 80;
    ASSERT_TRUE(rewriteHeaderBox(line, test::makeHeaderRecord(wider)));

    const test::ProgramRun info = run({line}, dir);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Number of Traces        : \t\t\t80\r\n"), std::string::npos)
        << info.out;
    const test::ProgramRun nav =
        test::runProgram(test::ordovikBinary(), {"nav", line}, dir.string());
    EXPECT_EQ(nav.status, 1);
    EXPECT_NE(nav.err.find("one column per trace"), std::string::npos) << nav.err;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ov
