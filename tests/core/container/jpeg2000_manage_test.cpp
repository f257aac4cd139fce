/*
 * Tests JPEG2000_Manage, the box walker: box listings, find_box and where it leaves the stream,
 * header reads and skips, repairing a length-0 last box, copy_box buffering,
 * Write_Box_Header_to_MemoryStream, opening, validity, read-only fallback, the size limit, and
 * truncation. WalkerTest gives each test its own temporary directory, and write() puts BoxBytes
 * there. Many tests are tables of cases walked in a loop under SCOPED_TRACE. The last tests cover
 * file locks: writers exclude each other, readers share, and a writer blocked by readers opens
 * read-only. This holds between instances in one process and, through the forking ChildWalker,
 * between processes.
 */
#include "container/jpeg2000_manage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "box_bytes.h"
#include "support/test_data.h"

namespace fs = std::filesystem;
using ov::JPEG2000_Manage;
using ov::test::BoxBytes;

namespace {

class WalkerTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = ov::test::makeTempDir("ordovik-walker-"); }
    void TearDown() override {
        std::error_code ec;
        // Some tests make files read-only, so owner permissions are restored before removal;
        // errors go to ec so cleanup never throws.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    // The default name means each case in a loop overwrites the same f.jp2.
    std::string write(const BoxBytes& b, const std::string& name = "f.jp2") {
        const std::string path = dir_ + "/" + name;
        b.writeTo(path);
        return path;
    }
    std::string dir_;
};

// One expected listing entry; label is nullopt where no type could be read, xl marks an
// extended-length header, zero marks a box whose stored length is 0.
struct ExpectedBox {
    std::uint32_t position;
    std::uint32_t length;
    std::optional<std::string> label;
    bool xl = false;
    bool zero = false;
};

std::string payload(std::size_t n, char c = 'p') { return std::string(n, c); }

// A walk that reached the end leaves eof/fail bits set, and tellg answers -1 on a failed stream,
// so the state is cleared first.
std::int64_t positionOf(JPEG2000_Manage& w) {
    w.filestream().clear();
    return w.filestream().tellg();
}

}  // namespace

