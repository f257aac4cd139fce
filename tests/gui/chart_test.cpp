#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>

#include "gui/chart/chart.h"

using namespace ov;

namespace {

// A chart of fixed size with a two-point series spanning x 1..101 and y -400..0, like the
// viewer's registration points.
struct ChartFixture : ::testing::Test {
    Chart chart;
    ChartSeries* points = nullptr;
    void SetUp() override {
        chart.resize(800, 500);
        points = chart.addSeries(SeriesKind::Points, "registration");
        points->add(1, 0);
        points->add(101, -400);
        chart.refresh();
    }
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(pos), chart.customPlot()->mapToGlobal(QPointF(pos)), button,
                      held, Qt::NoModifier);
        QApplication::sendEvent(chart.customPlot(), &e);
    }
};

// An indexed image of slanted stripes through every index, with the palette colour(index).
QImage slantedStripes(int width, int height, QRgb (*colour)(int)) {
    QImage img(width, height, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i) table.push_back(colour(i));
    img.setColorTable(table);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, uint((x * 7 + y * 13) % 256));
    return img;
}

}  // namespace

TEST_F(ChartFixture, AutomaticAxesSpanTheSeriesExactly) {
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 1);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 101);
    EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -400);
    EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 0);
}

TEST_F(ChartFixture, PixelsAndValuesConvertBothWaysOnEveryAxisAndDirection) {
    chart.rightAxis().setMinMax(-300, 0);
    chart.topAxis().setMinMax(0, 50);
    for (AxisPosition p :
         {AxisPosition::Bottom, AxisPosition::Left, AxisPosition::Right, AxisPosition::Top}) {
        for (bool inverted : {false, true}) {
            SCOPED_TRACE(testing::Message() << "axis " << int(p) << " inverted " << inverted);
            ChartAxis& a = chart.axis(p);
            a.setInverted(inverted);
            chart.refresh();
            const double lo = a.minimum(), hi = a.maximum();
            EXPECT_GT(a.pixelLength(), 100);
            // The axis' ends map to its end pixels, in the order its direction says.
            const bool minAtStart = a.isHorizontal() != inverted;
            EXPECT_NEAR(a.valueToPixel(lo), minAtStart ? a.startPixel() : a.endPixel(), 1.0);
            EXPECT_NEAR(a.valueToPixel(hi), minAtStart ? a.endPixel() : a.startPixel(), 1.0);
            for (double v : {lo, (lo + hi) / 3, hi})
                EXPECT_NEAR(a.pixelToValue(a.valueToPixel(v)), v, 1e-9);
            a.setInverted(false);
        }
    }
}

TEST_F(ChartFixture, ZoomToPixelRectShowsTheValuesUnderTheRectAndUndoRestoresTheWhole) {
    QSignalSpy zoomed(&chart, &Chart::zoomed);
    QSignalSpy unzoomed(&chart, &Chart::unzoomed);
    ChartAxis& b = chart.bottomAxis();
    ChartAxis& l = chart.leftAxis();
    const QRectF r(QPointF(b.valueToPixel(21), l.valueToPixel(-100)),
                   QPointF(b.valueToPixel(41), l.valueToPixel(-200)));
    chart.zoomToPixelRect(r);
    EXPECT_EQ(zoomed.count(), 1);
    EXPECT_TRUE(chart.isZoomed());
    EXPECT_NEAR(b.minimum(), 21, 1e-9);
    EXPECT_NEAR(b.maximum(), 41, 1e-9);
    EXPECT_NEAR(l.minimum(), -200, 1e-9);
    EXPECT_NEAR(l.maximum(), -100, 1e-9);

    chart.undoZoom();
    EXPECT_EQ(unzoomed.count(), 1);
    EXPECT_FALSE(chart.isZoomed());
    EXPECT_DOUBLE_EQ(b.minimum(), 1);
    EXPECT_DOUBLE_EQ(l.minimum(), -400);
}

