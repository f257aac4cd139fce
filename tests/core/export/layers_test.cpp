/*
 * Checks how prepareLayers turns a navigation store and a horizon group into in-memory layers
 * without writing any file. It covers navigation segments, horizon runs, point markers and section
 * frames, each with its attribute texts, plus the helpers for datum values, projection texts, EPSG
 * codes and UTF-8 cutting. Stores come from storeOf: a straight track whose timed traces lie one
 * second apart, while untimed traces use their index as the time. Each test enables only the
 * layers it inspects, through only(), and finds a layer by its suffix with layerOf.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/attribute_text.h"
#include "export/datum_values.h"
#include "export/projection.h"
#include "export_fixtures.h"

using namespace ov;
using namespace ov::test;

namespace {

// Attribute values are a variant; std::get throws when the field holds a number instead of text.
std::string text(const Feature& f, std::size_t field) {
    return std::get<std::string>(f.attributes[field]);
}

PreparedLayers navOnly(const NavigationStore& s,
                       ExportSettings settings = only(true, false, false, false)) {
    // Navigation is forced on whatever settings arrive, so callers need only set the segment, skip
    // or projection.
    settings.navigation = true;
    return prepareLayers(s, horizongroup{}, "/data/line.2011.jp2", settings);
}

}  // namespace

TEST(NavigationLayer, AnUntimedLineOf500TracesInSegmentsOf100GivesTheFiveSegmentsOfTheTraceCursor) {
    ExportSettings settings = only(true, false, false, false);
    settings.segment = 100;
    const PreparedLayers p = navOnly(storeOf(500), settings);
    const std::optional<Layer> nav = layerOf(p, "_nav");
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->baseName, "line_2011_nav");
    ASSERT_EQ(nav->features.size(), 5u);
    // Each segment ends on the trace at its boundary, and the next one starts one trace later, so
    // the first segment has 101 points. The last segment stops at 498 because the final trace is
    // never read.
    const std::vector<std::pair<int, int>> traces = {
        {0, 100}, {101, 200}, {201, 300}, {301, 400}, {401, 498}};
    const std::vector<std::string> starts = {"0", "100", "200", "300", "400"};
    const std::vector<std::string> ends = {"100", "200", "300", "400", "498"};
    for (std::size_t i = 0; i < 5; ++i) {
        const Feature& f = nav->features[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(f.x.size(), static_cast<std::size_t>(traces[i].second - traces[i].first + 1));
        EXPECT_DOUBLE_EQ(f.x.front(), storeOf(500).nav_x[traces[i].first]);
        EXPECT_DOUBLE_EQ(f.x.back(), storeOf(500).nav_x[traces[i].second]);
        // Untimed lines have no day, so fields 0 and 2 hold -1 and the start and end fields hold
        // trace numbers. A segment's start text repeats the previous segment's end (100), even
        // though its first point is trace 101.
        EXPECT_EQ(text(f, 0), "-1");
        EXPECT_EQ(text(f, 1), starts[i]);
        EXPECT_EQ(text(f, 2), "-1");
        EXPECT_EQ(text(f, 3), ends[i]);
        EXPECT_EQ(text(f, 4), "/data/line.2011.jp2");
    }
}

TEST(NavigationLayer, SkipReadsEverySecondTraceAndTheNextSegmentStartsRightAfterTheLastTraceRead) {
    ExportSettings settings = only(true, false, false, false);
    settings.segment = 10;
    // A skip of 1 reads every second trace.
    settings.skip = 1;
    const NavigationStore s = storeOf(100);
    const std::optional<Layer> nav = layerOf(navOnly(s, settings), "_nav");
    ASSERT_TRUE(nav);
    ASSERT_GE(nav->features.size(), 2u);
    // 0, 2, ..., 10: the trace at the segment end closes it; the next starts at 11.
    EXPECT_EQ(nav->features[0].x.size(), 6u);
    EXPECT_DOUBLE_EQ(nav->features[0].x.back(), s.nav_x[10]);
    EXPECT_DOUBLE_EQ(nav->features[1].x.front(), s.nav_x[11]);
    // After trace 11 the reading steps by two again, so the next point is trace 13.
    EXPECT_DOUBLE_EQ(nav->features[1].x[1], s.nav_x[13]);
}

TEST(NavigationLayer, TimedSegmentsCarryDayOfYearAndClockTimes) {
    ExportSettings settings = only(true, false, false, false);
    settings.segment = 1;  // minute: 60 traces of one second
    const std::optional<Layer> nav = layerOf(navOnly(storeOf(200, true), settings), "_nav");
    ASSERT_TRUE(nav);
    // 200 traces read up to trace 198 give three full minutes and a partial fourth one.
    ASSERT_EQ(nav->features.size(), 4u);
    // Field 0 holds the day of the year taken from the store's timestamps.
    EXPECT_EQ(text(nav->features[0], 0), "71");
    EXPECT_EQ(text(nav->features[0], 1), "12:00:00");
    EXPECT_EQ(text(nav->features[0], 3), "12:01:00");
    // A segment's start time repeats the end time of the segment before it.
    EXPECT_EQ(text(nav->features[1], 1), "12:01:00");
    EXPECT_EQ(text(nav->features[3], 3), "12:03:18");  // trace 198: the last trace is never read
}

TEST(NavigationLayer, LongitudesWrapUnlessTheOutputIsUtmAndRejectedPositionsAreDropped) {
    NavigationStore s = storeOf(5);
    // Trace 2 at (0, 0) is rejected and dropped. The other longitudes exceed 180, so geographic
    // output wraps them by 360: 181 becomes -179.
    s.nav_x = {181, 182, 0, 183, 184};
    s.nav_y = {10, 10, 0, 10, 10};
    ExportSettings settings = only(true, false, false, false);
    settings.segment = 100;
    const std::optional<Layer> wrapped = layerOf(navOnly(s, settings), "_nav");
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->features[0].x, (std::vector<double>{-179, -178, -177}));
    // UTM output keeps x exactly as stored, with no wrap.
    settings.projection = ExportProjection::Utm;
    const std::optional<Layer> kept = layerOf(navOnly(s, settings), "_nav");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->features[0].x, (std::vector<double>{181, 182, 183}));
}

TEST(NavigationLayer, ASegmentLengthOfZeroOrLessIsRefusedWithAMessage) {
    for (double segment : {0.0, -1.0}) {
        ExportSettings settings = only(true, false, false, false);
        settings.segment = segment;
        const PreparedLayers p = navOnly(storeOf(50), settings);
        // A bad segment length stops every layer, not only navigation.
        EXPECT_TRUE(p.layers.empty());
        EXPECT_TRUE(p.report.failed);
        ASSERT_EQ(p.report.messages.size(), 1u);
        EXPECT_NE(p.report.messages[0].find("segment"), std::string::npos);
    }
}

// The horizon layer's cases, one row each: picks, mode, format, and what the layer must hold.
struct HorizonCase {
    const char* name;
    std::vector<horizonpick> picks;
    // Selects whether only the picks become points or every trace between them does.
    HorizonPoints points;
    HorizonFormat format;
    std::vector<std::vector<double>> m;  // M of every feature
    // Run numbers read from field 6; these stay empty for point output, which has no such field.
    std::vector<std::string> partNumbers;
    std::vector<std::string> endTimes;  // "End_Time" (or "Time" for points) of every feature
};

class HorizonLayer : public testing::TestWithParam<HorizonCase> {};

TEST_P(HorizonLayer, RunsBecomeOneFeatureEachWithEqualShapeAndRecordCounts) {
    const HorizonCase& c = GetParam();
    horizongroup g;
    g.horizons.push_back(horizonOf("H1", c.picks));
    ExportSettings settings = only(false, false, false, true);
    settings.horizonPoints = c.points;
    settings.horizonFormat = c.format;
    const PreparedLayers p = prepareLayers(storeOf(100), g, "/l.jp2", settings);
    const std::optional<Layer> hor = layerOf(p, "_hor");
    ASSERT_TRUE(hor);
    ASSERT_EQ(hor->features.size(), c.m.size());
    for (std::size_t i = 0; i < c.m.size(); ++i) {
        SCOPED_TRACE(i);
        const Feature& f = hor->features[i];
        EXPECT_EQ(f.m, c.m[i]);
        // Every feature must carry one value for each field, or the shape and record counts
        // written later would differ.
        EXPECT_EQ(f.attributes.size(), hor->fields.size());
        // Point records keep their time in field 1. Line records keep the end time in field 3 and
        // the run number in field 6.
        if (c.format == HorizonFormat::Point) {
            EXPECT_EQ(text(f, 1), c.endTimes[i]);
        } else {
            EXPECT_EQ(text(f, 3), c.endTimes[i]);
            EXPECT_EQ(text(f, 6), c.partNumbers[i]);
        }
    }
}

// range(10, 12) gives 10, 11, 12; range(30, 28) gives 30, 29, 28; equal ends give a single value.
std::vector<double> range(int from, int to) {  // inclusive, either direction
    std::vector<double> v;
    for (int k = from;; k += from <= to ? 1 : -1) {
        v.push_back(k);
        if (k == to) break;
    }
    return v;
}

// Interpolation spans traces from the first pick up to, but not including, the last pick. Picks at
// 10, 20 and 30 therefore give M 10 to 29, or 30 down to 11 when picked in reverse. A lone pick
// spans nothing and gives no feature. Picks below 0 or beyond the 100 traces add no point, and a
// run left empty uses up no run number.
INSTANTIATE_TEST_SUITE_P(
    Cases, HorizonLayer,
    testing::Values(
        HorizonCase{"picks only, one polyline of three points",
                    {pick(10, -10), pick(20, -20), pick(30, -30)},
                    HorizonPoints::PicksOnly,
                    HorizonFormat::PolyXYZM,
                    {{10, 20, 30}},
                    {"0"},
                    {"30"}},
        HorizonCase{"interpolated: 20 points, M 10 to 29",
                    {pick(10, -10), pick(20, -20), pick(30, -30)},
                    HorizonPoints::TraceInterpolated,
                    HorizonFormat::PolyXYZM,
                    {range(10, 29)},
                    {"0"},
                    {"30"}},
        HorizonCase{"interpolated downwards: M 30 to 11",
                    {pick(30, -30), pick(20, -20), pick(10, -10)},
                    HorizonPoints::TraceInterpolated,
                    HorizonFormat::MultipointXYZM,
                    {range(30, 11)},
                    {"0"},
                    {"10"}},
        HorizonCase{"a line break closes the first run and adds no point",
                    {pick(10, -1), pick(12, -1), pick(12, -1, true), pick(40, -2), pick(44, -2)},
                    HorizonPoints::PicksOnly,
                    HorizonFormat::PolyXYZM,
                    {{10, 12}, {40, 44}},
                    {"0", "1"},
                    {"12", "44"}},
        HorizonCase{"points: every record takes its time from the closing pick",
                    {pick(10, -10), pick(20, -20), pick(30, -30)},
                    HorizonPoints::PicksOnly,
                    HorizonFormat::Point,
                    {{10}, {20}, {30}},
                    {},
                    {"30", "30", "30"}},
        HorizonCase{
            "picks outside the section add no point; a run without points leaves no "
            "record behind and uses no run number",
            {pick(-3, -1), pick(-2, -1, true), pick(100, -1), pick(150, -1, true), pick(5, -1)},
            HorizonPoints::PicksOnly,
            HorizonFormat::PolyXYZM,
            {{5}},
            {"0"},
            {"5"}},
        HorizonCase{"a lone pick interpolates to nothing",
                    {pick(5, -1)},
                    HorizonPoints::TraceInterpolated,
                    HorizonFormat::PolyXYZM,
                    {},
                    {},
                    {}}),
    [](const testing::TestParamInfo<HorizonCase>& param) {
        // Index-based names are used because the case descriptions contain spaces and punctuation,
        // which gtest parameter names cannot hold.
        return "case" + std::to_string(param.index);
    });

TEST(HorizonLayer, InterpolatedZRunsLinearlyBetweenThePickTimes) {
    horizongroup g;
    g.horizons.push_back(horizonOf("H", {pick(10, -100), pick(20, -200)}));
    const PreparedLayers p =
        prepareLayers(storeOf(50), g, "/l.jp2", only(false, false, false, true));
    const std::optional<Layer> hor = layerOf(p, "_hor");
    ASSERT_TRUE(hor);
    ASSERT_EQ(hor->features.size(), 1u);
    const Feature& f = hor->features[0];
    ASSERT_EQ(f.z.size(), 10u);
    // Z drops by 10 per trace from -100: trace 15, for example, lies at -150.
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(f.z[i], -100 - 10.0 * static_cast<double>(i));
    // Interpolated picks make a polyline that carries both Z and M.
    EXPECT_EQ(hor->geometry, LayerGeometry::PolyLineZM);
}

TEST(HorizonLayer, ADatumHorizonIsSubtractedFromZAndNamedInTheDescription) {
    horizongroup g;
    // The datum horizon lies flat at 100 across all 50 traces.
    g.horizons.push_back(horizonOf("sea floor", {pick(0, 100), pick(49, 100)}));
    g.horizons.push_back(horizonOf("H", {pick(10, 150)}, "reflector"));
    ExportSettings settings = only(false, false, false, true);
    settings.horizonPoints = HorizonPoints::PicksOnly;
    settings.horizonDatum = true;
    settings.datumName = "sea floor";
    const PreparedLayers p = prepareLayers(storeOf(50), g, "/l.jp2", settings);
    const std::optional<Layer> hor = layerOf(p, "_hor");
    ASSERT_TRUE(hor);
    ASSERT_EQ(hor->features.size(), 2u);  // the datum horizon is exported too
    // The pick at trace 10 is 150, and the datum there is 100, which leaves 50.
    EXPECT_EQ(hor->features[1].z, std::vector<double>{50});
    // The datum's name is appended to the horizon's own description.
    EXPECT_EQ(text(hor->features[1], 5), "reflector datum : sea floor");
}

TEST(HorizonLayer, ADatumWithoutPicksOrOfNoHorizonIsRefusedByNameAndTheOtherLayersAreStillBuilt) {
    horizongroup g;
    g.horizons.push_back(horizonOf("empty", {}));
    g.horizons.push_back(horizonOf("H", {pick(10, 150)}));
    // A datum horizon with no picks and a name that matches no horizon are both refused. Each
    // message quotes the name, only the horizon layer is dropped, and navigation is still built.
    for (const std::string name : {"empty", "missing"}) {
        ExportSettings settings = only(true, false, false, true);
        settings.horizonDatum = true;
        settings.datumName = name;
        const PreparedLayers p = prepareLayers(storeOf(50), g, "/l.jp2", settings);
        EXPECT_TRUE(p.report.failed);
        ASSERT_EQ(p.report.messages.size(), 1u);
        EXPECT_NE(p.report.messages[0].find("\"" + name + "\""), std::string::npos);
        EXPECT_FALSE(layerOf(p, "_hor"));
        EXPECT_TRUE(layerOf(p, "_nav"));
    }
}

TEST(HorizonLayer, PositionsWithXEqualToYAddNoPoint) {
    NavigationStore s = storeOf(50);
    // Setting trace 20 to (0, 0) makes x equal to y, so its pick adds no point and the run keeps
    // only traces 10 and 30.
    s.nav_x[20] = s.nav_y[20] = 0;
    horizongroup g;
    g.horizons.push_back(horizonOf("H", {pick(10, -1), pick(20, -1), pick(30, -1)}));
    ExportSettings settings = only(false, false, false, true);
    settings.horizonPoints = HorizonPoints::PicksOnly;
    const std::optional<Layer> hor = layerOf(prepareLayers(s, g, "/l.jp2", settings), "_hor");
    ASSERT_TRUE(hor);
    EXPECT_EQ(hor->features.at(0).m, (std::vector<double>{10, 30}));
}

TEST(DatumValues, PickTracesRoundHalfToEvenAndClampToTheLine) {
    // pickTrace(x, 100) rounds half to even, so 2.5 gives 2 and 3.5 gives 4. Negatives clamp to 0,
    // and anything past the end clamps to 99.
    const std::vector<std::pair<double, std::size_t>> cases = {{-2.3, 0}, {105.0, 99}, {2.5, 2},
                                                               {3.5, 4},  {99.4, 99},  {0.49, 0}};
    for (const auto& [x, k] : cases) EXPECT_EQ(pickTrace(x, 100), k) << x;
}

TEST(DatumValues, GapsAreFilledLinearlyAndTheEndsWithTheNearestValue) {
    const std::vector<horizon> hs = {horizonOf("d", {pick(2, 10), pick(6, 30)})};
    // Picks at trace 2 (10) and trace 6 (30): traces 3 to 5 step by 5. The traces before 2 take 10
    // and those after 6 take 30, across 9 traces in all.
    const auto v = GetDatumValues(hs, "d", 9);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, (std::vector<double>{10, 10, 10, 15, 20, 25, 30, 30, 30}));
}

TEST(MarkerLayer, RecordIdsAreTenTimesTheIndexAndMarkersOutsideTheLineAreSkippedAndCounted) {
    horizongroup g;
    // Traces 500 and -1 fall outside the 50 traces and are skipped.
    for (int trace : {3, 500, 7, -1, 9}) {
        horizongroupPointmarkers m;
        m.tracenumber = trace;
        m.xtime = trace;
        m.ytime = -12.5;
        m.comment = "marker";
        g.pointmarkers.push_back(m);
    }
    const NavigationStore s = storeOf(50, true);
    const PreparedLayers p = prepareLayers(s, g, "/l.jp2", only(false, true, false, false));
    const std::optional<Layer> mark = layerOf(p, "_mark");
    ASSERT_TRUE(mark);
    ASSERT_EQ(mark->features.size(), 3u);
    EXPECT_EQ(std::get<double>(mark->features[0].attributes[0]), 0);
    // Ids use the marker's index in the group, not its position among the kept ones: the trace-7
    // marker is index 2, which gives 20.
    EXPECT_EQ(std::get<double>(mark->features[1].attributes[0]), 20);
    EXPECT_EQ(std::get<double>(mark->features[2].attributes[0]), 40);
    // On the timed store, trace 7 lies seven seconds after the first trace.
    EXPECT_EQ(text(mark->features[1], 2), "12:00:07");
    // ytime is written as text in general number format.
    EXPECT_EQ(text(mark->features[1], 4), "-12.5");
    EXPECT_EQ(mark->features[1].x, std::vector<double>{s.nav_x[7]});
    // Skipped markers are counted in a message, but they do not fail the export.
    EXPECT_FALSE(p.report.failed);
    ASSERT_EQ(p.report.messages.size(), 1u);
    EXPECT_NE(p.report.messages[0].find("2 of 5 markers"), std::string::npos);
}

TEST(SectionLayer, VerticesRunFromTheTruncatedStartAndTimesComeFromTheRoundedEnds) {
    horizongroup g;
    horizongroupFramedescription f;
    f.xtimemin = 10.6;
    f.xtimemax = 20.2;
    g.framedescription.push_back(f);
    const NavigationStore s = storeOf(50, true);
    const std::optional<Layer> sec =
        layerOf(prepareLayers(s, g, "/l.jp2", only(false, false, true, false)), "_sections");
    ASSERT_TRUE(sec);
    const Feature& feature = sec->features.at(0);
    // 10.6 is truncated to trace 10, and vertices run through trace 20, which makes 11 in all.
    EXPECT_EQ(feature.x.size(), 11u);
    EXPECT_DOUBLE_EQ(feature.x.front(), s.nav_x[10]);
    // The times come from the rounded ends: 10.6 rounds to trace 11 and 20.2 to trace 20.
    EXPECT_EQ(text(feature, 1), "12:00:11");
    EXPECT_EQ(text(feature, 3), "12:00:20");

    const std::optional<Layer> untimed = layerOf(
        prepareLayers(storeOf(50), g, "/l.jp2", only(false, false, true, false)), "_sections");
    ASSERT_TRUE(untimed);
    // On an untimed store, the day and time fields become Unused, and the start field shows the
    // raw xtimemin.
    EXPECT_EQ(untimed->fields[0].name, "Unused");
    EXPECT_EQ(untimed->fields[2].name, "Unused");
    EXPECT_EQ(text(untimed->features[0], 1), "10.6");
}

TEST(SectionLayer, ASectionOutsideTheNavigationBlocksTheLayerWithOneMessageAndTheOthersAreBuilt) {
    horizongroup g;
    // The frames ending at 50 and 60 go past trace 49. Together they produce the one message
    // shown, and the layer is dropped while navigation is still built.
    for (double max : {20.0, 50.0, 60.0}) {
        horizongroupFramedescription f;
        f.xtimemin = 1;
        f.xtimemax = max;
        g.framedescription.push_back(f);
    }
    const PreparedLayers p =
        prepareLayers(storeOf(50), g, "/l.jp2", only(true, false, true, false));
    EXPECT_FALSE(layerOf(p, "_sections"));
    EXPECT_TRUE(layerOf(p, "_nav"));
    EXPECT_EQ(p.report.messages,
              std::vector<std::string>{
                  "Obsolete Section Input - Open section window and delete erroneous values "});
}

TEST(Projection, UtmTextsNameTheZoneAndItsCentralMeridian) {
    // The sign of the zone picks the hemisphere: -20 is zone 20 south, with central meridian 20 *
    // 6 - 183 = -63 and a false northing of 10,000,000.
    const std::string south = projectionText(ExportProjection::Utm, -20);
    EXPECT_NE(south.find("\"WGS_1984_UTM_Zone_20S\""), std::string::npos);
    EXPECT_NE(south.find("PARAMETER[\"Central_Meridian\",-63]"), std::string::npos);
    EXPECT_NE(south.find("PARAMETER[\"False_Northing\",10000000.0]"), std::string::npos);
    const std::string north = projectionText(ExportProjection::Utm, 1);
    EXPECT_NE(north.find("\"WGS_1984_UTM_Zone_1N\""), std::string::npos);
    EXPECT_NE(north.find("PARAMETER[\"Central_Meridian\",-177]"), std::string::npos);
    EXPECT_NE(north.find("PARAMETER[\"False_Northing\",0.0]"), std::string::npos);
    // Zone 0 names no UTM zone and gives empty text.
    EXPECT_EQ(projectionText(ExportProjection::Utm, 0), "");
    EXPECT_EQ(
        projectionText(ExportProjection::Nad27, 5).rfind("GEOGCS[\"GCS_North_American_1927\"", 0),
        0u);
    // EPSG codes are 32700 plus the zone for south and 32600 plus the zone for north; the
    // geographic datums have fixed codes.
    EXPECT_EQ(epsgCode(ExportProjection::Utm, -20), 32720);
    EXPECT_EQ(epsgCode(ExportProjection::Utm, 1), 32601);
    EXPECT_EQ(epsgCode(ExportProjection::Wgs84, 0), 4326);
    EXPECT_EQ(epsgCode(ExportProjection::Nad27, 0), 4267);
}

TEST(AttributeText, Utf8IsCutOnACharacterBoundary) {
    const std::string word = "G\xC3\xB6ttingen \xE6\x9D\xB1";  // Göttingen + a CJK character
    // cutUtf8 keeps at most n bytes and ends only on a character boundary. Two bytes cannot hold
    // the two-byte second character, so only "G" is kept. At 12 or 13 bytes the cut would split
    // the three-byte last character, so it stops after the space at byte 11.
    EXPECT_EQ(cutUtf8(word, 2), "G");
    EXPECT_EQ(cutUtf8(word, 3), "G\xC3\xB6");
    EXPECT_EQ(cutUtf8(word, 12), "G\xC3\xB6ttingen ");
    EXPECT_EQ(cutUtf8(word, 13), "G\xC3\xB6ttingen ");
    EXPECT_EQ(cutUtf8(word, 14), word);
    // Whole values lose their decimal point and any trailing zeros.
    EXPECT_EQ(generalNumber(100.0), "100");
    EXPECT_EQ(generalNumber(-12.345), "-12.345");
}
