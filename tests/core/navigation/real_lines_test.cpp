/*
 * Checks NavigationStore against the raw trace headers of real SEG-Y lines from the shared data
 * folder. Each file's raw words are built into a header record, the store is refreshed from it,
 * and every trace's ticks, OLE-automation days, scaled position and distance along track are
 * compared with values recomputed from the raw words. A second test compares the Chiapas line's
 * store with the logger's CSV, one $SDODC line per trace. Both tests skip when a file is absent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <GeographicLib/Geodesic.hpp>

#include "navigation/navigation_store.h"
#include "navigation/timestamp.h"
#include "raw_segy.h"
#include "support/test_data.h"

namespace ov {

namespace {

// Returns an empty string when the shared folder is not set or the file does not exist; the
// callers skip on empty.
std::string segyPath(const std::string& name) {
    const std::string dir = test::sharedDataDir();
    if (dir.empty()) return {};
    const std::string p = dir + "/segy/" + name;
    return std::filesystem::exists(p) ? p : std::string();
}

}  // namespace

class RealLine : public ::testing::TestWithParam<const char*> {};

TEST_P(RealLine, TimesPositionsAndDistancesAgreeWithTheRawHeaders) {
    const std::string path = segyPath(GetParam());
    if (path.empty()) GTEST_SKIP() << "shared data folder or " << GetParam() << " absent";
    std::vector<test::RawTrace> raw = test::readRawTraces(path);
    ASSERT_GT(raw.size(), 10u);
    JPEG2000_SEGY record = test::recordFromRaw(raw);
    NavigationStore store;
    EXPECT_TRUE(store.RefreshNav(record, path).ok());
    const std::size_t n = raw.size();
    ASSERT_EQ(store.size(), n);
    // The last trace without a position of its own repeats the one before.
    if (raw[n - 1].x == 0) raw[n - 1] = raw[n - 2];

    // A header year between 41 and 2049 counts as timed, and units 0 or 1 count as projected. The
    // store's flags must agree with both.
    const bool timed = raw[0].year > 40 && raw[0].year < 2050;
    const bool projected = raw[0].units <= 1;
    EXPECT_EQ(store.HasTime, timed);
    EXPECT_EQ(store.time_referenced, timed);
    EXPECT_EQ(store.IsUtm, projected);
    EXPECT_TRUE(store.HasNav);
    ASSERT_TRUE(store.nav_distance_along_track);

    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    double expectedDistance = 0;
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE("trace " + std::to_string(i));
        const test::RawTrace& r = raw[i];
        if (timed) {
            // Untimed lines must store the trace index itself as ticks: 0, 1, 2 and so on.
            ASSERT_EQ(store.nav_t[i].ticks, test::rawTicks(r));
            // Days since oaEpochTicks, computed in whole seconds and then divided by 86400.
            const double days = static_cast<double>(test::rawTicks(r) / DateTime::ticksPerSecond -
                                                    oaEpochTicks / DateTime::ticksPerSecond) /
                                86400.0;
            ASSERT_NEAR(store.nav_t_oa[i], days, 1e-10);
        } else {
            ASSERT_EQ(store.nav_t[i].ticks, static_cast<std::int64_t>(i));
        }
        // A negative scalar divides (-1000 gives 0.001), a positive one multiplies, and 0 means 1.
        // Units 2 are arc-seconds, so they are divided by 3600. The tolerance is relative, 1e-9 of
        // the value.
        const double scale = r.scalar < 0 ? -1.0 / r.scalar : r.scalar > 0 ? r.scalar : 1.0;
        const double unit = r.units == 2 ? 1.0 / 3600 : 1.0;
        ASSERT_NEAR(store.nav_x[i], r.x * scale * unit, 1e-9 * std::fabs(r.x * scale * unit));
        ASSERT_NEAR(store.nav_y[i], r.y * scale * unit, 1e-9 * std::fabs(r.y * scale * unit));
        if (i > 0) {
            double step;
            // Projected steps are plane distances; geographic steps are WGS84 geodesic lengths in
            // metres.
            if (projected) {
                step = std::hypot(store.nav_x[i] - store.nav_x[i - 1],
                                  store.nav_y[i] - store.nav_y[i - 1]);
            } else {
                wgs84.Inverse(store.nav_y[i - 1], store.nav_x[i - 1], store.nav_y[i],
                              store.nav_x[i], step);
            }
            // A step longer than 2 km is left out of the expected distance, so the store's
            // distance must not grow across such a jump.
            if (step <= 2000.0) expectedDistance += step;
        }
        // The haversine's sphere (radius between the axes at the first latitude) is within
        // one per cent of the ellipsoid's geodesic in any direction at these latitudes.
        ASSERT_NEAR((*store.nav_distance_along_track)[i], expectedDistance,
                    (projected ? 1e-9 : 1e-2) * expectedDistance + 1e-9);
    }
    // Guards against a line whose positions barely move, which would make the distance check
    // trivial.
    EXPECT_GT(expectedDistance, 50.0);
}

INSTANTIATE_TEST_SUITE_P(SharedData, RealLine,
                         ::testing::Values("TZI_L1_EW_20180312135640.seg",
                                           "MET_L1_WE_20180313165838.seg", "f3.sgy"));

TEST(RealLineLogger, ChiapasPositionsAndTimesAgreeWithTheLoggersOwnFile) {
    const std::string seg = segyPath("TZI_L1_EW_20180312135640.seg");
    const std::string csv = segyPath("TZI_L1_EW_20180312135640.nav.CSV");
    if (seg.empty() || csv.empty()) GTEST_SKIP() << "shared data folder or the Chiapas line absent";
    JPEG2000_SEGY record = test::recordFromRaw(test::readRawTraces(seg));
    NavigationStore store;
    EXPECT_TRUE(store.RefreshNav(record, seg).ok());

    // "$SDODC,19:56:48,17<deg> 07.5922' N,091<deg> 38.0903' W,A,20.30,M,A": the degree sign's
    // encoding does not matter, the numbers around it are read.
    auto angle = [](const std::string& field) {
        // std::stod reads the degrees and stops at the degree sign. The minutes follow the first
        // blank, and a final S or W makes the value negative: "17<deg> 07.5922' N" gives 17 +
        // 7.5922/60.
        const double degrees = std::stod(field);
        const std::size_t blank = field.find(' ');
        const double minutes = std::stod(field.substr(blank + 1));
        const double v = degrees + minutes / 60.0;
        return (field.back() == 'S' || field.back() == 'W') ? -v : v;
    };
    std::ifstream in(csv);
    std::string line;
    std::size_t k = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only $SDODC lines count, and k is both the line's ordinal and the trace index.
        if (line.rfind("$SDODC,", 0) != 0) continue;
        std::vector<std::string> f;
        std::size_t start = 0;
        // Splits on commas: f[1] is the time, f[2] the latitude and f[3] the longitude.
        for (std::size_t c; (c = line.find(',', start)) != std::string::npos; start = c + 1)
            f.push_back(line.substr(start, c - start));
        f.push_back(line.substr(start));
        ASSERT_GE(f.size(), 4u);
        ASSERT_LT(k, store.size());
        SCOPED_TRACE(line);
        // The logger writes minutes to four decimals: half a unit of the last place.
        EXPECT_NEAR(store.nav_y[k], angle(f[2]), 0.00005 / 60 + 1e-9);
        EXPECT_NEAR(store.nav_x[k], angle(f[3]), 0.00005 / 60 + 1e-9);
        // The stored time's text, from its twelfth character on, must equal the logger's hh:mm:ss.
        EXPECT_EQ(isoText(store.nav_t[k].ticks).substr(11), f[1]);
        ++k;
    }
    // The log must cover every trace, not just a prefix of them.
    EXPECT_EQ(k, store.size());
}

}  // namespace ov