TEST_F(ChartFixture, MouseDragsZoomUndoPanAndClickAsTheirSignalsSay) {
    QSignalSpy zoomed(&chart, &Chart::zoomed);
    QSignalSpy unzoomed(&chart, &Chart::unzoomed);
    QSignalSpy scrolled(&chart, &Chart::scrolled);
    QSignalSpy clicked(&chart, &Chart::clicked);
    const QPoint c = chart.plotRect().center();

    // Left drag to the right and down: zoom to that rectangle.
    mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, c + QPoint(50, 30), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, c + QPoint(100, 60), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, c + QPoint(100, 60), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_LT(chart.bottomAxis().maximum() - chart.bottomAxis().minimum(), 100);
    EXPECT_EQ(clicked.count(), 0);

    // Right drag: pan, range width kept.
    const double width = chart.bottomAxis().maximum() - chart.bottomAxis().minimum();
    const double before = chart.bottomAxis().minimum();
    mouse(QEvent::MouseButtonPress, c, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseMove, c + QPoint(40, 0), Qt::NoButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, c + QPoint(40, 0), Qt::RightButton, Qt::NoButton);
    EXPECT_GE(scrolled.count(), 1);
    EXPECT_LT(chart.bottomAxis().minimum(), before);  // dragging right shows what lay left
    EXPECT_NEAR(chart.bottomAxis().maximum() - chart.bottomAxis().minimum(), width, 1e-9);

    // Left drag back to the left: undo.
    mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, c - QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, c - QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(unzoomed.count(), 1);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 1);

    // A press and release in place is a click carrying the values under the mouse.
    mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(clicked.count(), 1);
    const auto e = clicked.at(0).at(0).value<ov::ChartMouseEvent>();
    EXPECT_NEAR(e.x, chart.bottomAxis().pixelToValue(c.x()), 1e-9);
    EXPECT_NEAR(e.y, chart.leftAxis().pixelToValue(c.y()), 1e-9);
    EXPECT_EQ(e.button, Qt::LeftButton);
}

TEST_F(ChartFixture, ZoomForbiddenTurnsALeftDragIntoMovesWithTheButtonHeld) {
    chart.setZoomAllowed(false);
    QSignalSpy zoomed(&chart, &Chart::zoomed);
    QSignalSpy moved(&chart, &Chart::mouseMoved);
    const QPoint c = chart.plotRect().center();
    mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, c + QPoint(80, 40), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, c + QPoint(80, 40), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(zoomed.count(), 0);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_TRUE(moved.at(0).at(0).value<ov::ChartMouseEvent>().buttons & Qt::LeftButton);
}

TEST_F(ChartFixture, ImageToolStretchesTheBitmapOverTheSeriesAndMirrorsOnAnInvertedAxis) {
    // Left half black, right half white; the image tool maps column 0 to the series' smallest x.
    QImage img(2, 1, QImage::Format_Indexed8);
    img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    img.setPixel(0, 0, 0);
    img.setPixel(1, 0, 1);
    ChartImageTool* tool = chart.createImageTool(points);
    tool->setImage(img);
    chart.addTool(tool);
    chart.setBackWallColor(QColor(64, 64, 64));
    points->setPointerSize(0);

    auto greyAt = [&](double x) {
        const QImage shot = chart.toImage();
        return qGray(shot.pixel(int(chart.bottomAxis().valueToPixel(x)),
                                int(chart.leftAxis().valueToPixel(-200))));
    };
    EXPECT_LT(greyAt(20), 30);
    EXPECT_GT(greyAt(80), 225);
    const QRectF r = tool->pixelRect();
    EXPECT_NEAR(r.left(), chart.bottomAxis().valueToPixel(1), 1);
    EXPECT_NEAR(r.right(), chart.bottomAxis().valueToPixel(101), 1);

    chart.bottomAxis().setInverted(true);
    EXPECT_LT(greyAt(20), 30);  // still black at x 20, now drawn on the right
    EXPECT_GT(greyAt(80), 225);
    EXPECT_GT(chart.bottomAxis().valueToPixel(20), chart.bottomAxis().valueToPixel(80));

    // Off the chart the image is not drawn: the back wall shows.
    chart.removeTool(tool);
    EXPECT_NEAR(greyAt(20), 64, 3);
}

// A tool given another tool's image paints it from the forms the other already made of it
// (converted once, averaged down once), and keeps it when the other moves on.
TEST_F(ChartFixture, AnImageToolTakesAnotherToolsImageWithTheFormsMadeOfIt) {
    const QImage img = slantedStripes(1600, 40, [](int i) { return qRgb(i, i, i); });
    ChartImageTool* a = chart.createImageTool(points);
    a->setImage(img);
    chart.addTool(a);
    const QImage withA = chart.toImage();
    ChartImageTool* b = chart.createImageTool(points);
    b->setImage(*a);
    EXPECT_EQ(b->image().cacheKey(), img.cacheKey());
    EXPECT_EQ(b->paintableImage().cacheKey(), a->paintableImage().cacheKey());
    chart.removeTool(a);
    chart.addTool(b);
    EXPECT_EQ(chart.toImage(), withA);
    a->setImage(QImage());
    EXPECT_EQ(b->image().cacheKey(), img.cacheKey());
    EXPECT_EQ(chart.toImage(), withA);
}

TEST_F(ChartFixture, RepaintSuspendedDefersAutomaticLimitsUntilTheLastResume) {
    chart.suspendRepaint();
    chart.suspendRepaint();
    points->add(201, -800);
    chart.refresh();
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 101);
    chart.resumeRepaint();
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 101);
    chart.resumeRepaint();
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 201);
    EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -800);
}

