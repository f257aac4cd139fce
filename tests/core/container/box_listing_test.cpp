/*
 * Tests BoxListing, which walks a file's JP2 boxes into a list of boxes plus a list of problems,
 * and the `ordovik boxes` command that prints that walk. Valid and damaged files from the shared
 * data folder are compared with expectations worked out by hand. Files built with BoxBytes cover
 * each way the box structure can break. textOf rebuilds the expected printout from Box rows, so
 * the library's toText and the command's stdout are held to the same format. Tests skip when the
 * shared data or the binary is missing.
 */
#include "container/box_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "box_bytes.h"
#include "support/run_program.h"
#include "support/test_data.h"

namespace fs = std::filesystem;
using ov::BoxListing;
using ov::test::BoxBytes;

namespace {

// One expected row: offset and length in bytes, the quoted type, and the flags column ("-", "xl",
// "len0" or both).
struct Box {
    std::uint32_t position;
    std::uint32_t length;
    std::string type;  // as quoted by the listing
    std::string flags;
};

// Empty when no shared data folder exists, so the tests that need it can skip.
std::string jp2Dir() {
    const auto shared = ov::test::sharedDataDir();
    return shared.empty() ? std::string() : shared + "/jp2";
}

// What the listing prints for these boxes, header line first.
std::string textOf(const std::vector<Box>& boxes) {
    // Each row right-aligns offset and length in 10 columns and pads the quoted type to 6, which a
    // four-byte type plus its two quotes fills exactly.
    std::string out = "    offset     length  type    flags\n";
    char line[128];
    for (const auto& b : boxes) {
        std::snprintf(line, sizeof line, "%10u %10u  %-6s  %s\n", unsigned(b.position),
                      unsigned(b.length), b.type.c_str(), b.flags.c_str());
        out += line;
    }
    return out;
}

struct ValidFile {
    const char* name;
    std::vector<Box> boxes;
};

// Offsets and lengths worked out by hand from the files' bytes.
const std::vector<ValidFile>& validSharedFiles() {
    // Each box starts where the one before ends, e.g. 32 + 45 = 77. Rows marked len0 had a length
    // field of 0, and their listed length runs to the end of the file. Rows marked xl took their
    // length from the 64-bit field.
    static const std::vector<ValidFile> files = {
        {"openJPEG15.jp2",
         {{0, 12, "\"jP  \"", "-"},
          {12, 20, "\"ftyp\"", "-"},
          {32, 45, "\"jp2h\"", "-"},
          {77, 670295, "\"jp2c\"", "-"}}},
        {"reference.jp2",
         {{0, 12, "\"jP  \"", "-"},
          {12, 20, "\"ftyp\"", "-"},
          {32, 45, "\"jp2h\"", "-"},
          {77, 100, "\"uinf\"", "-"},
          {177, 2744, "\"xml \"", "-"},
          {2921, 667344, "\"jp2c\"", "len0"}}},
        {"is_jpx.jp2",
         {{0, 12, "\"jP  \"", "-"},
          {12, 28, "\"ftyp\"", "-"},
          {40, 49, "\"rreq\"", "-"},
          {89, 71, "\"jp2h\"", "-"},
          {160, 8, "\"jpch\"", "-"},
          {168, 8, "\"jplh\"", "-"},
          {176, 628478, "\"jp2c\"", "xl"}}},
        {"issue188_beach_64bitsbox.jp2",
         {{0, 12, "\"jP  \"", "-"},
          {12, 20, "\"ftyp\"", "-"},
          {32, 45, "\"jp2h\"", "-"},
          {77, 96, "\"XML \"", "xl"},
          {173, 40425, "\"jp2c\"", "len0"}}},
        {"null_terminated_content_in_xml_box.jp2",
         {{0, 12, "\"jP  \"", "-"},
          {12, 20, "\"ftyp\"", "-"},
          {32, 45, "\"jp2h\"", "-"},
          {77, 6166, "\"xml \"", "-"},
          {6243, 1048583, "\"jp2c\"", "len0"}}},
    };
    return files;
}

struct BadFile {
    const char* name;
    const char* why;  // a phrase the message must hold
    // Boxes read before the problem; signature_corrupted.jp2 still lists 6, so a damaged signature
    // does not stop the walk.
    std::size_t boxesListed;
};

const std::vector<BadFile>& badSharedFiles() {
    static const std::vector<BadFile> files = {
        {"empty.jp2", "empty", 0},
        {"is_codestream.jp2", "raw JPEG 2000 codestream", 0},
        {"signature_corrupted.jp2", "signature box is damaged", 6},
        {"truncated_at_byte_5000.jp2", "cut short", 6},
    };
    return files;
}

using Run = ov::test::ProgramRun;

Run runOrdovik(const std::vector<std::string>& args, const std::string& dir) {
    return ov::test::runProgram(ov::test::ordovikBinary(), args, dir);
}

class ListingTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = ov::test::makeTempDir("ordovik-listing-"); }
    void TearDown() override { fs::remove_all(dir_); }
    // Every call overwrites the same f.jp2, so each case sees only its own bytes.
    std::string write(const BoxBytes& b) {
        const std::string path = dir_ + "/f.jp2";
        b.writeTo(path);
        return path;
    }
    std::string dir_;
};

}  // namespace

