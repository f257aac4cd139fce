/*
 * GUI tests for the two annotation windows that share one chart, one interpretation document, one
 * navigation store and one undo stack. MarkerForm edits the group's point markers in its Select,
 * Add, Delete and Move modes and mirrors them in a chart series of numbered callouts and in a
 * list. Section stores views of the chart as frame descriptions, captured by hand or generated
 * every so many metres, and zooms back to them. The fixture draws registration points over traces
 * 1 to 121 and times 0 to -400, with 121 navigation fixes 10 m apart. Tests drive the forms
 * through their press, click and select methods or synthetic Qt mouse events, then check the
 * document, list, series and undo stack.
 */
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QUndoStack>

#include "gui/annotation/marker_form.h"
#include "gui/annotation/section.h"
#include "gui/chart/chart.h"
#include "gui/chart/chart_drag_point_tool.h"
#include "gui/chart/chart_nearest_point_tool.h"
#include "interpretation/interpretation_document.h"
#include "navigation/navigation_store.h"

using namespace ov;

namespace {

// A chart like the viewer's: registration points spanning traces 1..121 and times 0..-400 ms,
// a line 1200 m long in 10 m steps with times, a document and an undo stack.
struct AnnotationFixture : ::testing::Test {
    // The chart whose axes the forms read and zoom, and on which the marker series is drawn.
    Chart chart;
    // Set in SetUp; passed to Section as the series that holds the image's extent.
    ChartSeries* points1 = nullptr;
    // Owns the point markers and frame descriptions that every edit changes; it reports unsaved
    // edits.
    InterpretationDocument document{"/line.jp2"};
    NavigationStore nav;
    QUndoStack undo;

    // Runs before each test, so every form starts on the same axes and navigation.
    void SetUp() override {
        // The chart is sized and shown before any pixel conversion, so that pixelOf and the mouse
        // events refer to real widget positions.
        chart.resize(900, 500);
        // Two points at (1, 0) and (121, -400) set the axis ranges that the Section clamps its
        // zooms to.
        points1 = chart.addSeries(SeriesKind::Points, "Overall Registration Points");
        points1->add(1, 0);
        points1->add(121, -400);
        chart.show();
        chart.refresh();
        const std::size_t n = 121;
        std::vector<double> d(n);
        // Fix i has easting 500000 + 10i, a constant northing, a time 2,500,000 ticks after fix
        // i-1 and a distance of 10i metres. Trace 30 is therefore at 300 m and easting 500300, and
        // the last fix is at 1200 m.
        for (std::size_t i = 0; i < n; ++i) {
            nav.nav_x.push_back(500000 + 10.0 * double(i));
            nav.nav_y.push_back(4000000);
            nav.nav_t.push_back({637000000000000000 + std::int64_t(i) * 2'500'000, {}, 0});
            d[i] = 10.0 * double(i);
        }
        nav.nav_t_oa.assign(n, 0);
        nav.nav_distance_along_track = d;
        // Tests clear HasNav or time_referenced to check what the forms show without navigation or
        // without times.
        nav.HasNav = true;
        nav.time_referenced = true;
    }
    // Converts a chart value to a widget pixel through the axes, rounded to whole pixels, for
    // building mouse events and click events.
    QPoint pixelOf(double x, double y) {
        return QPoint(int(std::lround(chart.bottomAxis().valueToPixel(x))),
                      int(std::lround(chart.leftAxis().valueToPixel(y))));
    }
    // Sends the event straight to the plot widget, so its handlers have run when this returns;
    // held gives the buttons down during a move.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(pos), chart.customPlot()->mapToGlobal(QPointF(pos)), button,
                      held, Qt::NoModifier);
        QApplication::sendEvent(chart.customPlot(), &e);
    }
    // What the viewer does on a left click at chart value (x, y) while the window is shown.
    void click(MarkerForm& form, double x, double y) {
        form.setClick({16.5, -91.25, x, y, traceNumberAt(x)});
        form.RefreshLabels();
        ChartMouseEvent e;
        e.button = Qt::LeftButton;
        e.pixel = pixelOf(x, y);
        e.x = x;
        e.y = y;
        form.tChart1_MouseClick(e);
    }
    // Reads the markers' comments in document order, with an empty string for a marker without
    // one.
    std::vector<std::string> comments() const {
        std::vector<std::string> out;
        for (const auto& m : document.group().pointmarkers) out.push_back(m.comment.value_or(""));
        return out;
    }
};

