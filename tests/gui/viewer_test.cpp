#include <gtest/gtest.h>

#include "gui/export/export_ui.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "gui/app/ordovik_application.h"
#include "gui/chart/chart.h"
#include "gui/viewer/grey_image.h"
#include "gui/viewer/ordovik_viewer.h"
#include "gui/viewer/overview_prefetch.h"
#include "gui/viewer/setup.h"
#include "interpretation/interpretation_document.h"
#include "message_catcher.h"
#include "support/hostile_files.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"
#include "viewer_fixture.h"

using namespace ov;

using test::lineFile;
using test::openViewer;
using test::ShownViewer;

TEST(Viewer, OpensALineAndShowsItWholeAfterOneDeferredDecode) {
    const std::string path = lineFile("line.jp2");
    const auto raw = openViewer(path);
    // Nothing is decoded before the window is shown.
    EXPECT_EQ(raw->overviewDecodes(), 0);
    EXPECT_EQ(raw->windowTitle(), "line.jp2");
    EXPECT_EQ(raw->chart().headerText(), QString::fromStdString(path));
    EXPECT_EQ(raw->lastReductionNumber(), -1);
    EXPECT_TRUE(raw->refreshPending());

    ShownViewer v(path);
    EXPECT_EQ(v->overviewDecodes(), 1);
    EXPECT_EQ(v->windowFetches(), 1);
    // The whole line at the overview's level is the overview: shared, not decoded again.
    EXPECT_EQ(v->windowDecodes(), 0);
    EXPECT_EQ(v->windowImage().cacheKey(), v->overviewImage().cacheKey());
    const RegistrationPoints p = v->sectionPoints();
    EXPECT_EQ(p.x0, 1);
    EXPECT_EQ(p.x1, 600);
    EXPECT_DOUBLE_EQ(v->chart().bottomAxis().minimum(), 1);
    EXPECT_DOUBLE_EQ(v->chart().bottomAxis().maximum(), 600);
    EXPECT_DOUBLE_EQ(v->chart().leftAxis().maximum(), p.y0);
    EXPECT_DOUBLE_EQ(v->chart().leftAxis().minimum(), p.y1);
    EXPECT_FALSE(v->overviewImage().isNull());
    EXPECT_EQ(v->overviewImage().format(), QImage::Format_Indexed8);
    EXPECT_TRUE(v->statusText().startsWith("Stretch Hor = "));
    EXPECT_TRUE(v->statusText().contains("; Zoom Level "));
    // The right axis follows the left one and carries depth labels at 1500 m/s.
    EXPECT_DOUBLE_EQ(v->chart().rightAxis().minimum(), v->chart().leftAxis().minimum());
    EXPECT_FALSE(v->chart().rightAxis().customLabels().empty());
    EXPECT_EQ(v->chart().rightAxis().title(), "Depth ( m @ 1500 m/s )");
}

// The overview of a shown viewer as one decode of the whole section at its level, with the
// viewer's display settings, gives it.
QImage overviewOf(const std::string& path, const ORDOVIK_viewer& v,
                  const DisplaySettings& display) {
    ov::ordovik d;
    if (!d.open(path)) throw std::runtime_error(d.last_error());
    d.setROI();
    d.discard_levels(v.lastReductionNumber());
    auto window = d.get_current_window_data();
    if (!window) throw std::runtime_error(window.error());
    const RegistrationPoints p = v.sectionPoints();
    QImage image = windowImage(std::move(*window), d.sign() != 0, display, std::fabs(p.y0 - p.y1),
                               d.height(), d.height());
    applyPalette(image, displayPalette(display));
    return image;
}

