/*
 * Runs the built ordovik program's xml subcommand on small JP2 files and compares its output with
 * golden documents from the test data. Each case passes arguments in some order and checks the
 * exit status, standard output and standard error. Status 0 comes with the document printed, 1
 * when the file or box cannot be read, and 2 when the arguments are wrong. The fixture skips every
 * test when the program has not been built.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "box_bytes.h"
#include "container/xml_codec.h"
#include "support/run_program.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using test::BoxBytes;

using Run = test::ProgramRun;

// Runs `ordovik xml ...`.
Run runXmlCommand(std::vector<std::string> args, const std::string& dir) {
    // The subcommand name is put first, so cases list only its own arguments.
    args.insert(args.begin(), "xml");
    return test::runProgram(test::ordovikBinary(), args, dir);
}

std::string golden(const std::string& name) {
    return test::readFile(std::string(ORDOVIK_TEST_DATA) + "/golden/" + name);
}

class XmlCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here returns before dir_ is set, which is why TearDown checks it for empty.
        if (!fs::exists(ORDOVIK_BINARY_DIR "/src/cli/ordovik")) GTEST_SKIP() << "ordovik not built";
        dir_ = test::makeTempDir("ordovik-xmlcmd-");
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    std::string write(const BoxBytes& b) {
        const std::string path = dir_ + "/f" + std::to_string(n_++) + ".jp2";
        b.writeTo(path);
        return path;
    }
    std::string dir_;
    int n_ = 0;
};

TEST_F(XmlCommandTest, PrintsTheRewrittenOrTheStoredDocument) {
    const std::string input = golden("sxml_input.xml");
    const std::string expected = golden("sxml_expected.xml");
    const std::string path = write(BoxBytes()
                                       .signature()
                                       .box("sxml", gzipCompress(input))
                                       .box("hxml", gzipCompress(golden("hxml_input.xml"))));
    // The rewritten document is printed without its three-byte mark unless --bom is given, and
    // --raw prints the stored text. Options are accepted before or after the file and box names.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{path, "sxml"}, expected.substr(3)},  // no byte-order mark by default
        {{"--bom", path, "sxml"}, expected},
        {{path, "sxml", "--raw"}, input},
        {{path, "hxml"}, golden("hxml_expected.xml").substr(3)},
        {{"--raw", path, "hxml"}, golden("hxml_input.xml").substr(3)},  // stored with a mark
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const auto run = runXmlCommand(c.args, dir_);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // EXPECT_TRUE rather than EXPECT_EQ keeps a failure from printing whole documents; only
        // the first 200 bytes are shown.
        EXPECT_TRUE(run.out == c.out) << run.out.substr(0, 200);
    }
}

TEST_F(XmlCommandTest, ExplainsWhatItCannotPrintAndExitsWithOne) {
    const std::string onlySxml =
        write(BoxBytes().signature().box("sxml", gzipCompress(golden("sxml_input.xml"))));
    const std::string broken =
        write(BoxBytes().signature().box("sxml", gzipCompress("<JPEG2000_SEGY><FileInfo>")));
    const std::string notJp2 = write(BoxBytes().box("sxml", "x"));
    // Unreadable files or boxes give exit 1; a missing or wrong box name, or an unknown option,
    // gives 2. In every case nothing goes to standard output, and the error starts with the
    // command's name.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string inErr;
    } cases[] = {
        {{onlySxml, "hxml"}, 1, "no hxml box"},
        {{broken, "sxml"}, 1, "malformed"},
        {{notJp2, "sxml"}, 1, "not a JP2 file"},
        {{dir_ + "/missing.jp2", "sxml"}, 1, "missing.jp2: no such file"},
        {{onlySxml, "xml"}, 2, "sxml or hxml"},
        {{onlySxml}, 2, "sxml or hxml"},
        {{"--pretty", onlySxml, "sxml"}, 2, "unknown option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inErr);
        const auto run = runXmlCommand(c.args, dir_);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("ordovik xml: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
    }
    // Help exits 0 and documents the byte-order mark default that the first test relies on.
    const auto help = runXmlCommand({"--help"}, dir_);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("byte-order mark is not printed unless --bom"), std::string::npos);
}

}  // namespace
}  // namespace ov
