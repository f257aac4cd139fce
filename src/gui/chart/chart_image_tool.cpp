#include "gui/chart/chart_image_tool.h"

#include "gui/chart/chart.h"

namespace ov {

ChartImageTool::ChartImageTool(Chart& chart, ChartSeries* series)
    : QObject(&chart), chart_(chart), series_(series) {}

void ChartImageTool::setSeries(ChartSeries* series) { series_ = series; }

void ChartImageTool::setImage(const QImage& image) {
    image_ = image;
    convertedKey_ = -1;
    converted_ = QImage();
    reducedKey_ = -1;
    reduced_ = QImage();
}

void ChartImageTool::setImage(const ChartImageTool& other) {
    image_ = other.image_;
    converted_ = other.converted_;
    convertedKey_ = other.convertedKey_;
    reduced_ = other.reduced_;
    reducedKey_ = other.reducedKey_;
    reducedSize_ = other.reducedSize_;
}

QRectF ChartImageTool::pixelRect() const {
    double minX, maxX, minY, maxY;
    if (!series_ || image_.isNull() || !series_->extent(minX, maxX, minY, maxY)) return {};
    const ChartAxis& h = chart_.axis(series_->horizontalAxis());
    const ChartAxis& v = chart_.axis(series_->verticalAxis());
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
    if (reducedKey_ != src.cacheKey() || reducedSize_ != target) {
        reduced_ = src.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        reducedKey_ = src.cacheKey();
        reducedSize_ = target;
    }
    return reduced_;
}

}  // namespace ov
