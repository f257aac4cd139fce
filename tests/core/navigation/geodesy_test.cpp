/*
 * Checks the geodesy helpers of NavigationStore against GeographicLib results computed inside each
 * test: the exported geodesic, Modified_Haversine, the smoothing half-width, the smoothing and
 * headings of CalculateHeadings and headingsAlongTrack, across-track positions and the conversion
 * of points back to UTM. GeoLine turns latitude/longitude pairs into trace headers with
 * positionTrace, wraps them with recordWithTraces and loads them with RefreshNav, so
 * CalculateHeadings sees positions as a file would give them. Every geodesic call goes through
 * geod(), the store's exported one, so expected values use the same ellipsoid as the code under
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <GeographicLib/UTMUPS.hpp>

#include "nav_records.h"
#include "navigation/navigation_store.h"

namespace ov {

using test::positionTrace;
using test::recordWithTraces;

namespace {

// A store over geographic positions given in degrees (scalar -1e4 keeps four decimals).
struct GeoLine {
    JPEG2000_SEGY record;
    NavigationStore store;
    explicit GeoLine(const std::vector<std::pair<double, double>>& latLon) {
        std::vector<BinaryTrace> t;
        // Longitude goes to x and latitude to y, each rounded to the nearest ten-thousandth of a
        // degree: 10.0025 becomes 100025, and the scalar -10000 divides it back to 10.0025.
        for (const auto& [lat, lon] : latLon)
            t.push_back(positionTrace(static_cast<std::int32_t>(std::lround(lon * 1e4)),
                                      static_cast<std::int32_t>(std::lround(lat * 1e4)), -10000,
                                      3));
        record = recordWithTraces(t);
        // EXPECT rather than ASSERT, because googletest's fatal assertions cannot be used in a
        // constructor; a failed load is reported and the test goes on.
        EXPECT_TRUE(store.RefreshNav(record, "line.jp2").ok());
    }
};

// Every test takes the same geodesic by reference, the one NavigationStore exports.
const GeographicLib::Geodesic& geod() { return NavigationStore::exportGeodesic(); }

}  // namespace

TEST(Geodesy, ExportGeodesicUsesTheRoundedFlattening) {
    // The radius is the WGS 84 one, but the flattening is compared with 1/298.257, so lengths and
    // azimuths here differ slightly from those of a default WGS 84 geodesic.
    EXPECT_EQ(geod().EquatorialRadius(), 6378137.0);
    EXPECT_DOUBLE_EQ(geod().Flattening(), 1.0 / 298.257);
}

// Input outside the accepted ranges returns exactly 0, the same value as two identical points.
TEST(Geodesy, ModifiedHaversineTakesTheRadiusAtTheFirstLatitudeAndRefusesOddDegrees) {
    // Along the equator the radius is the equatorial one: one degree is a / 57.29... metres.
    EXPECT_NEAR(NavigationStore::Modified_Haversine(0, 0, 0, 1), 6378137.0 * M_PI / 180, 1e-6);
    // At the pole the radius is the polar one.
    EXPECT_NEAR(NavigationStore::Modified_Haversine(90, 0, 89, 0), 6356752.3142 * M_PI / 180, 1e-6);
    // Half the equator: 6378137 · π ≈ 20037508.3 m.
    EXPECT_NEAR(NavigationStore::Modified_Haversine(0, 0, 0, 180), 6378137.0 * M_PI, 1e-6);
    struct Case {
        double lat1, lon1, lat2, lon2;
    };
    // Each case has one coordinate out of range: a latitude beyond ±90, or a longitude below -180
    // or above 360.
    for (const Case c : std::vector<Case>{
             {90.1, 0, 0, 0}, {0, 0, -90.5, 0}, {0, -180.1, 0, 0}, {0, 0, 0, 360.1}}) {
        EXPECT_EQ(NavigationStore::Modified_Haversine(c.lat1, c.lon1, c.lat2, c.lon2), 0.0);
    }
    // A longitude of exactly 360 is still accepted, so 0 to 360 data is measured and this
    // one-degree step is positive.
    EXPECT_GT(NavigationStore::Modified_Haversine(0, 359, 0, 360), 0.0);
}

TEST(Geodesy, SmoothingHalfWidthShrinksAtBothEndsAndJumpsPastTwiceTheWidth) {
    struct Case {
        std::size_t i, n;
        int s;
        std::size_t w;
    };
    // The half-width is the distance to the nearer end, min(i, n-1-i), while that is at most 2s,
    // and 2s+1 once it is larger. With s = 25, i = 50 gives 50, while i = 51 and i = 500 give 51;
    // i = 969 of 1000 is 30 from the end. With s = 2 the cap is 4, so i = 10 of 100 gives 5.
    const std::vector<Case> cases = {
        {0, 1000, 25, 0},   {1, 1000, 25, 1},   {30, 1000, 25, 30},  {50, 1000, 25, 50},
        {51, 1000, 25, 51}, {60, 1000, 25, 51}, {500, 1000, 25, 51}, {969, 1000, 25, 30},
        {999, 1000, 25, 0}, {0, 1, 25, 0},      {2, 5, 25, 2},       {10, 100, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.i) + " of " + std::to_string(c.n));
        EXPECT_EQ(NavigationStore::smoothingHalfWidth(c.i, c.n, c.s), c.w);
    }
}

// CalculateHeadings returns the smoothed track in lats and lons: each point is the unweighted mean
// of the raw points within its half-width on either side.
TEST(Geodesy, SmoothedTrackIsThePlainMeanOfTheUnsmoothedSymmetricWindow) {
    std::vector<std::pair<double, double>> pts;
    // Latitude grows with i squared, so averaging moves the interior points. Longitude grows
    // linearly, so a symmetric mean gives back the centre value.
    for (int i = 0; i < 9; ++i) pts.push_back({10.0 + 0.001 * i * i, 20.0 + 0.002 * i});
    GeoLine line(pts);
    // With nav_smoothing 1 the cap 2s is 2, so points three or more from both ends take 3.
    line.store.nav_smoothing = 1;  // half-widths 0,1,2,3,3,3,2,1,0
    std::vector<double> heading, lats, lons;
    ASSERT_TRUE(line.store.CalculateHeadings(geod(), heading, lats, lons).ok());
    const std::vector<std::size_t> w = {0, 1, 2, 3, 3, 3, 2, 1, 0};
    for (std::size_t i = 0; i < pts.size(); ++i) {
        double sum = 0;
        // j starts at i - w[i], which never wraps below zero because each half-width is at most i
        // and at most 8 - i.
        for (std::size_t j = i - w[i]; j <= i + w[i]; ++j) sum += pts[j].first;
        // The sum is divided by the window length 2w+1: at i = 4, w = 3, and the mean runs over
        // points 1 to 7.
        EXPECT_NEAR(lats[i], sum / static_cast<double>(2 * w[i] + 1), 1e-12) << i;
        EXPECT_NEAR(lons[i], 20.0 + 0.002 * static_cast<double>(i), 1e-12)
            << i;  // a straight line stays put
    }
}

// headingsAlongTrack gives each interior point the azimuth from its previous neighbour to its next
// one. It repeats the previous heading where those neighbours are the same point and copies the
// inner headings onto both ends.
TEST(Geodesy, HeadingsFollowTheTrackRepeatWhereNeighboursCoincideAndAreNorthNextToZero) {
    struct Case {
        const char* what;
        std::vector<double> lats, lons;
        std::vector<double> expected;  // NaN: the geodesic azimuth from j-1 to j+1
    };
    // NaN in expected means the heading is compared with GeographicLib's own Inverse azimuth
    // rather than with a written number.
    const double az = std::nan("");
    const std::vector<Case> cases = {
        {"north then east",
         {10, 10.01, 10.02, 10.02, 10.02},
         {20, 20, 20, 20.01, 20.02},
         {0, 0, az, 90, 90}},
        {"neighbours of 2 and 3 coincide",
         {10, 10.01, 10.02, 10.01, 10.02},
         {20, 20.01, 20, 20.01, 20},
         {az, az, az, az, az}},
        {"zero neighbour", {10, 0, 10, 10.1, 10.2}, {20, 0, 20, 20, 20}, {az, az, 0, az, az}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> heading;
        NavigationStore::headingsAlongTrack(geod(), c.lats, c.lons, heading);
        ASSERT_EQ(heading.size(), c.lats.size());
        // Only interior points have two neighbours; the ends are checked after the loop.
        for (std::size_t j = 1; j + 1 < heading.size(); ++j) {
            double s12, azi1, azi2;
            geod().Inverse(c.lats[j - 1], c.lons[j - 1], c.lats[j + 1], c.lons[j + 1], s12, azi1,
                           azi2);
            const bool coincide = c.lats[j - 1] == c.lats[j + 1] && c.lons[j - 1] == c.lons[j + 1];
            if (coincide) {
                // Equal neighbours give no azimuth, so the previous heading is kept.
                EXPECT_EQ(heading[j], heading[j - 1]) << j;
            } else if (std::isnan(c.expected[j])) {
                // Exact equality: the heading is the Inverse azimuth from j-1 to j+1 with nothing
                // rounded.
                EXPECT_EQ(heading[j], azi1) << j;
            } else {
                // In the zero-neighbour case, trace 2 has trace 1 at (0, 0) before it and is
                // expected to point north (0), although the Inverse azimuth from (0, 0) to (10.1,
                // 20) is far from north.
                EXPECT_NEAR(heading[j], c.expected[j], 0.01) << j;
            }
        }
        // Each end copies its inner neighbour's heading.
        EXPECT_EQ(heading.front(), heading[1]);
        EXPECT_EQ(heading.back(), heading[heading.size() - 2]);
    }
    // The coincident case by value: trace 2 and 3 repeat trace 1's azimuth 0 -> 2.
    std::vector<double> heading;
    // Trace 1's neighbours are (10, 20) and (10.02, 20), due north. Traces 2 and 3 each have
    // coincident neighbours, so both keep heading[1].
    NavigationStore::headingsAlongTrack(geod(), {10, 10.01, 10.02, 10.01, 10.02},
                                        {20, 20.01, 20, 20.01, 20}, heading);
    EXPECT_NEAR(heading[1], 0.0, 1e-9);
    EXPECT_EQ(heading[2], heading[1]);
    EXPECT_EQ(heading[3], heading[1]);
}

TEST(Geodesy, CalculateHeadingsSmoothsBeforeTakingHeadings) {
    // A zig-zag east: smoothing straightens it, so interior headings are close to 90.
    std::vector<std::pair<double, double>> pts;
    // Latitudes alternate 0.0005 degrees to either side of 10 while longitude steps 0.001 east.
    // Trace 100 lies far from both ends, so it gets the full half-width for the store's
    // nav_smoothing.
    for (int i = 0; i < 200; ++i)
        pts.push_back({10.0 + (i % 2 ? 0.0005 : -0.0005), 20.0 + 0.001 * i});
    GeoLine line(pts);
    std::vector<double> heading, lats, lons;
    ASSERT_TRUE(line.store.CalculateHeadings(geod(), heading, lats, lons).ok());
    EXPECT_NEAR(heading[100], 90.0, 0.05);
    // Half-width 0 at the first and last index means their smoothed latitudes equal the raw nav_y
    // exactly.
    EXPECT_EQ(lats[0], line.store.nav_y[0]);  // the ends are not smoothed
    EXPECT_EQ(lats[199], line.store.nav_y[199]);
}

// Two points give one heading, from the first to the second, copied to both ends. A single point
// has no neighbour, so it gets heading 0 and keeps its position.
TEST(Geodesy, ShortTracksGetHeadingsWithoutReadingPastTheirEnds) {
    GeoLine two({{10.0, 20.0}, {10.0, 20.01}});
    std::vector<double> heading, lats, lons;
    ASSERT_TRUE(two.store.CalculateHeadings(geod(), heading, lats, lons).ok());
    ASSERT_EQ(heading.size(), 2u);
    EXPECT_NEAR(heading[0], 90.0, 0.01);
    EXPECT_EQ(heading[1], heading[0]);
    GeoLine one({{10.0, 20.0}});
    ASSERT_TRUE(one.store.CalculateHeadings(geod(), heading, lats, lons).ok());
    EXPECT_EQ(heading, std::vector<double>{0.0});
    EXPECT_EQ(lats, std::vector<double>{10.0});
}

// A projected track needs a zone to go back to degrees. CalculateHeadings fails until setZone
// gives one, and then smooths the converted positions.
TEST(Geodesy, ProjectedTrackIsTakenBackThroughTheZoneSettingAndRefusedWithoutOne) {
    double e0, n0, e1, n1;
    int zone;
    bool northp;
    // Forward chooses the zone from the position and sets northp; both points fall in zone 31
    // north.
    GeographicLib::UTMUPS::Forward(54.9, 4.9, zone, northp, e0, n0);
    GeographicLib::UTMUPS::Forward(54.91, 4.9, zone, northp, e1, n1);
    ASSERT_EQ(zone, 31);
    auto rec =
        recordWithTraces({positionTrace(std::lround(e0 * 10), std::lround(n0 * 10), -10, 1),
                          positionTrace(0, std::lround(n0 * 10), -10, 1),  // missing easting
                          positionTrace(std::lround(e1 * 10), std::lround(n1 * 10), -10, 1)});
    NavigationStore s;
    EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
    ASSERT_TRUE(s.IsUtm);
    std::vector<double> heading, lats, lons;
    const Status refused = s.CalculateHeadings(geod(), heading, lats, lons);
    // Status converts to false on failure and carries a message naming the missing zone.
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("no UTM zone is set"), std::string::npos);

    ASSERT_TRUE(s.setZone(31));
    ASSERT_TRUE(s.CalculateHeadings(geod(), heading, lats, lons).ok());
    // Ends unsmoothed; decimetre easting/northing hold the degrees to about 1e-6.
    EXPECT_NEAR(lats[0], 54.9, 2e-6);
    EXPECT_NEAR(lons[0], 4.9, 2e-6);
    EXPECT_NEAR(lats[2], 54.91, 2e-6);
    // Trace 1 lacks its easting and takes trace 0's position before the three are averaged.
    EXPECT_NEAR(lats[1], (2 * lats[0] + lats[2]) / 3, 1e-12);
    EXPECT_NEAR(lons[1], (2 * lons[0] + lons[2]) / 3, 1e-12);
}

// acrossTrackRange uses the magnitudes of v and d: it returns sqrt(v² − d²) · c / 2000, or 0 when
// |v| ≤ |d|. For example, v = 40, d = 30, c = 1500 gives sqrt(700) · 0.75 ≈ 19.84 m, and v = 100,
// d = 0, c = 1480 gives 74 m.
TEST(Geodesy, AcrossTrackTargetsLieAtTheSlantRangeToPortOrStarboard) {
    struct Case {
        double v, d, c, range;
    };
    const std::vector<Case> cases = {
        {-40, 30, 1500, std::sqrt(40.0 * 40 - 30 * 30) * 0.75},
        {40, -30, 1500, std::sqrt(40.0 * 40 - 30 * 30) * 0.75},
        {30, 30, 1500, 0},
        {20, 30, 1500, 0},  // inside the datum: on the track
        {-20, -30, 1500, 0},
        {100, 0, 1480, 74},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.v) + " / " + std::to_string(c.d));
        EXPECT_NEAR(NavigationStore::acrossTrackRange(c.v, c.d, c.c), c.range, 1e-9);
    }
    // Heading north: a negative time lies east (heading + 90), a positive one west.
    const std::vector<double> heading{0.0}, lats{10.0}, lons{20.0};
    // Index 0 with v = -100 and d = 0 gives 100 · 1500 / 2000 = 75 m, placed at heading + 90,
    // which is east.
    const TrackPoint east =
        NavigationStore::acrossTrackPosition(geod(), 0, -100, 0, 1500, heading, lats, lons);
    const TrackPoint west =
        NavigationStore::acrossTrackPosition(geod(), 0, 100, 0, 1500, heading, lats, lons);
    // v = 10 inside d = 20 gives range 0, so the result is the track point itself.
    const TrackPoint on =
        NavigationStore::acrossTrackPosition(geod(), 0, 10, 20, 1500, heading, lats, lons);
    // The trailing -5.0 sets the side instead of v's sign; v = 100 alone would go west.
    const TrackPoint sideOfPick =
        NavigationStore::acrossTrackPosition(geod(), 0, 100, 0, 1500, heading, lats, lons, -5.0);
    EXPECT_GT(east.x, 20.0);
    EXPECT_LT(west.x, 20.0);
    EXPECT_EQ(sideOfPick.x, east.x);  // the segment's first pick was negative: east
    // Only x and y are filled; m and z stay 0.
    EXPECT_EQ(east.m, 0.0);
    EXPECT_EQ(east.z, 0.0);
    double s12, azi1, azi2;
    // Inverse from the track point confirms 75 m at azimuth 90.
    geod().Inverse(10.0, 20.0, east.y, east.x, s12, azi1, azi2);
    EXPECT_NEAR(s12, 75.0, 1e-6);
    EXPECT_NEAR(azi1, 90.0, 1e-6);
    EXPECT_NEAR(on.x, 20.0, 1e-12);
    EXPECT_NEAR(on.y, 10.0, 1e-12);
}

// ConvertBackToUTMifNeeded projects degrees into the zone that setZone gave. It refuses with zone
// 0 and changes nothing unless every point converts.
TEST(Geodesy, PointsGoBackToTheZoneOfTheSettingAllOrNothing) {
    auto rec = recordWithTraces({positionTrace(500000, 1000000, 0, 1)});
    NavigationStore s;
    EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
    std::vector<double> x{-93.0, -90.2},
        y{17.18481157, 0.001};  // second point: other zone, north of the equator
    auto x0 = x, y0 = y;
    ASSERT_FALSE(s.ConvertBackToUTMifNeeded(x, y, 2).ok());  // zone 0: refused, points unchanged
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);

    ASSERT_TRUE(s.setZone(
        -15));  // southern setting: a point just north of the equator keeps the false northing
    ASSERT_TRUE(s.ConvertBackToUTMifNeeded(x, y, 2).ok());
    // Longitude -93 is the central meridian of zone 15 (6 · 15 − 183), so the easting is exactly
    // the 500000 false easting. Latitude 17.1848 gives about 1900000 m north, plus 10000000 for
    // the southern setting.
    EXPECT_NEAR(x[0], 500000.0, 1e-3);
    EXPECT_NEAR(y[0], 1900000.0 + 10'000'000.0, 1e-2);
    double lat, lon;
    // The second point reverses through zone 15 south back to its own degrees, so it was projected
    // into the set zone.
    GeographicLib::UTMUPS::Reverse(15, false, x[1], y[1], lat, lon);
    EXPECT_NEAR(lat, 0.001, 1e-9);
    EXPECT_NEAR(lon, -90.2, 1e-9);

    // Latitude 95 does not exist. The first point is valid but stays in degrees, because the whole
    // call fails.
    std::vector<double> bad{10.0, 10.0}, badY{10.0, 95.0};
    const auto badX0 = bad;
    ASSERT_TRUE(s.setZone(32));
    ASSERT_FALSE(s.ConvertBackToUTMifNeeded(bad, badY, 2).ok());
    EXPECT_EQ(bad, badX0);  // nothing half-converted

    // Geographic files keep geographic points.
    auto geo = recordWithTraces({positionTrace(10, 10)});
    EXPECT_TRUE(s.RefreshNav(geo, "x.jp2").ok());
    std::vector<double> gx{10.0}, gy{10.0};
    ASSERT_TRUE(s.ConvertBackToUTMifNeeded(gx, gy, 1).ok());
    EXPECT_EQ(gx[0], 10.0);
}

}  // namespace ov
