/*
 * Tests the viewer's marker and section windows against the interpretation document behind them.
 * Each test builds a line with quietLine, sometimes with a stored marker document, then opens a
 * viewer. It drives the buttons, the marker form, the sections window and mouse clicks at chart
 * values. It then checks the document, the chart's marker series, the list entries, the undo stack
 * and the window title's trailing '*'. Saved state is checked by reopening the same path after the
 * first viewer's scope has closed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QUndoStack>
#include <cmath>

#include "gui/annotation/marker_form.h"
#include "gui/annotation/section.h"
#include "gui/chart/chart.h"
#include "gui/chart/chart_series.h"
#include "gui/interpretation/digitizer.h"
#include "gui/viewer/ordovik_viewer.h"
#include "interpretation/horizon_loading.h"
#include "interpretation/horizon_saving.h"
#include "interpretation/interpretation_document.h"
#include "viewer_fixture.h"

using namespace ov;

using test::lineFile;
using test::Mouse;
using test::ShownViewer;

namespace {

// Builds one point marker whose trace number is x rounded to the nearest integer, with halves
// rounded away from zero (100.4 gives 100, 2.5 gives 3).
horizongroupPointmarkers marker(double x, double y, const char* comment) {
    horizongroupPointmarkers m;
    m.xtime = x;
    m.ytime = y;
    m.tracenumber = std::int32_t(std::lround(x));
    m.comment = comment;
    return m;
}

// Builds a document with exactly one group, version "2.0", holding the given markers in order; the
// markers vector is moved in.
horizontoplevel documentWith(std::vector<horizongroupPointmarkers> markers) {
    horizontoplevel doc;
    doc.group.resize(1);
    doc.group[0].version = "2.0";
    doc.group[0].pointmarkers = std::move(markers);
    return doc;
}

// A line without the automatic bottom pick (no water depth), so opening it writes nothing.
std::string quietLine(const std::string& name, std::optional<horizontoplevel> doc = {}) {
    // lineFile builds a file only when its path does not exist yet, so the tweak takes effect only
    // the first time a name is used in a run.
    return lineFile(name, [&](test::OrdovikFileParams& p) {
        p.traces.waterDepth = 0;
        p.traces.waterDepthStep = 0;
        p.hxml = doc;
    });
}

// Gives the comments in stored order; a marker without a comment gives an empty string.
std::vector<std::string> comments(ORDOVIK_viewer& v) {
    std::vector<std::string> out;
    for (const auto& m : v.document().group().pointmarkers) out.push_back(m.comment.value_or(""));
    return out;
}

// Gives the series' labels in point order; the tests expect them as "index:comment".
QStringList chartLabels(const ChartSeries& s) {
    QStringList out;
    for (int i = 0; i < s.count(); ++i) out << s.pointLabel(i);
    return out;
}

// Gives the first action bound to the platform's Save key sequence, or nullptr when the widget has
// none.
QAction* saveAction(QWidget& w) {
    for (QAction* a : w.actions())
        if (a->shortcut() == QKeySequence(QKeySequence::Save)) return a;
    return nullptr;
}

}  // namespace

// The markers come from the file at open, before any show, and their labels are numbered from 0.
TEST(ViewerAnnotation, TheFilesMarkersAreOnTheChartFromTheStartAndTheWindowsHideTheDigitizer) {
    auto v = test::openViewer(quietLine(
        "annotated.jp2", documentWith({marker(100, -5, "wreck"), marker(300, -20, "pipe")})));
    const ChartSeries& s = v->markerWindow().markerSeries();
    EXPECT_FALSE(v->markerWindow().isVisible());
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.x(1), 300);
    EXPECT_EQ(chartLabels(s), (QStringList{"0:wreck", "1:pipe"}));

    ASSERT_TRUE(v->isButtonEnabled(ViewerButton::Markers));
    ASSERT_TRUE(v->isButtonEnabled(ViewerButton::Section));
    v->pressButton(ViewerButton::Section);
    EXPECT_TRUE(v->sectionsWindow().isVisible());
    v->pressButton(ViewerButton::Section);
    EXPECT_FALSE(v->sectionsWindow().isVisible());

    v->pressButton(ViewerButton::Horizons);
    ASSERT_TRUE(v->digitizerWindow().isVisible());
    v->pressButton(ViewerButton::Markers);
    EXPECT_TRUE(v->markerWindow().isVisible());
    EXPECT_FALSE(v->digitizerWindow().isVisible()) << "the markers window hides the digitizer";
    // zoomAllowed was false while the digitizer was up, and opening the markers window does not
    // turn it back on.
    EXPECT_FALSE(v->chart().zoomAllowed()) << "and leaves the mouse zoom as it was";
    v->pressButton(ViewerButton::Horizons);
    EXPECT_TRUE(v->digitizerWindow().isVisible());
    EXPECT_FALSE(v->markerWindow().isVisible()) << "the digitizer hides the markers window";
    // Closes the digitizer, then opens and closes the markers window again.
    v->pressButton(ViewerButton::Horizons);
    v->pressButton(ViewerButton::Markers);
    v->pressButton(ViewerButton::Markers);
    EXPECT_FALSE(v->markerWindow().isVisible());
}

TEST(ViewerAnnotation, MarkersClickedOnTheSectionAreSavedReopenedAndUndone) {
    const std::string path = quietLine("markers-saved.jp2");
    {
        ShownViewer v(path);
        Mouse mouse{*v.v};
        MarkerForm& form = v->markerWindow();
        // A click while the window is hidden fills its labels and adds nothing.
        mouse.click(50, -10);
        // The click at x 50 shows trace number 50 even though the window is hidden.
        EXPECT_EQ(form.value(MarkerForm::Value::TraceNumber), "50");
        EXPECT_TRUE(v->document().group().pointmarkers.empty());

        v->pressButton(ViewerButton::Markers);
        form.chooseMode(MarkerForm::Mode::Add);
        form.typeDescription("wreck, \"large\"");
        mouse.click(100, -10);
        form.typeDescription("pipe");
        mouse.click(400, -30);
        EXPECT_EQ(comments(*v.v), (std::vector<std::string>{"wreck, \"large\"", "pipe"}));
        const auto& m = v->document().group().pointmarkers;
        // The stored latitude and longitude must equal the readout at the marker's own chart
        // position.
        const auto readout = v->readoutAt(m[0].xtime, m[0].ytime);
        ASSERT_TRUE(readout);
        EXPECT_TRUE(m[0].latSpecified && m[0].lonSpecified);
        EXPECT_EQ(m[0].lat, readout->latitude);
        EXPECT_EQ(m[0].lon, readout->longitude);
        // Allows 1 trace of slack, since Mouse::at rounds chart values to whole pixels.
        EXPECT_NEAR(m[0].tracenumber, 100, 1);
        EXPECT_TRUE(v->windowTitle().endsWith('*'));

        // Move mode: dragging a point moves its marker (the press is not a zoom rectangle),
        // and one undo takes the whole drag back.
        form.chooseMode(MarkerForm::Mode::Move);
        const bool zoomed = v->chart().isZoomed();
        // The press starts exactly on the second marker, so it picks that marker rather than
        // starting a zoom rectangle.
        mouse.drag({{m[1].xtime, m[1].ytime}, {425, -35}, {450, -40}});
        EXPECT_EQ(v->chart().isZoomed(), zoomed);
        EXPECT_NEAR(m[1].xtime, 450, 1);
        EXPECT_NEAR(m[1].ytime, -40, 1);
        EXPECT_EQ(m[1].tracenumber, traceNumberAt(m[1].xtime));
        // One undo must return the marker to 400, so the whole drag counts as a single step on the
        // stack.
        v->undoStack().undo();
        EXPECT_NEAR(m[1].xtime, 400, 1);
        EXPECT_EQ(form.markerSeries().x(1), m[1].xtime);

        // Ctrl+S reaches the markers window: the viewer's save.
        QAction* save = saveAction(form);
        ASSERT_TRUE(save);
        save->trigger();
        // Saving marks the stack clean and drops the '*' from the title.
        EXPECT_TRUE(v->undoStack().isClean());
        EXPECT_FALSE(v->windowTitle().endsWith('*'));

        // Undo after the save: the file's state is no longer shown; redo is it again.
        form.chooseMode(MarkerForm::Mode::Delete);
        // This click lands near the first marker at (100, -10) and removes it; the list renumbers
        // the remaining entry from 0.
        mouse.click(101, -11);
        EXPECT_EQ(comments(*v.v), std::vector<std::string>{"pipe"});
        EXPECT_EQ(form.listEntries(), QStringList{"0 : pipe"});
        v->undoStack().undo();
        EXPECT_TRUE(v->undoStack().isClean());
        EXPECT_EQ(form.listEntries(), (QStringList{"0 : wreck, \"large\"", "1 : pipe"}));
    }
    // The deletion was undone, so the file holds both markers, with the comma and quotes of the
    // first comment intact.
    auto again = test::openViewer(path);
    EXPECT_EQ(comments(*again), (std::vector<std::string>{"wreck, \"large\"", "pipe"}));
    EXPECT_EQ(chartLabels(again->markerWindow().markerSeries()),
              (QStringList{"0:wreck, \"large\"", "1:pipe"}));
    EXPECT_EQ(again->markerWindow().listEntries(),
              (QStringList{"0 : wreck, \"large\"", "1 : pipe"}));
}

TEST(ViewerAnnotation, SectionsZoomWithTheDeferredRefreshAndAreSavedWithTheFile) {
    const std::string path = quietLine("sections-saved.jp2");
    {
        ShownViewer v(path);
        Section& w = v->sectionsWindow();
        v->pressButton(ViewerButton::Section);
        // Settling first lets the deferred refresh run, so the captured section takes the range 50
        // to 150.
        v->ZoomTo(50, 150, -15, -5);
        v.settle();
        w.typeDescription("from 50, \"to\" 150");
        w.pressCapture();
        EXPECT_TRUE(v->windowTitle().endsWith('*'));
        // Auto sections are added after the captured one; with a 500 spacing over 600 traces there
        // are at least two.
        w.setAutoDistance(500);
        w.pressGenerateAutoSections();
        const auto& s = v->document().group().framedescription;
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(s[1].xtimemin, 0) << "the first auto section starts at the first trace";
        // The decode count is taken here, so the later check shows that selecting a section
        // decoded the window again.
        const int decodes = v->windowDecodes();

        // Zooming out to the whole line first means selecting entry 0 really changes the axes.
        v->ZoomTo(1, 600, -300, 0);
        v.settle();
        w.selectEntry(0);
        EXPECT_TRUE(v->refreshPending()) << "a zoom to a section draws with the deferred refresh";
        EXPECT_DOUBLE_EQ(v->chart().bottomAxis().minimum(), 50);
        EXPECT_DOUBLE_EQ(v->chart().bottomAxis().maximum(), 150);
        EXPECT_EQ(w.description(), "from 50, \"to\" 150");
        v.settle();
        EXPECT_GT(v->windowDecodes(), decodes);

        // After a save, deleting every section and then undoing brings the stack back to clean.
        ASSERT_TRUE(v->saveInterpretation());
        EXPECT_TRUE(v->undoStack().isClean());
        w.pressDeleteList();
        EXPECT_TRUE(s.empty());
        v->undoStack().undo();
        EXPECT_TRUE(v->undoStack().isClean());
    }
    auto again = test::openViewer(path);
    const auto& s = again->document().group().framedescription;
    // The reopened file keeps the captured section first, with its range and description.
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[0].description, "from 50, \"to\" 150");
    EXPECT_EQ(s[0].xtimemin, 50);
    EXPECT_EQ(s[0].xtimemax, 150);
    const QStringList entries = again->sectionsWindow().listEntries();
    ASSERT_EQ(entries.size(), int(s.size()));
    // List entries start with "From  Distance " and end with " : " plus the description.
    EXPECT_TRUE(entries[0].startsWith("From  Distance ")) << entries[0].toStdString();
    EXPECT_TRUE(entries[0].endsWith(" : from 50, \"to\" 150")) << entries[0].toStdString();
}

TEST(ViewerAnnotation, AReloadAndARelevelShiftRedrawTheMarkersAndSectionsFromTheDocument) {
    const std::string path = quietLine("markers-reload.jp2", documentWith({marker(100, -5, "a")}));
    ShownViewer v(path);
    MarkerForm& form = v->markerWindow();
    // Another program stores other markers and sections; the reload shows them.
    {
        // A second document on the same path overwrites its markers and sections; it goes out of
        // scope before the viewer reloads.
        InterpretationDocument other(path);
        other.horizon_master = documentWith({marker(10, -2, "b"), marker(20, -3, "c")});
        horizongroupFramedescription f;
        f.xtimemin = 10;
        f.xtimemax = 20;
        f.ytimemin = -10;
        f.ytimemax = -1;
        f.description = "reloaded";
        other.group().framedescription = {f};
        ASSERT_TRUE(SaveHorizons(other));
    }
    // Reloading replaces the viewer's markers and sections with the file's, both in the list and
    // on the chart.
    v->digitizerWindow().OpenHorizonData();
    EXPECT_EQ(form.listEntries(), (QStringList{"0 : b", "1 : c"}));
    EXPECT_EQ(chartLabels(form.markerSeries()), (QStringList{"0:b", "1:c"}));
    ASSERT_EQ(v->sectionsWindow().listEntries().size(), 1);
    EXPECT_TRUE(v->sectionsWindow().listEntries()[0].endsWith(" : reloaded"));

    // A shift moves the stored markers; their points follow, and come back with the undo.
    v->applyShift(v->shiftMsec() + 4);
    const auto& m = v->document().group().pointmarkers;
    EXPECT_EQ(form.markerSeries().y(0), m[0].ytime);
    EXPECT_NE(m[0].ytime, -2);
    // One undo restores the marker's stored -2 and its point on the chart.
    v->undoStack().undo();
    EXPECT_EQ(m[0].ytime, -2);
    EXPECT_EQ(form.markerSeries().y(0), -2);
}