// The texts the markers series draws at its points (empty: no callout there).
std::vector<QString> pointLabels(const ChartSeries& s) {
    std::vector<QString> out;
    for (int i = 0; i < s.count(); ++i) out.push_back(s.pointLabel(i));
    return out;
}

// Counts the points whose label is non-empty, which is what a shown callout means here.
int calloutsShown(const ChartSeries& s) {
    int n = 0;
    for (int i = 0; i < s.count(); ++i) n += s.pointLabel(i).isEmpty() ? 0 : 1;
    return n;
}

// Builds a marker as the file would hold it, with its trace number taken from traceNumberAt(x) and
// no latitude or longitude.
horizongroupPointmarkers storedMarker(double x, double y, const char* comment) {
    horizongroupPointmarkers m;
    m.xtime = x;
    m.ytime = y;
    m.tracenumber = traceNumberAt(x);
    m.comment = comment;
    return m;
}

}  // namespace

TEST_F(AnnotationFixture, TheFilesMarkersAreOnTheChartBeforeTheWindowIsShown) {
    // Markers already in the document appear in the series and the list as soon as the form is
    // built, labelled index:comment on the chart and index : comment in the list.
    document.group().pointmarkers = {storedMarker(10, -50, "wreck"), storedMarker(30, -80, "pipe")};
    MarkerForm form(chart, document, nav, undo);
    EXPECT_FALSE(form.isVisible());
    const ChartSeries& s = form.markerSeries();
    EXPECT_EQ(s.title(), "Marker Points");
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.x(1), 30);
    EXPECT_EQ(s.y(1), -80);
    EXPECT_EQ(pointLabels(s), (std::vector<QString>{"0:wreck", "1:pipe"}));
    EXPECT_EQ(calloutsShown(s), 2);
    EXPECT_EQ(form.listEntries(), (QStringList{"0 : wreck", "1 : pipe"}));
    EXPECT_EQ(form.mode(), MarkerForm::Mode::Select);
    EXPECT_EQ(form.windowTitle(), "MarkerForm");
    // No click has been made yet, so the distance along track shows the placeholder.
    EXPECT_EQ(form.value(MarkerForm::Value::DistanceAlongTrack), "...");
}

TEST_F(AnnotationFixture, MarkersAddedByClicksAreNumberedAndEveryEditUndoes) {
    MarkerForm form(chart, document, nav, undo);
    form.show();
    form.chooseMode(MarkerForm::Mode::Add);
    // Descriptions with a comma, quotes and non-ASCII UTF-8 text check that the text reaches the
    // document, list and callout unchanged.
    const char* descriptions[] = {"first", "second, \"quoted\"", "dritte \xC3\xBC"};
    const double xs[] = {10.4, 40, 80.6};
    for (int i = 0; i < 3; ++i) {
        form.typeDescription(QString::fromUtf8(descriptions[i]));
        // Each click adds one marker with the description typed before it.
        click(form, xs[i], -100.0 - i);
    }
    EXPECT_EQ(form.listEntries(), (QStringList{"0 : first", "1 : second, \"quoted\"",
                                               QString::fromUtf8("2 : dritte \xC3\xBC")}));
    EXPECT_EQ(pointLabels(form.markerSeries())[2], QString::fromUtf8("2:dritte \xC3\xBC"));
    const auto& m = document.group().pointmarkers;
    ASSERT_EQ(m.size(), 3u);
    // Trace numbers come from traceNumberAt: 10.4 gives 10 and 80.6 gives 81.
    EXPECT_EQ(m[0].tracenumber, 10);
    EXPECT_EQ(m[2].tracenumber, 81);
    // Latitude and longitude come from the click, so both are flagged as present.
    EXPECT_TRUE(m[0].latSpecified && m[0].lonSpecified);
    EXPECT_EQ(m[0].lat, 16.5);
    EXPECT_TRUE(document.hasUnsavedEdits());
    EXPECT_FALSE(form.dragTool().active()) << "Add leaves both tools inactive";
    EXPECT_FALSE(form.nearestTool().active());

    // Each added marker is one undo step, and undoing it updates both the list and the series.
    undo.undo();
    EXPECT_EQ(form.listEntries().size(), 2);
    EXPECT_EQ(form.markerSeries().count(), 2);
    undo.redo();
    EXPECT_EQ(form.markerSeries().count(), 3);
}

