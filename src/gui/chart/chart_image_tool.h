#pragma once
#include <QImage>
#include <QObject>
#include <QPointer>

#include "gui/chart/chart_series.h"

namespace ov {

class Chart;

// Draws one bitmap stretched over the extent of a series: image column 0 at the series' smallest
// x, row 0 at its largest y. Because the mapping follows the axes, an inverted axis shows the
// image mirrored, so picture and scale always agree.
class ChartImageTool : public QObject {
    Q_OBJECT
public:
    ChartImageTool(Chart& chart, ChartSeries* series);

    void setSeries(ChartSeries* series);
    ChartSeries* series() const { return series_; }
    void setImage(const QImage& image);
    // The image another tool shows, with the forms it made of it for painting (a window image
    // that is the overview itself is not converted and averaged down a second time).
    void setImage(const ChartImageTool& other);
    const QImage& image() const { return image_; }
    bool hasImage() const { return !image_.isNull(); }

    // Smooth (bilinear) scaling instead of nearest pixels.
    void setSmooth(bool on) { smooth_ = on; }
    bool smooth() const { return smooth_; }

    // Whether the tool is on the chart. Adding it again puts it on top of the other tools.
    bool active() const { return active_; }

    // Rectangle in chart pixels covered by the image (empty when it draws nothing).
    QRectF pixelRect() const;

    // The image in a form that paints fast; converted once per image (and per palette change).
    const QImage& paintableImage();
    // The size an image of `source` pixels is averaged down to when painted over the series'
    // extent with the chart as it is now; empty when it is painted as it is (no larger than its
    // target, or a target far larger than the plot, as a deeply zoomed overview's would be).
    QSize reducedSize(const QSize& source) const;
    // The same for an image painted over `target` pixels of a plot of `plot` pixels.
    static QSize reducedSize(const QSize& source, const QSize& target, const QSize& plot);
    // The pixels the series' extent covers with the chart as it is now (empty without one).
    QSize paintSize() const;

    // An image with the forms painting makes of it, made ahead (on any thread: QImage work only)
    // for a target reducedSize() gave; the tool then paints it without making them again.
    struct Forms {
        QImage image;
        QImage converted;
        QImage reduced;
    };
    static Forms makeForms(const QImage& image, const QSize& reduceTo);
    void setImage(const Forms& forms);
    // The image averaged down to a target smaller than it (a box filter, not point sampling, so
    // thin reflectors do not break into dashes); cached per image and target size.
    const QImage& reducedImage(const QSize& target);

private:
    friend class Chart;
    Chart& chart_;
    QPointer<ChartSeries> series_;
    QImage image_;
    QImage converted_;
    qint64 convertedKey_ = -1;
    QImage reduced_;
    qint64 reducedKey_ = -1;
    QSize reducedSize_;
    bool smooth_ = false;
    bool active_ = false;
};

}  // namespace ov
