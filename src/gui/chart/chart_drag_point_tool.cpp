#include "gui/chart/chart_drag_point_tool.h"

#include "gui/chart/chart.h"
#include "gui/chart/chart_series.h"

namespace ov {

namespace {
constexpr double kGrabPixels = 8;  // how near the pointer a point must be to be taken
}

ChartDragPointTool::ChartDragPointTool(Chart& chart) : QObject(&chart), chart_(chart) {
    connect(&chart, &Chart::mousePressed, this, &ChartDragPointTool::onPress);
    connect(&chart, &Chart::mouseMoved, this, &ChartDragPointTool::onMove);
    connect(&chart, &Chart::mouseReleased, this, &ChartDragPointTool::onRelease);
}

void ChartDragPointTool::setSeries(ChartSeries* series) {
    if (series_ == series) return;
    if (series_) disconnect(series_, &QObject::destroyed, this, nullptr);
    series_ = series;
    index_ = -1;
    // A series removed from the chart while bound leaves the tool without one.
    if (series_)
        connect(series_, &QObject::destroyed, this, [this] {
            series_ = nullptr;
            index_ = -1;
        });
}

void ChartDragPointTool::setActive(bool on) {
    active_ = on;
    if (!on) index_ = -1;
    chart_.setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
}

void ChartDragPointTool::onPress(const ChartMouseEvent& e) {
    if (!active_ || !series_ || e.button != Qt::LeftButton) return;
    index_ = series_->nearestPoint(QPointF(e.pixel), kGrabPixels);
    if (index_ < 0) return;
    // The press is the drag's: it must not also start a zoom rectangle or count as a click.
    chart_.claimGesture();
    emit dragStarted(index_);
}

void ChartDragPointTool::onMove(const ChartMouseEvent& e) {
    if (!active_ || !series_ || index_ < 0 || !(e.buttons & Qt::LeftButton)) return;
    emit dragged(index_, e.x, e.y);
}

void ChartDragPointTool::onRelease(const ChartMouseEvent& e) {
    if (index_ < 0 || e.button != Qt::LeftButton) return;
    const int finished = index_;
    index_ = -1;
    emit dragFinished(finished);
}

}  // namespace ov
