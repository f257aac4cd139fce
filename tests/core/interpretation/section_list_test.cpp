/*
 * Tests the section list's free functions: capturing or editing a view as a section, writing list
 * entries from navigation distances, cutting the track into sections at a metre step, splicing
 * sections into a document with undo, stepping the selection, and limiting a zoom to the data. Two
 * helpers build a navigation store from distances and reduce sections to their trace ranges, so
 * expectations list only the ranges. Most tests are tables of cases run through one call each. The
 * document test applies and reverts splices one after another, so its steps must stay in that
 * order.
 */
#include "interpretation/section_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace ov {
namespace {

// Every test stamps sections with this one fixed time, so equality checks on datecreated do not
// depend on the clock.
const DateTime capturedAt{638000000000000000, DateTime::Zone::Offset, 120};

// The x extent of a section in traces; the defaulted equality lets EXPECT_EQ compare whole vectors
// of ranges.
struct Range {
    double from, to;
    friend bool operator==(const Range&, const Range&) = default;
};

// Keeps only xtimemin and xtimemax of each section, in list order, so y limits, descriptions and
// dates do not enter range comparisons.
std::vector<Range> ranges(const Sections& s) {
    std::vector<Range> out;
    for (const auto& f : s) out.push_back({f.xtimemin, f.xtimemax});
    return out;
}

// Positions are all zero but as many as the distances, so the store looks complete and only the
// distances matter; hasNav turns navigation off while keeping the data.
NavigationStore storeWith(std::vector<double> distances, bool hasNav = true) {
    NavigationStore s;
    s.nav_x.assign(distances.size(), 0);
    s.nav_y.assign(distances.size(), 0);
    s.HasNav = hasNav;
    s.nav_distance_along_track = std::move(distances);
    return s;
}

// Capture rounds the trace ends halves to even (10.5 to 10, 250.5 to 250) but keeps the time
// limits exact, and leaves the modified date and both authors unset; an edit keeps the ends
// unrounded.
TEST(SectionList, CaptureRoundsTheTraceRangeHalvesToEvenAndEditKeepsIt) {
    const ViewLimits view{10.5, 250.5, -80.25, -12.5};
    const auto captured = capturedSection(view, "a, \"b\"", capturedAt);
    EXPECT_EQ(captured.xtimemin, 10);
    EXPECT_EQ(captured.xtimemax, 250);
    EXPECT_EQ(captured.ytimemin, -80.25);
    EXPECT_EQ(captured.ytimemax, -12.5);
    EXPECT_EQ(captured.description, "a, \"b\"");
    EXPECT_EQ(captured.datecreated, capturedAt);
    EXPECT_TRUE(captured.lastdatemodified.isUnset());
    EXPECT_FALSE(captured.lastauthor);
    EXPECT_FALSE(captured.orginalauthor);
    const auto edited = editedSection(view, "", capturedAt);
    EXPECT_EQ(edited.xtimemin, 10.5);
    EXPECT_EQ(edited.xtimemax, 250.5);
    // 11.5 rounds up to 12 where 10.5 rounded down to 10: ties go to the even neighbour, not
    // always up or always down.
    EXPECT_EQ(capturedSection({11.5, 12.5, 0, 1}, "", capturedAt).xtimemin, 12);
}

TEST(SectionList, ListEntriesShowTheUnroundedDistancesOfTheRoundedEnds) {
    // The last distance checks that entries print the full double, not a shortened one.
    const NavigationStore nav = storeWith({0, 10.125, 20.5, 31.000000000000004});
    struct Case {
        double x0, x1;
        std::optional<std::string> entry;
    };
    // Ends are rounded to trace indices, then looked up in the four distances: 1.4 and 1.6 give
    // traces 1 and 2, so 10.125 to 20.5; -0.5 rounds to 0 and 3.49 to 3; -0.51 rounds to -1 and
    // 3.5 to 4, both outside indices 0 to 3, so those fall back to the old form.
    const std::vector<Case> cases = {
        {0, 3, "From  Distance 0 to 31.000000000000004 : desc"},
        {0.5, 2.5, "From  Distance 0 to 20.5 : desc"},  // halves to even: 0 and 2
        {1.4, 1.6, "From  Distance 10.125 to 20.5 : desc"},
        {-0.5, 3.49, "From  Distance 0 to 31.000000000000004 : desc"},
        {43500.25, 43500.75, oldFormSectionEntry},  // an old document's day numbers
        {0, 3.5, oldFormSectionEntry},              // rounds to 4, one past the last trace
        {-0.51, 2, oldFormSectionEntry},
    };
    for (const auto& c : cases) {
        horizongroupFramedescription s;
        s.xtimemin = c.x0;
        s.xtimemax = c.x1;
        s.description = "desc";
        EXPECT_EQ(sectionListEntry(s, nav), c.entry) << c.x0 << " " << c.x1;
    }
    horizongroupFramedescription s;
    // With HasNav false there is no entry at all, while distances reset on a store that has
    // navigation give the old-form entry instead.
    EXPECT_FALSE(sectionListEntry(s, storeWith({0, 1}, false))) << "no entry without navigation";
    NavigationStore noDistances = storeWith({0, 1});
    noDistances.nav_distance_along_track.reset();
    EXPECT_EQ(sectionListEntry(s, noDistances), oldFormSectionEntry);
}

// Distances spread evenly from 0 to length over the given number of traces, e.g. 1200 m over 121
// traces gives one every 10 m.
std::vector<double> steady(double length, std::size_t traces) {
    std::vector<double> d(traces);
    for (std::size_t i = 0; i < traces; ++i) d[i] = length * double(i) / double(traces - 1);
    return d;
}

// Each boundary at a multiple of the step ends a section at the first trace at or beyond it, and
// the next section starts on that same trace. With 0, 100, 450, 460 and a 100 m step, the
// boundaries at 200, 300 and 400 all land on trace 2, hence the repeated {2, 2} sections. A
// boundary landing on the last trace adds a final one-trace section. Entries show the boundary
// traces' distances rounded to whole metres, 500.1 showing as 500.
TEST(SectionList, AutoSectionsFollowTheTrackAndShareTheirBoundaryTraces) {
    struct Case {
        const char* name;
        std::vector<double> d;
        double step;
        std::vector<Range> expected;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases = {
        {"1200 m in 10 m steps, 500 m",
         steady(1200, 121),
         500,
         {{0, 50}, {50, 100}, {100, 120}},
         {"0 to 500:", "500 to 1000:", "1000 to 1200:"}},
        {"uneven steps end at the first trace at or beyond",
         {0, 180, 340, 499.9, 500.1, 900, 1001, 1100},
         500,
         {{0, 4}, {4, 6}, {6, 7}},
         {"0 to 500:", "500 to 1001:", "1001 to 1100:"}},
        {"a step longer than the line", steady(300, 4), 500, {{0, 3}}, {"0 to 300:"}},
        {"a line that ends exactly on a boundary gives a last one-trace section",
         steady(1000, 11),
         500,
         {{0, 5}, {5, 10}, {10, 10}},
         {"0 to 500:", "500 to 1000:", "1000 to 1000:"}},
        {"a line that never moves", {0, 0, 0}, 100, {{0, 2}}, {"0 to 0:"}},
        {"one trace", {0}, 100, {{0, 0}}, {"0 to 0:"}},
        {"distances rounded halves to even in the entries",
         {0, 137.5, 138.5, 300},
         138,
         {{0, 2}, {2, 3}, {3, 3}},
         {"0 to 138:", "138 to 300:", "300 to 300:"}},
        {"a gap in the track repeats its trace",
         {0, 100, 450, 460},
         100,
         {{0, 1}, {1, 2}, {2, 2}, {2, 2}, {2, 3}},
         {"0 to 100:", "100 to 450:", "450 to 450:", "450 to 450:", "450 to 460:"}},
        {"a step of 0", steady(1200, 121), 0, {}, {}},
        {"no distances", {}, 500, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The time limits -90 and -10 are passed through unchanged to every generated section,
        // which gets no description and the given creation time.
        const auto a = autoSections(c.d, c.step, -90, -10, capturedAt);
        EXPECT_EQ(ranges(a.sections), c.expected);
        EXPECT_EQ(a.entries, c.entries);
        for (const auto& s : a.sections) {
            EXPECT_EQ(s.ytimemin, -90);
            EXPECT_EQ(s.ytimemax, -10);
            EXPECT_EQ(s.description, "");
            EXPECT_EQ(s.datecreated, capturedAt);
        }
    }
}

// The step typed in the number box is rounded to whole metres halves to even: 136.5 goes to 136,
// 137.5 to 138, and 0.5 to 0, a step that the test above shows yields no sections.
TEST(SectionList, TheNumberBoxStepIsWholeMetresHalvesToEven) {
    const std::vector<std::pair<double, double>> cases = {
        {500, 500}, {137.5, 138}, {136.5, 136}, {0.4, 0}, {0.5, 0}, {99999.9, 100000}};
    for (const auto& [box, step] : cases) EXPECT_EQ(autoSectionStep(box), step) << box;
}

// One hand-made section goes first, then two generated sets are appended after it, so the list
// holds seven sections with the generated ranges repeated.
TEST(SectionList, GeneratingTwiceAppendsASecondSetAndEveryEditUndoes) {
    InterpretationDocument d("/a.jp2");
    const auto dist = steady(1200, 121);
    applySectionSplice(d, SectionSplice{0, {}, {capturedSection({3, 9, -5, -1}, "mine", capturedAt)}});
    for (int round = 0; round < 2; ++round) {
        auto a = autoSections(dist, 500, -90, -10, capturedAt);
        applySectionSplice(d, *appendSplice(d.group().framedescription, std::move(a.sections)));
    }
    EXPECT_EQ(ranges(d.group().framedescription),
              (std::vector<Range>{
                  {3, 9}, {0, 50}, {50, 100}, {100, 120}, {0, 50}, {50, 100}, {100, 120}}));
    // A copy by value, so the later comparisons see the list as it was before the edit and the
    // clear.
    const Sections before = d.group().framedescription;
    const auto edit = replaceSplice(before, 2, editedSection({1.5, 2.5, -3, -2}, "e", capturedAt));
    ASSERT_TRUE(edit);
    applySectionSplice(d, *edit);
    EXPECT_EQ(d.group().framedescription[2].xtimemin, 1.5);
    revertSectionSplice(d, *edit);
    EXPECT_EQ(d.group().framedescription, before);
    const auto all = clearSplice(before);
    ASSERT_TRUE(all);
    applySectionSplice(d, *all);
    EXPECT_TRUE(d.group().framedescription.empty());
    revertSectionSplice(d, *all);
    EXPECT_EQ(d.group().framedescription, before);
    // Failing requests give no splice at all: clearing an empty list, replacing at index 7 (one
    // past the last of seven), and replacing a section with an equal one.
    EXPECT_FALSE(clearSplice(Sections{}));
    EXPECT_FALSE(replaceSplice(before, 7, before[0]));
    EXPECT_FALSE(replaceSplice(before, 0, before[0])) << "an edit that changes nothing";
}

// With nothing selected, both previous and next go to entry 0; at the first or last entry the step
// past the end gives nothing, as does a list of zero entries.
TEST(SectionList, PreviousAndNextStopAtTheEndsAndStartAtTheFirstEntry) {
    struct Case {
        std::size_t count;
        std::optional<std::size_t> selected, previous, next;
    };
    const std::vector<Case> cases = {
        {0, std::nullopt, std::nullopt, std::nullopt},
        {3, std::nullopt, 0, 0},
        {3, 0, std::nullopt, 1},
        {3, 1, 0, 2},
        {3, 2, 1, std::nullopt},
        {1, 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(previousEntry(c.count, c.selected), c.previous) << c.count;
        EXPECT_EQ(nextEntry(c.count, c.selected), c.next) << c.count;
    }
}

// The requested rectangle is put in order and clipped to the extent; it gives nothing when it lies
// wholly outside the traces or times, has zero width, or holds a NaN.
TEST(SectionList, AZoomStopsAtTheSectionsEdges) {
    const ViewLimits extent{1, 200, -105, -5};  // traces 1..N, bottom to top
    struct Case {
        double x0, x1, y0, y1;
        std::optional<std::array<double, 4>> view;
    };
    const std::vector<Case> cases = {
        {10, 20, -50, -40, std::array<double, 4>{10, 20, -50, -40}},
        {-30, 500, -300, 20, std::array<double, 4>{1, 200, -105, -5}},
        {20, 10, -40, -50, std::array<double, 4>{10, 20, -50, -40}},
        {43500, 43501, -50, -40, std::nullopt},  // wholly beyond the traces
        {10, 10, -50, -40, std::nullopt},
        {10, 20, -200, -150, std::nullopt},
        {std::nan(""), 20, -50, -40, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = sectionZoomRect(c.x0, c.x1, c.y0, c.y1, extent);
        ASSERT_EQ(v.has_value(), c.view.has_value()) << c.x0 << " " << c.x1;
        if (v) {
            EXPECT_EQ((std::array<double, 4>{v->xMin, v->xMax, v->yMin, v->yMax}), *c.view);
        }
    }
}

// The local time's offset is turned from minutes into ticks; taking it off the local ticks must
// land within a minute of the UTC reading, which allows for the time between the two calls.
TEST(SectionList, TheLocalClockCarriesItsOffset) {
    const DateTime local = localNow();
    const DateTime utc = utcNow();
    EXPECT_EQ(local.zone, DateTime::Zone::Offset);
    const std::int64_t offset = std::int64_t(local.offsetMinutes) * 60 * DateTime::ticksPerSecond;
    EXPECT_LT(std::llabs(local.ticks - offset - utc.ticks), 60 * DateTime::ticksPerSecond);
}

}  // namespace
}  // namespace ov