TEST(Viewer, TheOverviewIsDecodedAheadOnItsOwnThreadAndComesBeforeTheDeferredRefresh) {
    // A line whose overview level the window's size on the screen decides beyond doubt, so that
    // a window opened ahead starts it while it is built.
    const std::string path = lineFile("ahead.jp2", [](test::OrdovikFileParams& p) {
        p.image.width = 2500;
        p.image.height = 264;
    });
    for (auto ahead :
         {ORDOVIK_viewer::OverviewAhead::OnShow, ORDOVIK_viewer::OverviewAhead::WhileBuilding}) {
        SCOPED_TRACE(ahead == ORDOVIK_viewer::OverviewAhead::OnShow ? "on show" : "ahead");
        auto opened = ORDOVIK_viewer::open(QString::fromStdString(path), nullptr, ahead);
        ASSERT_TRUE(opened) << opened.error();
        const std::unique_ptr<ORDOVIK_viewer> v = std::move(*opened);
        EXPECT_EQ(v->overviewDecodes(), 0);
        QElapsedTimer shown;
        shown.start();
        v->show();
        // The deferred refresh waits 500 ms; the decoded overview refreshes the window at once.
        QTRY_VERIFY_WITH_TIMEOUT(!v->overviewImage().isNull(), 450);
        EXPECT_LT(shown.elapsed(), 500);
        EXPECT_FALSE(v->refreshPending());
        EXPECT_EQ(v->overviewDecodes(), 1);
        EXPECT_EQ(v->prefetchedOverviews(), 1);
        EXPECT_EQ(v->windowImage().cacheKey(), v->overviewImage().cacheKey());
        const QImage expected = overviewOf(path, *v, DisplaySettings{});
        EXPECT_EQ(v->overviewImage(), expected);
        EXPECT_EQ(v->overviewImage().colorTable(), expected.colorTable());
        (void)v->waitForTraceHeaders();
    }
}

TEST(Viewer, AnOverviewDecodedAheadForAnotherSizeOrDisplayIsDecodedAgain) {
    const std::string path = lineFile("line.jp2");
    {
        // Opened ahead at its size on the screen, then shown at another.
        auto opened = ORDOVIK_viewer::open(QString::fromStdString(path), nullptr,
                                           ORDOVIK_viewer::OverviewAhead::WhileBuilding);
        ASSERT_TRUE(opened) << opened.error();
        const std::unique_ptr<ORDOVIK_viewer> v = std::move(*opened);
        v->resize(1300, 700);
        v->show();
        QTRY_VERIFY_WITH_TIMEOUT(!v->overviewImage().isNull(), 3000);
        const Chart& c = v->chart();
        EXPECT_EQ(v->lastReductionNumber(), overviewLevel(600, 300, c.bottomAxis().pixelLength(),
                                                          c.leftAxis().pixelLength()));
        EXPECT_EQ(v->overviewImage(), overviewOf(path, *v, DisplaySettings{}));
        (void)v->waitForTraceHeaders();
    }
    for (const DisplaySettings& display : {DisplaySettings{ColourMap::Viridis, {}, 0},
                                           DisplaySettings{ColourMap::RedWhiteBlue, {}, 0},
                                           DisplaySettings{ColourMap::Grey, {}, 40}}) {
        // Another palette, mapping or gain asked for before the first refresh.
        const std::unique_ptr<ORDOVIK_viewer> v = openViewer(path);
        v->resize(1200, 500);
        v->show();
        v->setDisplay(display);
        QTRY_VERIFY_WITH_TIMEOUT(!v->overviewImage().isNull() && !v->refreshPending(), 3000);
        EXPECT_EQ(v->prefetchedOverviews(), 0);
        const QImage expected = overviewOf(path, *v, display);
        EXPECT_EQ(v->overviewImage(), expected);
        EXPECT_EQ(v->overviewImage().colorTable(), expected.colorTable());
        (void)v->waitForTraceHeaders();
    }
}

TEST(Viewer, ABurstOfResizesGivesOneDecode) {
    ShownViewer v(lineFile("line.jp2"));
    const int before = v->windowFetches();
    QElapsedTimer burst;
    burst.start();
    for (int w : {1000, 1100, 900, 1300, 1250}) {
        v->resize(w, 480);
        QCoreApplication::processEvents();
    }
    // The refresh comes 500 ms after the first event of a burst. A burst that a busy machine
    // stretches past that may have had one refresh in its middle, and no more than one for
    // each 500 ms it took.
    const qint64 took = burst.elapsed();
    if (took < 500) {
        EXPECT_TRUE(v->refreshPending());
        EXPECT_EQ(v->windowFetches(), before);
    }
    v.settle();
    EXPECT_GE(v->windowFetches(), before + 1);
    EXPECT_LE(v->windowFetches(), before + 1 + took / 500) << "the burst took " << took << " ms";
}

