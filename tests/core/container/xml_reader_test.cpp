// The streaming document reader: texts read as the documents have always been read, pieces of
// any size, what it refuses and why, and the bounds a file sets.
#include <gtest/gtest.h>

#include <string>

#include "container/xml_codec.h"
#include "container/xml_reader.h"
#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"
#include "support/xml_documents.h"

namespace ov {
namespace {

using test::headerRecordDocument;

// Builds a header record with count traces, each with a trc_num attribute and tx_x of 3·i.
// envelope_exponent 2 follows the traces, and a scientist of "after" follows the segy contents, so
// those fields show how far a read went. `before` goes ahead of input_file_contents.
std::string withTraces(int count, const std::string& before = "") {
    std::string traces;
    for (int i = 0; i < count; ++i)
        traces += "<binary_trace trc_num=\"" + std::to_string(i + 1) + "\"><tx_x>" +
                  std::to_string(i * 3) + "</tx_x></binary_trace>";
    return headerRecordDocument("<FileInfo>" + before + "<input_file_contents><segy_contents>" +
                                traces +
                                "<envelope_exponent>2</envelope_exponent></segy_contents>"
                                "</input_file_contents><scientist>after</scientist></FileInfo>");
}

// Reads a document through a reader with the given options, fed in pieces of `piece` bytes.
Result<JPEG2000_SEGY> readWith(const std::string& doc, xml::ReadOptions options,
                               std::size_t piece = 1 << 20, bool* stoppedEarly = nullptr,
                               std::vector<std::string>* seen = nullptr) {
    JPEG2000_SEGY r;
    const auto reader = xml::documentReader(r, options);
    // Feeding stops at the first piece the reader refuses. finish is still called with the total
    // size and decides the result.
    for (std::size_t at = 0; at < doc.size() && reader->feed(doc.substr(at, piece)); at += piece) {}
    auto done = reader->finish(doc.size());
    // stoppedEarly and seenFields are reported even when the read failed.
    if (stoppedEarly) *stoppedEarly = reader->stoppedEarly();
    if (seen) *seen = reader->seenFields();
    if (!done) return Result<JPEG2000_SEGY>::failure(done.error());
    return r;
}

TEST(XmlReader, TextsReadAsADomParserKeepingLoneWhitespaceHasAlwaysReadThem) {
    // Whitespace alone is text only as an element's whole content; comments separate runs of
    // text without counting as content; CDATA and references always count.
    const struct {
        const char* inner;
        const char* text;
    } cases[] = {
        {"plain", "plain"},       {"  ", "  "},
        {"\r\n", "\n"},           {" <b>x</b> ", ""},
        {"a<b>x</b>c", "ac"},     {"a<!-- c -->b", "ab"},
        {"<!-- c -->  ", "  "},   {"  <!-- c -->", ""},
        {" <?pi x?> ", " "},      {"x<![CDATA[ y ]]>z", "x y z"},
        {" <![CDATA[y]]> ", "y"}, {"<![CDATA[]]>  ", ""},
        {"&#32;", " "},           {"&#32;<b/> ", " "},
        {" &amp; ", " & "},       {"\t<![CDATA[\r\n]]>", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        // Each inner text is put in a scientist element and compared with what was read. For
        // instance, " <b>x</b> " gives an empty text: whitespace beside a child element is not
        // content, and the child's own text is not gathered.
        auto r = fromXmlDocument<JPEG2000_SEGY>(headerRecordDocument(
            std::string("<FileInfo><scientist>") + c.inner + "</scientist></FileInfo>"));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->FileInfo->scientist, std::optional<std::string>(c.text));
    }
}

TEST(XmlReader, ADocumentReadsTheSameInPiecesOfAnySize) {
    // The name mixes non-ASCII bytes, an entity and a CDATA section. The bounding box holds an
    // unknown element with an attribute and a child, which must be skipped.
    std::string doc = withTraces(
        40,
        "<file_name>Tzisc\xC3\xA1o \xE2\x82\xAC &amp; <![CDATA[x<y]]></file_name>"
        "<bounding_box><number_of_traces>40</number_of_traces><extra a=\"1\">t<i/></extra>"
        "</bounding_box>");
    const auto whole = readWith(doc, {});
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(whole->FileInfo->file_name, "Tzisc\xC3\xA1o \xE2\x82\xAC & x<y");
    // Pieces of one to sixty-four bytes split entities, CDATA markers, tags and byte sequences at
    // many points, and each must give the same record as the whole text.
    for (std::size_t piece : {1u, 2u, 3u, 7u, 64u}) {
        SCOPED_TRACE(piece);
        const auto r = readWith(doc, {}, piece);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, *whole);
    }
}

TEST(XmlReader, BytesThatAreNotUtf8AreRefusedNamingTheirElement) {
    // Bad bytes are reported against the path of the element holding them, with a list index for
    // repeated elements ([1] is the second binary_trace). A bad attribute of bounding_box is
    // reported against FileInfo.
    const struct {
        std::string body;
        const char* element;
    } cases[] = {
        {"<FileInfo><scientist>M\xFCller</scientist></FileInfo>",
         "element JPEG2000_SEGY/FileInfo/scientist: bytes that are not UTF-8 (0xFC at byte "},
        {"<FileInfo><input_file_contents><segy_contents><binary_trace /><binary_trace>"
         "<tx_x>1\xC3</tx_x></binary_trace></segy_contents></input_file_contents></FileInfo>",
         "element JPEG2000_SEGY/FileInfo/input_file_contents/segy_contents/binary_trace[1]/tx_x: "
         "bytes that are not UTF-8 (0xC3 at byte "},
        {"<FileInfo><vendor><note>\xED\xA0\x80</note></vendor></FileInfo>",
         "element JPEG2000_SEGY/FileInfo/vendor/note: bytes that are not UTF-8 (0xED"},
        {"<FileInfo><bounding_box a=\"\xFF\" /></FileInfo>",
         "element JPEG2000_SEGY/FileInfo: bytes that are not UTF-8 (0xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string doc = headerRecordDocument(c.body);
        const auto r = fromXmlDocument<JPEG2000_SEGY>(doc);
        ASSERT_FALSE(r.ok());
        // The message must start with the element path.
        EXPECT_EQ(r.error().find(c.element), 0u) << r.error();
        // The message gives the byte position out of a total three less than the document's size.
        EXPECT_NE(r.error().find(" of " + std::to_string(doc.size() - 3) + ")"), std::string::npos)
            << r.error();
    }
}

TEST(XmlReader, TheWriterNeverMakesADocumentTheReaderRefuses) {
    JPEG2000_SEGY r;
    auto& fi = r.FileInfo.emplace();
    // The writer is given invalid bytes and a control character, and must still produce a document
    // the reader accepts.
    fi.file_name = "/data/\xFFline\x01.jp2";
    fi.scientist = "\xEF\xBF\xBF\xC3";
    const std::string doc = toXmlDocument(r);
    const auto back = fromXmlDocument<JPEG2000_SEGY>(doc);
    ASSERT_TRUE(back.ok()) << back.error();
    // Each invalid byte or incomplete sequence comes back as the same three-byte sequence. Writing
    // the read record again gives the identical document.
    EXPECT_EQ(back->FileInfo->file_name, "/data/\xEF\xBF\xBDline\xEF\xBF\xBD.jp2");
    EXPECT_EQ(back->FileInfo->scientist, "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(toXmlDocument(*back), doc);
}

TEST(XmlReader, DocumentTypeDeclarationsAndUndeclaredEntitiesAreRefused) {
    // A document type declaration is refused whether it defines an internal entity or names an
    // external file. An undefined entity and character reference 0 are reported as malformed.
    const struct {
        std::string doc;
        const char* inMessage;
    } cases[] = {
        {"<!DOCTYPE JPEG2000_SEGY [<!ENTITY e \"x\">]><JPEG2000_SEGY><FileInfo><scientist>&e;"
         "</scientist></FileInfo></JPEG2000_SEGY>",
         "the XML has a document type declaration (<!DOCTYPE>), which is not accepted"},
        {"<!DOCTYPE JPEG2000_SEGY SYSTEM \"file:///etc/passwd\"><JPEG2000_SEGY />",
         "document type declaration"},
        {headerRecordDocument("<FileInfo><scientist>&e;</scientist></FileInfo>"),
         "the XML is malformed: undefined entity at byte"},
        {headerRecordDocument("<FileInfo><scientist>&#0;</scientist></FileInfo>"),
         "the XML is malformed: reference to invalid character number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        const auto r = fromXmlDocument<JPEG2000_SEGY>(c.doc);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(c.inMessage), std::string::npos) << r.error();
    }
}

TEST(XmlReader, AMalformedDocumentIsReportedAsSuchWhereverItsFaultLies) {
    // A bad value comes first in the document, the fault later: the fault is what is reported,
    // as a reader that parses the whole text first reports it.
    const std::string doc = headerRecordDocument(
        "<FileInfo><input_byte_order>yes</input_byte_order>"
        "<scientist>x</scientst></FileInfo>");
    // Read in 5-byte pieces, the bad flag arrives well before the mismatched closing tag, yet the
    // mismatch is what is reported.
    const auto r = readWith(doc, {}, 5);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().find("the XML is malformed: mismatched tag at byte "), 0u) << r.error();
    // Without the fault the value is what is reported.
    const auto bad =
        readWith(headerRecordDocument("<FileInfo><input_byte_order>yes</input_byte_order>"
                                      "</FileInfo>"),
                 {});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(),
              "element JPEG2000_SEGY/FileInfo/input_byte_order: \"yes\" is not a flag (true or "
              "false)");
}

TEST(XmlReader, WhatFollowsTheRootElementIsNotTheDocuments) {
    // Seven zero bytes and stray angle brackets after the closing root tag are ignored.
    const auto r = fromXmlDocument<JPEG2000_SEGY>(
        headerRecordDocument("<FileInfo><scientist>x</scientist></FileInfo>") +
        std::string(7, '\0') + "<<");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->FileInfo->scientist, "x");
}

TEST(XmlReader, TraceHeadersBeyondTheImagesColumnsAreRefused) {
    xml::ReadOptions o;
    // With three columns, three trace headers read, and a fourth is refused with an exact message.
    o.limits.columns = 3;
    EXPECT_TRUE(readWith(withTraces(3), o).ok());
    const auto r = readWith(withTraces(4), o);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "there are more trace headers than the image has columns (3); a line has one "
              "column per trace");
}

