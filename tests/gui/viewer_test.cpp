#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "gui/app/ordovik_application.h"
#include "gui/chart/chart.h"
#include "gui/viewer/ordovik_viewer.h"
#include "gui/viewer/setup.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

using namespace ov;

namespace {

// One small line per suite run: 600 traces × 300 samples, times and positions in the headers.
std::string lineFile(const std::string& name,
                     const std::function<void(test::OrdovikFileParams&)>& tweak = {}) {
    static const std::string dir = test::makeTempDir("ordovik-viewer-test-");
    const std::string path = dir + "/" + name;
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        test::OrdovikFileParams p;
        p.image.width = 600;
        p.image.height = 300;
        p.image.levels = 5;
        if (tweak) tweak(p);
        test::buildOrdovikFile(path, p);
    }
    return path;
}

struct ShownViewer {
    std::unique_ptr<ORDOVIK_viewer> v;
    explicit ShownViewer(const std::string& path, QSize size = {1200, 500}) {
        v = std::make_unique<ORDOVIK_viewer>(QString::fromStdString(path));
        v->resize(size);
        v->show();
        settle();
    }
    // Waits until the deferred refresh has run.
    void settle() const {
        QTest::qWait(20);
        QTRY_VERIFY_WITH_TIMEOUT(!v->timer1->isActive(), 3000);
    }
    ORDOVIK_viewer* operator->() const { return v.get(); }
};

}  // namespace

TEST(Viewer, OpensALineAndShowsItWholeAfterOneDeferredDecode) {
    const std::string path = lineFile("line.jp2");
    ORDOVIK_viewer raw(QString::fromStdString(path));
    // Nothing is decoded before the window is shown.
    EXPECT_EQ(raw.overviewDecodes(), 0);
    EXPECT_EQ(raw.windowTitle(), "line.jp2");
    EXPECT_EQ(raw.tChart1->headerText(), QString::fromStdString(path));
    EXPECT_EQ(raw.last_reduction_number, -1);
    EXPECT_TRUE(raw.timer1->isActive());

    ShownViewer v(path);
    EXPECT_EQ(v->overviewDecodes(), 1);
    EXPECT_EQ(v->windowFetches(), 1);
    // The whole line at the overview's level is the overview: shared, not decoded again.
    EXPECT_EQ(v->windowDecodes(), 0);
    EXPECT_EQ(v->zoomed_image.cacheKey(), v->section_image.cacheKey());
    const RegistrationPoints p = v->sectionPoints();
    EXPECT_EQ(p.x0, 1);
    EXPECT_EQ(p.x1, 600);
    EXPECT_DOUBLE_EQ(v->tChart1->bottomAxis().minimum(), 1);
    EXPECT_DOUBLE_EQ(v->tChart1->bottomAxis().maximum(), 600);
    EXPECT_DOUBLE_EQ(v->tChart1->leftAxis().maximum(), p.y0);
    EXPECT_DOUBLE_EQ(v->tChart1->leftAxis().minimum(), p.y1);
    EXPECT_FALSE(v->section_image.isNull());
    EXPECT_EQ(v->section_image.format(), QImage::Format_Indexed8);
    EXPECT_TRUE(v->textBox_status->text().startsWith("Stretch Hor = "));
    EXPECT_TRUE(v->textBox_status->text().contains("; Zoom Level "));
    // The right axis follows the left one and carries depth labels at 1500 m/s.
    EXPECT_DOUBLE_EQ(v->tChart1->rightAxis().minimum(), v->tChart1->leftAxis().minimum());
    EXPECT_FALSE(v->tChart1->rightAxis().customLabels().empty());
    EXPECT_EQ(v->tChart1->rightAxis().title(), "Depth ( m @ 1500 m/s )");
}

TEST(Viewer, ABurstOfResizesGivesOneDecode) {
    ShownViewer v(lineFile("line.jp2"));
    const int before = v->windowFetches();
    for (int w : {1000, 1100, 900, 1300, 1250}) {
        v->resize(w, 480);
        QTest::qWait(30);
    }
    EXPECT_TRUE(v->timer1->isActive());
    EXPECT_EQ(v->windowFetches(), before);
    v.settle();
    EXPECT_EQ(v->windowFetches(), before + 1);
}

TEST(Viewer, MousePansArmTheDeferredRefreshOnly) {
    ShownViewer v(lineFile("line.jp2"));
    v->ZoomIt(0.5, 0.5);
    const int before = v->windowFetches();
    for (int i = 0; i < 5; ++i) emit v->tChart1->scrolled();
    EXPECT_EQ(v->windowFetches(), before);
    v.settle();
    EXPECT_EQ(v->windowFetches(), before + 1);
}