TEST(Viewer, MousePansArmTheDeferredRefreshOnly) {
    ShownViewer v(lineFile("line.jp2"));
    v->ZoomIt(0.5, 0.5);
    const int before = v->windowFetches();
    for (int i = 0; i < 5; ++i) emit v->chart().scrolled();
    EXPECT_EQ(v->windowFetches(), before);
    v.settle();
    EXPECT_EQ(v->windowFetches(), before + 1);
}

TEST(Viewer, ZoomButtonsScaleAboutTheCentreAndDecodeTheWindow) {
    ShownViewer v(lineFile("line.jp2"));
    const int before = v->windowFetches();
    const RegistrationPoints p = v->sectionPoints();
    v->pressButton(ViewerButton::ZoomIn);  // zoom 0.5 on both axes
    EXPECT_EQ(v->windowFetches(), before + 1);
    ChartAxis& b = v->chart().bottomAxis();
    ChartAxis& l = v->chart().leftAxis();
    const double cx = (p.x0 + p.x1) / 2, cy = (p.y0 + p.y1) / 2;
    EXPECT_NEAR(b.minimum(), cx - (p.x1 - p.x0) / 4, 1e-6);
    EXPECT_NEAR(b.maximum(), cx + (p.x1 - p.x0) / 4, 1e-6);
    EXPECT_NEAR(l.minimum(), cy - (p.y0 - p.y1) / 4, 1e-6);
    // The window image covers the visible part only: about half the section's columns.
    EXPECT_NEAR(v->windowPoints().x0, b.minimum(), 1e-9);
    EXPECT_NEAR(v->windowPoints().x1, b.maximum(), 1e-9);

    v->pressButton(ViewerButton::ZoomOutX);  // out on x only: the time range stays
    const double yExtent = l.maximum() - l.minimum();
    EXPECT_NEAR(b.maximum() - b.minimum(), p.x1 - p.x0, 1e-6);
    EXPECT_NEAR(l.maximum() - l.minimum(), yExtent, 1e-6);
}

TEST(Viewer, PanAtTheLeftEdgeKeepsTheWidthPinnedThere) {
    ShownViewer v(lineFile("line.jp2"));
    v->ZoomTo(1, 101, v->sectionPoints().y1, v->sectionPoints().y0);
    ChartAxis& b = v->chart().bottomAxis();
    EXPECT_NEAR(b.minimum(), 1, 1e-6);
    EXPECT_NEAR(b.maximum(), 101, 1e-6);
    v->pressButton(ViewerButton::PanLeft);
    EXPECT_NEAR(b.minimum(), 1, 1e-6);
    EXPECT_NEAR(b.maximum(), 101, 1e-6);
    v->pressButton(ViewerButton::PanRight);
    EXPECT_NEAR(b.minimum(), 51, 1e-6);
    EXPECT_NEAR(b.maximum(), 151, 1e-6);
}

TEST(Viewer, ZoomToClampsToTheSectionAndTheWindowImageCoversOnlyIt) {
    ShownViewer v(lineFile("line.jp2"));
    const RegistrationPoints p = v->sectionPoints();
    v->ZoomTo(-500, 200, p.y1 - 1000, p.y0 + 1000);
    EXPECT_NEAR(v->chart().bottomAxis().minimum(), 1, 1e-6);
    EXPECT_NEAR(v->chart().bottomAxis().maximum(), 200, 1e-6);
    EXPECT_NEAR(v->chart().leftAxis().maximum(), p.y0, 1e-6);
    EXPECT_NEAR(v->chart().leftAxis().minimum(), p.y1, 1e-6);
}