TEST_F(ChartFixture, PixelsInARepaintSuspendedBlockFollowTheRefreshesAskedForInIt) {
    const int height = chart.leftAxis().pixelLength();
    {
        const RepaintSuspended once(chart);
        chart.resize(800, 600);
        points->add(201, -800);
        chart.refresh();
        // Laid out for the new size and limits (painted at the end only).
        EXPECT_EQ(chart.leftAxis().pixelLength(), height + 100);
        EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 201);
        EXPECT_NEAR(chart.bottomAxis().valueToPixel(201), chart.bottomAxis().endPixel(), 1);
        EXPECT_NEAR(chart.leftAxis().valueToPixel(-800), chart.leftAxis().endPixel(), 1);
        EXPECT_EQ(chart.plotRect().height(), height + 100);
    }
    // Without a refresh asked for, a conversion lays nothing out.
    chart.suspendRepaint();
    points->add(301, -900);
    EXPECT_NEAR(chart.bottomAxis().valueToPixel(201), chart.bottomAxis().endPixel(), 1);
    chart.resumeRepaint();
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 301);
}

TEST_F(ChartFixture, FormsMadeAheadPaintAsTheToolWouldHaveMadeThem) {
    const QImage img = slantedStripes(3000, 60, [](int i) { return qRgb(i, 255 - i, i / 2); });
    ChartImageTool* made = chart.createImageTool(points);
    made->setImage(img);
    chart.addTool(made);
    const QImage painted = chart.toImage();
    chart.removeTool(made);

    // Wider than the plot: averaged down to the plot's pixels; an image no larger than its
    // target is painted as it is.
    const QSize target = chart.plotRect().size();
    ASSERT_EQ(made->reducedSize(img.size()), target);
    EXPECT_EQ(made->reducedSize(QSize(200, 30)), QSize());
    const ChartImageTool::Forms forms = ChartImageTool::makeForms(img, target);
    ChartImageTool* ahead = chart.createImageTool(points);
    ahead->setImage(forms);
    EXPECT_EQ(ahead->paintableImage().cacheKey(), forms.converted.cacheKey());
    EXPECT_EQ(ahead->reducedImage(target).cacheKey(), forms.reduced.cacheKey());
    chart.addTool(ahead);
    EXPECT_EQ(chart.toImage(), painted);
    // Forms made for another target are made again for this one.
    ahead->setImage(ChartImageTool::makeForms(img, target / 2));
    EXPECT_EQ(chart.toImage(), painted);
}

TEST_F(ChartFixture, CustomLabelsReplaceTheAutomaticTicksAtTheirValues) {
    ChartAxis& b = chart.bottomAxis();
    b.setCustomLabelsOnly(true);
    chart.refresh();
    EXPECT_TRUE(b.qcpAxis()->tickVectorLabels().isEmpty());
    b.addCustomLabel(10, "ten");
    b.addCustomLabel(50.5, "fifty and a half");
    b.addCustomLabel(500, "outside");
    chart.refresh();
    EXPECT_EQ(b.qcpAxis()->tickVector(), (QVector<double>{10, 50.5}));
    EXPECT_EQ(b.qcpAxis()->tickVectorLabels(), (QVector<QString>{"ten", "fifty and a half"}));
    b.clearCustomLabels();
    b.setCustomLabelsOnly(false);
    chart.refresh();
    EXPECT_GT(b.qcpAxis()->tickVector().size(), 2);
}

TEST_F(ChartFixture, LineKeepsItsPointOrderAndBreaksAtNaN) {
    ChartSeries* line = chart.addSeries(SeriesKind::Line, "horizon");
    line->add(50, -10);
    line->add(10, -20);
    line->addBreak(30);
    line->add(70, -30);
    chart.refresh();
    auto* curve = qobject_cast<QCPCurve*>(line->plottable());
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->data()->size(), 4);
    EXPECT_EQ(curve->data()->at(0)->key, 50);
    EXPECT_EQ(curve->data()->at(1)->key, 10);
    EXPECT_TRUE(std::isnan(curve->data()->at(2)->value));
    EXPECT_EQ(
        line->nearestPoint(
            QPointF(chart.bottomAxis().valueToPixel(10.3), chart.leftAxis().valueToPixel(-20)), 5),
        1);
}

TEST_F(ChartFixture, PngExportHasTheChartSizeAndShowsTheHeader) {
    QTemporaryDir dir;
    chart.setHeaderText("/data/line 1.jp2");
    const QString path = dir.filePath("chart.png");
    ASSERT_TRUE(chart.savePng(path));
    QImage saved(path);
    EXPECT_EQ(saved.size(), chart.size());
    EXPECT_EQ(chart.headerText(), "/data/line 1.jp2");
    // The header takes room above the plot.
    EXPECT_GT(chart.plotRect().top(), 20);
}