// Each listing entry has the box's start position, its length and its flags. Some cases stop the
// listing early.
TEST_F(WalkerTest, ListsEveryLayoutWithPositionsLengthsAndFlags) {
    struct Case {
        const char* name;
        BoxBytes bytes;
        std::vector<ExpectedBox> boxes;
    };
    // Worked examples: ftyp at 12 has length 8 + 12 = 20, so sxml starts at 32 with 8 + 30 = 38. A
    // length-0 jp2c is listed as 108 = 8 + 100, to the end, with zero set. An extended header
    // makes jp2c 16 + 50 = 66, so sxml starts at 78. Stray or cut bytes become one unlabelled
    // entry of their own length. A 4 GiB extended length gives a one-byte xl entry and nothing
    // after it. Lengths shorter than a header, or wrapping past 32 bits, are listed as stored and
    // end the listing.
    const std::vector<Case> cases = {
        {"signature only", BoxBytes().signature(), {{0, 12, "jP  "}}},
        {"ordinary boxes",
         BoxBytes().signature().box("ftyp", payload(12)).box("sxml", payload(30)),
         {{0, 12, "jP  "}, {12, 20, "ftyp"}, {32, 38, "sxml"}}},
        {"length-0 last box runs to the end",
         BoxBytes().signature().rawBox(0, "jp2c", payload(100)),
         {{0, 12, "jP  "}, {12, 108, "jp2c", false, true}}},
        {"extended length below 4 GiB",
         BoxBytes().signature().xlBox("jp2c", payload(50)).box("sxml", payload(4)),
         {{0, 12, "jP  "}, {12, 66, "jp2c", true}, {78, 12, "sxml"}}},
        {"type text ends at the first zero byte",
         BoxBytes().signature().box(std::string("xm\0l", 4), payload(3)),
         {{0, 12, "jP  "}, {12, 11, "xm"}}},
        {"one stray byte after the last box",
         BoxBytes().signature().box("sxml", payload(3)).raw("!"),
         {{0, 12, "jP  "}, {12, 11, "sxml"}, {23, 1, std::nullopt}}},
        {"header cut short after five bytes",
         BoxBytes().signature().raw(std::string("\0\0\0\x10x", 5)),
         {{0, 12, "jP  "}, {12, 5, std::nullopt}}},
        {"extended length of 4 GiB or more ends the listing",
         BoxBytes().signature().rawXlBox(0x100000010ull, "jp2c", payload(20)).box("sxml", ""),
         {{0, 12, "jP  "}, {12, 1, std::nullopt, true}}},
        {"box running past the end of the file",
         BoxBytes().signature().rawBox(500, "jp2c", payload(10)),
         {{0, 12, "jP  "}, {12, 500, "jp2c"}}},
        {"length shorter than its header does not walk backwards",
         BoxBytes().signature().rawBox(4, "bad ", payload(10)),
         {{0, 12, "jP  "}, {12, 4, "bad "}}},
        {"length wrapping past 32 bits does not walk backwards",
         BoxBytes().signature().rawBox(0xFFFFFFF8u, "wrap", payload(10)),
         {{0, 12, "jP  "}, {12, 0xFFFFFFF8u, "wrap"}}},
        {"empty file", BoxBytes(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write(c.bytes);
        JPEG2000_Manage w;
        ASSERT_TRUE(w.open(path)) << w.last_error();
        const auto boxes = w.get_box_data();
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(boxes[i].position, c.boxes[i].position);
            EXPECT_EQ(boxes[i].box_length, c.boxes[i].length);
            EXPECT_EQ(boxes[i].box_label, c.boxes[i].label);
            EXPECT_EQ(boxes[i].xl_box, c.boxes[i].xl);
            EXPECT_EQ(boxes[i].zero_length_box, c.boxes[i].zero);
        }
        // Whatever the layout, listing ends with the stream at the file size.
        EXPECT_EQ(positionOf(w), std::int64_t(c.bytes.size()))
            << "listing leaves the stream at the end";
    }
}

TEST_F(WalkerTest, FindBoxAnswersAndLeavesTheStreamWhereExpected) {
    // Top means the stream was rewound to 0, End means it stands at the file size, and Unspecified
    // leaves the position unchecked.
    enum class At { Top, End, Unspecified };
    struct Case {
        const char* name;
        BoxBytes bytes;
        std::string label;
        bool found;
        At at;
    };
    const BoxBytes ordovik = BoxBytes()
                                 .signature()
                                 .box("ftyp", payload(12))
                                 .xlBox("jp2c", payload(40))
                                 .box("sxml", payload(20))
                                 .box("hxml", payload(5));
    // The file ordovik has an extended-length jp2c box before sxml and hxml, so a match found
    // after it shows the walk stepped over its 16-byte header. A failed search leaves the stream
    // at the end. The exception is one stray byte, which leaves it at 0.
    const std::vector<Case> cases = {
        {"signature-only file has no sxml", BoxBytes().signature(), "sxml", false, At::End},
        {"box after an extended-length box", ordovik, "sxml", true, At::Top},
        {"last box", ordovik, "hxml", true, At::Top},
        {"the signature box takes part", ordovik, "jP  ", true, At::Top},
        {"absent type", ordovik, "uuid", false, At::End},
        {"types are compared exactly", ordovik, "SXML", false, At::End},
        {"one stray byte after the last box rewinds",
         BoxBytes().signature().box("ftyp", payload(4)).raw("x"), "sxml", false, At::Top},
        {"two stray bytes end at the end", BoxBytes().signature().box("ftyp", payload(4)).raw("xy"),
         "sxml", false, At::End},
        {"length-0 box before the end hides what follows",
         BoxBytes().signature().rawBox(0, "jp2c", payload(10)).box("sxml", payload(2)), "sxml",
         false, At::End},
        {"extended length of 4 GiB or more ends the search",
         BoxBytes().signature().rawXlBox(0x200000000ull, "jp2c", payload(4)).box("sxml", ""),
         "sxml", false, At::End},
        {"length wrapping past 32 bits ends the search",
         BoxBytes().signature().rawBox(0xFFFFFFF0u, "wrap", payload(30)).box("sxml", ""), "sxml",
         false, At::End},
        {"not a JP2 file", BoxBytes().box("sxml", payload(3)), "sxml", false, At::Unspecified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write(c.bytes);
        JPEG2000_Manage w;
        ASSERT_TRUE(w.open(path)) << w.last_error();
        EXPECT_EQ(w.find_box(c.label), c.found);
        if (c.at == At::Top) {
            EXPECT_EQ(positionOf(w), 0);
        } else if (c.at == At::End) {
            EXPECT_EQ(positionOf(w), std::int64_t(c.bytes.size()));
        }
    }
}

TEST_F(WalkerTest, ExtendedLengthBoxWalksLikeAnOrdinaryOne) {
    const std::string body = payload(64, 'c');
    JPEG2000_Manage ordinary, extended;
    ASSERT_TRUE(
        ordinary.open(write(BoxBytes().signature().box("jp2c", body).box("sxml", "x"), "a")));
    ASSERT_TRUE(
        extended.open(write(BoxBytes().signature().xlBox("jp2c", body).box("sxml", "x"), "b")));
    const auto a = ordinary.get_box_data();
    const auto b = extended.get_box_data();
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    // The ordinary jp2c is 8 + 64 = 72 bytes and the extended one 16 + 64 = 80, so the following
    // sxml starts 8 bytes later.
    EXPECT_EQ(b[1].box_length, a[1].box_length + 8)
        << "the extended value, 16-byte header included";
    EXPECT_EQ(b[2].position, a[2].position + 8);
    EXPECT_EQ(b[2].box_label, a[2].box_label);
    EXPECT_TRUE(extended.find_box("sxml"));
}

TEST_F(WalkerTest, HeaderReadAtTheEndChangesNothing) {
    // A stream holding only the 12-byte signature box, so the walker is checked without a file.
    std::stringstream s(BoxBytes().signature().str());
    JPEG2000_Manage w;
    ASSERT_EQ(w.get_next_box_header(s), "jP  ");
    EXPECT_EQ(w.box_length(), 12u);
    // The first header read leaves the stream at 8 inside the signature box; skipping moves it to
    // 12, the end, yet answers false.
    EXPECT_FALSE(w.skip_box_contents(s)) << "a box ending exactly at the end answers false";
    EXPECT_EQ(s.tellg(), 12);
    // A failed header read at the end keeps the previous box_length and does not move the stream.
    EXPECT_EQ(w.get_next_box_header(s), std::nullopt);
    EXPECT_EQ(w.box_length(), 12u);
    EXPECT_EQ(s.tellg(), 12);
}

TEST_F(WalkerTest, FixZeroLengthBoxWritesTheComputedLength) {
    // The jp2c length field sits at offset 24 (12 signature + 8 ftyp header + 4 payload), right
    // after which its type starts at 28.
    const auto bytes =
        BoxBytes().signature().box("ftyp", payload(4)).rawBox(0, "jp2c", payload(77));
    const auto path = write(bytes);
    {
        // The walker is destroyed at the end of this block, so the file is closed before its bytes
        // are read back.
        JPEG2000_Manage w;
        ASSERT_TRUE(w.open(path));
        ASSERT_FALSE(w.read_only());
        EXPECT_TRUE(w.fix_zero_length_box());
    }
    const std::string after = ov::test::readFile(path);
    ASSERT_EQ(after.size(), bytes.size()) << "nothing else changes";
    // Only those four bytes change; the repaired length is the box's real extent from offset 24 to
    // the end.
    EXPECT_EQ(after.substr(24, 4), std::string("\0\0\0\x55", 4));  // 85 = 8 + 77
    EXPECT_EQ(after.substr(28), bytes.str().substr(28));
    JPEG2000_Manage w;
    ASSERT_TRUE(w.open(path));
    const auto boxes = w.get_box_data();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].box_length, 85u);
    EXPECT_FALSE(boxes[2].zero_length_box);
}