TEST(Viewer, ZoomingInDecodesFinerLevelsUntilFullResolution) {
    ShownViewer v(lineFile("line.jp2"), {700, 400});
    int last = v->zoomLevel();
    EXPECT_GE(last, 0);
    for (int i = 0; i < 4; ++i) {
        v->ZoomIt(0.5, 0.5);
        EXPECT_LE(v->zoomLevel(), last);
        last = v->zoomLevel();
    }
    EXPECT_EQ(last, 0);
}

TEST(Viewer, BestQualityGivesAWindowImageOfExactlyThePlotSize) {
    ShownViewer v(lineFile("line.jp2"));
    v->setBestQuality(true);
    EXPECT_EQ(v->windowImage().width(), v->chart().bottomAxis().pixelLength());
    EXPECT_EQ(v->windowImage().height(), v->chart().leftAxis().pixelLength());
    v->ZoomIt(0.3, 0.3);
    EXPECT_EQ(v->windowImage().width(), v->chart().bottomAxis().pixelLength());
    EXPECT_EQ(v->windowImage().format(), QImage::Format_Indexed8);
}

TEST(Viewer, TheOverviewIsNotDecodedAgainWhileItsLevelStays) {
    // 4800 traces on about 1150 pixels: level 1; on about 1850 pixels: level 0.
    ShownViewer v(lineFile("wide.jp2", [](test::OrdovikFileParams& p) { p.image.width = 4800; }));
    EXPECT_EQ(v->lastReductionNumber(), 1);
    v->resize(1190, 495);
    v.settle();
    EXPECT_EQ(v->overviewDecodes(), 1);
    v->resize(1900, 500);
    v.settle();
    EXPECT_EQ(v->overviewDecodes(), 2);
    EXPECT_EQ(v->lastReductionNumber(), 0);
}

TEST(Viewer, ReverseFlipsThePictureAndItStaysFlippedAfterAFetch) {
    ShownViewer v(lineFile("line.jp2"));
    Chart& c = v->chart();
    const double y = (v->sectionPoints().y0 + v->sectionPoints().y1) / 2;
    auto greyAtTrace = [&](double x) {
        const QImage shot = c.toImage();
        return qGray(
            shot.pixel(int(c.bottomAxis().valueToPixel(x)), int(c.leftAxis().valueToPixel(y))));
    };
    std::vector<int> before;
    for (double x : {20.0, 150.0, 300.0, 450.0, 580.0}) before.push_back(greyAtTrace(x));
    const int pixelBefore = int(c.bottomAxis().valueToPixel(20));
    v->pressButton(ViewerButton::Reverse);
    EXPECT_TRUE(c.bottomAxis().inverted());
    EXPECT_GT(int(c.bottomAxis().valueToPixel(20)), pixelBefore);  // trace 20 now on the right
    std::vector<int> after;
    for (double x : {20.0, 150.0, 300.0, 450.0, 580.0}) after.push_back(greyAtTrace(x));
    EXPECT_EQ(after, before);  // the same traces show the same picture, mirrored on screen
    v->pressButton(ViewerButton::Refresh);
    std::vector<int> refetched;
    for (double x : {20.0, 150.0, 300.0, 450.0, 580.0}) refetched.push_back(greyAtTrace(x));
    EXPECT_EQ(refetched, before);
}

TEST(Viewer, SidescanLinesSpanAroundZeroAndStoredStaticCorrectionsShiftOthers) {
    const std::string side =
        lineFile("side.jp2", [](test::OrdovikFileParams& p) { p.traces.sideScan = true; });
    const auto s = openViewer(side);
    EXPECT_DOUBLE_EQ(s->sectionPoints().y0, -s->sectionPoints().y1);
    EXPECT_GT(s->sectionPoints().y0, 0);

    const std::string plain = lineFile("line.jp2");
    const std::string shifted = lineFile("static.jp2", [](test::OrdovikFileParams& p) {
        horizontoplevel doc;
        doc.group.resize(1);
        doc.group[0].tieline.emplace().static_correctionmsec = 40;
        p.hxml = doc;
    });
    const auto a = openViewer(plain);
    const auto b = openViewer(shifted);
    EXPECT_DOUBLE_EQ(b->sectionPoints().y0, a->sectionPoints().y0 - 40);
    EXPECT_DOUBLE_EQ(b->sectionPoints().y1, a->sectionPoints().y1 - 40);
}

