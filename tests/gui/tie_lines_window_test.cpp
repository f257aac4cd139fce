#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "core/interpretation/tie_line_fixtures.h"
#include "gui/chart/chart.h"
#include "gui/interpretation/main_display_window.h"
#include "gui/viewer/ordovik_viewer.h"
#include "message_catcher.h"
#include "viewer_fixture.h"

namespace ov {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The series the tie-lines window drew on the viewer's chart for line k (titled k).
std::vector<ChartSeries*> titled(const Chart& chart, int k) {
    std::vector<ChartSeries*> out;
    for (ChartSeries* s : chart.series())
        if (s->title() == QString::number(k)) out.push_back(s);
    return out;
}

bool allVisible(const std::vector<ChartSeries*>& series, bool visible) {
    for (const ChartSeries* s : series)
        if (s->visible() != visible) return false;
    return !series.empty();
}

class TieLinesWindow : public test::TieLineFiles {
protected:
    void SetUp() override {
        TieLineFiles::SetUp();
        viewer = test::openViewer(reference);
        window = &viewer->tieLinesWindow();
    }
    std::unique_ptr<ORDOVIK_viewer> viewer;
    MainDisplayWindow* window = nullptr;
};

}  // namespace

TEST_F(TieLinesWindow, AddedLinesAreListedDrawnInPlanViewAndMarkedOnTheSection) {
    EXPECT_TRUE(viewer->isButtonEnabled(ViewerButton::Tie));
    viewer->pressButton(ViewerButton::Tie);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "TieLines Display Window");
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    // The plan view starts with the reference track, titled with its file name.
    ASSERT_EQ(window->planView().series().size(), 1u);
    EXPECT_EQ(window->planView().series()[0]->title(), "reference.jp2");
    EXPECT_TRUE(window->planView().legendVisible());

    // The depth labels come back with the viewer's sound speed once lines are added.
    viewer->setSoundSpeed(1600);
    viewer->chart().rightAxis().clearCustomLabels();
    const std::string text = dir_ + "/notes.jp2";
    std::ofstream(text) << "not a JP2 file\n";
    QSignalSpy added(window, &MainDisplayWindow::TieLinesAdded);
    test::MessageCatcher messages;
    EXPECT_EQ(window->addLines({q(lineA), q(lineB), q(shortLine), q(text)}), 4);
    EXPECT_EQ(added.count(), 1);
    EXPECT_FALSE(viewer->chart().rightAxis().customLabels().empty());
    EXPECT_EQ(viewer->chart().rightAxis().title(), "Depth ( m @ 1600 m/s )");

    // One message names every file that gave nothing, and why.
    ASSERT_TRUE(test::waitFor([&] { return !messages.texts.isEmpty(); }));
    ASSERT_EQ(messages.texts.size(), 1);
    const QString said = messages.texts[0];
    EXPECT_TRUE(said.contains(q(shortLine) + ": does not cross reference.jp2"))
        << said.toStdString();
    EXPECT_TRUE(said.contains(q(text) + ": not a JP2 file")) << said.toStdString();
    EXPECT_FALSE(said.contains(q(lineA))) << said.toStdString();

    EXPECT_EQ(window->intersectingEntries(), (QStringList{"0:a.jp2", "1:b.jp2"}));
    EXPECT_TRUE(window->isLineTicked(0));
    EXPECT_TRUE(window->isLineTicked(1));
    EXPECT_TRUE(window->coincidentEntries().isEmpty());

    // Plan view: each line's track and its crossings as circles, both titled with its name.
    const auto& plan = window->planView().series();
    ASSERT_EQ(plan.size(), 5u);
    EXPECT_EQ(plan[1]->title(), "a.jp2");
    EXPECT_EQ(plan[1]->kind(), SeriesKind::Line);
    EXPECT_EQ(plan[2]->title(), "a.jp2");
    EXPECT_EQ(plan[2]->pointerStyle(), PointerStyle::Circle);
    ASSERT_EQ(plan[2]->count(), 1);
    EXPECT_NEAR(plan[2]->x(0), 250.3, 1e-9);  // easting of the crossing
    EXPECT_NEAR(plan[2]->y(0), 0, 1e-9);

    // On the section: a line across it at the crossing trace, the label "m :  trace" turned to
    // read upwards at its top, and the other line's horizons as green labelled points.
    const auto marksA = titled(viewer->chart(), 0);
    ASSERT_EQ(marksA.size(), 3u);
    const ChartSeries* across = marksA[0];
    const RegistrationPoints section = viewer->sectionPoints();
    EXPECT_EQ(across->xValues()[0], 250);
    EXPECT_EQ(across->yValues()[0], section.y1);
    EXPECT_EQ(across->yValues()[1], section.y0);
    const ChartSeries* label = marksA[1];
    ASSERT_EQ(label->count(), 1);
    EXPECT_EQ(label->pointLabel(0), "0 :  74");
    EXPECT_EQ(label->y(0), section.y0);
    EXPECT_EQ(label->labelStyle().rotation, 90);
    const ChartSeries* horizons = marksA[2];
    EXPECT_EQ(horizons->color(), QColor(Qt::green));
    EXPECT_EQ(horizons->labelStyle().callout, 8);
    ASSERT_EQ(horizons->count(), 2);
    EXPECT_EQ(horizons->pointLabel(0), "sea floor, north");
    EXPECT_DOUBLE_EQ(horizons->y(0), -20 + 74 * (-10.0 / 99));
    EXPECT_EQ(horizons->pointLabel(1), "reflector \"2\"");
    // b.jp2 has no interpretation: its crossing comes without horizons.
    const auto marksB = titled(viewer->chart(), 1);
    ASSERT_EQ(marksB.size(), 2u);
    EXPECT_EQ(marksB[1]->pointLabel(0), "1 :  50");
    // The labels are drawn: the chart renders with them.
    viewer->resize(900, 400);
    EXPECT_FALSE(viewer->chart().toImage().isNull());
}

