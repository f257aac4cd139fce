#pragma once
#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include "gui/chart/chart_types.h"

class QCPItemTracer;

namespace ov {

class Chart;
class ChartSeries;

// Follows the point of a series nearest to the mouse pointer on screen and marks it with a
// circle; its owner asks which point that is when the user clicks. Inactive tools ignore the
// mouse and show nothing.
class ChartNearestPointTool : public QObject {
    Q_OBJECT
public:
    explicit ChartNearestPointTool(Chart& chart);
    ~ChartNearestPointTool() override;

    void setSeries(ChartSeries* series);
    ChartSeries* series() const { return series_; }
    void setActive(bool on);
    bool active() const { return active_; }
    void setPen(const QColor& colour);
    QColor pen() const { return colour_; }

    // The point nearest to this chart pixel (drawn points only: breaks are not), which the
    // tool then marks; -1 when the series has none or the tool is inactive.
    int track(const QPoint& pixel);
    // The point found last, or -1.
    int nearest() const { return index_; }

private:
    void showMark();

    Chart& chart_;
    ChartSeries* series_ = nullptr;
    bool active_ = false;
    int index_ = -1;
    QColor colour_ = Qt::red;
    // The plot deletes its items when it goes first.
    QPointer<QCPItemTracer> mark_;
};

}  // namespace ov
