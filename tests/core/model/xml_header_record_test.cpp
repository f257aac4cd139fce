/*
 * Tests the XML writer and reader for the JPEG2000_SEGY header record field by field. It covers
 * which defaults are left out, how attributes, presence flags, byte arrays, texts and the bounding
 * box's catch-all element are written, and that input element order does not matter. It also
 * checks which bad values and foreign roots are refused and with what message.
 * headerRecordDocument builds whole documents and segyDocument wraps one segy_contents element in
 * a FileInfo; withSegy and segyOf build and reach the same nesting in a record, so written
 * documents and read-back records are compared whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "container/xml_codec.h"
#include "model/jpeg2000_segy.h"
#include "support/xml_documents.h"

namespace ov {
namespace {

using test::headerRecordDocument;

// The document of a header record whose only content is one segy_contents element.
std::string segyDocument(const std::string& segyContents) {
    return headerRecordDocument(
        "<FileInfo><input_byte_order>false</input_byte_order><input_file_contents>" + segyContents +
        "</input_file_contents></FileInfo>");
}

JPEG2000_SEGY withSegy(SegyContents s) {
    JPEG2000_SEGY r;
    // emplace creates FileInfo and input_file_contents in place so segy_contents can be set in one
    // chain.
    r.FileInfo.emplace().input_file_contents.emplace().segy_contents = std::move(s);
    return r;
}

const SegyContents& segyOf(const JPEG2000_SEGY& r) {
    return *r.FileInfo->input_file_contents->segy_contents;
}

JPEG2000_SEGY read(const std::string& doc) {
    auto r = fromXmlDocument<JPEG2000_SEGY>(doc);
    EXPECT_TRUE(r.ok()) << r.error();
    // On a parse error the test is already failed; an empty record is returned so later
    // comparisons fail instead of reading an absent value.
    return r.ok() ? *r : JPEG2000_SEGY{};
}

TEST(HeaderRecordXml, AnEmptyRecordIsTheBareRootWithTheSchemaPrefixes) {
    // The empty record writes as a self-closing root carrying the xsi and xsd namespace
    // declarations, after the byte order mark and declaration.
    EXPECT_EQ(toXmlDocument(JPEG2000_SEGY{}),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>"
              "<JPEG2000_SEGY xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" />");
}

TEST(HeaderRecordXml, ATraceHeaderWithOnlyPositionsAndNumberHasTheAttributeAndTwoChildren) {
    BinaryTrace t;
    t.tx_x = -1234567;
    t.tx_xSpecified = true;
    t.tx_y = 7654321;
    t.tx_ySpecified = true;
    t.trc_num = 17;
    t.trc_numSpecified = true;
    SegyContents s;
    s.binary_trace.push_back(t);
    const std::string doc = toXmlDocument(withSegy(s));
    // trc_num is written as an attribute and the two positions as child elements; no other trace
    // field appears, since their presence flags are false.
    EXPECT_EQ(doc, segyDocument("<segy_contents><binary_trace trc_num=\"17\"><tx_x>-1234567</tx_x>"
                                "<tx_y>7654321</tx_y></binary_trace></segy_contents>"));
    EXPECT_EQ(read(doc), withSegy(s));
}

TEST(HeaderRecordXml, TheReferenceHeaderAttributeIsWrittenOnlyWhenTrue) {
    BinaryTrace t;
    t.is_reference_header = true;
    SegyContents s;
    s.binary_trace = {t, BinaryTrace{}};
    const std::string doc = toXmlDocument(withSegy(s));
    // Only the first trace writes the attribute; reading "1" also gives true, so both spellings
    // are accepted.
    EXPECT_NE(doc.find("<binary_trace is_reference_header=\"true\" /><binary_trace />"),
              std::string::npos)
        << doc;
    EXPECT_EQ(read(doc), withSegy(s));
    auto one = read(
        segyDocument("<segy_contents><binary_trace is_reference_header=\"1\" /></segy_contents>"));
    EXPECT_TRUE(segyOf(one).binary_trace.at(0).is_reference_header);
}

TEST(HeaderRecordXml, SegyContentsDefaultsAreLeftOutAndReadBack) {
    SegyContents defaults;
    const std::string doc = toXmlDocument(withSegy(defaults));
    // All-default contents write as an empty element; reading it back gives 1, 250 and 600 from
    // the constructor, since the document holds none of them.
    EXPECT_EQ(doc, segyDocument("<segy_contents />"));
    const SegyContents back = segyOf(read(doc));
    EXPECT_EQ(back.envelope_exponent, 1);
    EXPECT_EQ(back.horizontal_time_line_separation_msec, 250);
    EXPECT_EQ(back.vertical_time_line_separation_sec, 600);

    SegyContents changed;
    changed.envelope_exponent = 2;
    changed.original_trace_converted_to_half_wave = true;
    // Only the changed fields are written, in the writer's own order.
    EXPECT_EQ(
        toXmlDocument(withSegy(changed)),
        segyDocument(
            "<segy_contents><envelope_exponent>2</envelope_exponent>"
            "<original_trace_converted_to_half_wave>true</original_trace_converted_to_half_wave>"
            "</segy_contents>"));
    EXPECT_EQ(read(toXmlDocument(withSegy(changed))), withSegy(changed));
}

TEST(HeaderRecordXml, BinaryFileHeaderLeavesOutOnlyItsThreeZeroDefaults) {
    SegyContents s;
    s.binary_file_header.emplace();
    const std::string doc = toXmlDocument(withSegy(s));
    // Zero-valued fields such as job_identification_number are still written, while the three
    // named fields and the empty byte array are absent at zero.
    EXPECT_NE(doc.find("<job_identification_number>0</job_identification_number>"),
              std::string::npos);
    EXPECT_NE(doc.find("<vibratory_polarity_code>0</vibratory_polarity_code></binary_file_header>"),
              std::string::npos);
    EXPECT_EQ(doc.find("SEG_Y_Format_Revision_Number"), std::string::npos);
    EXPECT_EQ(doc.find("fixed_length_trace_flag"), std::string::npos);
    EXPECT_EQ(doc.find("number_of_extended_Textual_files"), std::string::npos);
    EXPECT_EQ(doc.find("unassigned_3261_3500"), std::string::npos);  // empty byte array
    EXPECT_EQ(read(doc), withSegy(s));

    // Once non-zero, -1 included, the two fields are written and read back.
    s.binary_file_header->SEG_Y_Format_Revision_Number = 256;
    s.binary_file_header->number_of_extended_Textual_files = -1;
    const std::string changed = toXmlDocument(withSegy(s));
    EXPECT_NE(
        changed.find("<SEG_Y_Format_Revision_Number>256</SEG_Y_Format_Revision_Number>"
                     "<number_of_extended_Textual_files>-1</number_of_extended_Textual_files>"),
        std::string::npos);
    EXPECT_EQ(read(changed), withSegy(s));
}

TEST(HeaderRecordXml, ByteArraysOfAnyLengthComeBackUnchanged) {
    // Lengths 1, 2 and 3 cover each remainder of n divided by 3 for the base64 text, and longer
    // arrays follow; the cast keeps i * 37 + 11 within a byte, so i = 7 gives 270 - 256 = 14.
    for (std::size_t n : {1u, 2u, 3u, 94u, 240u, 1000u}) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> bytes(n);
        for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
        SegyContents s;
        s.binary_file_header.emplace().unassigned_3261_3500 = bytes;
        s.binary_file_header->reservered = bytes;
        BinaryTrace t;
        t.trace_data = bytes;
        t.reserved = bytes;
        s.binary_trace.push_back(t);
        EXPECT_EQ(read(toXmlDocument(withSegy(s))), withSegy(s));
    }
}

TEST(HeaderRecordXml, FileInfoFieldsInReverseOrderReadTheSameAsInListedOrder) {
    const std::string listed = headerRecordDocument(
        "<FileInfo><file_name>a.jp2</file_name><instrument_type>chirp</instrument_type>"
        "<URI_x0020__to_digital_file>file:///x</URI_x0020__to_digital_file>"
        "<input_byte_order>true</input_byte_order><expedition_id>E1</expedition_id>"
        "<scientist>S</scientist><transducer>T</transducer></FileInfo>");
    const std::string reversed = headerRecordDocument(
        "<FileInfo><transducer>T</transducer><scientist>S</scientist><expedition_id>E1</"
        "expedition_id>"
        "<input_byte_order>true</input_byte_order>"
        "<URI_x0020__to_digital_file>file:///x</URI_x0020__to_digital_file>"
        "<instrument_type>chirp</instrument_type><file_name>a.jp2</file_name></FileInfo>");
    // Both orders read to the same record, the URI_x0020__to_digital_file element fills
    // URI_to_digital_file, and writing gives the listed order back.
    const auto a = read(listed);
    EXPECT_EQ(a, read(reversed));
    EXPECT_EQ(a.FileInfo->URI_to_digital_file, "file:///x");
    EXPECT_TRUE(a.FileInfo->input_byte_order);
    EXPECT_EQ(toXmlDocument(a), listed);
}

TEST(HeaderRecordXml, AnUnknownElementSurvivesInTheBoundingBoxButNotInFileInfo) {
    const std::string doc = headerRecordDocument(
        "<FileInfo><bounding_box><number_of_traces>3</number_of_traces>"
        "<vendor_extra unit=\"m\">4&#13;<b>x</b></vendor_extra><second_extra /></bounding_box>"
        "<input_byte_order>false</input_byte_order><stray>1</stray></FileInfo>");
    const auto r = read(doc);
    // The unknown bounding-box element is kept as written, character reference included;
    // second_extra and FileInfo's stray are dropped.
    ASSERT_TRUE(r.FileInfo->bounding_box->Any.has_value());
    EXPECT_EQ(*r.FileInfo->bounding_box->Any,
              "<vendor_extra unit=\"m\">4&#13;<b>x</b></vendor_extra>");
    const std::string out = toXmlDocument(r);
    // The kept element is written after the last known field, number_of_samples_per_trace.
    EXPECT_NE(out.find("<number_of_samples_per_trace>0</number_of_samples_per_trace>"
                       "<vendor_extra unit=\"m\">4&#13;<b>x</b></vendor_extra></bounding_box>"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("stray"), std::string::npos);
    EXPECT_EQ(out.find("second_extra"), std::string::npos);  // the catch-all holds one element
    EXPECT_EQ(read(out), r);
}

TEST(HeaderRecordXml, TheCatchAllElementIsKeptInTheFormALaterReadKeeps) {
    // Each is rewritten once and must then write itself again unchanged.
    for (const std::string any :
         {"<x a=\"&#9;b&#10;\">t&#13;</x>", "<x> <y/> </x>", "<x><![CDATA[a<]]></x>",
          "<x><![CDATA[a\r]]></x>", "<x>&#32;<!-- c --> </x>"}) {
        SCOPED_TRACE(any);
        const auto once = read(
            headerRecordDocument("<FileInfo><bounding_box>" + any + "</bounding_box></FileInfo>"));
        const std::string written = toXmlDocument(once);
        EXPECT_EQ(toXmlDocument(read(written)), written);
        EXPECT_EQ(read(written), once);
    }
}

TEST(HeaderRecordXml, MaximumTraceTimeIsFoundOnlyUnderItsEscapedNameWithTheTrailingBlank) {
    auto withName = [](const std::string& name) {
        return headerRecordDocument(
            "<FileInfo><bounding_box><" + name + ">250</" + name +
            "></bounding_box><input_byte_order>false</input_byte_order></FileInfo>");
    };
    // The field is filled only from the escaped name; the plain name is not recognised, so it
    // lands in the catch-all and the field stays 0.
    EXPECT_EQ(
        read(withName("maximum_trace_time_x0020_")).FileInfo->bounding_box->maximum_trace_time,
        250);
    const auto plain = read(withName("maximum_trace_time"));
    EXPECT_EQ(plain.FileInfo->bounding_box->maximum_trace_time, 0);
    EXPECT_EQ(plain.FileInfo->bounding_box->Any, "<maximum_trace_time>250</maximum_trace_time>");
}

TEST(HeaderRecordXml, TextsDistinguishAbsentFromEmptyAndKeepReservedCharacters) {
    JPEG2000_SEGY r;
    auto& fi = r.FileInfo.emplace();
    fi.file_name = "";
    // An empty file_name must be written as an empty element and read back as present but empty,
    // unlike the absent instrument_type.
    fi.scientist = "Smith & <Jones> \xC3\x85sa";
    fi.expedition_comments = "  two\nlines\r\n ";
    const std::string doc = toXmlDocument(r);
    EXPECT_NE(doc.find("<file_name />"), std::string::npos);
    EXPECT_NE(doc.find("<scientist>Smith &amp; &lt;Jones&gt; \xC3\x85sa</scientist>"),
              std::string::npos);
    EXPECT_EQ(doc.find("instrument_type"), std::string::npos);
    const auto back = read(doc);
    EXPECT_EQ(back, r);
    EXPECT_EQ(back.FileInfo->file_name, std::optional<std::string>(""));
    EXPECT_FALSE(back.FileInfo->instrument_type.has_value());
}

TEST(HeaderRecordXml, TextualHeaderLinesKeepTheirAttributesAndBlankLines) {
    TextualFileHeader h;
    h.is_EBCDIC = true;
    h.extended_header_number = 255;
    h.extended_header_numberSpecified = true;
    TextualFileHeaderText a;
    a.ascii_string = "C 1 CLIENT";
    a.line_number = 1;
    a.line_numberSpecified = true;
    TextualFileHeaderText b;
    b.ascii_string = "    ";
    h.text = {a, b};
    SegyContents s;
    s.text_file_header = h;
    const std::string doc = toXmlDocument(withSegy(s));
    // extended_header_number is written as an attribute because its flag is set, line_number only
    // on the first line; the line of four blanks is kept and is_EBCDIC follows the text lines.
    EXPECT_NE(
        doc.find(
            "<text_file_header extended_header_number=\"255\"><text line_number=\"1\">"
            "<ascii_string>C 1 CLIENT</ascii_string></text><text><ascii_string>    </ascii_string>"
            "</text><is_EBCDIC>true</is_EBCDIC></text_file_header>"),
        std::string::npos)
        << doc;
    EXPECT_EQ(read(doc), withSegy(s));
}

TEST(HeaderRecordXml, EveryPresenceFlagOfATraceHeaderIsSetExactlyWhenItsElementIsPresent) {
    // One trace header per field: the field alone, at a value that is not its zero.
    const std::string traces =
        "<binary_trace><water_depth_at_rx>-5</water_depth_at_rx></binary_trace>"
        "<binary_trace><low-cut_freq>7</low-cut_freq><high_cut_freq>8</high_cut_freq>"
        "<low-cut_slope>9</low-cut_slope><high-cut_slope>10</high-cut_slope></binary_trace>"
        "<binary_trace><scalar_multiplier_69-70>-100</scalar_multiplier_69-70>"
        "<sample_interval__x0028_usec_x0029_>125</sample_interval__x0028_usec_x0029_></"
        "binary_trace>"
        "<binary_trace><pitch>0</pitch></binary_trace>";
    const auto r = read(segyDocument("<segy_contents>" + traces + "</segy_contents>"));
    const auto& t = segyOf(r).binary_trace;
    ASSERT_EQ(t.size(), 4u);
    EXPECT_TRUE(t[0].water_depth_at_rxSpecified);
    EXPECT_EQ(t[0].water_depth_at_rx, -5);
    // An element absent from a trace leaves its flag false, as water_depth_at_tx shows.
    EXPECT_FALSE(t[0].water_depth_at_txSpecified);
    EXPECT_TRUE(t[1].lowcut_freqSpecified && t[1].high_cut_freqSpecified &&
                t[1].lowcut_slopeSpecified && t[1].highcut_slopeSpecified);
    EXPECT_EQ(t[1].highcut_slope, 10);
    EXPECT_EQ(t[2].scalar_multiplier_6970, -100);
    EXPECT_EQ(t[2].sample_interval_usec, 125);
    EXPECT_TRUE(t[3].pitchSpecified);  // present at zero: flag set, written back at zero
    // Writing the record reproduces the input exactly, so the flags alone decide which fields are
    // written.
    EXPECT_EQ(toXmlDocument(r), segyDocument("<segy_contents>" + traces + "</segy_contents>"));
}

TEST(HeaderRecordXml, BadValuesAndForeignRootsAreRefusedWithAMessage) {
    const struct {
        std::string doc;
        std::string inMessage;
    } cases[] = {
        {segyDocument(
             "<segy_contents><binary_trace><tx_x>2147483648</tx_x></binary_trace></segy_contents>"),
         "binary_trace[0]/tx_x: \"2147483648\" is not a signed 32-bit integer"},
        {segyDocument(
             "<segy_contents><binary_trace /><binary_trace trc_num=\"x\" /></segy_contents>"),
         "binary_trace[1]@trc_num"},
        {segyDocument("<segy_contents><binary_trace><day>-1</day></binary_trace></segy_contents>"),
         "unsigned 16-bit"},
        {segyDocument("<segy_contents><envelope_exponent>1,5</envelope_exponent></segy_contents>"),
         "envelope_exponent"},
        {headerRecordDocument("<FileInfo><input_byte_order>yes</input_byte_order></FileInfo>"),
         "flag"},
        {headerRecordDocument(
             "<FileInfo><bounding_box><start_x0020_time>2020-02-30T00:00:00</start_x0020_time>"
             "</bounding_box></FileInfo>"),
         "date-time"},
        {headerRecordDocument(
             "<FileInfo><jpeg2000_compression_parameters><number_of_significant_bits_in_input_"
             "stream>"
             "256</number_of_significant_bits_in_input_stream></"
             "jpeg2000_compression_parameters></FileInfo>"),
         "unsigned 8-bit"},
        {segyDocument("<segy_contents><binary_trace><trace_data>AB$=</trace_data></binary_trace></"
                      "segy_contents>"),
         "base64"},
        {headerRecordDocument("<FileInfo>"), "malformed"},
        {"", "no element found"},
        {"<?xml version=\"1.0\"?><horizon_x0020_top_x0020_level />", "not <JPEG2000_SEGY>"},
        {"<JPEG2000_SEGY xmlns=\"urn:other\" />", "namespace \"urn:other\""},
        {"<p:JPEG2000_SEGY xmlns:p=\"urn:other\" />", "namespace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        auto r = fromXmlDocument<JPEG2000_SEGY>(c.doc);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(c.inMessage), std::string::npos) << r.error();
    }
}

TEST(HeaderRecordXml, ADocumentWithoutByteOrderMarkOrDeclarationReadsTheSame) {
    const std::string body =
        "<JPEG2000_SEGY><FileInfo><scientist>x</scientist>"
        "<input_byte_order>1</input_byte_order></FileInfo></JPEG2000_SEGY>";
    // The bare body with "1" as its flag is the record every other spelling must equal.
    const auto a = read(body);
    EXPECT_EQ(a.FileInfo->scientist, "x");
    // A declaration, a byte order mark or indentation between elements does not change the record,
    // and "1" reads the same as "true".
    EXPECT_EQ(read("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n" + body), a);
    EXPECT_EQ(read("\xEF\xBB\xBF" + body), a);
    EXPECT_EQ(read("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<JPEG2000_SEGY>\n  <FileInfo>\n"
                   "    <scientist>x</scientist>\n    <input_byte_order>true</input_byte_order>\n"
                   "  </FileInfo>\n</JPEG2000_SEGY>\n"),
              a);
}

TEST(HeaderRecordXml, ASingleValuedElementKeepsItsFirstOccurrence) {
    const auto r = read(
        headerRecordDocument("<FileInfo><scientist>first</scientist><scientist>second</scientist>"
                             "<input_byte_order>false</input_byte_order></FileInfo>"));
    // A repeated single-valued element keeps its first value; the second is ignored.
    EXPECT_EQ(r.FileInfo->scientist, "first");
}

}  // namespace
}  // namespace ov