TEST_F(AnnotationFixture, DeletingRenumbersInTheListOnTheChartAndInTheDocument) {
    document.group().pointmarkers = {storedMarker(10, -50, "a"), storedMarker(30, -80, "b"),
                                     storedMarker(60, -120, "c"), storedMarker(90, -200, "d")};
    MarkerForm form(chart, document, nav, undo);
    form.show();
    form.chooseMode(MarkerForm::Mode::Delete);
    EXPECT_TRUE(form.nearestTool().active());
    // In Delete mode the nearest-point tool picks the marker closest to the click: (31, -85) is
    // nearest to (30, -80).
    click(form, 31, -85);  // nearest to marker 1
    // The remaining markers are renumbered from 0 in the document order, the list and the
    // callouts.
    EXPECT_EQ(comments(), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(form.listEntries(), (QStringList{"0 : a", "1 : c", "2 : d"}));
    EXPECT_EQ(pointLabels(form.markerSeries()), (std::vector<QString>{"0:a", "1:c", "2:d"}));
    undo.undo();
    EXPECT_EQ(comments(), (std::vector<std::string>{"a", "b", "c", "d"}));

    // Deleting a multi-entry selection is one undo step: a single undo brings all four back.
    form.selectEntries({1, 2});
    form.pressDeleteSelected();
    EXPECT_EQ(comments(), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(form.listEntries(), (QStringList{"0 : a", "1 : d"}));
    undo.undo();
    EXPECT_EQ(form.listEntries().size(), 4);

    // Nothing to delete: an empty selection changes nothing.
    const int edits = undo.count();
    form.selectEntries({});
    form.pressDeleteSelected();
    EXPECT_EQ(undo.count(), edits);
}

TEST_F(AnnotationFixture, SelectingAMarkerShowsItsTraceItsTimeAndItsDescription) {
    document.group().pointmarkers = {storedMarker(10, -50, "wreck"), storedMarker(30, -80, "pipe")};
    MarkerForm form(chart, document, nav, undo);
    form.show();
    // In Select mode a click selects the nearest marker: (29, -70) picks marker 1 at (30, -80).
    click(form, 29, -70);  // Select mode: the nearest marker is 1
    EXPECT_EQ(form.selectedEntries(), std::vector<int>{1});
    EXPECT_EQ(form.description(), "pipe");
    EXPECT_EQ(form.value(MarkerForm::Value::TraceNumber), "30");
    // The time shown is the marker's -80, not the click's -70.
    EXPECT_EQ(form.value(MarkerForm::Value::TimeDownTrace), "-80") << "the marker's own time";
    // Easting, distance and time along track come from fix 30: 500000 + 10 × 30 = 500300, and 10 ×
    // 30 = 300 m.
    EXPECT_EQ(form.value(MarkerForm::Value::LonNorthing), "500300");
    EXPECT_EQ(form.value(MarkerForm::Value::DistanceAlongTrack), "300 m");
    EXPECT_EQ(form.value(MarkerForm::Value::TimeAlongTrack),
              MarkerForm::dateTimeText(nav.nav_t[30]));

    form.selectEntries({0});
    EXPECT_EQ(form.description(), "wreck");
    EXPECT_EQ(form.value(MarkerForm::Value::TraceNumber), "10");
    EXPECT_EQ(undo.count(), 0) << "selecting edits nothing";
}

TEST_F(AnnotationFixture, AClickOnALineWithoutTimeReferenceLeavesTheTimeAlongTrack) {
    // With time_referenced false, trace and distance are still shown (trace 12 is 120 m), but the
    // time along track keeps its placeholder.
    nav.time_referenced = false;
    MarkerForm form(chart, document, nav, undo);
    form.setClick({0, 0, 12, -40, 12});
    form.RefreshLabels();
    EXPECT_EQ(form.value(MarkerForm::Value::TraceNumber), "12");
    EXPECT_EQ(form.value(MarkerForm::Value::TimeDownTrace), "-40");
    EXPECT_EQ(form.value(MarkerForm::Value::DistanceAlongTrack), "120 m");
    EXPECT_EQ(form.value(MarkerForm::Value::TimeAlongTrack), "...");
}

TEST_F(AnnotationFixture, TurningTheLabelsOffHidesTheCalloutsAndKeepsThePoints) {
    document.group().pointmarkers = {storedMarker(10, -50, "wreck")};
    MarkerForm form(chart, document, nav, undo);
    EXPECT_TRUE(form.showMarkerLabels());
    // Turning labels off clears every point's label but keeps the points in the series.
    form.setShowMarkerLabels(false);
    EXPECT_EQ(calloutsShown(form.markerSeries()), 0);
    EXPECT_EQ(form.markerSeries().count(), 1);
    form.setShowMarkerLabels(true);
    EXPECT_EQ(calloutsShown(form.markerSeries()), 1);
}

TEST_F(AnnotationFixture, DraggingAMarkerInMoveModeMovesItsRecordAndUndoPutsItBack) {
    document.group().pointmarkers = {storedMarker(10, -50, "a"), storedMarker(60, -120, "b")};
    MarkerForm form(chart, document, nav, undo);
    form.show();
    form.chooseMode(MarkerForm::Mode::Move);
    EXPECT_TRUE(form.dragTool().active());
    EXPECT_FALSE(form.nearestTool().active());
    // The drag runs from marker b to (75, -150), with a midway move so the tool sees a real drag.
    const QPoint from = pixelOf(60, -120), to = pixelOf(75, -150);
    // Spies on the chart's zoom signal to check that the drag tool, not the chart's zoom
    // rectangle, handled the press.
    QSignalSpy zoomed(&chart, &Chart::zoomed);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(zoomed.count(), 0) << "the drag took the press: no zoom rectangle";
    const auto& b = document.group().pointmarkers[1];
    // The tolerances allow for pixel rounding in the mouse positions; the trace number is
    // recomputed from the new x.
    EXPECT_NEAR(b.xtime, 75, 0.5);
    EXPECT_NEAR(b.ytime, -150, 1.5);
    EXPECT_EQ(b.tracenumber, traceNumberAt(b.xtime));
    EXPECT_EQ(document.group().pointmarkers[0].xtime, 10);
    // The move is one undo step and puts back both the record and the series point.
    undo.undo();
    EXPECT_EQ(document.group().pointmarkers[1].xtime, 60);
    EXPECT_EQ(form.markerSeries().x(1), 60);

    form.hide();
    EXPECT_FALSE(form.dragTool().active()) << "hiding the window deactivates its tools";
    form.show();
    EXPECT_TRUE(form.dragTool().active()) << "and showing it gives the mode its tools back";
}

TEST_F(AnnotationFixture, CaptureRoundsTheViewAndEditKeepsItUnrounded) {
    // Section is given the registration series so its zooms can be held to the image.
    Section sections(chart, *points1, document, nav, undo);
    chart.setVisibleLimits(10.5, 50.5, -300, -100);
    sections.typeDescription("first, \"look\"");
    // Capture stores the visible view: 10.5 and 50.5 are stored as 10 and 50, and the times -300
    // and -100 as they are.
    sections.pressCapture();
    const auto& s = document.group().framedescription;
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].xtimemin, 10);
    EXPECT_EQ(s[0].xtimemax, 50);
    EXPECT_EQ(s[0].ytimemin, -300);
    EXPECT_EQ(s[0].ytimemax, -100);
    EXPECT_EQ(s[0].description, "first, \"look\"");
    EXPECT_EQ(s[0].datecreated.zone, DateTime::Zone::Offset);
    // The list shows the distances of traces 10 and 50 at 10 m per trace, 100 and 500.
    EXPECT_EQ(sections.listEntries(), QStringList{"From  Distance 100 to 500 : first, \"look\""});

    chart.setVisibleLimits(10.5, 50.5, -250, -150);
    sections.typeDescription("edited");
    // This first edit selects entry 0 and zooms to it before reading the view, so it stores the
    // entry's own view again.
    sections.pressEdit();  // selects entry 0 first, which zooms to it
    EXPECT_EQ(s[0].xtimemin, 10);
    EXPECT_EQ(s[0].xtimemax, 50);
    EXPECT_EQ(s[0].ytimemin, -300) << "the zoom to entry 0 came first";
    chart.setVisibleLimits(10.5, 50.5, -250, -150);
    sections.typeDescription("edited");
    // Now that entry 0 is already selected, Edit stores the current view without rounding.
    sections.pressEdit();
    EXPECT_EQ(s[0].xtimemin, 10.5);
    EXPECT_EQ(s[0].xtimemax, 50.5);
    EXPECT_EQ(s[0].ytimemin, -250);
    EXPECT_EQ(sections.listEntries(), QStringList{"From  Distance 100 to 500 : edited"});
    EXPECT_EQ(sections.selectedEntry(), 0);
    // Only the last edit is undone, which brings back the rounded 10 of the first.
    undo.undo();
    EXPECT_EQ(s[0].xtimemin, 10);
}

