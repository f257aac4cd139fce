/*
 * Tests GetPoints, which reads a header record's trace positions into a TieLineTrack, and
 * PlanarFrame, which places track points in a plane so lines can be compared. rawRecord builds a
 * record with the test file builder and overwrites tx_x, tx_y, scalar and units on each trace.
 * GetPoints is checked for scaling and unit conversion, for which traces it keeps and for when a
 * track is usable. PlanarFrame is checked against GeographicLib geodesics: distances between
 * placed points must match ground distances, and projected tracks keep their own units.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <GeographicLib/Geodesic.hpp>

#include "interpretation/planar_frame.h"
#include "interpretation/tie_line_track.h"
#include "tie_line_fixtures.h"

namespace ov {

namespace {

// A record of three traces at raw header values (tx_x, tx_y), with the first trace's scalar and
// units code.
JPEG2000_SEGY rawRecord(std::int16_t scalar, std::uint16_t units,
                        std::vector<std::pair<std::int32_t, std::int32_t>> raw) {
    test::OrdovikFileParams p;
    // The image width sets one trace per raw pair, so the record has raw.size() traces.
    p.image.width = static_cast<int>(raw.size());
    JPEG2000_SEGY r = test::makeHeaderRecord(p);
    auto& traces = test::tracesOf(r);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        traces[i].tx_x = raw[i].first;
        traces[i].tx_y = raw[i].second;
        traces[i].scalar_multiplier_7172 = scalar;
        traces[i].coordinate_units = units;
    }
    return r;
}

}  // namespace

TEST(GetPoints, ScalesAndConvertsWithTheFirstTraceHeader) {
    struct Case {
        std::string name;
        std::int16_t scalar;
        std::uint16_t units;
        std::int32_t x, y;
        double lon, lat;
        bool planar;
    };
    // Worked cases: -9163 with scalar -100 gives -91.63; 64000 with scalar 10 gives 640000;
    // -329885418 with scalar -1000 is -329885.418 seconds of arc, /3600 = -91.634838; packed
    // -1233000 is 123 degrees 30 minutes, -123.5. Units 0 and 1 give a planar track.
    const Case cases[] = {
        {"scalar 0 leaves the values", 0, 3, -91, 17, -91, 17, false},
        {"a negative scalar divides", -100, 3, -9163, 1712, -91.63, 17.12, false},
        {"a positive scalar multiplies", 10, 1, 64000, 189000, 640000, 1890000, true},
        {"units 2 are seconds of arc", -1000, 2, -329885418, 61655532, -91.634838333333,
         17.126536666667, false},
        {"units 4 are packed degrees, minutes and seconds", 0, 4, -1233000, 453000, -123.5, 45.5,
         false},
        {"units 0 are lengths too", 0, 0, 500, 700, 500, 700, true},
        {"other units codes are taken as they are", 0, 9, 12, 34, 12, 34, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second trace claims other scalars and units: the first trace's apply to all.
        JPEG2000_SEGY r = rawRecord(c.scalar, c.units, {{c.x, c.y}, {c.x, c.y}});
        test::tracesOf(r)[1].scalar_multiplier_7172 = 1;
        // The second trace gets scalar 1 and units different from the case's, so any use of its
        // header would change the values.
        test::tracesOf(r)[1].coordinate_units = c.units == 2 ? 3 : 2;
        const TieLineTrack t = GetPoints(r);
        EXPECT_EQ(t.planar, c.planar);
        ASSERT_EQ(t.points.size(), 2u);
        for (const dp::Point& p : t.points) {
            EXPECT_NEAR(p.Lon, c.lon, 1e-9);
            EXPECT_NEAR(p.Lat, c.lat, 1e-9);
        }
        // A point's traceNumber is the index of its trace in the record.
        EXPECT_EQ(t.points[1].traceNumber, 1);
    }
}

TEST(GetPoints, TakesTheTracesThatCarryAPositionAndLeavesOutPositionsThatMeanNone) {
    // With scalar -100, trace 0 becomes 10, 20 and trace 4's y 9100 becomes latitude 91.
    JPEG2000_SEGY r = rawRecord(-100, 3,
                                {{1000, 2000},
                                 {1100, 2100},
                                 {1200, 2200},
                                 {0, 0},
                                 {1400, 9100},
                                 {1500, 2500},
                                 {1600, 2600}});
    auto& t = test::tracesOf(r);
    t[1].tx_xSpecified = t[1].tx_ySpecified = false;  // no position of its own
    t[2].tx_ySpecified = false;                       // y from the first trace
    // t[3] at 0, 0: a missing fix; t[4] at latitude 91: not a position.
    const TieLineTrack track = GetPoints(r);
    ASSERT_EQ(track.points.size(), 4u);
    EXPECT_EQ(track.points[0].traceNumber, 0);
    // Trace 1 has no position and is skipped; trace 2 gives Lon 1200/100 = 12 with Lat 20 from
    // trace 0; traces 3 and 4 are dropped, leaving traces 0, 2, 5 and 6.
    EXPECT_EQ(track.points[1].traceNumber, 2);
    EXPECT_DOUBLE_EQ(track.points[1].Lon, 12);
    EXPECT_DOUBLE_EQ(track.points[1].Lat, 20);
    EXPECT_EQ(track.points[2].traceNumber, 5);
    EXPECT_EQ(track.points[3].traceNumber, 6);
    EXPECT_TRUE(track.usable());
}

TEST(GetPoints, ATrackNeedsTwoDistinctPositionsToBeUsable) {
    // An empty record, all-zero positions and three identical positions are unusable; two
    // positions differing by one unit in y are enough.
    EXPECT_FALSE(GetPoints(JPEG2000_SEGY{}).usable());
    EXPECT_FALSE(GetPoints(rawRecord(0, 3, {{0, 0}, {0, 0}})).usable());
    EXPECT_FALSE(GetPoints(rawRecord(0, 3, {{5, 6}, {5, 6}, {5, 6}})).usable());
    EXPECT_TRUE(GetPoints(rawRecord(0, 3, {{5, 6}, {5, 7}})).usable());
}

// Three metres in the frame are three metres on the ground wherever the lines are, and lines
// across the 180th meridian stay whole.
TEST(PlanarFrame, DistancesInTheFrameAreGroundDistancesNearTheReference) {
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    struct Case {
        std::string name;
        double lat, lon;  // middle of a 20 km east-west reference
    };
    const Case cases[] = {{"tropics", 17.13, -91.64},
                          {"equator", 0, 10},
                          {"north sea", 56.5, 3.2},
                          {"antarctic", -71.3, 170.2},
                          {"across the 180th meridian", -17.5, 179.95}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<dp::Point> ref(2);
        // The reference runs 10 km west and 10 km east of the case point.
        wgs84.Direct(c.lat, c.lon, 270, 10000, ref[0].Lat, ref[0].Lon);
        wgs84.Direct(c.lat, c.lon, 90, 10000, ref[1].Lat, ref[1].Lon);
        // false builds the frame for geographic positions, so place() must project longitude and
        // latitude to metres.
        const PlanarFrame frame = PlanarFrame::forReference(ref, false);
        // Pairs of points 3 m and 2 km apart, in several directions, up to 15 km away.
        for (double azimuth : {0.0, 45.0, 90.0, 135.0}) {
            for (double away : {0.0, 5000.0, 15000.0}) {
                for (double apart : {3.0, 2000.0}) {
                    std::vector<dp::Point> pair(2);
                    // The first point lies up to 15 km from the middle at azimuth + 60; the second
                    // lies apart metres from it at azimuth.
                    wgs84.Direct(c.lat, c.lon, azimuth + 60, away, pair[0].Lat, pair[0].Lon);
                    wgs84.Direct(pair[0].Lat, pair[0].Lon, azimuth, apart, pair[1].Lat,
                                 pair[1].Lon);
                    frame.place(pair);
                    const double planar = std::hypot(pair[1].X - pair[0].X, pair[1].Y - pair[0].Y);
                    // The tolerance is relative, 1e-5 of the distance: 0.03 mm at 3 m and 2 cm at
                    // 2 km.
                    EXPECT_NEAR(planar, apart, apart * 1e-5);
                }
            }
        }
    }
}

TEST(PlanarFrame, ProjectedTracksStayInTheirOwnUnits) {
    std::vector<dp::Point> ref(2);
    ref[0].Lon = 640000, ref[0].Lat = 1890000;
    ref[1].Lon = 641000, ref[1].Lat = 1890500;
    // true marks the positions as already planar, so place() copies them unchanged: X and Y equal
    // the input values exactly.
    const PlanarFrame frame = PlanarFrame::forReference(ref, true);
    EXPECT_TRUE(frame.planar());
    frame.place(ref);
    EXPECT_EQ(ref[1].X, 641000);
    EXPECT_EQ(ref[1].Y, 1890500);
}

}  // namespace ov
