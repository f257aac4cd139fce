#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include "gui/chart/chart.h"
#include "gui/display/palette_mapper.h"
#include "gui/display/processing_help.h"
#include "gui/display/relevel.h"
#include "gui/viewer/grey_image.h"
#include "gui/viewer/ordovik_viewer.h"
#include "message_catcher.h"
#include "viewer/section_extent.h"
#include "viewer_fixture.h"

using namespace ov;
using test::lineFile;
using test::ShownViewer;

namespace {

QList<QRgb> tableOf(const DisplaySettings& s) { return colourTable(displayPalette(s)); }

// The indices of an indexed image, row by row.
std::vector<std::uint8_t> indices(const QImage& img) {
    std::vector<std::uint8_t> v;
    for (int y = 0; y < img.height(); ++y)
        v.insert(v.end(), img.constScanLine(y), img.constScanLine(y) + img.width());
    return v;
}

// A line of 0 to 400 ms: 400 samples of 1 ms.
std::string relevelLine(const std::string& name, std::optional<double> storedCorrection = {}) {
    return lineFile(name, [&](test::OrdovikFileParams& p) {
        p.image.height = 400;
        p.traces.sampleIntervalUs = 1000;
        if (storedCorrection) {
            horizontoplevel doc;
            doc.group.resize(1);
            doc.group[0].tieline.emplace().static_correctionmsec = *storedCorrection;
            p.hxml = doc;
        }
    });
}

}  // namespace