TEST_F(AnnotationFixture, AutoSectionsOf500MetresOnA1200MetreLineAndTwiceAppends) {
    Section sections(chart, *points1, document, nav, undo);
    EXPECT_EQ(sections.autoDistance(), 500);
    // At 500 m steps a 1200 m line gives three sections, the last one shorter; each stores traces
    // at 10 m per trace, so 500 m becomes trace 50.
    sections.pressGenerateAutoSections();
    EXPECT_EQ(sections.listEntries(), (QStringList{"0 to 500:", "500 to 1000:", "1000 to 1200:"}));
    // Generating again appends another three sections rather than replacing the first three.
    sections.pressGenerateAutoSections();
    const auto& s = document.group().framedescription;
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[3].xtimemin, 0);
    EXPECT_EQ(s[5].xtimemax, 120);
    EXPECT_EQ(s[1].xtimemin, 50);
    EXPECT_EQ(s[1].xtimemax, 100);
    // Generated sections take their time range from the chart's current vertical axis.
    EXPECT_EQ(s[0].ytimemin, chart.leftAxis().minimum());
    // Each generation is one undo step, so one undo removes all three appended sections.
    undo.undo();
    EXPECT_EQ(s.size(), 3u);
    sections.show();  // the list is built again in the one form
    EXPECT_EQ(sections.listEntries()[0], "From  Distance 0 to 500 : ");
    sections.setAutoDistance(0);
    sections.pressGenerateAutoSections();
    EXPECT_EQ(s.size(), 3u) << "a step of 0 generates nothing";
    // Deleting the whole list is one undo step too.
    sections.pressDeleteList();
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(sections.listEntries().isEmpty());
    undo.undo();
    EXPECT_EQ(s.size(), 3u);
}

