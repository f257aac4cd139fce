/*
 * Tests the snapshot helpers. snapshotPaths derives the PNG and XML sidecar paths from the image
 * path and the visible trace range, and snapshotTraceSpan turns a visible range into a half-open
 * span of trace-header indices. xmlDoubleText prints doubles as text that reads back exactly, and
 * snapshotMetadataXml and parseSnapshotMetadata write and read the sidecar. The writer keeps the
 * schema's namespace and element order, while the reader accepts elements in any order.
 */
#include <gtest/gtest.h>

#include "viewer/snapshot_metadata.h"

namespace ov {
namespace {

TEST(SnapshotMetadata, NamesBothFilesFromTheRoundedVisibleRange) {
    // Only the last extension is replaced and the rounded range is appended. 10.4 and 20.6 become
    // 10 and 21, while 0.5 and 2.5 become 0 and 2, so halves round to the even neighbour.
    const auto p = snapshotPaths("/data/lines/MET.jp2", 10.4, 20.6);
    EXPECT_EQ(p.png, "/data/lines/MET_traces_10_21.png");
    EXPECT_EQ(p.xml, "/data/lines/MET_traces_10_21.xml");
    EXPECT_EQ(snapshotPaths("/d/a.b.jp2", 0.5, 2.5).png, "/d/a.b_traces_0_2.png");
    // A path without a folder stays relative instead of landing in the root folder.
    EXPECT_EQ(snapshotPaths("line.jp2", 1, 5).png, "line_traces_1_5.png");
}

TEST(SnapshotMetadata, ListsTracesFromRoundedMinimumUpToButExcludingRoundedMaximum) {
    struct Case {
        double min, max;
        std::size_t count, first, end;
    };
    // first is the rounded minimum clamped at 0, and end is the rounded maximum clamped at count.
    // end is never below first, so an inverted range or a range past the last header gives an
    // empty span.
    const std::vector<Case> cases = {
        {10.4, 20.6, 100, 10, 21}, {1, 100, 100, 1, 100},  // whole section to the last trace number
        {0.5, 100.4, 100, 0, 100},                         // never past the last header
        {-3, 120, 100, 0, 100},    {50, 40, 100, 50, 50},  // an inverted range lists nothing
        {200, 300, 100, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + " to " + std::to_string(c.max));
        const auto s = snapshotTraceSpan(c.min, c.max, c.count);
        EXPECT_EQ(s.first, c.first);
        EXPECT_EQ(s.end, c.end);
    }
}

TEST(SnapshotMetadata, WritesFloatingPointTextThatReadsBackExactly) {
    // Plain decimals are used for 0.0001 and 1000000, while 1E-05, 1.5E+20 and -1E+15 use an
    // upper-case E with a signed exponent of at least two digits. A third prints with 16
    // significant digits, enough to read back exactly.
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0"},
        {1, "1"},
        {-91.2, "-91.2"},
        {0.1, "0.1"},
        {1e-5, "1E-05"},
        {0.0001, "0.0001"},
        {1000000, "1000000"},
        {1.5e20, "1.5E+20"},
        {123456789.125, "123456789.125"},
        {1.0 / 3, "0.3333333333333333"},
        {-1e15, "-1E+15"},
    };
    for (const auto& [v, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(xmlDoubleText(v), text);
    }
}

TEST(SnapshotMetadata, SidecarRoundTripsAndKeepsTheSchemaNames) {
    snapshotMetadata m;
    // Ampersand and angle brackets in the file name have to be escaped on writing and restored on
    // reading for the round trip to compare equal.
    m.filename = "/tmp/a & b <c>_traces_1_3.png";
    m.plotXmin = 61;
    m.plotXmax = 1540;
    m.plotYmin = 530.5;
    m.plotYmax = 30;
    m.minTraceNumber = 1.25;
    m.maxTraceNumber = 3.75;
    m.minTWT = -120.5;
    m.maxTWT = -20;
    // The two positions differ only in the seventh decimal place, so they survive the round trip
    // only if every double is written exactly.
    m.positions = {{1, -91.25, 16.9}, {2, -91.2500001, 16.9000002}};
    m.horizontalGridSpacingInMeters = 10;
    const std::string xml = snapshotMetadataXml(m);
    // The sidecar starts with three fixed bytes ahead of the XML declaration.
    EXPECT_EQ(xml.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(xml.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), std::string::npos);
    EXPECT_NE(xml.find("xmlns=\"http://tempuri.org/snapshotMeta.xsd\""), std::string::npos);
    EXPECT_NE(xml.find("<positions>"), std::string::npos);
    EXPECT_EQ(xml.find("desciption"), std::string::npos);  // optional and not set
    // Elements in the schema's order.
    EXPECT_LT(xml.find("<plotYmax>"), xml.find("<minTraceNumber>"));
    EXPECT_LT(xml.find("<maxTWT>"), xml.find("<positions>"));
    EXPECT_LT(xml.rfind("</positions>"), xml.find("<horizontalGridSpacingInMeters>"));
    // The result has ok() and error(), and * gives the parsed metadata, compared field by field
    // with the original.
    const auto back = parseSnapshotMetadata(xml);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, m);
}

TEST(SnapshotMetadata, ReaderAcceptsAnyOrderAndRefusesOtherDocuments) {
    // The fields of a position come in a different order here, and the t element is read without
    // being compared below; the position is compared as tracenumber 7, x 1, y 2.
    const auto r = parseSnapshotMetadata(
        "<snapshotMetadata xmlns=\"http://tempuri.org/snapshotMeta.xsd\">"
        "<positions><y>2</y><t>2020-01-01T00:00:00</t><tracenumber>7</tracenumber><x>1</x></"
        "positions>"
        "<maxTWT>-5</maxTWT><filename>f.png</filename><desciption>d</desciption></"
        "snapshotMetadata>");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->filename, "f.png");
    EXPECT_EQ(r->maxTWT, -5);
    EXPECT_EQ(r->desciption, "d");
    ASSERT_EQ(r->positions.size(), 1u);
    EXPECT_EQ(r->positions[0], (SnapshotPosition{7, 1, 2}));
    // The parser refuses another root element, a non-numeric value in a numeric field, and text
    // that is not XML.
    EXPECT_FALSE(parseSnapshotMetadata("<other/>").ok());
    EXPECT_FALSE(
        parseSnapshotMetadata("<snapshotMetadata><plotXmin>wide</plotXmin></snapshotMetadata>")
            .ok());
    EXPECT_FALSE(parseSnapshotMetadata("not xml").ok());
}

}  // namespace
}  // namespace ov
