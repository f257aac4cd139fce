/*
 * Checks checkOrdovikFile and readHeaderRecord on files built in a temporary directory. An Ordovik
 * file, a plain JP2 file without the sxml box, a text file, a missing file and a file cut inside
 * its codestream are told apart. The header record read back must give the same summary as the
 * record the builder wrote. A plain JP2 file fails with a message naming sxml.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/header_summary.h"
#include "app/ordovik_file_check.h"
#include "container/header_record_reader.h"
#include "support/hostile_files.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// Each case gives the expected isOrdovik and isJp2 flags and the start of the problem text. The
// problem text always begins with the path.
TEST(OrdovikFileCheck, TellsOrdovikPlainJp2AndOtherFilesApart) {
    const fs::path dir = test::makeTempDir();
    const std::string line = (dir / "line.jp2").string();
    const std::string plain = (dir / "plain.jp2").string();
    const std::string text = (dir / "notes.jp2").string();
    test::buildOrdovikFile(line);
    test::OrdovikFileParams p;
    p.withSxml = false;
    test::buildOrdovikFile(plain, p);
    std::ofstream(text) << "not an image";

    // An Ordovik file cut inside its codestream has no sxml box left, but is no plain JP2 file.
    const std::string cut = (dir / "cut.jp2").string();
    test::writeHostileFile("cut-in-codestream.jp2", cut);

    struct Case {
        std::string path;
        bool ordovik, jp2;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {line, true, true, ""},
        {plain, false, true, ""},
        {text, false, false, ""},
        {(dir / "missing.jp2").string(), false, false, ": no such file"},
        {cut, false, true, ": cannot be read: the box \"jp2c\" at offset 77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = checkOrdovikFile(c.path);
        EXPECT_EQ(r.isOrdovik, c.ordovik);
        EXPECT_EQ(r.isJp2, c.jp2);
        if (c.problem.empty()) EXPECT_EQ(r.problem, "");
        else EXPECT_EQ(r.problem.rfind(c.path + c.problem, 0), 0u) << r.problem;
    }
    EXPECT_TRUE(canOpenForReading(line));
    EXPECT_FALSE(canOpenForReading((dir / "missing.jp2").string()));
    fs::remove_all(dir);
}

TEST(OrdovikFileCheck, ReadsTheHeaderRecordThatWasWritten) {
    const fs::path dir = test::makeTempDir();
    const std::string line = (dir / "line.jp2").string();
    test::OrdovikFileParams p;
    test::buildOrdovikFile(line, p);
    const auto record = readHeaderRecord(line);
    ASSERT_TRUE(record.ok()) << record.error();
    // Comparing summaries checks the round trip through the file without comparing every field of
    // the record.
    EXPECT_EQ(headerSummaryText(line, *record, ValueFormat()),
              headerSummaryText(line, test::makeHeaderRecord(p), ValueFormat()));

    test::OrdovikFileParams plainParams;
    plainParams.withSxml = false;
    test::buildOrdovikFile((dir / "plain.jp2").string(), plainParams);
    // A JP2 file without the sxml box has no header record, and the error says so.
    const auto none = readHeaderRecord((dir / "plain.jp2").string());
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().find("sxml"), std::string::npos) << none.error();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ov