TEST_F(WalkerTest, FixZeroLengthBoxOnAReadOnlyFileReportsFailureAndWritesNothing) {
    const auto bytes = BoxBytes().signature().rawBox(0, "jp2c", payload(9));
    const auto path = write(bytes);
    // With every write bit removed the walker can open the file only read-only.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    JPEG2000_Manage w;
    ASSERT_TRUE(w.open(path));
    EXPECT_TRUE(w.read_only());
    // The repair answers false and the bytes on disk stay as written.
    EXPECT_FALSE(w.fix_zero_length_box());
    w.close();
    EXPECT_EQ(ov::test::readFile(path), bytes.str());
}

TEST_F(WalkerTest, FixZeroLengthBoxLeavesOrdinaryFilesAlone) {
    const auto bytes = BoxBytes().signature().box("jp2c", payload(9));
    const auto path = write(bytes);
    JPEG2000_Manage w;
    ASSERT_TRUE(w.open(path));
    // With no length-0 box there is nothing to repair, so the call succeeds and the file is left
    // byte-for-byte unchanged.
    EXPECT_TRUE(w.fix_zero_length_box());
    w.close();
    EXPECT_EQ(ov::test::readFile(path), bytes.str());
}

namespace {

// Records the size of every write, to see how copy_box splits its buffer.
class ChunkRecorder : public std::stringbuf {
public:
    std::vector<std::streamsize> chunks;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        // Record the size before passing the bytes on, so the recorder also holds the copied data.
        chunks.push_back(n);
        return std::stringbuf::xsputn(s, n);
    }
};

}  // namespace