TEST(XmlReader, ADocumentBeyondItsBudgetIsRefusedBeforeItIsBuilt) {
    xml::ReadOptions o;
    // The budget is the size of 64 BinaryTrace records: 30 traces fit and 100 do not.
    o.limits.recordBytes = 64 * sizeof(BinaryTrace);
    EXPECT_TRUE(readWith(withTraces(30), o).ok());
    const auto traces = readWith(withTraces(100), o);
    ASSERT_FALSE(traces.ok());
    EXPECT_EQ(traces.error().find("its records would take more than "), 0u) << traces.error();
    // A long text counts as it arrives, before it is complete.
    const auto text =
        readWith(headerRecordDocument("<FileInfo><scientist>" + std::string(100000, 'x') +
                                      "</scientist></FileInfo>"),
                 o);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().find("its records would take more than "), 0u) << text.error();
    // An image wider than the budget allows: the trace headers get the room the budget gives,
    // and the array never grows past it.
    xml::ReadOptions wide = o;
    // A million columns would allow far more traces than the budget. The 100 empty traces must
    // fail, and the vector's reserved room must stay within recordBytes.
    wide.limits.columns = 1'000'000;
    JPEG2000_SEGY r;
    std::string empty;
    for (int i = 0; i < 100; ++i) empty += "<binary_trace/>";
    const std::string many =
        headerRecordDocument("<FileInfo><input_file_contents><segy_contents>" + empty +
                             "</segy_contents></input_file_contents></FileInfo>");
    const auto reader = xml::documentReader(r, wide);
    reader->feed(many);
    EXPECT_FALSE(reader->finish(many.size()).ok());
    ASSERT_TRUE(r.FileInfo && r.FileInfo->input_file_contents &&
                r.FileInfo->input_file_contents->segy_contents);
    // capacity, not size, is checked, so room reserved ahead for the image's columns would also
    // fail here.
    EXPECT_LE(r.FileInfo->input_file_contents->segy_contents->binary_trace.capacity() *
                  sizeof(BinaryTrace),
              o.limits.recordBytes);

    xml::ReadOptions few;
    // Fifty elements are allowed and sixty unknown ones given, so skipped elements still count
    // toward the limit.
    few.limits.elements = 50;
    std::string unknown;
    for (int i = 0; i < 60; ++i) unknown += "<unknown/>";
    const auto skipped =
        readWith(headerRecordDocument("<FileInfo>" + unknown + "</FileInfo>"), few);
    ASSERT_FALSE(skipped.ok());
    EXPECT_EQ(skipped.error(),
              "it has more than 50 elements, more than this file can describe; it is refused "
              "before it is built");
}