TEST(Viewer, TheExportButtonShowsAndHidesTheExportWindow) {
    const auto v = openViewer(lineFile("line.jp2"));
    v->pressButton(ViewerButton::Export);
    ASSERT_TRUE(v->exportWindow()->isVisible());
    EXPECT_EQ(v->exportWindow()->windowTitle(), "Export to Shape");
    v->pressButton(ViewerButton::Export);
    EXPECT_FALSE(v->exportWindow()->isVisible());
}

TEST(Viewer, EveryPanelButtonStandsEnabledWithItsCaption) {
    const auto v = openViewer(lineFile("line.jp2"));
    using B = ViewerButton;
    for (B b : {B::Markers, B::Section, B::Horizons, B::Setup, B::Refresh, B::Snapshot, B::Reverse,
                B::ZoomIn, B::ZoomOutY, B::PanLeft, B::Palette, B::Help, B::Relevel, B::Tie, B::Com,
                B::Export, B::Nav})
        EXPECT_TRUE(v->isButtonEnabled(b)) << v->buttonCaption(b).toStdString();
    EXPECT_EQ(v->buttonToolTip(B::Reverse), "Reverse the line direction");
    QStringList captions;
    for (std::size_t i = 0; i < viewerButtonCount; ++i)
        captions << v->buttonCaption(static_cast<B>(i));
    EXPECT_EQ(captions.join(' '),
              "Palette Horizons Markers Section Export Nav Tie Help Setup "
              "Refresh Snapshot Reverse Relevel Z z Zx zx Zy zy < > ^ v COM");
}

TEST(Viewer, SetupWindowWritesItsFractionsAndSoundSpeedAsTheyChange) {
    const auto v = openViewer(lineFile("line.jp2"));
    setup& config = v->setupWindow();
    v->pressButton(ViewerButton::Setup);
    EXPECT_TRUE(config.isVisible());
    config.setPanPercent(25);
    config.setZoomPercent(80);
    config.setSoundSpeed(1600);
    EXPECT_DOUBLE_EQ(config.shift(), 0.25);
    EXPECT_DOUBLE_EQ(config.zoom(), 0.8);
    EXPECT_DOUBLE_EQ(config.ss(), 1600);
    EXPECT_DOUBLE_EQ(v->soundSpeed(), 1600);
    config.pressHide();
    EXPECT_FALSE(config.isVisible());
}

TEST(Viewer, ModeBoxFallsBackToTraceWithoutTimesAndTraceLabelsFollowTheIncrement) {
    // No recording times and no positions: neither time nor distance labels can be made.
    const auto v = openViewer(lineFile("still.jp2", [](test::OrdovikFileParams& p) {
        p.traces.withTimes = false;
        p.traces.startX = p.traces.startY = p.traces.stepX = p.traces.stepY = 0;
    }));
    ASSERT_FALSE(v->navigationStore().HasTime);
    ASSERT_FALSE(v->navigationStore().HasNav);
    EXPECT_EQ(v->axisMode(), AxisMode::Trace);  // opened on "Time", fell back
    v->selectAxisMode(AxisMode::Time);
    EXPECT_EQ(v->axisMode(), AxisMode::Trace);
    v->selectAxisMode(AxisMode::Distance);
    EXPECT_EQ(v->axisMode(), AxisMode::Trace);
    v->setBottomIncrement(200);
    const auto& labels = v->chart().bottomAxis().customLabels();
    ASSERT_EQ(labels.size(), 3u);  // 0, 200, 400 (600 traces)
    EXPECT_EQ(labels.begin()->second, "0");
    EXPECT_EQ(v->chart().bottomAxis().title(), "Trace Number from Start of File");
    // The trace increment is remembered: falling back to "Trace" again brings it back.
    v->selectAxisMode(AxisMode::Time);
    EXPECT_EQ(v->bottomIncrement(), 200);
}

