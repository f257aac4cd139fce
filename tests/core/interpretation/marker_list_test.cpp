/*
 * Tests the marker list helpers. Adding, deleting and moving point markers each produce a splice
 * that applies and reverts. Other tests cover the text of list entries and chart labels, how a
 * clicked x rounds to a trace number, and the value labels built from a line's navigation. Markers
 * live in a MarkerRecords vector, the document group's pointmarkers. Edits to a document go
 * through applyMarkerSplice, so the document registers unsaved changes.
 */
#include "interpretation/marker_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/xml_codec.h"

namespace ov {
namespace {

// Every click has the same latitude 16.25 and longitude -91.5. Its trace number comes from
// traceNumberAt, so stored trace numbers follow the rounding tested below.
MarkerClick clickAt(double x, double y) { return {16.25, -91.5, x, y, traceNumberAt(x)}; }

// The x values 3.4 and 9.6 round to traces 3 and 10. The third marker has an empty comment.
MarkerRecords threeMarkers() {
    MarkerRecords m;
    applySplice(m, addMarker(m, clickAt(3.4, -12), "first"));
    applySplice(m, addMarker(m, clickAt(7, -20.5), "second, with \"quotes\""));
    applySplice(m, addMarker(m, clickAt(9.6, -31), ""));
    return m;
}

std::vector<std::string> entries(const MarkerRecords& m) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < m.size(); ++i) out.push_back(markerListEntry(i, m[i]));
    return out;
}

std::vector<std::string> labels(const MarkerRecords& m) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < m.size(); ++i) out.push_back(markerChartLabel(i, m[i]));
    return out;
}

// A list entry is "index : comment" and a chart label "index:comment". Neither escapes commas or
// quotes. A new marker also gets a default marker sub-record.
TEST(MarkerList, AddedMarkersAreNumberedFromZeroInTheListAndOnTheChart) {
    const MarkerRecords m = threeMarkers();
    EXPECT_EQ(entries(m),
              (std::vector<std::string>{"0 : first", "1 : second, with \"quotes\"", "2 : "}));
    EXPECT_EQ(labels(m), (std::vector<std::string>{"0:first", "1:second, with \"quotes\"", "2:"}));
    EXPECT_EQ(m[0].tracenumber, 3);
    EXPECT_EQ(m[2].tracenumber, 10);
    EXPECT_EQ(m[1].xtime, 7);
    EXPECT_EQ(m[1].ytime, -20.5);
    ASSERT_TRUE(m[0].marker);
    EXPECT_EQ(*m[0].marker, horizongroupPointmarkersMarker{});
}

// The click's lat/lon must reach the XML and survive a round trip unchanged.
TEST(MarkerList, ANewMarkersPositionIsStoredInTheDocument) {
    InterpretationDocument d("/a.jp2");
    applyMarkerSplice(d, addMarker(d.group().pointmarkers, clickAt(5, -7), "wreck"));
    EXPECT_TRUE(d.hasUnsavedEdits());
    const std::string xml = toXmlDocument(d.horizon_master);
    EXPECT_NE(xml.find("<lon>-91.5</lon>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<lat>16.25</lat>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<comment>wreck</comment>"), std::string::npos) << xml;
    auto back = fromXmlDocument<horizontoplevel>(xml);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->group[0].pointmarkers, d.group().pointmarkers);
}