TEST(Viewer, ZoomButtonsScaleAboutTheCentreAndDecodeTheWindow) {
    ShownViewer v(lineFile("line.jp2"));
    const int before = v->windowFetches();
    const RegistrationPoints p = v->sectionPoints();
    v->button_Z->click();  // zoom 0.5 on both axes
    EXPECT_EQ(v->windowFetches(), before + 1);
    ChartAxis& b = v->tChart1->bottomAxis();
    ChartAxis& l = v->tChart1->leftAxis();
    const double cx = (p.x0 + p.x1) / 2, cy = (p.y0 + p.y1) / 2;
    EXPECT_NEAR(b.minimum(), cx - (p.x1 - p.x0) / 4, 1e-6);
    EXPECT_NEAR(b.maximum(), cx + (p.x1 - p.x0) / 4, 1e-6);
    EXPECT_NEAR(l.minimum(), cy - (p.y0 - p.y1) / 4, 1e-6);
    // The window image covers the visible part only: about half the section's columns.
    EXPECT_NEAR(v->points2->x(0), b.minimum(), 1e-9);
    EXPECT_NEAR(v->points2->x(1), b.maximum(), 1e-9);

    v->button_zx->click();  // out on x only: the time range stays
    const double yExtent = l.maximum() - l.minimum();
    EXPECT_NEAR(b.maximum() - b.minimum(), p.x1 - p.x0, 1e-6);
    EXPECT_NEAR(l.maximum() - l.minimum(), yExtent, 1e-6);
}

TEST(Viewer, PanAtTheLeftEdgeKeepsTheWidthPinnedThere) {
    ShownViewer v(lineFile("line.jp2"));
    v->ZoomTo(1, 101, v->sectionPoints().y1, v->sectionPoints().y0);
    ChartAxis& b = v->tChart1->bottomAxis();
    EXPECT_NEAR(b.minimum(), 1, 1e-6);
    EXPECT_NEAR(b.maximum(), 101, 1e-6);
    v->button_left->click();
    EXPECT_NEAR(b.minimum(), 1, 1e-6);
    EXPECT_NEAR(b.maximum(), 101, 1e-6);
    v->button_right->click();
    EXPECT_NEAR(b.minimum(), 51, 1e-6);
    EXPECT_NEAR(b.maximum(), 151, 1e-6);
}

TEST(Viewer, ZoomToClampsToTheSectionAndTheWindowImageCoversOnlyIt) {
    ShownViewer v(lineFile("line.jp2"));
    const RegistrationPoints p = v->sectionPoints();
    v->ZoomTo(-500, 200, p.y1 - 1000, p.y0 + 1000);
    EXPECT_NEAR(v->tChart1->bottomAxis().minimum(), 1, 1e-6);
    EXPECT_NEAR(v->tChart1->bottomAxis().maximum(), 200, 1e-6);
    EXPECT_NEAR(v->tChart1->leftAxis().maximum(), p.y0, 1e-6);
    EXPECT_NEAR(v->tChart1->leftAxis().minimum(), p.y1, 1e-6);
}

TEST(Viewer, ZoomingInDecodesFinerLevelsUntilFullResolution) {
    ShownViewer v(lineFile("line.jp2"), {700, 400});
    int last = v->sj2->discard_levels();
    EXPECT_GE(last, 0);
    for (int i = 0; i < 4; ++i) {
        v->ZoomIt(0.5, 0.5);
        EXPECT_LE(v->sj2->discard_levels(), last);
        last = v->sj2->discard_levels();
    }
    EXPECT_EQ(last, 0);
}

TEST(Viewer, BestQualityGivesAWindowImageOfExactlyThePlotSize) {
    ShownViewer v(lineFile("line.jp2"));
    v->checkBox_best_quality->setChecked(true);
    EXPECT_EQ(v->zoomed_image.width(), v->tChart1->bottomAxis().pixelLength());
    EXPECT_EQ(v->zoomed_image.height(), v->tChart1->leftAxis().pixelLength());
    v->ZoomIt(0.3, 0.3);
    EXPECT_EQ(v->zoomed_image.width(), v->tChart1->bottomAxis().pixelLength());
    EXPECT_EQ(v->zoomed_image.format(), QImage::Format_Indexed8);
}

