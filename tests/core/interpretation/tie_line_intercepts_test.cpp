/*
 * Tests FindHorizonIntercepts and tieLineMarks. FindHorizonIntercepts replaces, at each crossing,
 * the list of horizon markers: one for each pair of consecutive picks of the first group's
 * horizons that spans the crossing trace, with two-way time interpolated linearly in x.
 * tieLineMarks turns a crossing into a vertical mark at the reference trace, with a label and one
 * point per marker. Helpers build picks, named horizons and a line with one crossing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpretation/tie_line_intercepts.h"
#include "interpretation/tie_line_marks.h"

namespace ov {

namespace {

// Takes x then y but builds horizonpick in its own member order: break flag, y, x.
horizonpick pick(double x, double y, bool brk = false) { return {brk, y, x}; }

horizon named(const std::string& name, std::vector<horizonpick> picks) {
    horizon h;
    h.horizon_name = name;
    h.picks = std::move(picks);
    return h;
}

// One crossing at trace traceOnLine of the line and trace 7 of the reference; tieLineMarks places
// the mark at that 7.
tieLinesIntersectinglines crossingAt(int traceOnLine) {
    tieLinesIntersectinglines line;
    line.lineintercepts.emplace_back();
    line.lineintercepts[0].tracenumberline = traceOnLine;
    line.lineintercepts[0].tracenumberreference = 7;
    return line;
}

}  // namespace

// Intercepts of one horizon at the crossing trace T of the other line.
TEST(FindHorizonIntercepts, EveryEdgeCaseOfPicksAroundTheCrossing) {
    struct Case {
        std::string name;
        std::vector<horizonpick> picks;
        int T;
        std::vector<double> twt;
    };
    // At 15, halfway from 10 to 20, time goes from -100 to -120, giving -110. A pick marked as a
    // break yields no intercept from the pairs on either side of it: at 30 nothing is found, and
    // at 20 only the pair before the repeated pick counts. A horizon going out to 40 and back
    // gives -15 on its way out and -25 on its way back.
    const Case cases[] = {
        {"between two picks: linear in x", {pick(10, -100), pick(20, -120)}, 15, {-110}},
        {"picks digitised right to left", {pick(20, -120), pick(10, -100)}, 15, {-110}},
        {"at the first pick of the pair", {pick(10, -100), pick(20, -120)}, 10, {-100}},
        {"at a pick inside the horizon: both pairs meet there",
         {pick(10, -100), pick(20, -120), pick(30, -90)},
         20,
         {-120, -120}},
        {"outside every pair", {pick(10, -100), pick(20, -120)}, 21, {}},
        {"a break between the picks around the crossing",
         {pick(10, -100), pick(20, -120), pick(20, -120, true), pick(40, -80)},
         30,
         {}},
        {"at the pick a break repeats: the pair ending in the break is skipped",
         {pick(10, -100), pick(20, -120), pick(20, -120, true), pick(40, -80)},
         20,
         {-120}},
        {"a break elsewhere leaves the crossing's pair alone",
         {pick(10, -100), pick(20, -120), pick(20, -120, true), pick(40, -80)},
         15,
         {-110}},
        {"two picks at the same x: the first pick's value",
         {pick(10, -100), pick(10, -130)},
         10,
         {-100}},
        {"a horizon that passes the crossing twice",
         {pick(0, -10), pick(40, -20), pick(0, -30)},
         20,
         {-15, -25}},
        {"a single pick is no segment", {pick(15, -100)}, 15, {}},
        {"no picks", {}, 15, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        horizontoplevel doc;
        doc.group.emplace_back().horizons.push_back(named("H", c.picks));
        tieLinesIntersectinglines line = crossingAt(c.T);
        FindHorizonIntercepts(line, doc);
        std::vector<double> twt;
        for (const markers0& m : line.lineintercepts[0].horizonIntercepts) {
            twt.push_back(m.twt);
            EXPECT_EQ(m.label, "H");
            // Markers carry only a label and a time; symbol, size, colour and visibility stay
            // unset.
            EXPECT_FALSE(m.symbol || m.symbolsize || m.symbolcolor || m.showsymbol);
        }
        EXPECT_EQ(twt, c.twt);
    }
}

// The empty horizon gives no marker, the unnamed one gives a marker without a label, and the
// second group is ignored; at 50 the sea floor gives -25 and the unnamed horizon, from 40 to 60,
// gives -55.
TEST(FindHorizonIntercepts, TakesEveryHorizonOfTheFirstGroupOnlyAndReplacesEarlierOnes) {
    horizontoplevel doc;
    horizongroup& first = doc.group.emplace_back();
    first.horizons.push_back(named("sea floor", {pick(0, -20), pick(100, -30)}));
    first.horizons.push_back(horizon{});  // unnamed, no picks
    horizon unnamed;
    unnamed.picks = {pick(40, -50), pick(60, -60)};
    first.horizons.push_back(unnamed);
    doc.group.emplace_back().horizons.push_back(named("other group", {pick(0, -1), pick(99, -1)}));

    tieLinesIntersectinglines line = crossingAt(50);
    // A stale marker that the search must remove, not keep alongside the new ones.
    line.lineintercepts[0].horizonIntercepts.emplace_back();  // from an earlier search
    FindHorizonIntercepts(line, doc);
    const auto& found = line.lineintercepts[0].horizonIntercepts;
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].label, "sea floor");
    EXPECT_DOUBLE_EQ(found[0].twt, -25);
    EXPECT_FALSE(found[1].label);
    EXPECT_DOUBLE_EQ(found[1].twt, -55);

    // A document with no groups clears the markers.
    FindHorizonIntercepts(line, horizontoplevel{});
    EXPECT_TRUE(line.lineintercepts[0].horizonIntercepts.empty());
}

// The mark stands at the reference trace 7, running from the negated maximum time (-40) to the
// negated minimum (-12); the label joins the given index and the line's trace 1033, and each point
// takes its marker's time and name.
TEST(TieLineMarks, ALineAcrossTheSectionALabelAndAPointPerHorizon) {
    tieLinesIntersectinglines line = crossingAt(1033);
    markers0 m;
    m.label = "sea floor";
    m.twt = -27.5;
    line.lineintercepts[0].horizonIntercepts = {m};
    BoundingBox box;
    box.minimum_trace_time = 12;
    box.maximum_trace_time = 40;
    const auto marks = tieLineMarks(line, 0, &box);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].x, 7);
    EXPECT_EQ(marks[0].bottom, -40);
    EXPECT_EQ(marks[0].top, -12);
    EXPECT_EQ(marks[0].label, "0 :  1033");
    ASSERT_EQ(marks[0].intercepts.size(), 1u);
    EXPECT_EQ(marks[0].intercepts[0].y, -27.5);
    EXPECT_EQ(marks[0].intercepts[0].name, "sea floor");
    EXPECT_EQ(tieLineMarks(line, 3, &box)[0].label, "3 :  1033");
}

}  // namespace ov
