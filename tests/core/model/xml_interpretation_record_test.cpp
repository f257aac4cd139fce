/*
 * Checks that horizon interpretation records survive a write to XML and a read back. Most tests
 * build a horizontoplevel, write it with toXmlDocument, look for an expected run of elements in
 * the text, then read it back with fromXmlDocument and compare the records. The helpers wrap a
 * body in the fixed header and root, so a whole generated document can be compared as text. Other
 * tests feed hand-made documents to check child order, namespace prefixes, unknown content and the
 * error text of unreadable input.
 */
#include <gtest/gtest.h>

#include <string>

#include "container/xml_codec.h"
#include "model/horizon_records.h"

namespace ov {
namespace {

const std::string root = "horizon_x0020_top_x0020_level";
// Matches the start that toXmlDocument writes, so the first test can compare the full text for
// equality and not just search it.
const std::string horizonsHead =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><" + root +
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"http://tempuri.org/horizons.xsd\">";

std::string horizonsDocument(const std::string& body) {
    return horizonsHead + body + "</" + root + ">";
}
std::string groupDocument(const std::string& group) {
    return horizonsDocument("<group>" + group + "</group>");
}

// A failed read is reported as a non-fatal failure with its error text, and an empty record is
// returned so the caller's comparison fails without dereferencing a failed result.
horizontoplevel readHorizons(const std::string& doc) {
    auto r = fromXmlDocument<horizontoplevel>(doc);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : horizontoplevel{};
}

// Takes the group by value and moves it into a fresh top level holding exactly one group.
horizontoplevel oneGroup(horizongroup g) {
    horizontoplevel t;
    t.group.push_back(std::move(g));
    return t;
}

TEST(InterpretationRecordXml, ANewDocumentHasTheDefaultNamespaceOnTheRoot) {
    horizongroup g;
    g.sourceordovikfile = "/data/line 7.jp2";
    g.groupname = "Default Group";
    g.version = "2.0";
    g.tieline.emplace();
    // The written order is tieline, version, group name, source file, which is not the order the
    // fields are set here; the emplaced tieline still writes its zero static correction.
    EXPECT_EQ(
        toXmlDocument(oneGroup(g)),
        groupDocument(
            "<tieline><static_correctionmsec>0</static_correctionmsec></tieline>"
            "<version>2.0</version><group_x0020_name>Default Group</group_x0020_name>"
            "<source_x0020_ordovik_x0020_file>/data/line 7.jp2</source_x0020_ordovik_x0020_file>"));
    EXPECT_EQ(readHorizons(toXmlDocument(oneGroup(g))), oneGroup(g));
}

TEST(InterpretationRecordXml, AHorizonWithoutPicksHasNoPicksElementAndReadsBackWithoutPicks) {
    horizon h;
    h.horizon_name = "H1";
    h.color = "-65536";
    h.datemodified.ticks = 638000000000000000;  // 2022-09-28T22:13:20
    h.datemodified.zone = DateTime::Zone::Utc;
    horizongroup g;
    g.horizons.push_back(h);
    const std::string doc = toXmlDocument(oneGroup(g));
    // No "picks" anywhere in the text means an empty pick list writes no element at all, not even
    // an empty one.
    EXPECT_EQ(doc.find("picks"), std::string::npos);
    EXPECT_EQ(doc.find("date_x0020_created"), std::string::npos);  // presence flag clear
    // The date carries a trailing Z because its zone is Utc, and it is the first child written
    // inside horizons.
    EXPECT_NE(doc.find("<horizons><date_x0020_modified>2022-09-28T22:13:20Z</date_x0020_modified>"),
              std::string::npos)
        << doc;
    const auto back = readHorizons(doc);
    EXPECT_TRUE(back.group.at(0).horizons.at(0).picks.empty());
    EXPECT_EQ(back, oneGroup(g));
}

TEST(InterpretationRecordXml, ALineBreakIsWrittenOnlyWhenTrue) {
    horizon h;
    // Each pick is listed as line break, y, x; the false one writes no line_break element yet
    // reads back equal, so an absent element reads as false.
    h.picks = {{false, -12.5, 3}, {true, -12.5, 3}};
    horizongroup g;
    g.horizons.push_back(h);
    const std::string doc = toXmlDocument(oneGroup(g));
    EXPECT_NE(doc.find("<picks><y>-12.5</y><x>3</x></picks>"
                       "<picks><line_break>true</line_break><y>-12.5</y><x>3</x></picks>"),
              std::string::npos)
        << doc;
    EXPECT_EQ(readHorizons(doc), oneGroup(g));
}

TEST(InterpretationRecordXml, TheHorizonInterceptUsesTheTagWithTheEncodedTrailingBlank) {
    markers0 m;
    m.twt = -350.25;
    m.showsymbol = true;
    tieLinesIntersectinglinesLineintercepts li;
    li.horizonIntercepts.push_back(m);
    tieLinesIntersectinglines il;
    il.lineintercepts.push_back(li);
    horizongroup g;
    // emplace returns the new tieline, so the intersecting line is pushed into it in the same
    // statement.
    g.tieline.emplace().intersectinglines.push_back(il);
    const std::string doc = toXmlDocument(oneGroup(g));
    EXPECT_NE(doc.find("<horizonIntercepts><show_x0020_symbol>true</show_x0020_symbol>"
                       "<twt_x0020_>-350.25</twt_x0020_></horizonIntercepts>"),
              std::string::npos)
        << doc;
    EXPECT_EQ(readHorizons(doc), oneGroup(g));
}

TEST(InterpretationRecordXml, ASecondGroupIsCarriedThroughUnchanged) {
    horizongroup first;
    first.version = "2.0";
    horizongroup second;
    second.groupname = "other";
    horizongroupPointmarkers pm;
    pm.lon = 12.5;
    // lonSpecified is set with lon, so the longitude is part of what must read back equal.
    pm.lonSpecified = true;
    pm.tracenumber = 4;
    pm.marker.emplace().type = "circle";
    second.pointmarkers.push_back(pm);
    horizontoplevel t;
    t.group = {first, second};
    EXPECT_EQ(readHorizons(toXmlDocument(t)), t);
}

TEST(InterpretationRecordXml, InterleavedListsAndAnyChildOrderReadBackToTheSameRecords) {
    const std::string ordered = groupDocument(
        "<frame_x0020_description><x_x0020_time_x0020_min>1</x_x0020_time_x0020_min></"
        "frame_x0020_description>"
        "<frame_x0020_description><x_x0020_time_x0020_min>2</x_x0020_time_x0020_min></"
        "frame_x0020_description>"
        "<point_x0020_markers><trace_x0020_number>5</trace_x0020_number></point_x0020_markers>"
        "<point_x0020_markers><trace_x0020_number>6</trace_x0020_number></point_x0020_markers>");
    const std::string interleaved = groupDocument(
        "<point_x0020_markers><trace_x0020_number>5</trace_x0020_number></point_x0020_markers>"
        "<frame_x0020_description><x_x0020_time_x0020_min>1</x_x0020_time_x0020_min></"
        "frame_x0020_description>"
        "<point_x0020_markers><trace_x0020_number>6</trace_x0020_number></point_x0020_markers>"
        "<frame_x0020_description><x_x0020_time_x0020_min>2</x_x0020_time_x0020_min></"
        "frame_x0020_description>");
    // Each list collects its own elements in document order wherever they sit, so both documents
    // give frame descriptions 1, 2 and markers 5, 6.
    const auto a = readHorizons(ordered);
    EXPECT_EQ(a, readHorizons(interleaved));
    ASSERT_EQ(a.group.at(0).framedescription.size(), 2u);
    EXPECT_EQ(a.group[0].framedescription[1].xtimemin, 2);
    EXPECT_EQ(a.group[0].pointmarkers[1].tracenumber, 6);
}

TEST(InterpretationRecordXml, TheUnsetDateOfAFrameDescriptionIsWrittenAsYearOne) {
    horizongroup g;
    // A default-constructed frame description has an unset date, written as year one with no zone
    // suffix, unlike the Utc date above.
    g.framedescription.emplace_back();
    const std::string doc = toXmlDocument(oneGroup(g));
    EXPECT_NE(
        doc.find(
            "<last_x0020_date_x0020_modified>0001-01-01T00:00:00</last_x0020_date_x0020_modified>"),
        std::string::npos);
}

TEST(InterpretationRecordXml, ADocumentWithAPrefixBoundToTheNamespaceReadsTheSame) {
    const auto a = readHorizons(groupDocument("<version>2.0</version>"));
    // The h prefix is bound to the same namespace, so prefixed names match; since b equals a, the
    // unprefixed version with the value foreign is not taken.
    const auto b =
        readHorizons("<h:" + root +
                     " xmlns:h=\"http://tempuri.org/horizons.xsd\"><h:group>"
                     "<h:version>2.0</h:version><version>foreign</version></h:group></h:" +
                     root + ">");
    EXPECT_EQ(a, b);
}

TEST(InterpretationRecordXml, AnotherRootOrNamespaceOrABadValueMakesTheDocumentUnreadable) {
    // Each case pairs an unreadable document with part of its expected error text: a missing or
    // different namespace, a wrong root, or a bad value. For a bad value the message names its
    // path with zero-based indexes, and 2147483648 is one past the largest signed 32-bit value.
    const struct {
        std::string doc;
        std::string inMessage;
    } cases[] = {
        {"<" + root + " />", "no namespace"},
        {"<" + root + " xmlns=\"http://tempuri.org/other.xsd\" />", "other.xsd"},
        {"<JPEG2000_SEGY xmlns=\"http://tempuri.org/horizons.xsd\" />", "not <" + root + ">"},
        {groupDocument("<horizons><picks><x>1.0.0</x></picks></horizons>"),
         "group[0]/horizons[0]/picks[0]/x"},
        {groupDocument("<point_x0020_markers><trace_x0020_number>2147483648</trace_x0020_number>"
                       "</point_x0020_markers>"),
         "signed 32-bit"},
        {groupDocument("<horizons><date_x0020_modified>yesterday</date_x0020_modified></horizons>"),
         "date-time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        auto r = fromXmlDocument<horizontoplevel>(c.doc);
        // ASSERT inside the loop ends the test at the first case that reads successfully, before
        // its error text is searched.
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(c.inMessage), std::string::npos) << r.error();
    }
}

TEST(InterpretationRecordXml, UnknownElementsAndAttributesAreIgnoredAndNotWrittenBack) {
    // The unknown element and the attribute on version are dropped on reading, so writing the
    // record back gives only the version element.
    const auto r = readHorizons(groupDocument("<extra>1</extra><version a=\"b\">2.0</version>"));
    EXPECT_EQ(toXmlDocument(r), groupDocument("<version>2.0</version>"));
}

}  // namespace
}  // namespace ov