TEST_F(ChartFixture, ADragThatNeitherZoomsNorPansIsMovesButNoClick) {
    // Tracing a horizon or dragging a point: zooming is off, the press travels and comes back.
    chart.setZoomAllowed(false);
    QSignalSpy clicked(&chart, &Chart::clicked);
    QSignalSpy moved(&chart, &Chart::mouseMoved);
    const QPoint c = chart.plotRect().center();
    mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, c + QPoint(30, 10), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, c + QPoint(2, 0), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, c + QPoint(2, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(chart.isZoomed());
}

// Where a label's pixels fall, in the label's colour: the bounding box of those pixels.
static QRect pixelsOf(const QImage& image, const QColor& c) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == c) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(ChartFixture, PointLabelsAreDrawnTurnedOrWithACalloutAndHideWithTheirSeries) {
    const QColor red(255, 0, 0), blue(0, 0, 255);
    ChartSeries* turned = chart.addSeries(SeriesKind::Points, "turned");
    turned->setPointerSize(0);
    turned->setLabelStyle({90, 0, red, 10});
    turned->setPointLabel(turned->add(30, 0), "0 :  1234567");
    ChartSeries* callouts = chart.addSeries(SeriesKind::Points, "callouts");
    callouts->setPointerSize(0);
    callouts->setLabelStyle({0, 8, blue, 10});
    callouts->setPointLabel(callouts->add(70, -300), "sea floor");
    chart.refresh();
    const QPointF top(chart.bottomAxis().valueToPixel(30), chart.leftAxis().valueToPixel(0));
    const QPointF pick(chart.bottomAxis().valueToPixel(70), chart.leftAxis().valueToPixel(-300));

    const QImage image = chart.toImage();
    // Turned: taller than wide, hanging below its point, just left of it.
    const QRect t = pixelsOf(image, red);
    ASSERT_FALSE(t.isNull());
    EXPECT_GT(t.height(), 2 * t.width());
    EXPECT_GE(t.top(), top.y() - 1);
    EXPECT_LE(t.right(), top.x() + 1);
    EXPECT_GT(t.left(), top.x() - 30);
    // Callout: the arrow starts at the point, the text stands above and to the right of it.
    const QRect c = pixelsOf(image, blue);
    ASSERT_FALSE(c.isNull());
    EXPECT_GT(c.width(), c.height());
    EXPECT_LE(c.left(), pick.x() + 3);  // the arrow head is smoothed at its very tip
    EXPECT_GE(c.bottom(), pick.y() - 3);
    EXPECT_LT(c.top(), pick.y() - 8);

    // The texts keep to their points when the points move, and go with their series.
    turned->setData({40}, {0});
    EXPECT_EQ(turned->pointLabel(0), "0 :  1234567");
    turned->setVisible(false);
    EXPECT_TRUE(pixelsOf(chart.toImage(), red).isNull());
    chart.removeSeries(callouts);
    EXPECT_TRUE(pixelsOf(chart.toImage(), blue).isNull());
}

TEST_F(ChartFixture, FilledCirclePointersAndCalloutsOnAFramedBox) {
    const QColor fill(255, 0, 0), box(255, 255, 225);
    ChartSeries* s = chart.addSeries(SeriesKind::Points, "markers");
    s->setPointerStyle(PointerStyle::Circle);
    s->setColor(QColor(153, 0, 0));
    s->setPointerFill(fill);
    s->setPointerSize(12);
    PointLabelStyle style;
    style.callout = 20;
    style.calloutHead = 8;
    style.color = Qt::black;
    style.background = box;
    s->setLabelStyle(style);
    s->setPointLabel(s->add(50, -200), "0:wreck");
    chart.refresh();
    const QPointF p(chart.bottomAxis().valueToPixel(50), chart.leftAxis().valueToPixel(-200));

    const QImage image = chart.toImage();
    // The circle is filled around its point.
    const QRect f = pixelsOf(image, fill);
    ASSERT_FALSE(f.isNull());
    EXPECT_TRUE(f.adjusted(-1, -1, 1, 1).contains(p.toPoint()));
    EXPECT_LE(f.width(), 13);
    // The text's box stands above and to the right of the point, clear of the circle.
    const QRect b = pixelsOf(image, box);
    ASSERT_FALSE(b.isNull());
    EXPECT_GT(b.width(), b.height());
    EXPECT_GT(b.left(), p.x() + 6);
    EXPECT_LT(b.bottom(), p.y() - 6);

    // Without a fill the circle is hollow.
    s->setPointerFill(QColor());
    EXPECT_TRUE(pixelsOf(chart.toImage(), fill).isNull());
}
