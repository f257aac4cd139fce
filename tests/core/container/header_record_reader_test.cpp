/*
 * Checks what readHeaderRecord reports when a file cannot give its header record, and what it
 * returns when a file has several sxml boxes. The first test builds one damaged or unsuitable file
 * per failure in a temporary directory with BoxBytes and the file builder. It compares the
 * reader's exact error text, and, when the ordovik binary is built, expects the "info" and "nav"
 * commands to exit with status 1, print nothing on stdout and print that same text on stderr. One
 * file stays under an exclusive flock for the whole loop and is released at the end. The second
 * test checks which record is used and the one warning that lists the box offsets.
 */
#include "container/header_record_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "box_bytes.h"
#include "container/xml_codec.h"
#include "support/ordovik_file_builder.h"
#include "support/run_program.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using test::BoxBytes;

// XML of a default header record; the tests use it both as text and gzipped.
std::string headerDocument() { return toXmlDocument(test::makeHeaderRecord({})); }

// Every way a file can fail to give its header record, and the one text that says so: the
// reader's, and the same after "ordovik info: " and "ordovik nav: ".
TEST(HeaderRecordReader, EachFailureHasOneTextForTheReaderAndEveryCommand) {
    // Without the built command binary only the reader's own texts are checked, so the test still
    // runs in a library-only build.
    const bool withCommands = fs::exists(ORDOVIK_BINARY_DIR "/src/cli/ordovik");
    const std::string dir = test::makeTempDir("ordovik-header-");
    auto path = [&](const std::string& name) { return dir + "/" + name; };
    const std::string doc = headerDocument();
    const std::string gzip = gzipCompress(doc);

    std::ofstream(path("notes.jp2")) << "plain text";
    fs::create_directory(path("folder.jp2"));
    test::OrdovikFileParams plain;
    plain.withSxml = false;
    test::buildOrdovikFile(path("plain.jp2"), plain);
    // Dropping the last 6 bytes leaves a gzip stream whose end is missing.
    BoxBytes()
        .signature()
        .box("sxml", gzip.substr(0, gzip.size() - 6))
        .writeTo(path("cut-gzip.jp2"));
    // An unclosed XML fragment; its expected text is taken from fromXmlDocument itself, so the
    // test does not fix the parser's wording.
    const std::string broken = "<JPEG2000_SEGY><FileInfo>";
    BoxBytes().signature().box("sxml", broken).writeTo(path("broken.jp2"));
    // The declared length is 100 bytes more than the document that follows, so the box ends beyond
    // the file.
    BoxBytes()
        .signature()
        .rawBox(std::uint32_t(doc.size() + 100), "sxml", doc)
        .writeTo(path("short.jp2"));
    // Damaged, not plain: the sxml box may lie behind a box that runs past the end.
    BoxBytes().signature().rawBox(500, "jp2c", "short").writeTo(path("cut.jp2"));
    // File size is 12 (signature) + 8 (jp2c header) + 4 (payload) + 8 (sxml header) + gzip.size()
    // = 32 + gzip.size(); the jp2c box at offset 12 with length 1000000 overruns it by 12 +
    // 1000000 − 32 − gzip.size().
    BoxBytes()
        .signature()
        .rawBox(1000000, "jp2c", "\xFF\x4F\xFF\xD9")
        .box("sxml", gzip)
        .writeTo(path("codestream-past-end.jp2"));
    test::buildOrdovikFile(path("locked.jp2"));
    // A writer holds the file: readers are refused rather than shown a file in mid-change.
    const int writer = ::open(path("locked.jp2").c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    // The lock is held through every case, including the command runs, and is released only by the
    // close after the loop.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    const auto malformed = fromXmlDocument<JPEG2000_SEGY>(broken);
    ASSERT_FALSE(malformed.ok());
    // Worked numbers for cut.jp2: 12 + 8 + 5 = 25 bytes, and 12 + 500 − 25 = 487 bytes past the
    // end.
    const struct {
        std::string file, text;
    } cases[] = {
        {"missing.jp2", ": no such file"},
        {"folder.jp2", ": cannot be opened: not a regular file"},
        {"locked.jp2", ": cannot be opened: the file is being written by another process"},
        {"notes.jp2", ": not a JP2 file"},
        {"plain.jp2", ": a plain JP2 file without header record (no sxml box)"},
        {"cut.jp2",
         ": cannot be read: the box \"jp2c\" at offset 12 with length 500 runs past the end of "
         "the file (25 bytes) by 487 bytes"},
        {"codestream-past-end.jp2",
         ": cannot be read: the box \"jp2c\" at offset 12 with length 1000000 runs past the end "
         "of the file (" +
             std::to_string(32 + gzip.size()) + " bytes) by " +
             std::to_string(12 + 1000000 - 32 - gzip.size()) + " bytes"},
        {"cut-gzip.jp2", ": the sxml box cannot be read: the gzip data is cut short"},
        {"broken.jp2", ": the sxml box cannot be read: " + malformed.error()},
        {"short.jp2", ": the sxml box cannot be read: it runs past the end of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = path(c.file);
        // Every expected error begins with the full path that was passed in.
        const std::string expected = file + c.text;
        const auto record = readHeaderRecord(file);
        ASSERT_FALSE(record.ok());
        EXPECT_EQ(record.error(), expected);
        if (!withCommands) continue;
        for (const char* command : {"info", "nav"}) {
            // Each command runs with the temporary directory as its working directory, and is
            // given the same full path the reader got.
            const auto run = test::runProgram(test::ordovikBinary(), {command, file}, dir);
            EXPECT_EQ(run.status, 1) << command;
            EXPECT_EQ(run.out, "") << command;
            // The command's text is the reader's text after the "ordovik <command>: " prefix,
            // ending in one newline.
            EXPECT_EQ(run.err, "ordovik " + std::string(command) + ": " + expected + "\n");
        }
    }
    ::close(writer);
    // With the writer's descriptor closed its flock is gone, so the same file now reads without
    // error.
    ASSERT_TRUE(readHeaderRecord(path("locked.jp2")).ok()) << "readable once the writer is gone";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ov

namespace ov {
namespace {

// Several sxml boxes: the first one's record, and a warning that names the boxes.
TEST(HeaderRecordReader, TakesTheFirstOfSeveralSxmlBoxesAndSaysSo) {
    const std::string dir = test::makeTempDir("ordovik-header-");
    auto first = test::makeHeaderRecord({});
    auto second = first;
    // The three records differ only in file_name, so comparing the result with first shows which
    // box was used.
    second.FileInfo->file_name = "second.seg";
    auto third = first;
    third.FileInfo->file_name = "third.seg";
    const std::string a = gzipCompress(toXmlDocument(first));
    const std::string b = gzipCompress(toXmlDocument(second));
    const std::string c = gzipCompress(toXmlDocument(third));
    BoxBytes().signature().box("sxml", a).box("sxml", b).writeTo(dir + "/two.jp2");
    BoxBytes().signature().box("sxml", a).box("sxml", b).box("sxml", c).writeTo(dir + "/three.jp2");
    // Second box offset: 12 for the signature box, plus 8 for the first sxml header, plus its gzip
    // payload.
    const std::string at2 = std::to_string(12 + 8 + a.size());
    // Third box offset: 12 + two 8-byte headers + both payloads.
    const std::string at3 = std::to_string(12 + 16 + a.size() + b.size());
    const struct {
        std::string file, warning;
    } cases[] = {
        {dir + "/two.jp2", ": the file has two sxml boxes (at offsets 12 and " + at2 + ")"},
        {dir + "/three.jp2",
         ": the file has 3 sxml boxes (at offsets 12, " + at2 + " and " + at3 + ")"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file);
        std::vector<std::string> warnings;
        const auto record = readHeaderRecord(k.file, warnings);
        ASSERT_TRUE(record) << record.error();
        EXPECT_EQ(*record, first);
        // Exactly one warning is added, and the record still equals the first box's.
        EXPECT_EQ(warnings, std::vector<std::string>{k.file + k.warning + "; the first is used"});
    }
    // A single sxml box must add no warning.
    std::vector<std::string> none;
    BoxBytes().signature().box("sxml", a).writeTo(dir + "/one.jp2");
    ASSERT_TRUE(readHeaderRecord(dir + "/one.jp2", none));
    EXPECT_TRUE(none.empty());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ov