TEST_F(TieLinesWindow, UntickingALineHidesItUntilTickedAndHidingTheWindowHidesTheMarks) {
    test::MessageCatcher messages;
    viewer->pressButton(ViewerButton::Tie);
    window->addLines({q(lineA), q(lineB)});
    const auto& plan = window->planView().series();
    ASSERT_EQ(plan.size(), 5u);

    window->setLineTicked(0, false);
    EXPECT_TRUE(allVisible(titled(viewer->chart(), 0), false));
    EXPECT_FALSE(plan[1]->visible());
    EXPECT_FALSE(plan[2]->visible());
    EXPECT_TRUE(allVisible(titled(viewer->chart(), 1), true));
    EXPECT_TRUE(plan[3]->visible());
    window->setLineTicked(0, true);
    EXPECT_TRUE(allVisible(titled(viewer->chart(), 0), true));
    EXPECT_TRUE(plan[1]->visible());

    // Without the option, hiding the window leaves the marks.
    viewer->pressButton(ViewerButton::Tie);
    ASSERT_FALSE(window->isVisible());
    EXPECT_TRUE(allVisible(titled(viewer->chart(), 0), true));
    viewer->pressButton(ViewerButton::Tie);

    // With it, they go with the window and come back with it, but an unticked line stays hidden.
    window->setHideTieLines(true);
    EXPECT_TRUE(window->hideTieLines());
    window->setLineTicked(1, false);
    viewer->pressButton(ViewerButton::Tie);
    EXPECT_TRUE(allVisible(titled(viewer->chart(), 0), false));
    EXPECT_TRUE(allVisible(titled(viewer->chart(), 1), false));
    viewer->pressButton(ViewerButton::Tie);
    EXPECT_TRUE(allVisible(titled(viewer->chart(), 0), true));
    EXPECT_TRUE(allVisible(titled(viewer->chart(), 1), false));
    // Minimised and restored alike.
    window->showMinimized();
    EXPECT_TRUE(allVisible(titled(viewer->chart(), 0), false));
    window->showNormal();
    EXPECT_TRUE(allVisible(titled(viewer->chart(), 0), true));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
}

TEST_F(TieLinesWindow, CoincidentAndRepeatedLinesAreListedOrNamedButNotMarked) {
    test::MessageCatcher messages;
    window->addLines({q(reference), q(lineA), q(lineA)});
    EXPECT_EQ(window->coincidentEntries(), QStringList{"reference.jp2"});
    EXPECT_EQ(window->intersectingEntries(), QStringList{"0:a.jp2"});
    ASSERT_TRUE(test::waitFor([&] { return !messages.texts.isEmpty(); }));
    EXPECT_TRUE(messages.texts[0].contains(q(lineA) + ": already listed"));
    // Only a.jp2's marks are on the section.
    int marks = 0;
    for (const ChartSeries* s : viewer->chart().series()) marks += s->title() == "0";
    EXPECT_EQ(marks, 3);
    EXPECT_TRUE(titled(viewer->chart(), 1).empty());
}

TEST_F(TieLinesWindow, CancellingStopsBeforeTheNextFileAndStillRelabels) {
    test::MessageCatcher messages;
    QSignalSpy added(window, &MainDisplayWindow::TieLinesAdded);
    // The user presses Cancel while the first file is being added.
    QTimer::singleShot(0, window, [this] {
        if (auto* progress = window->findChild<QProgressDialog*>()) progress->cancel();
    });
    const int handled = window->addLines({q(lineA), q(lineB), q(shortLine)});
    EXPECT_LT(handled, 3);
    EXPECT_EQ(window->intersectingEntries().size(), handled);
    EXPECT_EQ(added.count(), 1);
    ASSERT_TRUE(test::waitFor([&] { return !messages.texts.isEmpty(); }));
    EXPECT_TRUE(messages.texts[0].contains("Cancelled")) << messages.texts[0].toStdString();
}

TEST_F(TieLinesWindow, MarksFollowARelevelAndLeaveTheChartWhenTheWindowCloses) {
    test::MessageCatcher messages;
    viewer->applyShift(15);
    window->addLines({q(lineA)});
    auto marks = titled(viewer->chart(), 0);
    ASSERT_EQ(marks.size(), 3u);
    // Added after the shift: drawn on the section where it now stands.
    EXPECT_EQ(marks[0]->yValues()[1], viewer->sectionPoints().y0);
    viewer->applyShift(5);
    EXPECT_EQ(marks[0]->yValues()[1], viewer->sectionPoints().y0);
    EXPECT_EQ(marks[1]->pointLabel(0), "0 :  74");  // texts stay with their moved points

    window->close();
    EXPECT_TRUE(titled(viewer->chart(), 0).empty());
    EXPECT_TRUE(window->annotations(0).empty());
}

}  // namespace ov
