/*
 * Checks NavigationStore::RefreshNav, which reads the trace headers of a JPEG2000_SEGY record into
 * parallel arrays: times as ticks in nav_t and as OA dates in nav_t_oa, positions in nav_x and
 * nav_y, and an optional distance along the track. It returns a Status whose error explains a bad
 * record. Headers are built with the shared positionTrace and setTime helpers, then the arrays,
 * the HasTime, HasNav and IsUtm flags and the messages are checked. Unspecified header fields come
 * from the first header, and out-of-bounds positions are zeroed. A store can be refreshed again,
 * which replaces its contents.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "nav_records.h"
#include "navigation/navigation_store.h"
#include "navigation/timestamp.h"

namespace ov {

using test::positionTrace;
using test::recordWithTraces;
using test::setTime;
using test::tracesOf;

namespace {

// An independent reference for DateTime ticks on std::chrono's civil calendar: days since 1
// January of year 1, plus the clock time, times ticksPerSecond, so chronoTicks(1, 1, 1) is 0.
std::int64_t chronoTicks(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
    using namespace std::chrono;
    const auto days = sys_days{year{y} / month{m} / day{d}} - sys_days{year{1} / January / 1};
    return (days.count() * 86400LL + hh * 3600 + mm * 60 + ss) * DateTime::ticksPerSecond;
}

// Three traces one second apart, degrees in arc-seconds with scalar -1000 like the Chiapas lines.
std::vector<BinaryTrace> timedTraces(int firstYear) {
    std::vector<BinaryTrace> t;
    for (int i = 0; i < 3; ++i) {
        t.push_back(positionTrace(-329885418 + i * 100, 61655532 + i * 50, -1000, 2));
        setTime(t.back(), firstYear, 71, 19, 56, 48 + i);
    }
    return t;
}

}  // namespace

TEST(NavigationStore, FirstTraceYearDecidesWhetherTheFileIsTimed) {
    struct Case {
        int year;
        bool timed;
        int storedYear;
    };
    // Per the rows, 0, 5, 40, 2050 and 9999 are untimed and stay as written. 41 and 99 become 1941
    // and 1999, and 119 becomes 2019. 120, 1999 and 2049 are timed as written. The result is
    // stored back into the first header.
    const std::vector<Case> cases = {
        {0, false, 0},      {5, false, 5},       {40, false, 40},     {41, true, 1941},
        {99, true, 1999},   {119, true, 2019},   {120, true, 120},    {1999, true, 1999},
        {2049, true, 2049}, {2050, false, 2050}, {9999, false, 9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("year " + std::to_string(c.year));
        auto rec = recordWithTraces(timedTraces(c.year));
        NavigationStore s;
        EXPECT_TRUE(s.RefreshNav(rec, "/data/line.jp2").ok());
        EXPECT_EQ(s.HasTime, c.timed);
        EXPECT_EQ(tracesOf(rec)[0].year_data_recorded, c.storedYear);
        ASSERT_EQ(s.nav_t.size(), 3u);
        for (std::int64_t i = 0; i < 3; ++i) {
            if (c.timed) {
                // Day 71 is 12 March in a common year. The leap test (divisible by 4, and not by
                // 100 unless also by 400) takes a day off, which also covers year 120.
                const std::int64_t expected =
                    chronoTicks(c.storedYear, 3, 12, 19, 56, 48 + static_cast<int>(i)) -
                    (c.storedYear % 4 == 0 && (c.storedYear % 100 != 0 || c.storedYear % 400 == 0)
                         ? DateTime::ticksPerDay
                         : 0);  // day 71 is 11 March in leap years
                EXPECT_EQ(s.nav_t[i].ticks, expected);
                EXPECT_DOUBLE_EQ(s.nav_t_oa[i], toOaDate(expected));
            } else {
                // An untimed file uses the trace index as its tick, and its OA date divides that
                // by 864e9, the ticks in a day (86,400 s times 10^7).
                EXPECT_EQ(s.nav_t[i].ticks, i);
                EXPECT_EQ(s.nav_t_oa[i], static_cast<double>(i) / 864e9);
            }
        }
    }
}

TEST(NavigationStore,
     TraceTimeAddsDaysHoursMinutesSecondsAndMillisecondsFallingBackToTheFirstTrace) {
    std::vector<BinaryTrace> t(3, positionTrace(1000, 2000));
    setTime(t[0], 2018, 71, 19, 56, 48, 250);
    // Trace 1 carries only its own second; trace 2 a two-digit year of its own and day 1.
    t[1].sec = 50;
    t[1].secSpecified = true;
    t[2].year_data_recorded = 99;
    t[2].year_data_recordedSpecified = true;
    t[2].day = 1;
    t[2].daySpecified = true;
    auto rec = recordWithTraces(t);
    NavigationStore s;
    EXPECT_FALSE(s.RefreshNav(rec, "x.jp2").ok()) << "no positions: the bounds message";
    // Trace 1 takes everything but its second from trace 0, including 250 ms. Trace 2 takes hour,
    // minute, second and milliseconds from trace 0, with year 99 read as 1999 and day 1 as 1
    // January.
    EXPECT_EQ(isoText(s.nav_t[0].ticks), "2018-03-12T19:56:48.25");
    EXPECT_EQ(isoText(s.nav_t[1].ticks), "2018-03-12T19:56:50.25");
    EXPECT_EQ(isoText(s.nav_t[2].ticks), "1999-01-01T19:56:48.25");
    EXPECT_EQ(tracesOf(rec)[2].year_data_recorded, 1999);
}

TEST(NavigationStore, TraceWithYearZeroGetsTheDayNumberZeroAndNoPosition) {
    auto t = timedTraces(2018);
    t[1].year_data_recorded = 0;
    t[1].coordinate_units = 1;  // would make the file projected if it were read
    auto rec = recordWithTraces(t);
    NavigationStore s;
    EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
    // A year-0 trace sits at the OA epoch, OA date 0, with position 0,0.
    EXPECT_EQ(s.nav_t[1].ticks, oaEpochTicks);
    EXPECT_EQ(s.nav_t_oa[1], 0.0);
    EXPECT_EQ(s.nav_x[1], 0.0);
    EXPECT_EQ(s.nav_y[1], 0.0);
    EXPECT_FALSE(s.IsUtm);
    // Trace 2 is still read: y is 61655532 + 2 × 50, which with scalar -1000 is 61655.632
    // arc-seconds, then divided by 3600 to give degrees.
    EXPECT_NEAR(s.nav_y[2], 61655.632 / 3600, 1e-12);
}

TEST(NavigationStore, LastTraceWithoutPositionTakesThePreviousTracesPositionAndTime) {
    auto t = timedTraces(2018);
    t[2].tx_x = 0;
    auto rec = recordWithTraces(t);
    NavigationStore s;
    EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
    EXPECT_EQ(s.nav_x[2], s.nav_x[1]);
    EXPECT_EQ(s.nav_y[2], s.nav_y[1]);
    EXPECT_EQ(s.nav_t[2], s.nav_t[1]);
    EXPECT_EQ((*s.nav_distance_along_track)[2], (*s.nav_distance_along_track)[1]);

    // A single trace has no previous one and keeps its own header.
    auto single = recordWithTraces({positionTrace(0, 0)});
    EXPECT_TRUE(s.RefreshNav(single, "x.jp2").ok());
    EXPECT_EQ(s.size(), 1u);
    EXPECT_FALSE(s.HasNav);
}

TEST(NavigationStore, ScalarAndUnitsGiveDegreesOrProjectedCoordinates) {
    struct Case {
        std::int32_t v;
        std::int16_t scalar;
        std::uint16_t units;
        double expected;
        bool utm;
    };
    // Units 2 with scalar -1000 turn 45,000,000 into 45,000 arc-seconds, or 12.5 degrees. Units 4
    // read DDDMMSS, so 1,233,000 is 123° 30' 0", or 123.5, with the sign applied to the whole
    // value. Scalars 0 and 1 leave the value unscaled. Units 3 with -100 give 123.45.
    const std::vector<Case> cases = {
        {45'000'000, -1000, 2, 12.5, false},  // arc seconds
        {1'233'000, 0, 4, 123.5, false},      // DDDMMSS
        {-1'233'000, 0, 4, -123.5, false},
        {453015, 1, 4, 45 + 30 / 60.0 + 15 / 3600.0, false},
        {-453015, 1, 4, -(45 + 30 / 60.0 + 15 / 3600.0), false},
        {12345, -100, 3, 123.45, false},
        {12, 10, 3, 120, false},  // positive scalar multiplies
        {-45, 0, 7, -45, false},  // unknown units read as degrees
        {6201972, -10, 1, 620197.2, true},
        {6201972, -10, 0, 620197.2, true},  // 0 is a length like 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.v) + " units " + std::to_string(c.units));
        auto rec = recordWithTraces({positionTrace(c.v, c.v / 10, c.scalar, c.units)});
        NavigationStore s;
        EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
        EXPECT_EQ(s.IsUtm, c.utm);
        s.Convert_Trace_Data_to_Normal_Units(0);  // the scratch values before the bounds check
        EXPECT_NEAR(s.trace_lon, c.expected, 1e-9);
    }
}

TEST(NavigationStore, AbsentFieldsFallBackToTheFirstTraceButOnlyOwnPositionsCountAsNavigation) {
    BinaryTrace first = positionTrace(45'000'000, 36'000'000, -1000, 2);
    BinaryTrace bare;  // nothing of its own: every value from the first trace
    BinaryTrace own;
    own.tx_x = 45'360'000;
    own.tx_xSpecified = true;
    own.tx_y = 36'000'000;
    own.tx_ySpecified = true;
    {
        auto rec = recordWithTraces({first, bare, own});
        NavigationStore s;
        EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
        EXPECT_TRUE(s.HasNav);
        // 45,360,000 thousandths is 45,360 arc-seconds, 12.6 degrees, and 36,000,000 gives 10.0;
        // the bare trace inherits the first trace's 12.5.
        EXPECT_DOUBLE_EQ(s.nav_x[1], 12.5);
        EXPECT_DOUBLE_EQ(s.nav_x[2], 12.6);
        EXPECT_DOUBLE_EQ(s.nav_y[2], 10.0);
    }
    {
        // With the first header's x unspecified, no trace has an x of its own, so there is no
        // navigation and no distance even though values could be inherited.
        BinaryTrace unspecifiedFirst = first;
        unspecifiedFirst.tx_xSpecified = false;
        auto rec = recordWithTraces({unspecifiedFirst, bare});
        NavigationStore s;
        EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
        EXPECT_FALSE(s.HasNav);
        EXPECT_FALSE(s.nav_distance_along_track);
    }
}

TEST(NavigationStore,
     PositionsOutsideTheBoundsAreZeroedAndMoreThanNinetyPercentSwitchNavigationOff) {
    struct Case {
        std::size_t rejected;
        bool message;
    };
    // Rows give how many of 20 traces lie at latitude 95. Up to 18 (90%) keeps navigation on; 19
    // or 20 (above 90%) switch it off with the bounds message.
    for (const Case c :
         std::vector<Case>{{0, false}, {17, false}, {18, false}, {19, true}, {20, true}}) {
        SCOPED_TRACE(std::to_string(c.rejected) + " of 20 rejected");
        std::vector<BinaryTrace> t;
        for (std::size_t i = 0; i < 20; ++i)
            t.push_back(i < c.rejected ? positionTrace(10, 95) : positionTrace(10, 45));
        auto rec = recordWithTraces(t);
        NavigationStore s;
        const Status m = s.RefreshNav(rec, "x.jp2");
        EXPECT_EQ(!m.ok(), c.message);
        if (!m) {
            EXPECT_EQ(m.error(), "Navigation in SEGY file is absent or is outside expected bounds");
        }
        EXPECT_EQ(s.HasNav, !c.message);
        ASSERT_EQ(s.size(), 20u);
        for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(s.nav_y[i], i < c.rejected ? 0.0 : 45.0);
    }
}

TEST(NavigationStore, BoundsDependOnTheUnitsOfEachTrace) {
    struct Case {
        std::int32_t x, y;
        std::uint16_t units;
        bool kept;
    };
    // Units 3 keep x at ±360 and y at 89 but reject 361 and ±90. Units 1 keep x at -10,000,000 and
    // 9,999,999 and y at -9,999,999, but reject 10,000,000 in either field, -10,000,001 in x and
    // -10,000,000 in y. Scalar 0 keeps raw values comparable.
    const std::vector<Case> cases = {
        {360, 0, 3, true},          {-360, 0, 3, true},         {361, 0, 3, false},
        {-361, 0, 3, false},        {0, 89, 3, true},           {0, 90, 3, false},
        {0, -90, 3, false},         {-10'000'000, 0, 1, true},  {9'999'999, 0, 1, true},
        {10'000'000, 0, 1, false},  {-10'000'001, 0, 1, false}, {0, -9'999'999, 1, true},
        {0, -10'000'000, 1, false}, {0, 10'000'000, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " units " +
                     std::to_string(c.units));
        // Two in-bounds neighbours keep rejections to at most one of three, so the refresh stays
        // ok.
        auto rec =
            recordWithTraces({positionTrace(7, 7, 0, c.units), positionTrace(c.x, c.y, 0, c.units),
                              positionTrace(7, 7, 0, c.units)});
        NavigationStore s;
        EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
        EXPECT_EQ(s.nav_x[1] == c.x && s.nav_y[1] == c.y, c.kept);
        if (!c.kept) {
            EXPECT_TRUE(s.nav_x[1] == 0 && s.nav_y[1] == 0);
        }
    }
}

TEST(NavigationStore, StepsLongerThanTwoKilometresAddNothingToTheDistance) {
    // Projected metres, scalar -10: 20000 is 2000.0 m, 20001 is 2000.1 m.
    auto rec = recordWithTraces({positionTrace(5'000'000, 60'000'000, -10, 1),
                                 positionTrace(5'020'000, 60'000'000, -10, 1),
                                 positionTrace(5'020'000, 60'020'001, -10, 1),
                                 positionTrace(5'020'030, 60'020'041, -10, 1)});
    NavigationStore s;
    EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
    ASSERT_TRUE(s.nav_distance_along_track);
    // Adding 2000.0 m in x counts in full, while adding 2000.1 m in y adds nothing. A step of 3.0
    // by 4.0 m then adds 5.0, for 2005.0.
    EXPECT_EQ(*s.nav_distance_along_track, (std::vector<double>{0, 2000.0, 2000.0, 2005.0}));
}

TEST(NavigationStore, GeographicDistanceUsesTheHaversineFromEachTraceBack) {
    // Units 3 with scalar -10000 put the first trace at longitude 10.0 and latitude 45.0, and the
    // second 0.01 degrees further in each.
    auto rec = recordWithTraces(
        {positionTrace(100000, 450000, -10000, 3), positionTrace(100100, 450100, -10000, 3)});
    NavigationStore s;
    EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
    ASSERT_TRUE(s.nav_distance_along_track);
    // The comparison is exact: the step must equal Modified_Haversine called with the later
    // trace's latitude and longitude first, then the earlier one's.
    EXPECT_EQ((*s.nav_distance_along_track)[1],
              NavigationStore::Modified_Haversine(45.01, 10.01, 45.0, 10.0));
    // A sphere of the local radius: within a few parts in a thousand of the ellipsoid's geodesic.
    double geodesic;
    NavigationStore::exportGeodesic().Inverse(45.0, 10.0, 45.01, 10.01, geodesic);
    EXPECT_NEAR((*s.nav_distance_along_track)[1], geodesic, geodesic * 0.005);
}

TEST(NavigationStore, RebuildWithoutNavigationKeepsThePreviousDistancesOfTheSameTraces) {
    // Projected units with scalar 0 place the traces 100 apart in x, so the distance at trace 1 is
    // 100.
    auto rec = recordWithTraces({positionTrace(100, 100, 0, 1), positionTrace(200, 100, 0, 1)});
    NavigationStore s;
    EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
    for (auto& t : tracesOf(rec)) t.tx_x = 0;
    (void)s.RefreshNav(rec, "x.jp2");  // whether it has a message is not the point here
    EXPECT_FALSE(s.HasNav);
    ASSERT_TRUE(s.nav_distance_along_track);
    EXPECT_EQ((*s.nav_distance_along_track)[1], 100.0);
    // Different traces: stale distances would be read past their end.
    tracesOf(rec).push_back(positionTrace(0, 0));
    (void)s.RefreshNav(rec, "x.jp2");
    EXPECT_FALSE(s.nav_distance_along_track);
}

TEST(NavigationStore, RefreshNamesTheFileAndReadsTheBoundingBox) {
    auto rec = recordWithTraces(timedTraces(2018), 5, 6);
    NavigationStore s;
    EXPECT_TRUE(s.RefreshNav(rec, "/surveys/2018/TZI_L1.line.jp2").ok());
    EXPECT_EQ(s.input_segy_name, "TZI_L1.line");
    EXPECT_TRUE(s.time_referenced);
    EXPECT_FALSE(s.preferUtmProjection());
    // After both the end time and the listed count are overwritten, the store is no longer
    // time-referenced and reports 4 against 3 headers, yet still holds those 3.
    rec.FileInfo->bounding_box->endtime.ticks = 5;
    rec.FileInfo->bounding_box->number_of_traces = 4;
    const Status m = s.RefreshNav(rec, "a.jp2");
    EXPECT_FALSE(s.time_referenced);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error(), "The header record lists 4 traces but holds 3 trace headers");
    EXPECT_EQ(s.size(), 3u);

    JPEG2000_SEGY empty;
    EXPECT_TRUE(s.RefreshNav(empty, "b.jp2").ok());
    EXPECT_EQ(s.size(), 0u);
    EXPECT_FALSE(s.HasNav);
}

TEST(NavigationStore, ShowingTheExportChecksForProjectedValuesAndRemindsOfTheZone) {
    auto rec = recordWithTraces({positionTrace(6201972, 60742329, -10, 3), positionTrace(10, 10)});
    NavigationStore s;
    EXPECT_TRUE(s.RefreshNav(rec, "x.jp2").ok());
    // Units say degrees but the values are metres: rejected, so nothing above 90 remains.
    EXPECT_FALSE(s.checkCoordinateSystem().projected);
    auto utm = recordWithTraces({positionTrace(6201972, 60742329, -10, 1)});
    EXPECT_TRUE(s.RefreshNav(utm, "x.jp2").ok());
    EXPECT_TRUE(s.preferUtmProjection());
    auto check = s.checkCoordinateSystem();
    EXPECT_TRUE(check.projected);
    ASSERT_TRUE(check.reminder);
    EXPECT_EQ(*check.reminder,
              "Detected UTM Projection in ORDOVIK file;  Remember to set UTM zone");
    // Zone 31 is accepted and silences the reminder; 61 and -61 are refused and leave the zone at
    // 31.
    ASSERT_TRUE(s.setZone(31));
    EXPECT_FALSE(s.checkCoordinateSystem().reminder);
    EXPECT_FALSE(s.setZone(61));
    EXPECT_FALSE(s.setZone(-61));
    EXPECT_EQ(s.zone(), 31);
}

}  // namespace ov