TEST(PaletteWindow, StretchesBothImagesAndTheStretchSurvivesEveryNewImage) {
    ShownViewer v(lineFile("line.jp2"));
    EXPECT_EQ(v->paletteWindow(), nullptr);  // created on first use
    v->pressButton(ViewerButton::Palette);
    palette_mapper* pal = v->paletteWindow();
    ASSERT_NE(pal, nullptr);
    EXPECT_TRUE(pal->isVisible());
    EXPECT_TRUE(pal->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(pal->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(pal->thresholds(), (Thresholds{0, 255}));

    const int decodes = v->overviewDecodes() + v->windowDecodes();
    pal->dragMaxTo(180);
    pal->dragMinTo(60);
    const DisplaySettings stretched = v->display();
    EXPECT_EQ(stretched.stretch, (Thresholds{60, 180}));
    EXPECT_EQ(v->overviewImage().colorTable(), tableOf(stretched));
    EXPECT_EQ(v->windowImage().colorTable(), tableOf(stretched));
    // A stretch repaints; it does not decode.
    EXPECT_EQ(v->overviewDecodes() + v->windowDecodes(), decodes);

    // Dragging the lower slider onto the upper one pushes it back one below.
    pal->dragMinTo(180);
    EXPECT_EQ(pal->thresholds(), (Thresholds{179, 180}));
    EXPECT_EQ(v->display().stretch, (Thresholds{179, 180}));
    pal->dragMaxTo(100);
    EXPECT_EQ(pal->thresholds(), (Thresholds{99, 100}));
    pal->dragMinTo(60);
    pal->dragMaxTo(180);

    // The colour bar: 10 wide, the lowest entry at the bottom.
    const QImage& bar = pal->colourBar();
    EXPECT_EQ(bar.size(), QSize(10, 256));
    const PaletteTable p = displayPalette(v->display());
    EXPECT_EQ(bar.pixel(5, 255), p[0]);
    EXPECT_EQ(bar.pixel(5, 0), p[255]);
    EXPECT_EQ(bar.pixel(0, 255 - 120), p[120]);

    // A zoom brings a new window image, drawn with the stretch.
    const qint64 before = v->windowImage().cacheKey();
    v->ZoomIt(0.5, 0.5);
    ASSERT_NE(v->windowImage().cacheKey(), before);
    EXPECT_EQ(v->windowImage().colorTable(), tableOf(v->display()));
    // So does a new overview (a much smaller window needs a coarser level).
    const int overviews = v->overviewDecodes();
    v.v->resize(300, 200);
    v.settle();
    v->refreshNow();
    ASSERT_GT(v->overviewDecodes(), overviews);
    EXPECT_EQ(v->overviewImage().colorTable(), tableOf(v->display()));

    pal->pressClose();
    EXPECT_FALSE(pal->isVisible());
    v->pressButton(ViewerButton::Palette);
    EXPECT_TRUE(pal->isVisible());
    EXPECT_EQ(v->paletteWindow(), pal);
}

TEST(PaletteWindow, ColourMapsRepaintAndGainDecodesAgainAtTheSameSize) {
    ShownViewer v(lineFile("line.jp2"));
    v->pressButton(ViewerButton::Palette);
    palette_mapper* pal = v->paletteWindow();
    const std::vector<std::uint8_t> grey = indices(v->windowImage());
    const QSize size = v->windowImage().size();
    const int decodes = v->overviewDecodes();

    pal->chooseColourMap(ColourMap::Viridis);
    EXPECT_EQ(v->display().colourMap, ColourMap::Viridis);
    EXPECT_EQ(v->windowImage().colorTable(), tableOf(v->display()));
    EXPECT_EQ(v->windowImage().colorTable().front(), colourMapRamp(ColourMap::Viridis)[0]);
    EXPECT_EQ(indices(v->windowImage()), grey);  // same indices, other colours
    EXPECT_EQ(v->overviewDecodes(), decodes);

    // The polarity map places amplitudes about zero: other indices, decoded again.
    pal->chooseColourMap(ColourMap::RedWhiteBlue);
    EXPECT_GT(v->overviewDecodes(), decodes);
    EXPECT_NE(indices(v->windowImage()), grey);
    EXPECT_EQ(v->windowImage().size(), size);

    // Gain: decoded again, the same size, other indices; off gives the first picture back.
    pal->chooseColourMap(ColourMap::Grey);
    EXPECT_EQ(indices(v->windowImage()), grey);
    pal->setGainWindow(5);
    EXPECT_EQ(v->display().agcWindowMs, 5);
    EXPECT_EQ(v->windowImage().size(), size);
    EXPECT_NE(indices(v->windowImage()), grey);
    pal->setGainWindow(0);
    EXPECT_EQ(indices(v->windowImage()), grey);

    // Settings made by the viewer itself (as `ordovik render` makes them) show in the window.
    DisplaySettings s;
    s.colourMap = ColourMap::GreyReversed;
    s.stretch = {10, 20};
    v->setDisplay(s);
    EXPECT_EQ(pal->thresholds(), (Thresholds{10, 20}));
    EXPECT_EQ(pal->settings(), s);
}

TEST(PaletteWindow, BestQualityResamplesIndicesNotColours) {
    // The resampled window image is converted back to indices through its blue channel: drawn
    // with a coloured map, the blue of a pixel is not its index.
    ShownViewer v(lineFile("line.jp2"));
    v->ZoomIt(0.3, 0.3);
    v->setBestQuality(true);
    const std::vector<std::uint8_t> grey = indices(v->windowImage());
    DisplaySettings s;
    s.colourMap = ColourMap::Viridis;
    v->setDisplay(s);
    v->get_zoomed_image();
    EXPECT_EQ(indices(v->windowImage()), grey);
    EXPECT_EQ(v->windowImage().colorTable(), tableOf(s));
}

TEST(RelevelWindow, ApplyMovesTheSectionAndEveryOverlayByTheShift) {
    ShownViewer v(relevelLine("relevel.jp2"));
    Relevel& r = v->relevelWindow();
    EXPECT_FALSE(r.isVisible());
    v->pressButton(ViewerButton::Relevel);
    EXPECT_TRUE(r.isVisible());
    EXPECT_FALSE(r.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(r.shiftMsec(), 0);
    EXPECT_DOUBLE_EQ(v->sectionPoints().y0, 0);
    EXPECT_DOUBLE_EQ(v->sectionPoints().y1, -400);

    // A horizon drawn on the chart at 100 ms stays on its reflector.
    ChartSeries* horizon = v->chart().addSeries(SeriesKind::Line, QStringLiteral("horizon"));
    horizon->add(10, -100);
    horizon->add(200, -120);
    QSignalSpy moved(v.v.get(), &ORDOVIK_viewer::sectionShifted);

    r.typeShift(50);
    EXPECT_DOUBLE_EQ(v->sectionPoints().y0, 0);  // typing alone moves nothing
    r.pressApply();
    // +50 ms on 0 … 400 ms: the section spans 50 ms above zero to 350 ms below it.
    EXPECT_DOUBLE_EQ(v->sectionPoints().y0, 50);
    EXPECT_DOUBLE_EQ(v->sectionPoints().y1, -350);
    EXPECT_DOUBLE_EQ(v->shiftMsec(), 50);
    EXPECT_DOUBLE_EQ(horizon->y(0), -50);
    EXPECT_DOUBLE_EQ(horizon->y(1), -70);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_DOUBLE_EQ(moved[0][0].toDouble(), 50);
    // The images are drawn over the new extent; the chart shows it, depths included.
    EXPECT_DOUBLE_EQ(v->chart().leftAxis().maximum(), 50);
    EXPECT_DOUBLE_EQ(v->chart().rightAxis().maximum(), 50);

    // Applying the same shift again moves nothing; a smaller one moves back by the difference.
    r.pressApply();
    EXPECT_DOUBLE_EQ(horizon->y(0), -50);
    EXPECT_EQ(moved.count(), 1);
    r.typeShift(-12.25);
    r.pressApply();
    EXPECT_DOUBLE_EQ(v->sectionPoints().y0, -12.25);
    EXPECT_DOUBLE_EQ(horizon->y(0), -112.25);
}

TEST(RelevelWindow, StartsAtTheStoredCorrectionSoThatApplyKeepsTheSectionInPlace) {
    ShownViewer v(relevelLine("relevel-stored.jp2", 40));
    // Stored correction 40: the section opens 40 ms lower, and the window shows the shift -40.
    EXPECT_DOUBLE_EQ(v->sectionPoints().y0, -40);
    EXPECT_DOUBLE_EQ(v->relevelWindow().shiftMsec(), -40);
    v->relevelWindow().pressApply();
    EXPECT_DOUBLE_EQ(v->sectionPoints().y0, -40);
    EXPECT_DOUBLE_EQ(v->sectionPoints().y1, -440);

    // A shift stored as the save will store it reopens where "Apply Shift to Image" showed it.
    v->relevelWindow().typeShift(12.5);
    v->relevelWindow().pressApply();
    horizontoplevel doc;
    storeShift(doc, 12.5);
    const auto reopened = test::openViewer(
        relevelLine("relevel-reopened.jp2", doc.group[0].tieline->static_correctionmsec));
    EXPECT_EQ(reopened->sectionPoints(), v->sectionPoints());
    EXPECT_DOUBLE_EQ(reopened->relevelWindow().shiftMsec(), 12.5);
}

TEST(RelevelWindow, SaveSaysSoWhenNoSaveIsBehindItAndWarnsBeforeOne) {
    // A window that nothing saves for (the viewer wires its save and makes it available).
    Relevel r;
    QSignalSpy saved(&r, &Relevel::SaveButtonPushed);
    r.typeShift(30);
    {
        test::MessageCatcher messages;
        r.pressSave();
        ASSERT_TRUE(test::waitFor([&] { return !messages.texts.empty(); }));
        EXPECT_EQ(messages.texts.front(), Relevel::saveUnavailable());
    }
    EXPECT_EQ(saved.count(), 0);

    // With a save behind it, the button warns first; Cancel keeps everything as it was, OK asks
    // for the save.
    r.setSaveAvailable(true);
    {
        test::MessageCatcher messages(QMessageBox::Cancel);
        r.pressSave();
        ASSERT_TRUE(test::waitFor([&] { return !messages.texts.empty(); }));
        EXPECT_EQ(messages.texts.front(), "This will change the source file");
    }
    EXPECT_EQ(saved.count(), 0);
    {
        test::MessageCatcher messages(QMessageBox::Ok);
        r.pressSave();
        ASSERT_TRUE(test::waitFor([&] { return saved.count() == 1; }));
    }
    EXPECT_DOUBLE_EQ(saved[0][0].toDouble(), 30);
}

TEST(HelpWindow, ShowsTheGuideBesideTheProgramAndFollowsItsLinksBackAndForth) {
    // The build puts the page beside the program; the viewer looks for it beside itself.
    const QString installed = QStringLiteral(ORDOVIK_BINARY_DIR "/src/gui/Ordovik Viewer.htm");
    ASSERT_TRUE(QFileInfo::exists(installed));
    const auto viewer = test::openViewer(lineFile("line.jp2"));
    EXPECT_EQ(viewer->helpWindow().pagePath(),
              QCoreApplication::applicationDirPath() + "/Ordovik Viewer.htm");
    EXPECT_EQ(viewer->helpWindow().windowTitle(), "Help : OrdovikViewer Ver 2.0");
    viewer->pressButton(ViewerButton::Help);
    EXPECT_TRUE(viewer->helpWindow().isVisible());
    viewer->pressButton(ViewerButton::Help);
    EXPECT_FALSE(viewer->helpWindow().isVisible());

    processing_help help(QStringLiteral(ORDOVIK_BINARY_DIR "/src/gui/"),
                         QStringLiteral("Ordovik Viewer.htm"), QStringLiteral("test"));
    ASSERT_TRUE(help.pageFound());
    EXPECT_EQ(help.pagePath(), installed);  // no second separator
    EXPECT_FALSE(help.documentTitle().isEmpty());
    EXPECT_FALSE(help.canGoBack());

    // Every link inside the page names an anchor that is there.
    QFile page(installed);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
    int links = 0;
    for (auto it = link.globalMatch(html); it.hasNext(); ++links) {
        const QString anchor = it.next().captured(1);
        EXPECT_TRUE(html.contains(QStringLiteral("name=\"%1\"").arg(anchor)))
            << "no anchor " << anchor.toStdString();
    }
    EXPECT_GT(links, 10);

    help.followLink(QStringLiteral("#palette"));
    EXPECT_EQ(help.source().fragment(), "palette");
    EXPECT_TRUE(help.canGoBack());
    help.pressBack();
    EXPECT_TRUE(help.source().fragment().isEmpty());
    EXPECT_TRUE(help.canGoForward());
    help.pressForward();
    EXPECT_EQ(help.source().fragment(), "palette");
    help.show();
    help.pressDismiss();
    EXPECT_FALSE(help.isVisible());

    processing_help missing(QStringLiteral("/nonexistent"), QStringLiteral("Ordovik Viewer.htm"),
                            QStringLiteral("x"));
    EXPECT_FALSE(missing.pageFound());
    EXPECT_TRUE(missing.plainText().contains("Help page missing"));
}