TEST_F(AnnotationFixture, PreviousAndNextZoomStepByStepAndStopAtTheEnds) {
    Section sections(chart, *points1, document, nav, undo);
    chart.setVisibleLimits(1, 121, -400, 0);
    sections.pressGenerateAutoSections();  // traces 0-50, 50-100, 100-120
    QSignalSpy zoomed(&sections, &Section::zoomed);
    // Next with no selection goes to entry 0. Its stored start at trace 0 is held to the image's
    // first trace, 1.
    sections.pressNext();
    EXPECT_EQ(sections.selectedEntry(), 0);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 1) << "held at the image's left edge";
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 50);
    sections.pressPrevious();
    EXPECT_EQ(sections.selectedEntry(), 0) << "<< on the first entry does nothing";
    sections.pressNext();
    sections.pressNext();
    EXPECT_EQ(sections.selectedEntry(), 2);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 100);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 120);
    const int zooms = int(zoomed.count());
    // The three moves so far each emitted the zoomed signal once; a press that changes nothing
    // emits none.
    EXPECT_EQ(zooms, 3);
    sections.pressNext();
    EXPECT_EQ(sections.selectedEntry(), 2) << ">> on the last entry does nothing";
    EXPECT_EQ(zoomed.count(), zooms);
    sections.pressPrevious();
    EXPECT_EQ(sections.selectedEntry(), 1);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 50);
}