TEST(Viewer, TheOverviewIsNotDecodedAgainWhileItsLevelStays) {
    // 4800 traces on about 1150 pixels: level 1; on about 1850 pixels: level 0.
    ShownViewer v(lineFile("wide.jp2", [](test::OrdovikFileParams& p) { p.image.width = 4800; }));
    EXPECT_EQ(v->last_reduction_number, 1);
    v->resize(1190, 495);
    v.settle();
    EXPECT_EQ(v->overviewDecodes(), 1);
    v->resize(1900, 500);
    v.settle();
    EXPECT_EQ(v->overviewDecodes(), 2);
    EXPECT_EQ(v->last_reduction_number, 0);
}

TEST(Viewer, ReverseFlipsThePictureAndItStaysFlippedAfterAFetch) {
    ShownViewer v(lineFile("line.jp2"));
    Chart& c = *v->tChart1;
    const double y = (v->sectionPoints().y0 + v->sectionPoints().y1) / 2;
    auto greyAtTrace = [&](double x) {
        const QImage shot = c.toImage();
        return qGray(
            shot.pixel(int(c.bottomAxis().valueToPixel(x)), int(c.leftAxis().valueToPixel(y))));
    };
    std::vector<int> before;
    for (double x : {20.0, 150.0, 300.0, 450.0, 580.0}) before.push_back(greyAtTrace(x));
    const int pixelBefore = int(c.bottomAxis().valueToPixel(20));
    v->button_reverse->click();
    EXPECT_TRUE(c.bottomAxis().inverted());
    EXPECT_GT(int(c.bottomAxis().valueToPixel(20)), pixelBefore);  // trace 20 now on the right
    std::vector<int> after;
    for (double x : {20.0, 150.0, 300.0, 450.0, 580.0}) after.push_back(greyAtTrace(x));
    EXPECT_EQ(after, before);  // the same traces show the same picture, mirrored on screen
    v->button_refresh->click();
    std::vector<int> refetched;
    for (double x : {20.0, 150.0, 300.0, 450.0, 580.0}) refetched.push_back(greyAtTrace(x));
    EXPECT_EQ(refetched, before);
}

TEST(Viewer, SidescanLinesSpanAroundZeroAndStoredStaticCorrectionsShiftOthers) {
    const std::string side =
        lineFile("side.jp2", [](test::OrdovikFileParams& p) { p.traces.sideScan = true; });
    ORDOVIK_viewer s(QString::fromStdString(side));
    EXPECT_DOUBLE_EQ(s.sectionPoints().y0, -s.sectionPoints().y1);
    EXPECT_GT(s.sectionPoints().y0, 0);

    const std::string plain = lineFile("line.jp2");
    const std::string shifted = lineFile("static.jp2", [](test::OrdovikFileParams& p) {
        horizontoplevel doc;
        doc.group.resize(1);
        doc.group[0].tieline.emplace().static_correctionmsec = 40;
        p.hxml = doc;
    });
    ORDOVIK_viewer a(QString::fromStdString(plain));
    ORDOVIK_viewer b(QString::fromStdString(shifted));
    EXPECT_DOUBLE_EQ(b.sectionPoints().y0, a.sectionPoints().y0 - 40);
    EXPECT_DOUBLE_EQ(b.sectionPoints().y1, a.sectionPoints().y1 - 40);
}

TEST(Viewer, PanelButtonsOfLaterToolWindowsStandDisabled) {
    ORDOVIK_viewer v(QString::fromStdString(lineFile("line.jp2")));
    for (QPushButton* b :
         {v.button_palette, v.button_horizons, v.button_markers, v.button_section, v.button_export,
          v.button_nav, v.button_tie, v.button_help, v.button_relevel, v.button_com})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    for (QPushButton* b : {v.button_setup, v.button_refresh, v.button_snapshot, v.button_reverse,
                           v.button_Z, v.button_zy, v.button_left})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    EXPECT_EQ(v.button_reverse->toolTip(), "Reverse the line direction");
}

TEST(Viewer, SetupWindowWritesItsFractionsAndSoundSpeedAsTheyChange) {
    ORDOVIK_viewer v(QString::fromStdString(lineFile("line.jp2")));
    v.button_setup->click();
    EXPECT_TRUE(v.config->isVisible());
    v.config->numericUpDown_pan->setValue(25);
    v.config->numericUpDown_zoom->setValue(80);
    v.config->numericUpDown_sound_speed->setValue(1600);
    EXPECT_DOUBLE_EQ(v.config->shift, 0.25);
    EXPECT_DOUBLE_EQ(v.config->zoom, 0.8);
    EXPECT_DOUBLE_EQ(v.config->ss, 1600);
    v.config->button_hide->click();
    EXPECT_FALSE(v.config->isVisible());
}