// Deleting takes the selected indices in any order. Repeats and indices past the end are ignored
// as long as at least one is valid. Entries are numbered from each marker's current index, so the
// survivors are renumbered from 0.
TEST(MarkerList, DeletingRenumbersTheRestInOrderAndTheUndoPutsThemBack) {
    struct Case {
        const char* name;
        std::size_t count;
        std::vector<std::size_t> selected;
        std::vector<std::string> left;  // comments left, in order
    };
    const std::vector<Case> cases = {
        {"marker 1 of three", 3, {1}, {"m0", "m2"}},
        {"entries 1 and 2 of four", 4, {1, 2}, {"m0", "m3"}},
        {"entries 0 and 2 of four, given backwards", 4, {2, 0}, {"m1", "m3"}},
        {"the last", 4, {3}, {"m0", "m1", "m2"}},
        {"every entry", 3, {0, 1, 2}, {}},
        {"a repeated entry and one past the end", 3, {1, 1, 7}, {"m0", "m2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InterpretationDocument d("/a.jp2");
        for (std::size_t i = 0; i < c.count; ++i)
            applyMarkerSplice(d, addMarker(d.group().pointmarkers, clickAt(double(i), -1),
                                           "m" + std::to_string(i)));
        const MarkerRecords before = d.group().pointmarkers;
        d.markSaved();
        const auto s = deleteMarkers(before, c.selected);
        ASSERT_TRUE(s);
        applyMarkerSplice(d, *s);
        std::vector<std::string> left, expectedEntries;
        for (const auto& m : d.group().pointmarkers) left.push_back(*m.comment);
        EXPECT_EQ(left, c.left);
        for (std::size_t i = 0; i < c.left.size(); ++i)
            expectedEntries.push_back(std::to_string(i) + " : " + c.left[i]);
        EXPECT_EQ(entries(d.group().pointmarkers), expectedEntries);
        EXPECT_TRUE(d.hasUnsavedEdits());
        revertMarkerSplice(d, *s);
        EXPECT_EQ(d.group().pointmarkers, before);
        applyMarkerSplice(d, *s);  // redo
        EXPECT_EQ(d.group().pointmarkers.size(), c.left.size());
    }
    // Nothing comes back when there is no valid index to delete: an empty selection, an index past
    // the end, or an empty list.
    EXPECT_FALSE(deleteMarkers(threeMarkers(), {}));
    EXPECT_FALSE(deleteMarkers(threeMarkers(), {3}));
    EXPECT_FALSE(deleteMarkers({}, {0}));
}

// moveMarker compares the given x and y arrays with the markers and moves only the first one whose
// point differs. It takes x and the trace number from the call, and keeps the marker's own y and
// comment. Here marker 1's x changed, so its y stays at -20.5, and marker 2's changed y is
// ignored.
TEST(MarkerList, AMoveUpdatesOnlyTheFirstMarkerWhosePointWasDragged) {
    const MarkerRecords m = threeMarkers();
    std::vector<double> xs{3.4, 7, 9.6}, ys{-12, -20.5, -31};
    EXPECT_FALSE(moveMarker(m, xs, ys, 4)) << "no point moved";
    EXPECT_FALSE(moveMarker({}, {}, {}, 4)) << "no markers";
    xs[1] = 8.25;
    ys[2] = -40;  // a second difference is left alone
    const auto s = moveMarker(m, xs, ys, 8);
    ASSERT_TRUE(s);
    MarkerRecords moved = m;
    applySplice(moved, *s);
    EXPECT_EQ(moved[1].xtime, 8.25);
    EXPECT_EQ(moved[1].ytime, -20.5);
    EXPECT_EQ(moved[1].tracenumber, 8);
    EXPECT_EQ(moved[1].comment, m[1].comment);
    EXPECT_EQ(moved[2], m[2]);
    revertSplice(moved, *s);
    EXPECT_EQ(moved, m);
}

// Halves go to the even trace (2.5 to 2, 3.5 to 4). Values beyond the int32 range clamp to its
// ends.
TEST(MarkerList, TheClickedPositionRoundsToATraceHalvesToEven) {
    const std::vector<std::pair<double, std::int32_t>> cases = {
        {2.5, 2}, {3.5, 4}, {-0.5, 0}, {10.49, 10}, {1e12, 2147483647}, {-1e12, -2147483648}};
    for (const auto& [x, t] : cases) EXPECT_EQ(traceNumberAt(x), t) << x;
}

// A line of three traces with navigation. Along-track distance exists only when hasNav is set.
NavigationStore storeOf(bool hasNav, bool timeReferenced) {
    NavigationStore s;
    s.nav_x = {-91.5, -91.25, -91};
    s.nav_y = {16.1, 16.125, 16.2};
    s.nav_t = {{100, {}, 0}, {200, {}, 0}, {300, {}, 0}};
    s.nav_t_oa = {0, 0, 0};
    s.HasNav = hasNav;
    if (hasNav) s.nav_distance_along_track = std::vector<double>{0, 12.5, 30.125};
    s.time_referenced = timeReferenced;
    return s;
}

// Trace 1 takes the second entry of each array: latitude from nav_y, longitude from nav_x, and the
// distance with " m" appended. The time is given only when the line is time referenced.
TEST(MarkerList, TheValueLabelsShowTheTracesNavigationAsFarAsTheLineHasIt) {
    const auto full = markerLabelTexts(storeOf(true, true), 1, -20.5);
    EXPECT_EQ(full.traceNumber, "1");
    EXPECT_EQ(full.timeDownTrace, "-20.5");
    EXPECT_EQ(full.latEasting, "16.125");
    EXPECT_EQ(full.lonNorthing, "-91.25");
    EXPECT_EQ(full.timeAlongTrack, (DateTime{200, {}, 0}));
    EXPECT_EQ(full.distanceAlongTrack, "12.5 m");

    const auto untimed = markerLabelTexts(storeOf(true, false), 2, -3);
    EXPECT_FALSE(untimed.timeAlongTrack) << "a line without time reference leaves the time";
    EXPECT_EQ(untimed.distanceAlongTrack, "30.125 m");

    // Without navigation, lat/lon are still read from the arrays (zeros here), but no distance is
    // given.
    NavigationStore none = storeOf(false, false);
    none.nav_x.assign(3, 0);
    none.nav_y.assign(3, 0);
    const auto noNav = markerLabelTexts(none, 0, -1);
    EXPECT_EQ(noNav.latEasting, "0");
    EXPECT_EQ(noNav.lonNorthing, "0");
    EXPECT_FALSE(noNav.distanceAlongTrack);

    // One past the last trace (a click at the right edge) and a negative trace.
    for (std::int64_t t : {3, -1}) {
        const auto outside = markerLabelTexts(storeOf(true, true), t, -1);
        EXPECT_EQ(outside.traceNumber, std::to_string(t));
        EXPECT_FALSE(outside.latEasting);
        EXPECT_FALSE(outside.timeAlongTrack);
        EXPECT_FALSE(outside.distanceAlongTrack);
    }
}

}  // namespace
}  // namespace ov