TEST(Viewer, AFileThatCannotBeOpenedGivesAMessageNotAWindow) {
    const std::string dir = test::makeTempDir();
    const std::string bogus = dir + "/not.jp2";
    FILE* f = std::fopen(bogus.c_str(), "wb");
    std::fputs("plain text", f);
    std::fclose(f);
    const auto notJp2 = ORDOVIK_viewer::open(QString::fromStdString(bogus));
    ASSERT_FALSE(notJp2);
    EXPECT_NE(notJp2.error().find("not.jp2"), std::string::npos) << notJp2.error();
    const auto missing = ORDOVIK_viewer::open(QString::fromStdString(dir + "/missing.jp2"));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("missing.jp2"), std::string::npos) << missing.error();
    // A plain JP2 file decodes but has no header record to lay the section out by.
    const std::string plain = dir + "/plain.jp2";
    test::OrdovikFileParams params;
    params.withSxml = false;
    test::buildOrdovikFile(plain, params);
    const auto noRecord = ORDOVIK_viewer::open(QString::fromStdString(plain));
    ASSERT_FALSE(noRecord);
    EXPECT_NE(noRecord.error().find("sxml"), std::string::npos) << noRecord.error();
}

// The header reads but the codestream does not decode: the window opens, says so once (not
// at every resize or zoom), leaves the picture empty and keeps working.
TEST(Viewer, ASectionThatCannotBeDecodedIsSaidOnceAndTheWindowGoesOn) {
    const std::string dir = test::makeTempDir();
    const std::string path = dir + "/truncated.jp2";
    test::writeHostileFile("codestream-truncated.jp2", path);
    test::MessageCatcher catcher;
    auto* app = qobject_cast<OrdovikApplication*>(QCoreApplication::instance());
    const int failuresBefore = app->failureCount();
    ShownViewer v(path);
    ASSERT_TRUE(test::waitFor([&] { return !catcher.texts.isEmpty(); }));
    const auto failure = v->decodeFailure();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith("cannot decode " + QString::fromStdString(path) +
                                    ": the codestream cannot be decoded"))
        << failure->toStdString();
    EXPECT_EQ(catcher.captions, QStringList{"Cannot draw the section"});
    EXPECT_EQ(catcher.texts, QStringList{*failure});
    EXPECT_EQ(v->statusText(), *failure);
    EXPECT_TRUE(v->overviewImage().isNull());

    v->resize(900, 400);
    v.settle();
    v->pressButton(ViewerButton::ZoomIn);
    v->pressButton(ViewerButton::PanRight);
    QTest::qWait(50);
    EXPECT_EQ(catcher.texts.size(), 1);
    EXPECT_TRUE(v->windowImage().isNull());
    EXPECT_EQ(app->failureCount(), failuresBefore);  // nothing escaped to the handler
    std::filesystem::remove_all(dir);
}