TEST(BoxListingSharedData, ListsEveryBoxOfTheValidFiles) {
    if (jp2Dir().empty()) GTEST_SKIP() << "shared test data absent (../shared/data)";
    for (const auto& f : validSharedFiles()) {
        SCOPED_TRACE(f.name);
        const auto listing = BoxListing::read(jp2Dir() + "/" + f.name);
        // A file that cannot be read at all gives error(); structural faults instead land in
        // problems, beside the boxes read so far.
        ASSERT_TRUE(listing) << listing.error();
        // The streamed message is evaluated only when the check fails, so front() is called only
        // when ok() is false.
        EXPECT_TRUE(listing->ok()) << listing->problems.front();
        EXPECT_EQ(listing->toText(), textOf(f.boxes));
    }
}

TEST(BoxListingSharedData, ExplainsWhyEachBadFileIsBad) {
    if (jp2Dir().empty()) GTEST_SKIP() << "shared test data absent (../shared/data)";
    for (const auto& f : badSharedFiles()) {
        SCOPED_TRACE(f.name);
        const auto listing = BoxListing::read(jp2Dir() + "/" + f.name);
        ASSERT_TRUE(listing) << listing.error();
        // A bad file must give exactly one problem, holding the phrase in `why`.
        ASSERT_EQ(listing->problems.size(), 1u);
        EXPECT_NE(listing->problems[0].find(f.why), std::string::npos) << listing->problems[0];
        EXPECT_EQ(listing->boxes.size(), f.boxesListed);
    }
}