TEST(XmlReader, AHeadReadStopsAtItsTraceHeaderAndSaysWhatItMet) {
    const std::string doc =
        withTraces(5, "<bounding_box><number_of_traces>5</number_of_traces></bounding_box>");
    // A stopAtTrace of 0, 1 or 2 keeps that many traces and then stops, reading in 16-byte pieces.
    // What came before the traces is read; what comes after is not.
    for (std::size_t keep : {0u, 1u, 2u}) {
        SCOPED_TRACE(keep);
        xml::ReadOptions o;
        o.stopAtTrace = keep;
        bool early = false;
        std::vector<std::string> seen;
        const auto r = readWith(doc, o, 16, &early, &seen);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_TRUE(early);
        const auto& s = *r->FileInfo->input_file_contents->segy_contents;
        EXPECT_EQ(s.binary_trace.size(), keep);
        EXPECT_EQ(s.envelope_exponent, 1);  // after the traces: not read
        EXPECT_FALSE(r->FileInfo->scientist.has_value());
        EXPECT_EQ(r->FileInfo->bounding_box->number_of_traces, 5u);
        // seenFields lists, in document order, the paths met before stopping. It leaves out the
        // traces themselves and anything after them.
        EXPECT_EQ(seen, (std::vector<std::string>{"FileInfo", "FileInfo/bounding_box",
                                                  "FileInfo/bounding_box/number_of_traces",
                                                  "FileInfo/input_file_contents",
                                                  "FileInfo/input_file_contents/segy_contents"}));
    }
    xml::ReadOptions all;
    // A limit equal to the number of traces never triggers, so the read runs to the end and gets
    // the scientist after them.
    all.stopAtTrace = 5;
    bool early = true;
    const auto r = readWith(doc, all, 1 << 20, &early);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(early);
    EXPECT_EQ(r->FileInfo->scientist, "after");
}

TEST(XmlReader, ACancelledReadStops) {
    // The flag is set before reading starts, so the reader gives up at once with its cancellation
    // message.
    std::atomic<bool> cancel{true};
    xml::ReadOptions o;
    o.cancel = &cancel;
    const auto r = readWith(withTraces(3), o);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "the reading was cancelled");
}

}  // namespace
}  // namespace ov
