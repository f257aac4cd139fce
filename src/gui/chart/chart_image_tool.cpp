/*
 * Holds an image drawn over the extent of a series and caches two derived forms: an RGB32
 * conversion of an indexed image and a smoothly scaled reduction of that. Each cache stores the
 * cacheKey of its source, so a new image makes both caches stale and they are rebuilt lazily.
 * makeForms can build the same forms ahead of time, and setImage(Forms) installs them with
 * matching keys so they are not recomputed. The paint geometry comes from the series extent
 * converted through the series' axes.
 */
#include "gui/chart/chart_image_tool.h"

#include "gui/chart/chart.h"

#include <algorithm>
#include <cmath>

namespace ov {

ChartImageTool::ChartImageTool(Chart& chart, ChartSeries* series)
    : QObject(&chart), chart_(chart), series_(series) {}

void ChartImageTool::setSeries(ChartSeries* series) { series_ = series; }

void ChartImageTool::setImage(const QImage& image) {
    image_ = image;
    // A key of -1 marks each cache as empty, forcing a rebuild on next use.
    convertedKey_ = -1;
    converted_ = QImage();
    reducedKey_ = -1;
    reduced_ = QImage();
}

// Copying a QImage keeps its cacheKey, so the copied caches stay valid for the copied image.
void ChartImageTool::setImage(const ChartImageTool& other) {
    image_ = other.image_;
    converted_ = other.converted_;
    convertedKey_ = other.convertedKey_;
    reduced_ = other.reduced_;
    reducedKey_ = other.reducedKey_;
    reducedSize_ = other.reducedSize_;
}

void ChartImageTool::setImage(const Forms& forms) {
    setImage(forms.image);
    // A non-indexed image yields no conversion, so its caches stay empty; a reduced form is taken
    // only together with a conversion.
    if (forms.converted.isNull()) return;
    converted_ = forms.converted;
    convertedKey_ = image_.cacheKey();
    if (forms.reduced.isNull()) return;
    reduced_ = forms.reduced;
    reducedKey_ = converted_.cacheKey();
    reducedSize_ = forms.reduced.size();
}

ChartImageTool::Forms ChartImageTool::makeForms(const QImage& image, const QSize& reduceTo) {
    Forms f;
    f.image = image;
    // Only indexed images get converted and reduced forms; all others are painted as they are.
    if (image.format() != QImage::Format_Indexed8) return f;
    f.converted = image.convertToFormat(QImage::Format_RGB32);
    if (!reduceTo.isEmpty())
        f.reduced = f.converted.scaled(reduceTo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return f;
}

QSize ChartImageTool::paintSize() const {
    double minX, maxX, minY, maxY;
    if (!series_ || !series_->extent(minX, maxX, minY, maxY)) return {};
    const ChartAxis& h = chart_.axis(series_->horizontalAxis());
    const ChartAxis& v = chart_.axis(series_->verticalAxis());
    // The vertical length is minY minus maxY because pixels grow downward; abs covers inverted
    // axes, and max keeps an extent of 0.3 pixels at 1.
    return {std::max(1, int(std::lround(std::abs(h.valueToPixel(maxX) - h.valueToPixel(minX))))),
            std::max(1, int(std::lround(std::abs(v.valueToPixel(minY) - v.valueToPixel(maxY)))))};
}

QSize ChartImageTool::reducedSize(const QSize& source) const {
    const QSize target = paintSize();
    if (target.isEmpty() || source.isEmpty()) return {};
    return reducedSize(source, target, chart_.plotRect().size());
}

QSize ChartImageTool::reducedSize(const QSize& source, const QSize& target, const QSize& plot) {
    // Reduction happens only if the target is smaller than the source and its area is at most four
    // times the plot area. For example, a 4000x3000 source with an 800x600 target and a 500x400
    // plot gives 480000 ≤ 800000, so it reduces. A 2000x1500 target gives 3000000, which exceeds
    // the limit, so it returns an empty size.
    const bool reduce =
        (target.width() < source.width() || target.height() < source.height()) &&
        double(target.width()) * target.height() <= 4.0 * plot.width() * plot.height();
    return reduce ? target : QSize();
}

QRectF ChartImageTool::pixelRect() const {
    double minX, maxX, minY, maxY;
    if (!series_ || image_.isNull() || !series_->extent(minX, maxX, minY, maxY)) return {};
    const ChartAxis& h = chart_.axis(series_->horizontalAxis());
    const ChartAxis& v = chart_.axis(series_->verticalAxis());
    // The top-left corner comes from maxY; normalized() fixes the corner order when an axis is
    // inverted.
    return QRectF(QPointF(h.valueToPixel(minX), v.valueToPixel(maxY)),
                  QPointF(h.valueToPixel(maxX), v.valueToPixel(minY)))
        .normalized();
}

const QImage& ChartImageTool::paintableImage() {
    // Indexed images would be converted by the painter at every repaint; panning repaints often.
    if (image_.format() != QImage::Format_Indexed8) return image_;
    if (convertedKey_ != image_.cacheKey()) {
        converted_ = image_.convertToFormat(QImage::Format_RGB32);
        convertedKey_ = image_.cacheKey();
    }
    return converted_;
}

}  // namespace ov

namespace ov {

const QImage& ChartImageTool::reducedImage(const QSize& target) {
    const QImage& src = paintableImage();
    // The reduced form is rebuilt when its source changes or the target size changes, for example
    // after a resize or a zoom.
    if (reducedKey_ != src.cacheKey() || reducedSize_ != target) {
        reduced_ = src.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        reducedKey_ = src.cacheKey();
        reducedSize_ = target;
    }
    return reduced_;
}

}  // namespace ov