TEST_F(ListingTest, FindsEveryWayABoxStructureCanBreak) {
    // A minimal codestream: it starts with FF 4F and ends with the end marker FF D9, which an
    // open-length jp2c box must end with.
    const std::string eoc = "\xFF\x4F codestream \xFF\xD9";
    struct Case {
        const char* name;
        BoxBytes bytes;
        std::size_t boxesListed;
        // Empty means the file must come out sound; otherwise it holds a phrase the single problem
        // must contain.
        std::string why;  // empty: the file is sound
    };
    // Worked numbers: 12 signature bytes + an 8-byte header + "short" make a 25-byte file, and a
    // box at 12 claiming 100 bytes ends at 112, which is 87 past the end. 12 + 0xFFFFFFF8 would
    // wrap in 32 bits, but must still be reported as running past the end. Three stray bytes are
    // too few for an 8-byte header. A 7-byte length is shorter than its 8-byte header, and an
    // extended 12 is shorter than its 16-byte header. A 4 GiB extended length stops the walk
    // before sxml.
    const std::vector<Case> cases = {
        {"sound file with an open-length codestream",
         BoxBytes().signature().box("ftyp", "jp2 ").rawBox(0, "jp2c", eoc), 3, ""},
        {"open-length box of another type is not checked for a marker",
         BoxBytes().signature().rawBox(0, "free", "xyz"), 2, ""},
        {"signature only", BoxBytes().signature(), 1, ""},
        {"empty file", BoxBytes(), 0, "empty"},
        {"shorter than a header", BoxBytes().raw(std::string("\0\0\0", 3)), 0,
         "shorter than a box header"},
        {"raw codestream", BoxBytes().raw(std::string("\xFF\x4F\xFF\x51\0\x2f\0\0", 8)), 0,
         "raw JPEG 2000"},
        {"another first box", BoxBytes().box("ftyp", "jp2 ").signature(), 0,
         "not with the signature box"},
        {"signature type in capitals", BoxBytes().box("JP  ", std::string("\x0D\x0A\x87\x0A", 4)),
         0, "not with the signature box"},
        {"signature box with other contents", BoxBytes().box("jP  ", "abcd").box("ftyp", ""), 2,
         "signature box is damaged"},
        {"signature box too long", BoxBytes().box("jP  ", std::string("\x0D\x0A\x87\x0A\0", 5)), 1,
         "signature box is damaged"},
        {"box running past the end", BoxBytes().signature().rawBox(100, "jp2c", "short"), 2,
         "runs past the end of the file (25 bytes) by 87 bytes"},
        {"length wrapping past 32 bits", BoxBytes().signature().rawBox(0xFFFFFFF8u, "jp2c", "x"), 2,
         "runs past the end"},
        {"stray bytes after the last box", BoxBytes().signature().raw("abc"), 1,
         "offset 12 is cut short by the end of the file (3 bytes left"},
        {"extended header cut short",
         BoxBytes().signature().raw(std::string("\0\0\0\x01jp2c\0\0", 10)), 1, "cut short"},
        {"extended length of 4 GiB or more",
         BoxBytes().signature().rawXlBox(0x100000000ull, "jp2c", "x").box("sxml", ""), 1,
         "extended length of 00 00 00 01 00 00 00 00 (4 GiB or more)"},
        {"length shorter than the header", BoxBytes().signature().rawBox(7, "jp2c", "abcdefgh"), 2,
         "shorter than its own 8-byte header"},
        {"extended length shorter than its header",
         BoxBytes().signature().rawXlBox(12, "jp2c", "abcdefgh"), 2,
         "shorter than its own 16-byte header"},
        {"open-length codestream without its end marker",
         BoxBytes().signature().rawBox(0, "jp2c", "\xFF\x4F\xFF\x51 cut"), 2, "cut short"},
        {"codestream cut inside a box of the right length",
         BoxBytes().signature().box("jp2c", "\xFF\x4F\xFF\x51 cut").box("sxml", "<x/>"), 3,
         "does not end with the end-of-codestream marker FF D9: the codestream seems cut short"},
        {"whole codestream before other boxes",
         BoxBytes().signature().box("jp2c", "\xFF\x4F\xFF\xD9").box("sxml", "<x/>"), 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto listing = BoxListing::read(write(c.bytes));
        ASSERT_TRUE(listing) << listing.error();
        // The box count checks how far the walk got before stopping, not just the message.
        EXPECT_EQ(listing->boxes.size(), c.boxesListed);
        if (c.why.empty()) {
            EXPECT_TRUE(listing->ok()) << listing->problems.front();
        } else {
            ASSERT_EQ(listing->problems.size(), 1u);
            EXPECT_NE(listing->problems[0].find(c.why), std::string::npos) << listing->problems[0];
        }
    }
}

// Printable bytes appear as themselves. Quote, backslash, control and non-ASCII bytes appear as \x
// with two lower-case hex digits, so quotes and backslashes inside a type cannot be misread.
TEST(BoxListingText, QuotesTypesSoEveryByteIsVisible) {
    struct Case {
        std::array<unsigned char, 4> type;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {{'j', 'P', ' ', ' '}, "\"jP  \""},
        {{'x', 'm', 'l', 0}, "\"xml\\x00\""},
        {{'"', '\\', 0x7F, 0xFF}, "\"\\x22\\x5c\\x7f\\xff\""},
        {{'\n', 'a', 'B', '~'}, "\"\\x0aaB~\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(BoxListing::quoteType(c.type), c.shown);
    }
}

TEST(BoxListingText, ShowsBothFlagsAndTheLargestValues) {
    // The largest 32-bit values fill the 10-column fields exactly, and the two flags are joined by
    // a comma, xl first.
    ov::jp2_box_data box;
    box.position = 4294967295u;
    box.box_length = 4294967295u;
    box.type_bytes = {'j', 'p', '2', 'c'};
    box.xl_box = true;
    box.zero_length_box = true;
    EXPECT_EQ(BoxListing::formatBox(box), "4294967295 4294967295  \"jp2c\"  xl,len0");
}

TEST_F(ListingTest, CommandListsValidFilesAndFailsOnBadOnes) {
    if (jp2Dir().empty()) GTEST_SKIP() << "shared test data absent (../shared/data)";
    if (!fs::exists(ORDOVIK_BINARY_DIR "/src/cli/ordovik")) GTEST_SKIP() << "ordovik not built";
    for (const auto& f : validSharedFiles()) {
        SCOPED_TRACE(f.name);
        const auto run = runOrdovik({"boxes", jp2Dir() + "/" + f.name}, dir_);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, textOf(f.boxes));
        EXPECT_EQ(run.err, "");
    }
    for (const auto& f : badSharedFiles()) {
        SCOPED_TRACE(f.name);
        const auto path = jp2Dir() + "/" + f.name;
        const auto run = runOrdovik({"boxes", path}, dir_);
        EXPECT_EQ(run.status, 1);
        // rfind from position 0 returns 0 only when stderr starts with the command name and path.
        EXPECT_EQ(run.err.rfind("ordovik boxes: " + path + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(f.why), std::string::npos) << run.err;
        // stdout holds the header line plus one line for each box read before the problem.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'),
                  std::ptrdiff_t(f.boxesListed + 1))
            << "lists what could be read";
    }
}

TEST_F(ListingTest, CommandHandlesUsageAndMissingFiles) {
    if (!fs::exists(ORDOVIK_BINARY_DIR "/src/cli/ordovik")) GTEST_SKIP() << "ordovik not built";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string inOut, inErr;
    };
    // Help and version exit 0, usage errors 2 and file errors 1; after "--", "--version" is taken
    // as a file name.
    const std::vector<Case> cases = {
        {{"boxes", "--help"}, 0, "Usage: ordovik boxes", ""},
        {{"boxes"}, 2, "", "no file given"},
        {{"boxes", "--bogus"}, 2, "", "unknown option"},
        {{"boxes", dir_ + "/missing.jp2"}, 1, "", "missing.jp2: no such file"},
        {{"boxes", dir_}, 1, "", "not a regular file"},
        {{"boxes", "--version"}, 0, "ordovik boxes ", ""},
        {{"boxes", "--", "--version"}, 1, "", "--version: no such file"},
    };
    for (const auto& c : cases) {
        // The last argument labels each case in a failure message.
        SCOPED_TRACE(c.args.back());
        const auto run = runOrdovik(c.args, dir_);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.out.find(c.inOut), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
    }
}