TEST_F(AnnotationFixture, HoldYChangesOnlyTheHorizontalRangeAndZoomsStopAtTheImage) {
    horizongroupFramedescription wide;
    wide.xtimemin = -50;
    wide.xtimemax = 500;
    wide.ytimemin = -900;
    wide.ytimemax = 100;
    wide.description = "beyond";
    horizongroupFramedescription narrow = wide;
    narrow.xtimemin = 20;
    narrow.xtimemax = 30;
    narrow.ytimemin = -60;
    narrow.ytimemax = -40;
    document.group().framedescription = {wide, narrow};
    Section sections(chart, *points1, document, nav, undo);
    // The wide entry reaches past the image on every side, so its zoom is clamped to the image's
    // traces 1 to 121 and times -400 to 0.
    sections.selectEntry(0);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 1);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 121);
    EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -400);
    EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 0);
    EXPECT_EQ(sections.description(), "beyond");
    chart.setVisibleLimits(1, 121, -300, -200);
    // With hold Y on, only the horizontal range follows the entry and the vertical view stays as
    // set.
    sections.setHoldY(true);
    sections.selectEntry(1);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 20);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 30);
    EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -300);
    EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), -200);
}

TEST_F(AnnotationFixture, DeletingTheCurrentSectionAndOldFormEntries) {
    horizongroupFramedescription old;
    // This stored entry has x values far beyond the image's traces; it is listed with the fixed
    // text shown below instead of distances.
    old.xtimemin = 43500.25;
    old.xtimemax = 43500.75;
    old.ytimemin = -10;
    old.ytimemax = -5;
    document.group().framedescription = {old};
    Section sections(chart, *points1, document, nav, undo);
    chart.setVisibleLimits(5, 25, -200, -100);
    sections.pressCapture();
    EXPECT_EQ(sections.listEntries(), (QStringList{"Remove this list entry - old form inpu ",
                                                   "From  Distance 50 to 250 : "}));
    // Delete with no selection removes nothing.
    sections.pressDelete();
    EXPECT_EQ(document.group().framedescription.size(), 2u) << "nothing selected";
    // Selecting the entry leaves the view on the captured 5 to 25.
    sections.selectEntry(0);  // the old entry can be selected; its zoom shows nothing new
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 5);
    sections.pressDelete();
    ASSERT_EQ(document.group().framedescription.size(), 1u);
    EXPECT_EQ(document.group().framedescription[0].xtimemin, 5);
    undo.undo();
    EXPECT_EQ(document.group().framedescription[0].xtimemin, 43500.25);
}

TEST_F(AnnotationFixture, WithoutNavigationTheListStaysEmptyButSectionsAreStored) {
    // With HasNav false, capture still stores a section but the list stays empty; the generate
    // call adds nothing, leaving the one captured section.
    nav.HasNav = false;
    Section sections(chart, *points1, document, nav, undo);
    chart.setVisibleLimits(5, 25, -200, -100);
    sections.pressCapture();
    sections.pressGenerateAutoSections();
    EXPECT_EQ(document.group().framedescription.size(), 1u);
    EXPECT_TRUE(sections.listEntries().isEmpty());
}