TEST(CopyBox, GoesThroughOneFiveMegabyteBuffer) {
    struct Case {
        const char* name;
        std::size_t boxLength;
        std::vector<std::streamsize> chunks;
    };
    // The default buffer holds 5000000 bytes: 12500000 bytes go as two full buffers and 2500000,
    // and a box of at most one buffer goes in a single write.
    const std::vector<Case> cases = {
        {"two and a half buffers", 12500000, {5000000, 5000000, 2500000}},
        {"shorter than one buffer", 4999999, {4999999}},
        {"exactly one buffer", 5000000, {5000000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The payload is boxLength − 8 bytes, so with its 8-byte header the box is exactly
        // boxLength long.
        std::string bytes = BoxBytes().box("jp2c", payload(c.boxLength - 8, 'z')).str();
        // Marker bytes near the start and at the very last byte of the box show that nothing is
        // shifted or cut.
        bytes[100] = 'A';
        bytes[c.boxLength - 1] = 'Z';
        // The trailing "tail" must stay uncopied, and the input must end up right after the box.
        std::stringstream in(bytes + "tail");
        ChunkRecorder rec;
        std::ostream out(&rec);
        JPEG2000_Manage w;
        ASSERT_TRUE(w.copy_box(in, out));
        EXPECT_EQ(rec.chunks, c.chunks);
        // Compared with == inside EXPECT_TRUE so a failure does not print the multi-megabyte
        // strings.
        EXPECT_TRUE(rec.str() == bytes) << "byte for byte";
        EXPECT_EQ(in.tellg(), std::streampos(c.boxLength)) << "input stands after the box";
    }
}

TEST(CopyBox, CopiesHeadersAsTheyStand) {
    struct Case {
        const char* name;
        std::string prefix;  // bytes before the box; the input stands after them
        BoxBytes box;
        std::string after;  // bytes after the box
        std::size_t copied;
        std::vector<std::streamsize> chunks;  // with a 16-byte buffer
    };
    // With a 16-byte buffer: a length-0 box copies its 8 + 30 = 38 bytes to the end as 16, 16, 6
    // and keeps its 0 length field. An extended box copies 16 + 20 = 36 bytes and leaves "next".
    // An ordinary 8 + 8 byte box goes in one write.
    const std::vector<Case> cases = {
        {"length 0 copies the rest and stays 0",
         "pre",
         BoxBytes().rawBox(0, "jp2c", payload(30)),
         "",
         38,
         {16, 16, 6}},
        {"extended header is copied whole",
         "",
         BoxBytes().xlBox("jp2c", payload(20)),
         "next",
         36,
         {16, 16, 4}},
        {"ordinary box", "x", BoxBytes().box("hxml", payload(8)), "rest", 16, {16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::stringstream in(c.prefix + c.box.str() + c.after);
        // The input starts at the box, past the prefix, to show copy_box begins where the stream
        // stands.
        in.seekg(std::streamoff(c.prefix.size()));
        ChunkRecorder rec;
        std::ostream out(&rec);
        JPEG2000_Manage w;
        w.copy_buffer_size = 16;
        ASSERT_TRUE(w.copy_box(in, out));
        EXPECT_EQ(rec.str(), c.box.str().substr(0, c.copied));
        EXPECT_EQ(rec.chunks, c.chunks);
    }
}

TEST(CopyBox, RefusesWhatItCannotCopyWhole) {
    JPEG2000_Manage w;
    {
        SCOPED_TRACE("no header at the position");
        // Three bytes are too few for a box header, so nothing is written and, once the stream
        // state is cleared, the input is back at 0.
        std::stringstream in("abc");
        std::stringstream out;
        EXPECT_FALSE(w.copy_box(in, out));
        EXPECT_TRUE(out.str().empty());
        in.clear();
        EXPECT_EQ(in.tellg(), 0);
    }
    {
        SCOPED_TRACE("box running past the end of the input");
        // The header declares 100 bytes but only 18 exist, so the copy is refused rather than
        // written in part.
        std::stringstream in(BoxBytes().rawBox(100, "jp2c", payload(10)).str());
        std::stringstream out;
        EXPECT_FALSE(w.copy_box(in, out));
    }
}

TEST(WriteBoxHeader, WritesLengthPlusEightAndTheType) {
    struct Case {
        std::string label;
        std::string contents;
        std::string header;
    };
    // The header is the contents size plus 8 as a 4-byte big-endian number, then the type. A
    // longer label keeps its first four characters, as "sxmlEXTRA" becomes sxml with 300 + 8 =
    // 0x134. A shorter one is padded with zero bytes, as "ab" becomes "ab\0\0".
    const std::vector<Case> cases = {
        {"hxml", "12345", std::string("\0\0\0\x0Dhxml", 8)},
        {"sxml", "", std::string("\0\0\0\x08sxml", 8)},
        {"sxmlEXTRA", std::string(300, 'a'), std::string("\0\0\x01\x34sxml", 8)},
        {"ab", "",
         std::string("\0\0\0\x08"
                     "ab\0\0",
                     8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::ostringstream out;
        JPEG2000_Manage::Write_Box_Header_to_MemoryStream(c.label, out, c.contents);
        EXPECT_EQ(out.str(), c.header);
    }
}

TEST_F(WalkerTest, OpenAnswersFalseWithoutAFile) {
    JPEG2000_Manage w;
    // An empty path and a missing file both answer false; only the missing file is checked to
    // leave last_error empty.
    EXPECT_FALSE(w.open(""));
    EXPECT_FALSE(w.open(dir_ + "/missing.jp2"));
    EXPECT_TRUE(w.last_error().empty()) << "no message for a missing file";
    // A directory is refused with a message.
    EXPECT_FALSE(w.open(dir_));
    EXPECT_FALSE(w.last_error().empty());
    EXPECT_FALSE(w.is_open());
    EXPECT_FALSE(w.is_valid_jp2());
    // After failed opens the walker stays closed, so queries answer false instead of reading.
    EXPECT_FALSE(w.find_box("jP  "));
}

TEST_F(WalkerTest, ValidJp2NeedsTheSignatureBoxFirst) {
    struct Case {
        const char* name;
        BoxBytes bytes;
        bool valid;
    };
    // Validity needs the signature box first, with its type matched case-sensitively; a 7-byte
    // file is too short for any header.
    const std::vector<Case> cases = {
        {"signature only", BoxBytes().signature(), true},
        {"empty", BoxBytes(), false},
        {"shorter than a header", BoxBytes().raw(std::string("\0\0\0\x0cjP ", 7)), false},
        {"another first box", BoxBytes().box("ftyp", "").signature(), false},
        {"signature type in other case", BoxBytes().box("JP  ", "abcd"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JPEG2000_Manage w;
        ASSERT_TRUE(w.open(write(c.bytes)));
        EXPECT_EQ(w.is_valid_jp2(), c.valid);
        if (c.valid) {
            // A successful check leaves the stream rewound to 0.
            EXPECT_EQ(positionOf(w), 0);
        }
    }
}

TEST_F(WalkerTest, FileWithoutWritePermissionOpensReadOnly) {
    const auto path = write(BoxBytes().signature());
    fs::permissions(path, fs::perms::owner_read);
    JPEG2000_Manage w;
    ASSERT_TRUE(w.open(path));
    EXPECT_TRUE(w.read_only());
    EXPECT_TRUE(w.is_valid_jp2());
    // A read-only walker refuses to truncate.
    EXPECT_FALSE(w.truncate(0));
}

TEST_F(WalkerTest, RefusesFilesOfFourGibibytesOrMore) {
    struct Case {
        std::uint64_t size;
        bool opens;
    };
    // Checks the limit at 2^32 bytes: 4294967296 and above are refused with a message naming 4
    // GiB, while 4294967295 still opens.
    for (const Case c :
         {Case{4294967296ull, false}, Case{4294967297ull, false}, Case{4294967295ull, true}}) {
        SCOPED_TRACE(c.size);
        const std::string path = dir_ + "/big.jp2";
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate extends the empty file as a sparse file, so the large sizes take almost no
        // disk space.
        ASSERT_EQ(::ftruncate(fd, off_t(c.size)), 0) << "sparse file";
        ::close(fd);
        JPEG2000_Manage w;
        EXPECT_EQ(w.open(path), c.opens);
        if (!c.opens) {
            EXPECT_NE(w.last_error().find("4 GiB"), std::string::npos) << w.last_error();
        }
        fs::remove(path);
    }
}

TEST_F(WalkerTest, StreamLengthAndTruncateWorkOnTheOpenFile) {
    const auto path = write(BoxBytes().signature().box("hxml", payload(40)));
    JPEG2000_Manage w;
    ASSERT_TRUE(w.open(path));
    ASSERT_TRUE(w.find_box("hxml"));
    // 12 for the signature box + 8 for the hxml header + 40 bytes of payload = 60.
    EXPECT_EQ(w.stream_length(), 60u);
    // Replace hxml with a shorter box and cut the old tail, as a save does.
    w.filestream().seekp(12);
    JPEG2000_Manage::Write_Box_Header_to_MemoryStream("hxml", w.filestream(), "new");
    w.filestream().write("new", 3);
    // The new hxml is 8 + 3 = 11 bytes from offset 12, ending at 23, so the old tail beyond 23 is
    // cut off.
    EXPECT_TRUE(w.truncate(23));
    EXPECT_EQ(w.stream_length(), 23u);
    const auto boxes = w.get_box_data();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].box_length, 11u);
    w.close();
    EXPECT_EQ(ov::test::readFile(path).substr(12), std::string("\0\0\0\x0bhxmlnew", 11));
}

// A second open that finds a writer fails outright, and its message contains "another".
TEST_F(WalkerTest, WritersExcludeEachOtherWithinOneProcess) {
    const auto path = write(BoxBytes().signature().box("sxml", "x"));
    JPEG2000_Manage writer;
    ASSERT_TRUE(writer.open(path));
    ASSERT_FALSE(writer.read_only());
    JPEG2000_Manage second;
    EXPECT_FALSE(second.open(path)) << "the writer holds the file";
    EXPECT_NE(second.last_error().find("another"), std::string::npos) << second.last_error();
    writer.close();
    // Once the writer closes, the lock is free and the second walker opens writable.
    ASSERT_TRUE(second.open(path));
    EXPECT_FALSE(second.read_only());
}

TEST_F(WalkerTest, AReaderKeepsWritersOutAndOthersReadShared) {
    const auto path = write(BoxBytes().signature().box("sxml", "x"));
    // Another holder reading the file (shared lock) refuses the exclusive open.
    const int other = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    JPEG2000_Manage first, second;
    ASSERT_TRUE(first.open(path));
    // The exclusive open is refused, so this open falls back to shared reading and still finds
    // boxes.
    EXPECT_TRUE(first.read_only()) << "exclusive open refused: falls back to shared reading";
    EXPECT_TRUE(first.find_box("sxml"));
    ::close(other);
    ASSERT_TRUE(second.open(path));
    // The other descriptor is closed, but first still holds its shared lock, so the new open is
    // read-only as well.
    EXPECT_TRUE(second.read_only()) << "the first walker still reads";
    first.close();
    second.close();
    ASSERT_TRUE(first.open(path));
    // With every holder closed, the same walker can reopen writable.
    EXPECT_FALSE(first.read_only());
}

TEST_F(WalkerTest, ReadersNeverExcludeEachOtherAndOnlyAWriterKeepsThemOut) {
    const auto path = write(BoxBytes().signature().box("sxml", "x"));
    JPEG2000_Manage first, second, writer;
    // openForReading always gives a read-only walker, and any number of readers may hold the file.
    ASSERT_TRUE(first.openForReading(path)) << first.last_error();
    EXPECT_TRUE(first.read_only()) << "a reader never writes, even a writable file";
    ASSERT_TRUE(second.openForReading(path)) << second.last_error();
    EXPECT_TRUE(first.find_box("sxml"));
    EXPECT_TRUE(second.find_box("sxml"));
    ASSERT_TRUE(writer.open(path));
    // While readers hold the file, open succeeds but only read-only.
    EXPECT_TRUE(writer.read_only()) << "readers hold the file: the writer may only read";
    first.close();
    second.close();
    writer.close();

    ASSERT_TRUE(writer.open(path));
    ASSERT_FALSE(writer.read_only());
    EXPECT_FALSE(first.openForReading(path));
    // Once a writer holds the file, openForReading fails with this exact text, and openJp2File
    // behaves the same.
    EXPECT_EQ(first.last_error(),
              path + ": cannot be opened: the file is being written by another process");
    EXPECT_FALSE(ov::openJp2File(first, path)) << "the helpers open for reading too";
    writer.close();
    EXPECT_TRUE(first.openForReading(path));
}

namespace {

// Runs a walker in a child process that opens the file, reports, and waits to be told to close.
class ChildWalker {
public:
    explicit ChildWalker(const std::string& path, bool reading = false) {
        if (::pipe(toParent_) != 0 || ::pipe(toChild_) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            JPEG2000_Manage w;
            const bool opened = reading ? w.openForReading(path) : w.open(path);
            const char answer = !opened ? 'f' : w.read_only() ? 'r' : 'w';
            [[maybe_unused]] auto n = ::write(toParent_[1], &answer, 1);
            char go;
            n = ::read(toChild_[0], &go, 1);
            // The child closes its walker only after the parent's go byte arrives, so the parent
            // can test its locks while the child holds the file.
            w.close();
            ::_exit(0);
        }
    }
    // Blocks until the child has opened the file and reported, so the parent never races the
    // child's open.
    char state() {
        char c = '?';
        [[maybe_unused]] auto n = ::read(toParent_[0], &c, 1);
        return c;
    }
    // Releases the child, waits for it to exit so its lock is surely gone, then closes all four
    // pipe ends.
    void finish() {
        const char go = 'q';
        [[maybe_unused]] auto n = ::write(toChild_[1], &go, 1);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        for (int fd : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]}) ::close(fd);
    }

private:
    pid_t pid_ = -1;
    int toParent_[2] = {-1, -1};
    int toChild_[2] = {-1, -1};
};

}  // namespace

TEST_F(WalkerTest, WalkersInTwoProcessesExcludeEachOther) {
    const auto path = write(BoxBytes().signature().box("sxml", "x"));
    {
        ChildWalker child(path);
        ASSERT_EQ(child.state(), 'w');
        JPEG2000_Manage w;
        // With a writer in the child, this open fails outright instead of falling back to
        // read-only.
        EXPECT_FALSE(w.open(path)) << "another process writes the file";
        child.finish();
        ASSERT_TRUE(w.open(path));
        EXPECT_FALSE(w.read_only());
    }
    {
        JPEG2000_Manage w;
        ASSERT_TRUE(w.open(path));
        ChildWalker child(path);
        // The parent writes the file, so the child's open fails.
        EXPECT_EQ(child.state(), 'f') << "this process writes the file";
        child.finish();
    }
    {
        ChildWalker child(path, true);
        ASSERT_EQ(child.state(), 'r');
        JPEG2000_Manage reader, writer;
        EXPECT_TRUE(reader.openForReading(path)) << "readers in two processes share the file";
        // A reading child keeps the parent's writer to read-only, while the parent's own reader
        // shares the file.
        EXPECT_TRUE(writer.open(path) && writer.read_only()) << "no writer while they read";
        child.finish();
    }
}
