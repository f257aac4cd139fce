#pragma once
#include <QObject>

#include "gui/chart/chart_types.h"

namespace ov {

class Chart;
class ChartSeries;

// Lets the user drag one point of a series with the left button. The tool does not move the
// point itself: it reports where the point is dragged, and its owner changes the data (so that
// the change can be undone) and redraws the series. Inactive tools ignore the mouse.
class ChartDragPointTool : public QObject {
    Q_OBJECT
public:
    explicit ChartDragPointTool(Chart& chart);

    void setSeries(ChartSeries* series);
    ChartSeries* series() const { return series_; }
    // While active, the chart shows a cross-hair cursor.
    void setActive(bool on);
    bool active() const { return active_; }
    // The point being dragged, or -1.
    int draggedIndex() const { return index_; }

signals:
    void dragStarted(int index);
    void dragged(int index, double x, double y);
    void dragFinished(int index);

private:
    void onPress(const ChartMouseEvent& e);
    void onMove(const ChartMouseEvent& e);
    void onRelease(const ChartMouseEvent& e);

    Chart& chart_;
    ChartSeries* series_ = nullptr;
    bool active_ = false;
    int index_ = -1;
};

}  // namespace ov
