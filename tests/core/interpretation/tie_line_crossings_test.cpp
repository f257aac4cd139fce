/*
 * Tests where a tie line crosses a reference line. Most cases build both as small files whose
 * traces lie along given vertices, add the line to a TieLineSet and check the status, the (line,
 * reference) trace pairs and which of the store's lists got the line. Other tests check the
 * crossing point's coordinates, a line that stops moving, a line over the 180th meridian, and that
 * FindIntersections with its box tests matches FindIntersectionsAllPairs on random tracks. A last
 * test covers tracks too short to cross anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "interpretation/planar_frame.h"
#include "interpretation/tie_line_crossings.h"
#include "interpretation/tie_line_set.h"
#include "tie_line_fixtures.h"

namespace ov {

using test::Vertices;

namespace {

struct TracePair {
    int line, reference;
    friend bool operator==(const TracePair&, const TracePair&) = default;
};

// Lets gtest print trace pairs when a vector comparison fails.
std::ostream& operator<<(std::ostream& o, const TracePair& p) {
    return o << "(" << p.line << ", " << p.reference << ")";
}

// Trace pairs of the k-th intersecting line, in the order the crossings were stored.
std::vector<TracePair> pairsOf(const TieLineSet& set, int k) {
    std::vector<TracePair> out;
    for (const auto& c : set.store().intersectinglines[static_cast<std::size_t>(k)].lineintercepts)
        out.push_back({c.tracenumberline, c.tracenumberreference});
    return out;
}

// 1 m a trace, trace k at x = k - 0.5, so that crossings at whole metres fall between traces
// and their truncation does not hang on the last bit of a division.
const Vertices kStraight{{-0.5, 0}, {999.5, 0}};
// With 500 traces per segment the first 500 traces run along y = 0, then the line rises 100 m over
// the next 500.
const Vertices kBent{{-0.5, 0}, {499.5, 0}, {999.5, 100}};  // a vertex at trace 500

}  // namespace

// Lines added to a reference, in metres (projected, so the frame adds no rounding of its own).
TEST(FindIntersections, EveryEdgeCaseOfCrossingTracks) {
    struct Case {
        std::string name;
        Vertices reference;
        int referencePer;
        Vertices line;
        int linePer;
        AddLineStatus status;
        std::vector<TracePair> crossings;
    };
    // Seventeen vertices from x = 100 to 900, alternating y = 20 and -20, so each of the sixteen
    // segments passes through the reference's line; the case below expects this as coincident with
    // no crossings stored.
    Vertices zigzag;
    for (int i = 0; i <= 16; ++i) zigzag.push_back({100 + 50.0 * i, i % 2 ? -20.0 : 20.0});
    // Reference traces follow from x: trace k is at k - 0.5, so x = 400 is 400.5, truncated to
    // 400. In the crossing-back case the line meets y = 0 halfway along its first segment (trace
    // 50) and halfway along its third, traces 200 to 300 (trace 250).
    const Case cases[] = {
        // Along the line t = 60/80 of 99 traces is 74.25; along the reference 250.8.
        {"an X: trace numbers interpolated along both segments and truncated",
         kStraight,
         1000,
         {{250.3, -60}, {250.3, 20}},
         99,
         AddLineStatus::Intersecting,
         {{74, 250}}},
        {"a crossing at a vertex of the line is found for both of its segments",
         kStraight,
         1000,
         {{400, -50}, {400, 0}, {450, 50}},
         50,
         AddLineStatus::Intersecting,
         {{50, 400}, {50, 400}}},
        {"a crossing at a vertex of the reference is found for both of its segments",
         kBent,
         500,
         {{499.5, -100}, {499.5, 100}},
         200,
         AddLineStatus::Intersecting,
         {{100, 500}, {100, 500}}},
        {"a line crossing, turning and crossing back crosses twice",
         kStraight,
         1000,
         {{300, -50}, {300, 50}, {320, 50}, {320, -50}},
         100,
         AddLineStatus::Intersecting,
         {{50, 300}, {250, 320}}},
        {"a line ending exactly on the reference crosses there",
         kStraight,
         1000,
         {{600, -100}, {600, 0}},
         100,
         AddLineStatus::Intersecting,
         {{100, 600}}},
        {"a line ending 5 m short of the reference does not cross",
         kStraight,
         1000,
         {{600, -100}, {600, -5}},
         95,
         AddLineStatus::NoCrossing,
         {}},
        {"a parallel line does not cross",
         kStraight,
         1000,
         {{0, 10}, {1000, 10}},
         1000,
         AddLineStatus::NoCrossing,
         {}},
        {"a line on the reference's line beyond its end does not cross",
         kStraight,
         1000,
         {{1100, 0}, {1500, 0}},
         400,
         AddLineStatus::NoCrossing,
         {}},
        {"a zig-zag along the reference is coincident",
         kStraight,
         1000,
         zigzag,
         10,
         AddLineStatus::Coincident,
         {}},
        {"the straight reference itself is coincident",
         kStraight,
         1000,
         kStraight,
         1000,
         AddLineStatus::Coincident,
         {}},
        {"the bent reference itself is coincident",
         kBent,
         500,
         kBent,
         500,
         AddLineStatus::Coincident,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh set for every case, so no line from an earlier case is present.
        TieLineSet set(test::makeHeaderRecord(test::lineParams(c.reference, c.referencePer)),
                       "/data/reference.jp2");
        ASSERT_FALSE(set.referenceProblem());
        auto added = set.addLine("/data/line.jp2", test::lineFile(c.line, c.linePer));
        ASSERT_TRUE(added) << added.error();
        EXPECT_EQ(added->status, c.status);
        // Only an intersecting line enters intersectinglines and lines(); the other statuses must
        // leave both empty.
        if (c.status == AddLineStatus::Intersecting) {
            EXPECT_EQ(added->index, 0);
            ASSERT_EQ(set.store().intersectinglines.size(), 1u);
            EXPECT_EQ(pairsOf(set, 0), c.crossings);
            EXPECT_EQ(set.lines().size(), 1u);
            EXPECT_EQ(*set.store().intersectinglines[0].filename, "/data/line.jp2");
        } else {
            EXPECT_TRUE(set.store().intersectinglines.empty());
            EXPECT_TRUE(set.lines().empty());
        }
        // Only a coincident line enters coincidentlines, and coincidentNames gives its file name
        // without the folder.
        const bool coincident = c.status == AddLineStatus::Coincident;
        ASSERT_EQ(set.store().coincidentlines.size(), coincident ? 1u : 0u);
        ASSERT_EQ(set.coincidentNames().size(), coincident ? 1u : 0u);
        if (coincident) {
            EXPECT_EQ(*set.store().coincidentlines[0].filename, "/data/line.jp2");
            EXPECT_EQ(set.coincidentNames()[0], "line.jp2");
        }
    }
}

// The crossing is reported at x = 250.3, y = 0, within 1e-9, although the positions are stored in
// centimetres.
TEST(FindIntersections, TheCrossingPointIsOnTheLineInItsOwnCoordinates) {
    TieLineSet set(test::makeHeaderRecord(test::lineParams(kStraight, 1000)), "ref.jp2");
    auto added = set.addLine("line.jp2", test::lineFile({{250.3, -60}, {250.3, 20}}, 99));
    ASSERT_TRUE(added);
    ASSERT_EQ(added->status, AddLineStatus::Intersecting);
    const auto& c = set.store().intersectinglines[0].lineintercepts.at(0);
    EXPECT_NEAR(c.x, 250.3, 1e-9);
    EXPECT_NEAR(c.y, 0, 1e-9);
}

// A ship that waits on a straight course logs hundreds of traces at one place; trace numbers
// interpolated along a segment that ignored the wait would be off by a hundred traces or more.
TEST(FindIntersections, ALineThatWaitsOnAStraightCourseGetsTheTraceItCrossedAt) {
    TieLineSet set(test::makeHeaderRecord(test::lineParams(kStraight, 1000)), "ref.jp2");
    test::OrdovikFileParams line = test::lineParams({{250.3, -100}, {250.3, 100}}, 450);
    line.traces.positionAt = [](int i) {
        // Traces 0 to 50 move 50 m north, 51 to 350 stay at y = -50, then the ship moves on; with
        // the half-metre shift y reaches 0 at trace 399.5, which truncates to 399.
        const double y = i <= 50 ? -100.0 + i : i <= 350 ? -50.0 : -50.0 + (i - 350);
        return std::pair{250.3, y + 0.5};
    };
    auto added =
        set.addLine("line.jp2", {test::makeHeaderRecord(line), std::nullopt, std::nullopt});
    ASSERT_TRUE(added) << added.error();
    ASSERT_EQ(added->status, AddLineStatus::Intersecting);
    EXPECT_EQ(pairsOf(set, 0), (std::vector<TracePair>{{399, 250}}));
}

// Geographic positions: the line goes 0.0002 degrees a trace, so its trace 50 is at the meridian,
// and the reference's 200 traces over 0.2 degrees put -17.5 at trace 100.
TEST(FindIntersections, ALineAcrossThe180thMeridianCrossesBesideIt) {
    // A north-south reference on the meridian, an east-west line from 179.99 E to 179.99 W.
    test::OrdovikFileParams ref = test::lineParams({{180, -17.6}, {180, -17.4}}, 200, false);
    TieLineSet set(test::makeHeaderRecord(ref), "ref.jp2");
    test::OrdovikFileParams line = test::lineParams({{179.99, -17.5}, {180.01, -17.5}}, 100, false);
    line.traces.positionAt = [](int i) {
        // Longitudes past 180 wrap to negative values, so the track jumps from 180 to -180 in the
        // middle.
        return std::pair{std::remainder(179.99 + i * 0.0002, 360.0), -17.5};
    };
    auto added =
        set.addLine("line.jp2", {test::makeHeaderRecord(line), std::nullopt, std::nullopt});
    ASSERT_TRUE(added) << added.error();
    ASSERT_EQ(added->status, AddLineStatus::Intersecting);
    const auto& c = set.store().intersectinglines[0].lineintercepts.at(0);
    // The crossing may be reported at 180 or -180, so only the size of x is checked; trace numbers
    // are allowed one trace either way.
    EXPECT_NEAR(std::fabs(c.x), 180, 1e-6);
    EXPECT_NEAR(c.y, -17.5, 1e-6);
    EXPECT_NEAR(c.tracenumberreference, 100, 1);
    EXPECT_NEAR(c.tracenumberline, 50, 1);
}

// The box tests only skip work: on tangled random tracks they find what testing every segment
// pair finds, in the same order.
TEST(FindIntersections, TheBoxTestsFindWhatEverySegmentPairFinds) {
    // A fixed seed, so every run tests the same tracks.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> coordinate(0, 1000);
    auto randomTrack = [&](int n) {
        TieLineTrack t;
        t.planar = true;
        for (int i = 0; i < n; ++i) {
            dp::Point p;
            // Longitude and latitude equal the planar X and Y, so whichever the track uses gives
            // the same points.
            p.Lon = p.X = coordinate(rng);
            p.Lat = p.Y = coordinate(rng);
            p.traceNumber = i * 10;
            t.points.push_back(p);
        }
        return t;
    };
    for (int round = 0; round < 20; ++round) {
        // The line grows from 5 to 138 points over the rounds against a reference of 200 points.
        const TieLineTrack line = randomTrack(5 + round * 7), reference = randomTrack(200);
        const Crossings boxed = FindIntersections(line, reference);
        const Crossings all = FindIntersectionsAllPairs(line, reference);
        EXPECT_EQ(boxed.coincident, all.coincident);
        EXPECT_EQ(boxed.lineintercepts, all.lineintercepts);
        // Requires each random pair to cross or be coincident, so the comparison is never between
        // two empty results.
        EXPECT_FALSE(all.lineintercepts.empty() && !all.coincident);
    }
}

// A one-point track has no segment; the reference runs from (0, 0) to (10, 0), and neither
// argument order yields a crossing.
TEST(FindIntersections, ATrackOfFewerThanTwoPointsCrossesNothing) {
    TieLineTrack one, reference;
    one.points.resize(1);
    reference.points.resize(2);
    reference.points[1].X = 10;
    EXPECT_TRUE(FindIntersections(one, reference).lineintercepts.empty());
    EXPECT_FALSE(FindIntersections(one, reference).coincident);
    EXPECT_TRUE(FindIntersections(reference, one).lineintercepts.empty());
}

}  // namespace ov
