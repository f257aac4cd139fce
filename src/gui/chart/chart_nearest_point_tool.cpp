/*
 * Keeps a circle tracer on the chart's plot at the series point nearest the mouse. The constructor
 * subscribes to the chart's mouse moves and calls track while the tool is active. track,
 * setSeries, setActive and the series' destruction each reset or recompute index_, then go through
 * showMark, the only place that positions, shows or hides the tracer and queues a replot.
 */
#include "gui/chart/chart_nearest_point_tool.h"

#include <qcustomplot.h>

#include "gui/chart/chart.h"
#include "gui/chart/chart_series.h"

namespace ov {

ChartNearestPointTool::ChartNearestPointTool(Chart& chart) : QObject(&chart), chart_(chart) {
    mark_ = new QCPItemTracer(chart.customPlot());
    mark_->setStyle(QCPItemTracer::tsCircle);
    mark_->setSize(12);
    mark_->setVisible(false);
    setPen(colour_);
    connect(&chart, &Chart::mouseMoved, this, [this](const ChartMouseEvent& e) {
        if (active_) track(e.pixel);
    });
}

ChartNearestPointTool::~ChartNearestPointTool() {
    // The plot may have deleted its items first; mark_ is a QPointer, so it then reads null and
    // nothing is removed twice.
    if (mark_) mark_->parentPlot()->removeItem(mark_);
}

void ChartNearestPointTool::setSeries(ChartSeries* series) {
    if (series_ == series) return;
    // Drop the old series' destroyed hook so that deleting it later no longer clears this tool.
    if (series_) disconnect(series_, &QObject::destroyed, this, nullptr);
    series_ = series;
    index_ = -1;
    showMark();
    if (series_)
        connect(series_, &QObject::destroyed, this, [this] {
            series_ = nullptr;
            index_ = -1;
            showMark();
        });
}

void ChartNearestPointTool::setActive(bool on) {
    active_ = on;
    if (!on) index_ = -1;
    showMark();
}

void ChartNearestPointTool::setPen(const QColor& colour) {
    colour_ = colour;
    if (!mark_) return;
    QPen pen(colour);
    pen.setWidthF(1.5);
    mark_->setPen(pen);
}

int ChartNearestPointTool::track(const QPoint& pixel) {
    index_ = -1;
    // nearestPoint squares the limit: 1e150 becomes 1e300, still a finite double, so any drawn
    // point within reach of a real pixel is accepted.
    if (active_ && series_) index_ = series_->nearestPoint(QPointF(pixel), 1e150);
    showMark();
    return index_;
}

void ChartNearestPointTool::showMark() {
    if (!mark_) return;
    // index_ is checked against count again because points may have been removed since the last
    // track.
    const bool shown = active_ && series_ && index_ >= 0 && index_ < series_->count();
    if (shown) {
        mark_->position->setAxes(chart_.axis(series_->horizontalAxis()).qcpAxis(),
                                 chart_.axis(series_->verticalAxis()).qcpAxis());
        mark_->position->setCoords(series_->x(index_), series_->y(index_));
    }
    // Replot on any change of visibility, and on every call while shown because the position may
    // have moved; a mark that stays hidden costs no replot.
    if (shown != mark_->visible() || shown) {
        mark_->setVisible(shown);
        chart_.customPlot()->replot(QCustomPlot::rpQueuedReplot);
    }
}

}  // namespace ov