// Warnings about the file are said once, when the window is first shown, in one box; the
// section is drawn all the same.
TEST(Viewer, WarningsAboutTheFileAreSaidOnceWhenTheWindowIsShown) {
    const std::string dir = test::makeTempDir();
    const struct {
        const char* family;
        const char* says;
    } cases[] = {
        {"gain-4.9e-324.jp2",
         ": transform_gain 5e-324 with 16 significant bits gives no usable "
         "amplitude scale (inf); amplitudes are scaled by 255 instead"},
        {"two-sxml.jp2", ": the file has two sxml boxes (at offsets "},
        {"two-hxml.jp2", ": the file has two hxml boxes (at offsets "},
        {"traces-100000.jp2",
         ": the header record gives 100000 traces (number_of_traces), but "
         "the image has 40 columns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        const std::string path = dir + "/" + c.family;
        test::writeHostileFile(c.family, path);
        test::MessageCatcher catcher;
        const auto hidden = openViewer(path);
        ASSERT_EQ(hidden->warnings().size(), 1);
        EXPECT_TRUE(hidden->warnings().front().startsWith(QString::fromStdString(path + c.says)))
            << hidden->warnings().front().toStdString();
        QTest::qWait(30);
        EXPECT_TRUE(catcher.texts.isEmpty());  // nothing before the window is there
        ShownViewer v(path);
        ASSERT_TRUE(test::waitFor([&] { return !catcher.texts.isEmpty(); }));
        EXPECT_EQ(catcher.captions, QStringList{"Warning"});
        EXPECT_EQ(catcher.texts, QStringList{v->warnings().front()});
        EXPECT_FALSE(v->decodeFailure());
        EXPECT_FALSE(v->overviewImage().isNull());
        v->hide();
        v->show();
        QTest::qWait(50);
        EXPECT_EQ(catcher.texts.size(), 1);
    }
    std::filesystem::remove_all(dir);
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

TEST(Viewer, OpensOnTheHeadAndTakesTheTraceHeadersOnTheWindowThreadWithTheBottomPickTheyGive) {
    const std::string path = lineFile("head-first.jp2");  // water depth in the headers
    const auto v = openViewer(path);
    // Nothing was handed over yet: the window thread has not run its events.
    ASSERT_FALSE(v->traceHeadersIn());
    EXPECT_EQ(v->axisMode(), AxisMode::Trace);
    EXPECT_EQ(v->chart().bottomAxis().title(), "Trace Number from Start of File");
    EXPECT_TRUE(v->document().horizons().empty());
    const RegistrationPoints p = v->sectionPoints();
    EXPECT_FALSE(v->readoutAt((p.x0 + p.x1) / 2, (p.y0 + p.y1) / 2));

    QSignalSpy changed(v.get(), &ORDOVIK_viewer::fileChanged);
    test::MessageCatcher boxes;
    v->resize(1200, 500);
    v->show();
    QTRY_VERIFY_WITH_TIMEOUT(v->traceHeadersIn(), 5000);
    EXPECT_EQ(v->axisMode(), AxisMode::Time);
    EXPECT_TRUE(v->readoutAt((p.x0 + p.x1) / 2, (p.y0 + p.y1) / 2));
    ASSERT_EQ(v->document().horizons().size(), 1u);
    EXPECT_EQ(*v->document().horizons()[0].horizon_name, "Bottom pick");
    // The viewer saved the pick itself: its fetches go on without a word.
    v->refreshNow();
    EXPECT_EQ(changed.count(), 0);

    // Another program renames another line over the file: said once, and the window goes on
    // showing the line it holds.
    const std::string other =
        lineFile("head-first-other.jp2", [](test::OrdovikFileParams& o) { o.image.width = 500; });
    std::filesystem::copy_file(other, path + ".new");
    std::filesystem::rename(path + ".new", path);
    v->refreshNow();
    v->refreshNow();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed[0][0].toString().contains(QString::fromStdString(path) +
                                                  ": the file was replaced by another file"))
        << changed[0][0].toString().toStdString();
    EXPECT_FALSE(v->decodeFailure());
}

TEST(Viewer, LinesWithTimesOpenOnTheTimeScaleAndOfferDistance) {
    const auto v = openViewer(lineFile("line.jp2"));
    // The window opens on the head of the header record; times come with the trace headers.
    ASSERT_TRUE(v->waitForTraceHeaders());
    ASSERT_TRUE(v->traceHeadersIn());
    ASSERT_TRUE(v->navigationStore().HasTime);
    EXPECT_EQ(v->axisMode(), AxisMode::Time);
    EXPECT_EQ(v->chart().bottomAxis().title(), "Trace Time");
    // 600 traces 250 ms apart from 13:56:40: 2.5 minutes, labelled every minute from 13:57.
    // (Labels from the start of the hour up to the first trace lie left of the axis, unseen.)
    const auto& labels = v->chart().bottomAxis().customLabels();
    auto it =
        std::find_if(labels.begin(), labels.end(), [](const auto& l) { return l.first >= 0; });
    ASSERT_NE(it, labels.end());
    EXPECT_EQ(it->second, "13:57:00");
    EXPECT_NEAR(it->first, 80, 1e-6);  // 20 s after the first trace

    ASSERT_TRUE(v->navigationStore().HasNav);
    const double timeIncrement = v->bottomIncrement();
    v->selectAxisMode(AxisMode::Trace);
    const double traceIncrement = v->bottomIncrement();
    v->selectAxisMode(AxisMode::Distance);
    EXPECT_EQ(v->axisMode(), AxisMode::Distance);
    EXPECT_EQ(v->chart().bottomAxis().title(), "Distance Along Track (m)");
    EXPECT_EQ(v->chart().bottomAxis().customLabels().begin()->second, "0");
    v->setBottomIncrement(7);

    // Each mode keeps its own increment meanwhile.
    v->selectAxisMode(AxisMode::Trace);
    EXPECT_EQ(v->bottomIncrement(), traceIncrement);
    v->selectAxisMode(AxisMode::Time);
    EXPECT_EQ(v->bottomIncrement(), timeIncrement);
    v->selectAxisMode(AxisMode::Distance);
    EXPECT_EQ(v->bottomIncrement(), 7);
}

TEST(Viewer, AMouseRectangleBeyondTheSectionIsClampedToIt) {
    ShownViewer v(lineFile("line.jp2"));
    Chart& c = v->chart();
    const QRect plot = c.plotRect();
    // From well left of and above the plot to its middle.
    c.zoomToPixelRect(QRectF(QPointF(plot.left() - 300, plot.top() - 200), QPointF(plot.center())));
    const RegistrationPoints p = v->sectionPoints();
    EXPECT_DOUBLE_EQ(c.bottomAxis().minimum(), p.x0);
    EXPECT_DOUBLE_EQ(c.leftAxis().maximum(), p.y0);
    EXPECT_DOUBLE_EQ(v->windowPoints().x0, p.x0);
    EXPECT_LT(c.bottomAxis().maximum(), p.x1);
}

namespace {

// The depth each right-axis label names, checked against its place on the chart at the sound
// speed: a label at chart time t (negated TWT in ms) must read t × c / 2000 metres.
void expectDepthLabelsAt(const ORDOVIK_viewer& v, double c) {
    const ChartAxis& right = v.chart().rightAxis();
    ASSERT_FALSE(right.customLabels().empty());
    for (const auto& [position, text] : right.customLabels()) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_NEAR(text.toDouble(), position * c / 2000, 1e-9);
    }
    EXPECT_EQ(right.title(), QStringLiteral("Depth ( m @ %1 m/s )").arg(int(c)));
}

}  // namespace