TEST(Viewer, ModeBoxFallsBackToTraceWithoutTimesAndTraceLabelsFollowTheIncrement) {
    ORDOVIK_viewer v(QString::fromStdString(lineFile("line.jp2")));
    v.navigation = ViewerNavigation{};  // no times, no distances
    v.comboBox1->setCurrentIndex(0);
    v.comboBox1->setCurrentIndex(1);
    EXPECT_EQ(v.comboBox1->currentIndex(), 0);
    v.comboBox1->setCurrentIndex(2);
    EXPECT_EQ(v.comboBox1->currentIndex(), 0);
    v.numericUpDown_bottom_incr->setValue(200);
    EXPECT_EQ(v.last_trace_incr, 200);
    const auto& labels = v.tChart1->bottomAxis().customLabels();
    ASSERT_EQ(labels.size(), 3u);  // 0, 200, 400 (600 traces)
    EXPECT_EQ(labels.begin()->second, "0");
    EXPECT_EQ(v.tChart1->bottomAxis().title(), "Trace Number from Start of File");
}

TEST(Viewer, AFileThatCannotBeOpenedGivesAMessageNotAWindow) {
    const std::string dir = test::makeTempDir();
    const std::string bogus = dir + "/not.jp2";
    FILE* f = std::fopen(bogus.c_str(), "wb");
    std::fputs("plain text", f);
    std::fclose(f);
    QString error;
    EXPECT_EQ(ORDOVIK_viewer::open(QString::fromStdString(bogus), &error), nullptr);
    EXPECT_TRUE(error.contains("not.jp2")) << error.toStdString();
    EXPECT_EQ(ORDOVIK_viewer::open(QString::fromStdString(dir + "/missing.jp2"), &error), nullptr);
}

TEST(OrdovikApplication, AFailureInAnEventHandlerIsReportedAndTheLoopGoesOn) {
    auto* app = qobject_cast<OrdovikApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QStringList seen;
    app->setFailureHandler([&](const QString& text) { seen << text; });
    bool laterRan = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("decode failed"); });
    QTimer::singleShot(10, [&] { laterRan = true; });
    QTRY_VERIFY_WITH_TIMEOUT(laterRan, 2000);
    app->setFailureHandler({});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.front(), "decode failed");
}

TEST(Viewer, LinesWithTimesOpenOnTheTimeScaleAndOfferDistance) {
    ORDOVIK_viewer v(QString::fromStdString(lineFile("line.jp2")));
    ASSERT_TRUE(v.navigation.HasTime);
    EXPECT_EQ(v.comboBox1->currentIndex(), 1);
    EXPECT_EQ(v.tChart1->bottomAxis().title(), "Trace Time");
    // 600 traces 250 ms apart from 13:56:40: 2.5 minutes, labelled every minute from 13:57.
    // (Labels from the start of the hour up to the first trace lie left of the axis, unseen.)
    const auto& labels = v.tChart1->bottomAxis().customLabels();
    auto it =
        std::find_if(labels.begin(), labels.end(), [](const auto& l) { return l.first >= 0; });
    ASSERT_NE(it, labels.end());
    EXPECT_EQ(it->second, "13:57:00");
    EXPECT_NEAR(it->first, 80, 1e-6);  // 20 s after the first trace

    ASSERT_TRUE(v.navigation.HasNav);
    v.comboBox1->setCurrentIndex(2);
    EXPECT_EQ(v.comboBox1->currentIndex(), 2);
    EXPECT_EQ(v.tChart1->bottomAxis().title(), "Distance Along Track (m)");
    EXPECT_EQ(v.tChart1->bottomAxis().customLabels().begin()->second, "0");
    EXPECT_EQ(v.numericUpDown_bottom_incr->value(), v.last_distance_incr);

    v.comboBox1->setCurrentIndex(0);  // the trace increment was kept meanwhile
    EXPECT_EQ(v.numericUpDown_bottom_incr->value(), v.last_trace_incr);
}

TEST(Viewer, AMouseRectangleBeyondTheSectionIsClampedToIt) {
    ShownViewer v(lineFile("line.jp2"));
    Chart& c = *v->tChart1;
    const QRect plot = c.plotRect();
    // From well left of and above the plot to its middle.
    c.zoomToPixelRect(QRectF(QPointF(plot.left() - 300, plot.top() - 200), QPointF(plot.center())));
    const RegistrationPoints p = v->sectionPoints();
    EXPECT_DOUBLE_EQ(c.bottomAxis().minimum(), p.x0);
    EXPECT_DOUBLE_EQ(c.leftAxis().maximum(), p.y0);
    EXPECT_DOUBLE_EQ(v->points2->x(0), p.x0);
    EXPECT_LT(c.bottomAxis().maximum(), p.x1);
}
