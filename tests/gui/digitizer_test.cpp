#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <cmath>
#include <filesystem>

#include "gui/chart/chart.h"
#include "gui/chart/chart_series.h"
#include "gui/display/relevel.h"
#include "gui/interpretation/digitizer.h"
#include "gui/viewer/ordovik_viewer.h"
#include "interpretation/horizon_loading.h"
#include "interpretation/section_time_scale.h"
#include "message_catcher.h"
#include "support/test_data.h"
#include "viewer_fixture.h"

using namespace ov;

using test::lineFile;
using test::Mouse;
using test::ShownViewer;

namespace {

const Picks& picksOf(ORDOVIK_viewer& v, std::size_t horizon) {
    return v.document().horizons().at(horizon).picks;
}

// A line without the automatic bottom pick (no water depth), so the test's horizons are alone.
std::string quietLine(const std::string& name) {
    return lineFile(name, [](test::OrdovikFileParams& p) {
        p.traces.waterDepth = 0;
        p.traces.waterDepthStep = 0;
    });
}

}  // namespace

TEST(Digitizer, TwoHorizonsDigitisedEditedUndoneSavedAndReopenedComeBackExactly) {
    const std::string path = quietLine("digitise.jp2");
    Picks savedA, savedB;
    {
        ShownViewer v(path);
        Mouse mouse{*v.v};
        ASSERT_TRUE(v->isButtonEnabled(ViewerButton::Horizons));
        v->pressButton(ViewerButton::Horizons);
        digitizer& d = v->digitizerWindow();
        ASSERT_TRUE(d.isVisible());
        EXPECT_FALSE(v->chart().zoomAllowed());
        EXPECT_EQ(d.mode(), digitizer::Mode::add);
        EXPECT_TRUE(v->document().horizons().empty());

        // Horizon A: traced by dragging, then broken, then one more piece by clicks.
        d.typeName("A");
        d.AddHorizon();
        ASSERT_EQ(v->document().horizons().size(), 1u);
        mouse.drag({{50, -50}, {80, -60}, {110, -70}, {140, -80}, {170, -90}});
        const Picks traced = picksOf(*v.v, 0);
        ASSERT_EQ(traced.size(), 4u);  // the press adds nothing; every move adds one
        EXPECT_NEAR(traced[0].x, 80, 1.5);
        EXPECT_NEAR(traced[3].y, -90, 2);
        d.pressBreak();
        d.pressBreak();  // never two breaks in a row
        ASSERT_EQ(picksOf(*v.v, 0).size(), 5u);
        EXPECT_TRUE(picksOf(*v.v, 0)[4].line_break);
        mouse.click(300, -150);
        mouse.click(400, -160);
        ASSERT_EQ(picksOf(*v.v, 0).size(), 7u);
        // The line shows the break as a gap.
        ChartSeries* lineA = d.line(0);
        ASSERT_NE(lineA, nullptr);
        EXPECT_TRUE(std::isnan(lineA->y(4)));
        EXPECT_DOUBLE_EQ(lineA->y(5), picksOf(*v.v, 0)[5].y);

        // Horizon B by clicks.
        d.typeName("B");
        d.AddHorizon();
        for (double x : {100.0, 250.0, 450.0}) mouse.click(x, -200 - x / 10);
        ASSERT_EQ(picksOf(*v.v, 1).size(), 3u);
        EXPECT_EQ(d.horizonEntries(), (QStringList{"A", "B"}));

        // Move: one drag of the middle pick is one undo step.
        d.setMode(digitizer::Mode::move);
        EXPECT_GT(d.line(1)->pointerSize(), 0);  // symbols shown while editing
        const horizonpick middle = picksOf(*v.v, 1)[1];
        const int before = v->undoStack().count();
        mouse.drag(
            {{middle.x, middle.y}, {middle.x + 10, middle.y - 5}, {middle.x + 20, middle.y - 10}});
        EXPECT_EQ(v->undoStack().count(), before + 1);
        EXPECT_NEAR(picksOf(*v.v, 1)[1].x, middle.x + 20, 1.5);
        EXPECT_NEAR(picksOf(*v.v, 1)[1].y, middle.y - 10, 2);

        // Delete the last pick of B, insert after the first pick of A.
        d.setMode(digitizer::Mode::del);
        const horizonpick lastB = picksOf(*v.v, 1)[2];
        mouse.click(lastB.x + 2, lastB.y);
        ASSERT_EQ(picksOf(*v.v, 1).size(), 2u);
        d.selectHorizon(0);
        d.setMode(digitizer::Mode::insert);
        const Picks beforeInsert = picksOf(*v.v, 0);
        mouse.click(beforeInsert[0].x, beforeInsert[0].y);
        ASSERT_EQ(picksOf(*v.v, 0).size(), 8u);
        EXPECT_DOUBLE_EQ(picksOf(*v.v, 0)[1].x, (beforeInsert[0].x + beforeInsert[1].x) / 2);

        // Undo with the keyboard takes the insert back, redo puts it again, undo once more.
        EXPECT_TRUE(v->windowTitle().endsWith("*"));
        QTest::keyClick(v.v.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(picksOf(*v.v, 0), beforeInsert);
        QTest::keyClick(v.v.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(picksOf(*v.v, 0).size(), 8u);
        v->undoStack().undo();
        EXPECT_EQ(picksOf(*v.v, 0), beforeInsert);
        EXPECT_EQ(d.line(0)->count(), 7);

        ASSERT_TRUE(d.SaveHorizons());
        EXPECT_FALSE(v->windowTitle().endsWith("*"));
        EXPECT_FALSE(v->hasUnsavedEdits());
        savedA = picksOf(*v.v, 0);
        savedB = picksOf(*v.v, 1);
        // Hidden: back to add mode, zooming with the mouse allowed again.
        v->pressButton(ViewerButton::Horizons);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(v->chart().zoomAllowed());
        EXPECT_EQ(d.mode(), digitizer::Mode::add);
        v->close();  // clean: no question
    }
    ShownViewer again(path);
    ASSERT_EQ(again->document().horizons().size(), 2u);
    EXPECT_EQ(picksOf(*again.v, 0), savedA);
    EXPECT_EQ(picksOf(*again.v, 1), savedB);
    EXPECT_EQ(again->digitizerWindow().horizonEntries(), (QStringList{"A", "B"}));
}

TEST(Digitizer, HorizonsAddedDeletedAndEditedAreUndoneLikePicks) {
    ShownViewer v(quietLine("horizon-edits.jp2"));
    digitizer& d = v->digitizerWindow();
    v->pressButton(ViewerButton::Horizons);
    for (int i = 0; i < 3; ++i) {
        d.typeName("");  // the box shows the name of the horizon just added
        d.AddHorizon();
    }
    // An empty name box names the horizon by its index.
    EXPECT_EQ(d.horizonEntries(), (QStringList{"horizon 0", "horizon 1", "horizon 2"}));
    Mouse{*v.v}.click(200, -100);
    d.selectHorizon(0);
    d.chooseColour(QColor(0, 128, 255));
    d.typeName("Top");
    d.typeDescription("sea floor");
    d.pressEdit();
    EXPECT_EQ(*v->document().horizons()[0].horizon_name, "Top");
    EXPECT_EQ(d.horizonEntries()[0], "Top : Color [A=255, R=0, G=128, B=255]");
    EXPECT_EQ(d.line(0)->color(), QColor(0, 128, 255));
    d.pressDelete();
    EXPECT_EQ(v->document().horizons().size(), 2u);
    // The pick of the third horizon outlives the delete (the document holds it, not the lines).
    EXPECT_EQ(picksOf(*v.v, 1).size(), 1u);

    v->undoStack().undo();  // delete
    ASSERT_EQ(v->document().horizons().size(), 3u);
    EXPECT_EQ(*v->document().horizons()[0].horizon_name, "Top");
    v->undoStack().undo();  // edit
    EXPECT_EQ(*v->document().horizons()[0].horizon_name, "horizon 0");
    EXPECT_EQ(d.line(0)->color(), QColor(Qt::red));
    while (v->undoStack().canUndo()) v->undoStack().undo();
    EXPECT_TRUE(v->document().horizons().empty());
    EXPECT_EQ(d.lineCount(), 0u);
    EXPECT_FALSE(v->hasUnsavedEdits());  // back where the file is
}

TEST(Digitizer, ClosingOrRefreshingWithUnsavedEditsAsksAndCancelKeepsThem) {
    const std::string path = quietLine("unsaved.jp2");
    auto v = std::make_unique<ShownViewer>(path);
    ORDOVIK_viewer& viewer = *v->v;
    viewer.pressButton(ViewerButton::Horizons);
    viewer.digitizerWindow().AddHorizon();
    Mouse{viewer}.click(100, -100);
    EXPECT_EQ(viewer.windowTitle(), "unsaved.jp2*");
    {
        test::MessageCatcher answer(QMessageBox::Cancel);
        viewer.close();
        ASSERT_FALSE(answer.texts.isEmpty());
        EXPECT_TRUE(answer.texts.front().contains("not saved"));
    }
    EXPECT_TRUE(viewer.isVisible());
    {
        test::MessageCatcher answer(QMessageBox::Cancel);
        viewer.pressButton(ViewerButton::Refresh);
        ASSERT_EQ(answer.texts.size(), 1);
    }
    EXPECT_EQ(viewer.document().horizons().size(), 1u);
    {
        // Discard on Refresh: the document comes again from the file, which has nothing.
        test::MessageCatcher answer(QMessageBox::Discard);
        viewer.pressButton(ViewerButton::Refresh);
    }
    EXPECT_TRUE(viewer.document().horizons().empty());
    EXPECT_EQ(viewer.undoStack().count(), 0);
    EXPECT_EQ(viewer.windowTitle(), "unsaved.jp2");

    viewer.digitizerWindow().AddHorizon();
    {
        test::MessageCatcher answer(QMessageBox::Save);
        viewer.close();
    }
    EXPECT_FALSE(viewer.isVisible());
    v.reset();
    EXPECT_EQ(OpenHorizonData(path, test::openViewer(path)->record()).horizons().size(), 1u);
}

TEST(Digitizer, ASaveThatCannotWriteSaysWhyAndKeepsTheEdits) {
    const std::string dir = test::makeTempDir("ordovik-digitizer-gone-");
    const std::string path = dir + "/gone.jp2";
    std::filesystem::copy_file(quietLine("gone-source.jp2"), path);
    ShownViewer v(path);
    v->digitizerWindow().AddHorizon();
    std::filesystem::remove(path);
    test::MessageCatcher answer;
    EXPECT_FALSE(v->digitizerWindow().SaveHorizons());
    ASSERT_EQ(answer.texts.size(), 1);
    EXPECT_TRUE(answer.texts.front().contains("not saved"));
    EXPECT_EQ(v->document().horizons().size(), 1u);
    EXPECT_TRUE(v->hasUnsavedEdits());
    EXPECT_FALSE(std::filesystem::exists(path));  // nothing made in its place
}

TEST(Digitizer, AnUnreadableInterpretationWarnsOnceAndIsReplacedOnlyWhenTheUserAgrees) {
    const std::string path = lineFile("unreadable.jp2", [](test::OrdovikFileParams& p) {
        p.trailingBoxes.push_back({"hxml", std::string("\x1f\x8b not gzip at all", 19)});
    });
    const std::string bytes = test::readFile(path);
    test::MessageCatcher no(QMessageBox::No);
    {
        ShownViewer v(path);
        ASSERT_TRUE(test::waitFor([&] { return !no.texts.isEmpty(); }));
        EXPECT_TRUE(no.texts.front().contains("could not be read"));
        // No automatic bottom pick was saved over it.
        EXPECT_EQ(test::readFile(path), bytes);
        v->digitizerWindow().AddHorizon();
        EXPECT_FALSE(v->digitizerWindow().SaveHorizons());
        EXPECT_EQ(no.texts.size(), 2);
        EXPECT_TRUE(no.texts.back().contains("Replace it?"));
        EXPECT_EQ(test::readFile(path), bytes);
        v->undoStack().clear();  // leave without a question
        v->undoStack().setClean();
    }
    EXPECT_EQ(no.texts.size(), 2);  // warned once for the opening
}

TEST(Digitizer, TheClickReadoutAndPositionSentenceGoToTheStatusLineAndTheHook) {
    ShownViewer v(quietLine("readout.jp2"));
    QSignalSpy hook(v.v.get(), &ORDOVIK_viewer::sectionClicked);
    test::MessageCatcher boxes;
    Mouse{*v.v}.click(120, -100);
    ASSERT_EQ(hook.count(), 1);
    const auto readout = hook[0][1].value<TraceReadout>();
    EXPECT_EQ(readout.trace, 120u);
    EXPECT_TRUE(v->statusText().contains(" Trace : 120"));
    EXPECT_TRUE(v->statusText().contains("$GPGGA,"));
    QTest::qWait(30);
    EXPECT_TRUE(boxes.texts.isEmpty());  // never a message box
    // Without the digitizer shown, a click adds nothing.
    EXPECT_TRUE(v->document().horizons().empty());
}

TEST(Digitizer, ASavedShiftReopensWithTheSectionAndThePicksWhereTheyWereDrawn) {
    const std::string path = lineFile("shift-save.jp2", [](test::OrdovikFileParams& p) {
        p.image.height = 400;
        p.traces.sampleIntervalUs = 1000;
        p.traces.waterDepth = 0;
        p.traces.waterDepthStep = 0;
    });
    horizonpick drawn;
    {
        ShownViewer v(path);
        v->pressButton(ViewerButton::Horizons);
        v->digitizerWindow().AddHorizon();
        Mouse{*v.v}.click(100, -100.5);
        drawn = picksOf(*v.v, 0)[0];
        Relevel& r = v->relevelWindow();
        ASSERT_TRUE(r.saveAvailable());
        r.typeShift(30);
        r.pressApply();
        EXPECT_DOUBLE_EQ(v->sectionPoints().y0, 30);
        EXPECT_DOUBLE_EQ(picksOf(*v.v, 0)[0].y, drawn.y + 30);
        // The shift is an edit like the others: undone, the picks are back to the bit.
        v->undoStack().undo();
        EXPECT_DOUBLE_EQ(v->sectionPoints().y0, 0);
        EXPECT_EQ(picksOf(*v.v, 0)[0], drawn);
        v->undoStack().redo();
        {
            test::MessageCatcher ok(QMessageBox::Ok);
            r.pressSave();
            ASSERT_TRUE(test::waitFor([&] { return !v->hasUnsavedEdits(); }));
        }
    }
    ShownViewer reopened(path);
    EXPECT_DOUBLE_EQ(reopened->sectionPoints().y0, 30);
    EXPECT_DOUBLE_EQ(reopened->relevelWindow().shiftMsec(), 30);
    ASSERT_EQ(reopened->document().horizons().size(), 1u);
    EXPECT_DOUBLE_EQ(picksOf(*reopened.v, 0)[0].y, drawn.y + 30);
    EXPECT_EQ(picksOf(*reopened.v, 0)[0].x, drawn.x);
}

TEST(Digitizer, TheBottomPickOfAFileThatCannotBeWrittenStaysInMemoryWithANoteNotABox) {
    const std::string path = lineFile("held.jp2");  // water depth in the headers: a bottom pick
    const std::string bytes = test::readFile(path);
    // Another program holds the file (a lock works for root too, unlike permission bits).
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    test::MessageCatcher boxes;
    {
        ShownViewer v(path);
        ASSERT_EQ(v->document().horizons().size(), 1u);
        EXPECT_EQ(*v->document().horizons()[0].horizon_name, "Bottom pick");
        EXPECT_TRUE(v->statusText().contains("kept in memory only"))
            << v->statusText().toStdString();
        EXPECT_FALSE(v->hasUnsavedEdits());  // made again at every opening: nothing to ask
        QTest::qWait(30);
    }
    EXPECT_TRUE(boxes.texts.isEmpty());
    ::close(fd);
    EXPECT_EQ(test::readFile(path), bytes);
}

TEST(Digitizer, APickClickTracksTheReflectorIntoTheSelectedHorizonAsOneUndoStep) {
    // A dipping reflector: a wavelet whose centre goes down one row every ten traces.
    const auto reflectorRow = [](int trace) { return 80.0 + trace / 10.0; };
    const std::string path = lineFile("apick.jp2", [&](test::OrdovikFileParams& p) {
        p.traces.waterDepth = 0;
        p.traces.waterDepthStep = 0;
        p.image.sampleAt = [&](int trace, int row) {
            const double t = (row - reflectorRow(trace)) / 2.0;
            return std::int32_t(std::lround(20000 * (1 - 2 * t * t) * std::exp(-t * t)));
        };
    });
    ShownViewer v(path);
    v->pressButton(ViewerButton::Horizons);
    digitizer& d = v->digitizerWindow();
    d.AddHorizon();
    Mouse{*v.v}.click(10, -1);
    ASSERT_EQ(picksOf(*v.v, 0).size(), 1u);
    d.setMode(digitizer::Mode::apick);
    // The parameters shown are the tracker's defaults for the line's sample interval.
    const SectionTimeScale scale = SectionTimeScale::fromHeader(&v->record(), 300);
    EXPECT_EQ(d.autoTrackParams().threshold,
              AutoTrackParams::defaultsFor(scale.intervalMs).threshold);
    const int before = v->undoStack().count();
    Mouse{*v.v}.click(300, -scale.rowToMs(reflectorRow(300)));
    EXPECT_EQ(v->undoStack().count(), before + 1);
    const Picks& picks = picksOf(*v.v, 0);
    ASSERT_GT(picks.size(), 500u);
    int near = 0;
    for (const horizonpick& p : picks)
        if (p.x >= 1 && std::fabs(scale.msToRow(-p.y) - reflectorRow(int(p.x))) <= 1) ++near;
    EXPECT_GT(near, int(picks.size()) - 3);
    // What the tracking found goes to the status line.
    EXPECT_TRUE(v->statusText().startsWith("apick: ")) << v->statusText().toStdString();
    EXPECT_TRUE(v->statusText().contains("left: ")) << v->statusText().toStdString();
    // One undo takes the whole tracking back; the hand-made pick stays.
    v->undoStack().undo();
    ASSERT_EQ(picksOf(*v.v, 0).size(), 1u);
}

TEST(Digitizer, HListsFillTheNameBoxAndSaveTheNamesWithTheHorizonsAfterThem) {
    ShownViewer v(quietLine("hlist.jp2"));
    digitizer& d = v->digitizerWindow();
    const std::string dir = test::makeTempDir("ordovik-hlist-");
    const QString in = QString::fromStdString(dir + "/in.hor");
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "\xEF\xBB\xBF"
            "B\r\n\nC");  // byte-order mark, a blank line, no last ending
    }
    ASSERT_TRUE(d.openHList(in));
    EXPECT_EQ(d.nameEntries(), (QStringList{"B", "", "C"}));
    for (const char* name : {"A", "B"}) {
        d.typeName(name);
        d.AddHorizon();
    }
    const QString out = QString::fromStdString(dir + "/out.hor");
    ASSERT_TRUE(d.saveHList(out));
    EXPECT_EQ(test::readFile(out.toStdString()), "B\r\n\r\nC\r\nA\r\n");
    EXPECT_EQ(d.nameEntries(), (QStringList{"B", "", "C", "A"}));
    test::MessageCatcher box;
    EXPECT_FALSE(d.openHList(QString::fromStdString(dir + "/missing.hor")));
    EXPECT_EQ(box.texts.size(), 1);
    EXPECT_EQ(d.nameEntries(), (QStringList{"B", "", "C", "A"}));
    v->undoStack().setClean();
}