TEST(Viewer, OneSoundSpeedLabelsEveryDepthAndTheReadoutAgrees) {
    ShownViewer v(lineFile("line.jp2"));
    expectDepthLabelsAt(*v.v, 1500);
    v->setupWindow().setSoundSpeed(1600);
    expectDepthLabelsAt(*v.v, 1600);  // relabelled as the speed changed

    // The deferred refresh, a change of the depth increment and a zoom all keep the speed.
    v->timed_refresh();
    v.settle();
    expectDepthLabelsAt(*v.v, 1600);
    v->setDepthIncrement(5);
    expectDepthLabelsAt(*v.v, 1600);
    v->pressButton(ViewerButton::ZoomIn);
    expectDepthLabelsAt(*v.v, 1600);
    v->chart().undoZoom();
    expectDepthLabelsAt(*v.v, 1600);

    // The label at -10 ms reads -8 m (not -7.5), and so does a click there.
    v->setDepthIncrement(4);
    const auto& labels = v->chart().rightAxis().customLabels();
    const auto at = std::find_if(labels.begin(), labels.end(),
                                 [](const auto& l) { return std::abs(l.first + 10) < 1e-9; });
    ASSERT_NE(at, labels.end());
    EXPECT_EQ(at->second, "-8");
    const auto readout = v->readoutAt(10, -10);
    ASSERT_TRUE(readout);
    EXPECT_NE(readout->text.find("  TWT : -10.00 msec  Depth : -8.00 m "), std::string::npos)
        << readout->text;
}
