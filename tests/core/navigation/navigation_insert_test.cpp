/*
 * Checks planNavigationInsert and InsertChangesIntoJp2, which write positions from a
 * NavigationFile into the trace headers of a JPEG2000_SEGY record. Planning leaves the record as
 * it was and returns per-trace positions, counts and a change set. swapWith exchanges those
 * changes with the record, so calling it once applies the insert and calling it again restores the
 * old values. NavigationStore::RefreshNav reads the written headers back to confirm they decode to
 * the fixes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <GeographicLib/UTMUPS.hpp>

#include "container/jpeg2000_manage.h"
#include "nav_records.h"
#include "navigation/navigation_file_reader.h"
#include "navigation/navigation_insert.h"
#include "navigation/navigation_store.h"
#include "navigation/trace_position.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov {

namespace {

// A timed line of n traces, four a second from 2018 day 71 19:56:48, positions in
// arc-seconds on the first header only, as a converter writes them.
JPEG2000_SEGY timedLine(std::size_t n) {
    std::vector<BinaryTrace> traces(n);
    for (std::size_t i = 0; i < n; ++i) {
        BinaryTrace& t = traces[i];
        // Only the first header is complete; later ones carry just their raw position and whole
        // second, so units, scalar, year and day are taken from the first header.
        if (i == 0) {
            t = test::positionTrace(-329885418, 61655532, -1000, 2);
            test::setTime(t, 2018, 71, 19, 56, 48);
        } else {
            t.tx_x = -329885418, t.tx_y = 61655532;
            t.tx_xSpecified = t.tx_ySpecified = true;
            // i / 4 makes four consecutive traces share a second: traces 0 to 3 read 48, 4 to 7
            // read 49 and 8 to 11 read 50.
            t.sec = static_cast<std::uint16_t>(48 + i / 4);
            t.secSpecified = true;
        }
    }
    return test::recordWithTraces(std::move(traces));
}

NavigationFile navigation(const std::string& text, NavigationFormat format) {
    return parseNavigationText(text, format, "nav.txt");
}

}  // namespace

TEST(NavigationInsert, StoresThousandthsOfArcSecondsThatReadBackAsTheFixes) {
    JPEG2000_SEGY record = timedLine(6);
    auto& traces = test::tracesOf(record);
    // A header carrying its own units and scalar of another kind must not keep them.
    traces[3].coordinate_units = 1, traces[3].scalar_multiplier_7172 = -10;
    traces[3].coordinate_unitsSpecified = traces[3].scalar_multiplier_7172Specified = true;
    const JPEG2000_SEGY original = record;

    // Fixes at traces 0 and 5 share one position, so every trace between them must get it too.
    auto plan = planNavigationInsert(
        record, navigation("0 45.5 -63.25\n5 45.5 -63.25\n", NavigationFormat::Trace));
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->tracesWritten, 6u);
    EXPECT_EQ(record, original);  // planning changes nothing
    ASSERT_TRUE(plan->changes.swapWith(record));

    // 45.5 degrees is 163,800 arc-seconds and -63.25 is -227,700; scalar -1000 stores thousandths,
    // hence the three extra zeros.
    EXPECT_EQ(traces[0].tx_y, 163'800'000);
    EXPECT_EQ(traces[0].tx_x, -227'700'000);
    EXPECT_EQ(traces[0].coordinate_units, 2);
    EXPECT_EQ(traces[0].scalar_multiplier_7172, -1000);
    EXPECT_FALSE(traces[1].coordinate_unitsSpecified);  // shares the first header's
    // Trace 3's own units and scalar were overwritten, so every header stating units states the
    // same ones.
    EXPECT_EQ(traces[3].coordinate_units, 2);
    EXPECT_EQ(traces[3].scalar_multiplier_7172, -1000);
    NavigationStore store;
    EXPECT_TRUE(store.RefreshNav(record, "line.jp2").ok());
    for (std::size_t i = 0; i < traces.size(); ++i) {
        EXPECT_DOUBLE_EQ(store.nav_y[i], 45.5) << i;
        EXPECT_DOUBLE_EQ(store.nav_x[i], -63.25) << i;
    }
    // The bounding box says where the line now is.
    EXPECT_DOUBLE_EQ(record.FileInfo->bounding_box->northern_latititude, 45.5);
    EXPECT_DOUBLE_EQ(record.FileInfo->bounding_box->western_longitude, -63.25);

    // Applying the changes again gives the old record back.
    ASSERT_TRUE(plan->changes.swapWith(record));
    EXPECT_EQ(record, original);
}

TEST(NavigationInsert, ByTimeSpreadsWholeSecondsAndGivesEveryHeaderItsMilliseconds) {
    JPEG2000_SEGY record = timedLine(12);  // 48 x4, 49 x4, 50 x4
    // Fixes at 48 s and 51 s moving 3 units of latitude: 1 per second.
    auto plan = planNavigationInsert(
        record,
        navigation("2018 71 19:56:48 10 20\n2018 71 19:56:51 13 20\n", NavigationFormat::Time));
    ASSERT_TRUE(plan) << plan.error();
    ASSERT_TRUE(plan->millisecondEstimate.ran);
    // 2000 / 11 is about 181.8, rounded to 182.
    EXPECT_EQ(plan->millisecondEstimate.stepMs, 182);  // 2 s over 11 intervals
    ASSERT_TRUE(plan->changes.swapWith(record));
    const auto& traces = test::tracesOf(record);
    for (std::size_t i = 0; i < traces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(traces[i].msecSpecified);
        // Time past 48 s is the header's whole-second offset i / 4 plus the milliseconds the
        // insert gave it; the plan's position must match that time.
        const double seconds = static_cast<double>(i / 4) + traces[i].msec / 1000.0;
        EXPECT_NEAR(plan->positions[i].y, 10 + seconds, 1e-9);
        // The stored thousandths of arc-seconds are turned back into degrees, which checks the
        // header and not only the plan.
        EXPECT_NEAR(applyCoordinateScalar(traces[i].tx_y, -1000) / 3600, 10 + seconds, 1e-6);
    }
    EXPECT_EQ(plan->tracesExtrapolated, 0u);
}

TEST(NavigationInsert, LeavesTracesWithoutTimeAsTheyWereReadingTheirOldUnits) {
    JPEG2000_SEGY record = timedLine(8);
    auto& traces = test::tracesOf(record);
    traces[0].coordinate_units = 1, traces[0].scalar_multiplier_7172 = -10;  // projected, dm
    // Year 0 marks trace 5 as carrying no recording time.
    traces[5].year_data_recorded = 0;
    traces[5].year_data_recordedSpecified = true;
    const std::int32_t oldX = traces[5].tx_x;
    auto plan = planNavigationInsert(
        record,
        navigation("2018 71 19:56:48 10 20\n2018 71 19:56:50 12 20\n", NavigationFormat::Time));
    ASSERT_TRUE(plan) << plan.error();
    // Seven of the eight traces are written; the one without a time gets a NaN position in the
    // plan.
    EXPECT_EQ(plan->tracesWithoutTime, 1u);
    EXPECT_EQ(plan->tracesWritten, 7u);
    EXPECT_TRUE(std::isnan(plan->positions[5].x));
    EXPECT_FALSE(plan->millisecondEstimate.ran);  // a trace without time stops it
    ASSERT_TRUE(plan->changes.swapWith(record));
    EXPECT_EQ(traces[0].coordinate_units, 2);
    EXPECT_EQ(traces[5].tx_x, oldX);
    // Trace 5 used to inherit units 1 and scalar -10 from the first header. Since the first header
    // now says arc-seconds, the old units are written into trace 5 itself, so its untouched value
    // still reads in decimetres.
    EXPECT_TRUE(traces[5].coordinate_unitsSpecified);
    EXPECT_EQ(traces[5].coordinate_units, 1);
    EXPECT_EQ(traces[5].scalar_multiplier_7172, -10);
}

TEST(NavigationInsert, StoresEastingAndNorthingInCentimetresWithTheZone) {
    JPEG2000_SEGY record = timedLine(4);
    double e0, n0, e1, n1;
    int zone;
    bool north;
    // The two fixes are projected into UTM with GeographicLib; both land in zone 15, and without
    // that zone the plan refuses the projected fixes.
    GeographicLib::UTMUPS::Forward(17.1, -91.6, zone, north, e0, n0);
    GeographicLib::UTMUPS::Forward(17.2, -91.5, zone, north, e1, n1);
    ASSERT_EQ(zone, 15);
    const std::string text = "0 " + std::to_string(e0) + " " + std::to_string(n0) + "\n3 " +
                             std::to_string(e1) + " " + std::to_string(n1) + "\n";
    const NavigationFile nav = navigation(text, NavigationFormat::TraceEastingNorthing);

    const auto noZone = planNavigationInsert(record, nav);
    ASSERT_FALSE(noZone);
    EXPECT_NE(noZone.error().find("needs its UTM zone"), std::string::npos);

    auto plan = planNavigationInsert(record, nav, InsertOptions{15});
    ASSERT_TRUE(plan) << plan.error();
    ASSERT_TRUE(plan->changes.swapWith(record));
    const auto& traces = test::tracesOf(record);
    EXPECT_EQ(traces[0].coordinate_units, 1);
    // Units 1 with scalar -100 store centimetres, so the raw value is the easting times 100 with
    // the fraction truncated.
    EXPECT_EQ(traces[0].scalar_multiplier_7172, -100);
    EXPECT_EQ(traces[0].tx_x, static_cast<std::int32_t>(std::trunc(e0 * 100)));
    NavigationStore store;
    EXPECT_TRUE(store.RefreshNav(record, "line.jp2").ok());
    EXPECT_TRUE(store.IsUtm);
    EXPECT_NEAR(store.nav_x[3], e1, 0.01);
    EXPECT_NEAR(store.nav_y[3], n1, 0.01);
    // The bounding box stays in degrees: the zone turns the projected fixes back into 17.1 to 17.2
    // latitude and -91.6 to -91.5 longitude.
    const BoundingBox& box = *record.FileInfo->bounding_box;
    EXPECT_NEAR(box.southern_latititude, 17.1, 1e-6);
    EXPECT_NEAR(box.northern_latititude, 17.2, 1e-6);
    EXPECT_NEAR(box.western_longitude, -91.6, 1e-6);
    EXPECT_NEAR(box.eastern_longitude, -91.5, 1e-6);
}

TEST(NavigationInsert, RefusesWhatWouldStoreNoUsefulPosition) {
    JPEG2000_SEGY timed = timedLine(8);
    // Headers with nothing set make a line whose traces the plan reports as having year 0.
    std::vector<BinaryTrace> untimedTraces(4);
    JPEG2000_SEGY untimed = test::recordWithTraces(untimedTraces);
    struct Case {
        const char* what;
        const JPEG2000_SEGY* record;
        std::string text;
        NavigationFormat format;
        const char* message;
    };
    // Each row must fail with its fragment. A skipped six-field line leaves one fix where two are
    // needed. Day 72 misses the line's day 71. Traces 100 and 200 lie past trace 7. Latitude 90 is
    // beyond what a header may hold for all eight traces.
    const std::vector<Case> cases = {
        {"one usable fix", &timed, "2018 71 19:56:48 10 20\n2018 71 19:56 10 20\n",
         NavigationFormat::Time,
         "gives 1 usable fix; at least two are needed (1 lines skipped, the first: line 2: 6 "
         "fields"},
        {"no fix", &timed, "", NavigationFormat::Time, "gives 0 usable fixes"},
        {"time matching on a line without times", &untimed,
         "2018 71 19:56:48 10 20\n2018 71 19:56:49 10 20\n", NavigationFormat::Time,
         "carry no recording times (year 0)"},
        {"navigation of another day", &timed, "2018 72 19:56:48 10 20\n2018 72 19:56:49 10 20\n",
         NavigationFormat::Time, "do not overlap the line's trace times (2018-03-12T19:56:48"},
        {"trace numbers beyond the line", &timed, "100 10 20\n200 10 20\n", NavigationFormat::Trace,
         "lie outside the line's traces (0 to 7)"},
        {"every position beyond what a header holds", &timed, "0 90 20\n1 90 20\n",
         NavigationFormat::Trace, "no trace would get a position: 8 lie beyond"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plan = planNavigationInsert(*c.record, navigation(c.text, c.format));
        ASSERT_FALSE(plan);
        EXPECT_NE(plan.error().find(c.message), std::string::npos) << plan.error();
    }
}

TEST(NavigationInsert, ChangesTheRecordOnlyWhenTheFileHoldsTheChanges) {
    const std::string dir = test::makeTempDir("ordovik-insert-");
    test::OrdovikFileParams params;
    params.image.width = 8;
    params.image.height = 8;
    const std::string path = dir + "/line.jp2";
    test::buildOrdovikFile(path, params);
    JPEG2000_SEGY record = test::makeHeaderRecord(params);
    const JPEG2000_SEGY original = record;
    auto plan = planNavigationInsert(
        record, navigation("0 45.5 -63.25\n7 45.6 -63.25\n", NavigationFormat::Trace));
    ASSERT_TRUE(plan) << plan.error();

    // A missing target must fail before anything is applied, leaving the in-memory record equal to
    // the original.
    const Status missing = InsertChangesIntoJp2(dir + "/gone.jp2", record, plan->changes);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), dir + "/gone.jp2: no such file");
    EXPECT_EQ(record, original);

    const Status written = InsertChangesIntoJp2(path, record, plan->changes);
    ASSERT_TRUE(written) << written.error();
    EXPECT_NE(record, original);
    JPEG2000_Manage walker;
    // The file's sxml box is parsed back into a record, which must equal the updated one in
    // memory.
    ASSERT_TRUE(walker.open(path));
    const auto stored = walker.read_xml_box<JPEG2000_SEGY>("sxml", walker.filestream());
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(*stored, record);
    // The changes now hold the old values: applying them undoes the insert in memory.
    ASSERT_TRUE(plan->changes.swapWith(record));
    EXPECT_EQ(record, original);
    walker.close();
    std::filesystem::remove_all(dir);
}

}  // namespace ov
