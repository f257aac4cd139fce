/*
 * Tests for the export window. It shows its default settings, and it labels the nav segment count
 * in traces or in minutes depending on the store it gets. It fills the datum list from a supplier
 * of horizons and shares the zone with the navigation store. It writes shapefiles into the chosen
 * folder, reports them in one message box and refuses a datum that names no horizon.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>

#include "core/export/export_fixtures.h"
#include "gui/export/export_ui.h"
#include "message_catcher.h"
#include "support/test_data.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// Two named horizons with two picks each; their names are what the datum list is expected to
// offer, in this order.
horizongroup groupWithHorizons() {
    horizongroup g;
    g.horizons.push_back(test::horizonOf("floor", {test::pick(2, -5), test::pick(30, -6)}));
    g.horizons.push_back(test::horizonOf("base", {test::pick(4, -9), test::pick(20, -9)}));
    return g;
}

TEST(ExportUI, StartsWithTheDefaultsAndCountsSegmentsInTracesForAnUntimedLine) {
    NavigationStore store = test::storeOf(50);
    // An empty horizon group leaves nothing to take a datum from, so the datum choice starts
    // disabled.
    ExportUI window(store, "/data/line.jp2", [] { return horizongroup{}; });
    const ExportSettings s = window.settings();
    EXPECT_TRUE(s.navigation && s.markers && s.horizons && s.sections);
    EXPECT_EQ(s.horizonPoints, HorizonPoints::TraceInterpolated);
    EXPECT_EQ(s.horizonFormat, HorizonFormat::PolyXYZM);
    EXPECT_FALSE(s.horizonDatum);
    EXPECT_EQ(s.soundSpeed, 1500);
    EXPECT_EQ(s.skip, 0);
    EXPECT_EQ(s.projection, ExportProjection::Wgs84);
    EXPECT_EQ(s.directory, "./");
    EXPECT_EQ(window.segmentCaption(), "Nav Segment Frequency (traces):");
    EXPECT_EQ(s.segment, 10);
    EXPECT_FALSE(window.isDatumEnabled());

    // The extra true argument gives a store whose caption counts in minutes, and whose default
    // segment becomes 5 instead of 10.
    NavigationStore timed = test::storeOf(50, true);
    ExportUI timedWindow(timed, "/data/line.jp2", [] { return horizongroup{}; });
    EXPECT_EQ(timedWindow.segmentCaption(), "Nav Segment Frequency (min):");
    EXPECT_EQ(timedWindow.settings().segment, 5);
}

TEST(ExportUI, TheDatumListHoldsTheHorizonNamesAndTheZoneIsTheStores) {
    NavigationStore store = test::storeOf(50);
    ExportUI window(store, "/data/line.jp2", groupWithHorizons);
    EXPECT_TRUE(window.isDatumEnabled());
    EXPECT_EQ(window.datumChoices(), (QStringList{"floor", "base"}));
    // The zone set through the window must land in the store passed in, not only in the window.
    window.setZone(-20);
    EXPECT_EQ(store.zone(), -20);
    EXPECT_EQ(window.zone(), -20);
}

TEST(ExportUI, ExportWritesIntoTheChosenFolderAndListsTheFilesWithoutMovingTheProgram) {
    const std::string dir = test::makeTempDir("ordovik-export-ui-");
    NavigationStore store = test::storeOf(50);
    ExportUI window(store, "/data/line.jp2", groupWithHorizons);
    window.setDirectory(QString::fromStdString(dir));
    window.chooseHorizonPoints(HorizonPoints::PicksOnly);
    window.chooseDatum(true, "floor");
    // The working directory is saved so the test can check that exporting into another folder
    // leaves it unchanged.
    const fs::path cwd = fs::current_path();
    test::MessageCatcher catcher;
    const ExportReport report = window.pressExport();
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_FALSE(report.failed);
    // Ten files means five per layer (shp, shx, dbf, cpg, prj) for navigation and horizons, as the
    // message lists.
    ASSERT_EQ(report.written.size(), 10u);  // navigation and horizons
    ASSERT_EQ(catcher.texts.size(), 1);
    for (const std::string& f : report.written) EXPECT_TRUE(fs::exists(f)) << f;
    // The folder once, each layer on a line of its own.
    EXPECT_EQ(catcher.texts[0], "Written into " + QString::fromStdString(dir) +
                                    ":\n"
                                    "  line_2011_nav.shp, .shx, .dbf, .cpg, .prj\n"
                                    "  line_2011_hor.shp, .shx, .dbf, .cpg, .prj")
        << catcher.texts[0].toStdString();

    // A datum name matching no horizon makes the export fail, with a second message quoting the
    // name.
    window.chooseDatum(true, "nothing");
    const ExportReport refused = window.pressExport();
    EXPECT_TRUE(refused.failed);
    ASSERT_EQ(catcher.texts.size(), 2);
    EXPECT_TRUE(catcher.texts[1].contains("\"nothing\""));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ov
