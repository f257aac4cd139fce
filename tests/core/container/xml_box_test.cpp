/*
 * Tests reading and writing the XML boxes of a JP2 file through JPEG2000_Manage. An sxml box holds
 * a JPEG2000_SEGY header record, and an hxml box holds a horizontoplevel interpretation. Each case
 * writes a BoxBytes file under a fresh name, opens it, and reads or writes at the stream's current
 * position. A read searches forward from that position for the box type and leaves the stream
 * after the box, so reads must follow the order of the boxes. Payloads may be gzip-compressed or
 * plain, with or without a byte-order mark and declaration.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "box_bytes.h"
#include "container/jpeg2000_manage.h"
#include "container/xml_codec.h"
#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"
#include "support/test_data.h"

namespace ov {
namespace {

using test::BoxBytes;

JPEG2000_SEGY sampleHeader() {
    JPEG2000_SEGY r;
    auto& fi = r.FileInfo.emplace();
    // The & in the name must be escaped on writing and come back unchanged.
    fi.file_name = "line & 7.jp2";
    fi.input_byte_order = true;
    auto& s = fi.input_file_contents.emplace().segy_contents.emplace();
    s.envelope_exponent = 1;  // the default: left out, read back as 1
    s.vertical_time_line_separation_sec = 30;
    // Three traces have both values marked as specified, so these optional fields are written and
    // must read back.
    for (int i = 0; i < 3; ++i) {
        BinaryTrace t;
        t.tx_x = -91600000 + i;
        t.tx_xSpecified = true;
        t.trc_num = i + 1;
        t.trc_numSpecified = true;
        s.binary_trace.push_back(t);
    }
    return r;
}

horizontoplevel sampleInterpretation() {
    horizontoplevel h;
    auto& g = h.group.emplace_back();
    g.version = "2.0";
    // A negative fractional value checks that number formatting round-trips.
    g.tieline.emplace().static_correctionmsec = -2.5;
    return h;
}

std::string compressed(const std::string& doc) { return gzipCompress(doc); }

class XmlBoxTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::makeTempDir("ordovik-xmlbox-"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const BoxBytes& b) {
        // A counter gives each call its own file name, so cases within one test do not overwrite
        // each other.
        const std::string path = dir_ + "/f" + std::to_string(n_++) + ".jp2";
        b.writeTo(path);
        return path;
    }
    std::string dir_;
    int n_ = 0;
};

TEST_F(XmlBoxTest, AHeaderRecordWrittenAndReadBackHasTheSameFields) {
    const std::string path = write(BoxBytes().signature().box("jp2c", "code"));
    const auto before = std::filesystem::file_size(path);
    std::uint64_t boxLength = 0;
    {
        JPEG2000_Manage w;
        ASSERT_TRUE(w.open(path));
        // The box is appended at the end of the 24-byte file: a 12-byte signature plus a jp2c box
        // of 8 + 4 bytes.
        w.filestream().seekp(0, std::ios::end);
        ASSERT_TRUE(w.write_compressed_xml_box(sampleHeader(), "sxml", w.filestream()));
        // tellp after the write, minus the old size, is the length of the box just written.
        boxLength = static_cast<std::uint64_t>(w.filestream().tellp()) - before;
        w.close();
    }
    const std::string bytes = test::readFile(path);
    EXPECT_EQ(bytes.size(), before + boxLength);  // exactly one box more
    // The 4-byte length is followed by the type and the gzip signature bytes 0x1F 0x8B, so the
    // payload is stored compressed.
    EXPECT_EQ(bytes.substr(before + 4, 6), std::string("sxml\x1F\x8B", 6));
    // The first four bytes, read as a big-endian number, must equal the whole box length including
    // its header.
    EXPECT_EQ(static_cast<unsigned char>(bytes[before]) << 24 |
                  static_cast<unsigned char>(bytes[before + 1]) << 16 |
                  static_cast<unsigned char>(bytes[before + 2]) << 8 |
                  static_cast<unsigned char>(bytes[before + 3]),
              boxLength);
    JPEG2000_Manage w;
    ASSERT_TRUE(w.open(path));
    auto r = w.read_xml_box<JPEG2000_SEGY>("sxml", w.filestream());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, sampleHeader());
    // The stream is left right after the box, which here is the end of the file.
    EXPECT_EQ(static_cast<std::uint64_t>(w.filestream().tellg()),
              bytes.size());  // left after the box
}

TEST_F(XmlBoxTest, PlainPayloadsWithOrWithoutByteOrderMarkReadLikeCompressedOnes) {
    const std::string doc = toXmlDocument(sampleHeader());
    // Dropping the first three bytes removes the byte-order mark that toXmlDocument puts first.
    // bare also drops the XML declaration up to "?>".
    const std::string withoutBom = doc.substr(3);
    const std::string bare = withoutBom.substr(withoutBom.find("?>") + 2);
    for (const std::string& payload : {doc, withoutBom, bare, compressed(doc)}) {
        SCOPED_TRACE(payload.substr(0, 12));
        JPEG2000_Manage w;
        ASSERT_TRUE(
            w.open(write(BoxBytes().signature().box("sxml", payload).box("jp2c", "after"))));
        auto r = w.read_xml_box<JPEG2000_SEGY>("sxml", w.filestream());
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, sampleHeader());
        // The stream is left right after the sxml box: 12 bytes of signature, 8 of header and the
        // payload, with the jp2c box still ahead.
        EXPECT_EQ(w.filestream().tellg(), 12 + 8 + static_cast<std::streamoff>(payload.size()));
    }
}

TEST_F(XmlBoxTest, AnExtendedLengthBoxIsReadLikeAnyOther) {
    JPEG2000_Manage w;
    // xlBox writes the length in the extended 64-bit field, and the reader must take the size from
    // there.
    ASSERT_TRUE(w.open(
        write(BoxBytes().signature().xlBox("sxml", compressed(toXmlDocument(sampleHeader()))))));
    auto r = w.read_xml_box<JPEG2000_SEGY>("sxml", w.filestream());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, sampleHeader());
}

TEST_F(XmlBoxTest, UnreadableBoxesGiveNoneWithAMessage) {
    const std::string hdoc = toXmlDocument(sampleInterpretation());
    const std::string sdoc = toXmlDocument(sampleHeader());
    // Each case pairs a file with text its error must contain. The files have a root element of
    // the other type, a gzip stream cut at 40 bytes, XML missing its last three characters, an
    // empty payload, no sxml box, or a length of 5000 past the file end. Others have a length of 4
    // below the 8-byte header, or a type that differs only in case, which does not match.
    const struct {
        const char* name;
        BoxBytes file;
        const char* inMessage;
    } cases[] = {
        {"another root, compressed", BoxBytes().signature().box("sxml", compressed(hdoc)),
         "root element"},
        {"another root, plain", BoxBytes().signature().box("sxml", hdoc), "root element"},
        {"broken gzip", BoxBytes().signature().box("sxml", compressed(sdoc).substr(0, 40)), "gzip"},
        {"malformed XML", BoxBytes().signature().box("sxml", sdoc.substr(0, sdoc.size() - 3)),
         "malformed"},
        {"empty payload", BoxBytes().signature().box("sxml", ""), "malformed"},
        {"no such box", BoxBytes().signature().box("jp2c", "x"), "no sxml box"},
        {"box past the end", BoxBytes().signature().rawBox(5000, "sxml", sdoc), "past the end"},
        {"length below header", BoxBytes().signature().rawBox(4, "sxml", sdoc),
         "shorter than its header"},
        {"type in capitals", BoxBytes().signature().box("SXML", sdoc), "no sxml box"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.file);
        {
            JPEG2000_Manage w;
            ASSERT_TRUE(w.open(path));
            auto r = w.read_xml_box<JPEG2000_SEGY>("sxml", w.filestream());
            ASSERT_FALSE(r.ok());
            EXPECT_NE(r.error().find(c.inMessage), std::string::npos) << r.error();
        }
        EXPECT_EQ(test::readFile(path), c.file.str());  // nothing written
    }
}

TEST_F(XmlBoxTest, ReadingHxmlFromAFileWithOnlySxmlGivesNone) {
    JPEG2000_Manage w;
    ASSERT_TRUE(w.open(
        write(BoxBytes().signature().box("sxml", compressed(toXmlDocument(sampleHeader()))))));
    // The search for hxml reaches the end of the file without a match and reports failure.
    EXPECT_FALSE(w.read_xml_box<horizontoplevel>("hxml", w.filestream()).ok());
}

TEST_F(XmlBoxTest, TwoReadsInARowFindTheSecondBoxOnlyWhenItFollowsTheFirst) {
    const std::string s = compressed(toXmlDocument(sampleHeader()));
    const std::string h = compressed(toXmlDocument(sampleInterpretation()));
    {
        JPEG2000_Manage w;
        ASSERT_TRUE(
            w.open(write(BoxBytes().signature().box("jp2c", "c").box("sxml", s).box("hxml", h))));
        ASSERT_TRUE(w.read_xml_box<JPEG2000_SEGY>("sxml", w.filestream()).ok());
        auto r = w.read_xml_box<horizontoplevel>("hxml", w.filestream());
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, sampleInterpretation());
    }
    {
        JPEG2000_Manage w;
        ASSERT_TRUE(w.open(write(BoxBytes().signature().box("hxml", h).box("sxml", s))));
        // Here hxml comes first. Reading sxml moves the stream past it, so the second search,
        // starting there, finds no hxml.
        ASSERT_TRUE(w.read_xml_box<JPEG2000_SEGY>("sxml", w.filestream()).ok());
        EXPECT_FALSE(w.read_xml_box<horizontoplevel>("hxml", w.filestream()).ok());
    }
}

TEST_F(XmlBoxTest, WritingOverALongerBoxLeavesTheOldTailUntilTheCallerTruncates) {
    // 200 horizons with distinct names make the old compressed payload larger than the one written
    // over it.
    horizontoplevel big = sampleInterpretation();
    for (int i = 0; i < 200; ++i)
        big.group[0].horizons.emplace_back().horizon_name = "h" + std::to_string(i * 7919);
    const std::string old = compressed(toXmlDocument(big));
    const BoxBytes file = BoxBytes().signature().box("hxml", old);
    const std::string path = write(file);
    JPEG2000_Manage w;
    ASSERT_TRUE(w.open(path));
    // Position 12 is the start of the hxml box, just after the signature.
    w.filestream().seekp(12);
    ASSERT_TRUE(w.write_compressed_xml_box(sampleInterpretation(), "hxml", w.filestream()));
    const auto newEnd = static_cast<std::uint64_t>(w.filestream().tellp());
    w.filestream().flush();
    const std::string bytes = test::readFile(path);
    // The write does not change the file size. The bytes after the new box are the old box's tail,
    // left for the caller to truncate.
    EXPECT_EQ(bytes.size(), file.size());
    EXPECT_LT(newEnd, bytes.size());
    EXPECT_EQ(bytes.substr(newEnd), file.str().substr(newEnd));
    w.filestream().seekg(0);
    // Reading from the top still gives the new object, because the new box's own length field ends
    // it before the old tail.
    auto r = w.read_xml_box<horizontoplevel>("hxml", w.filestream());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, sampleInterpretation());
}

TEST(XmlStream, TheDocumentIsWrittenAtTheStreamPosition) {
    std::ostringstream out;
    out << "prefix";
    // The document is appended after what the stream already holds, and is the same text
    // toXmlDocument makes.
    ASSERT_TRUE(JPEG2000_Manage::write_object_to_xml_stream(sampleInterpretation(), out));
    EXPECT_EQ(out.str(), "prefix" + toXmlDocument(sampleInterpretation()));
}

}  // namespace
}  // namespace ov
