#pragma once
#include <QString>
#include <map>

#include "gui/chart/chart_types.h"

class QCPAxis;

namespace ov {

class Chart;

// One axis of a chart: limits (fixed or automatic from the series drawn against it), direction,
// title, and optional custom labels placed at chart values. Owned by its chart.
class ChartAxis {
public:
    ChartAxis(Chart& chart, QCPAxis* axis, AxisPosition position);

    AxisPosition position() const { return position_; }
    bool isHorizontal() const {
        return position_ == AxisPosition::Bottom || position_ == AxisPosition::Top;
    }

    // Limits. Setting them makes the axis fixed; an automatic axis takes the extent of the
    // visible series drawn against it at each refresh.
    double minimum() const;
    double maximum() const;
    void setMinMax(double min, double max);
    void setMinimum(double min);
    void setMaximum(double max);
    bool automatic() const { return automatic_; }
    void setAutomatic(bool on);

    // Direction: inverted puts the minimum at the right (horizontal) or top (vertical).
    bool inverted() const;
    void setInverted(bool on);

    QString title() const;
    void setTitle(const QString& title);

    void setVisible(bool on);
    bool visible() const;
    void setLabelsVisible(bool on);
    void setGridVisible(bool on);
    // Automatic labels with a fixed number of decimals (degrees need more than the default
    // six significant digits to tell neighbouring ticks apart).
    void setDecimals(int decimals);

    // Custom labels replace the automatic ones while there is at least one, or always when
    // customLabelsOnly is set (then an axis without custom labels shows none).
    void clearCustomLabels();
    void addCustomLabel(double value, const QString& text);
    const std::map<double, QString>& customLabels() const { return labels_; }
    void setCustomLabelsOnly(bool on);

    // Conversion between chart values and pixels of the chart widget, and the axis on screen.
    double valueToPixel(double value) const;
    double pixelToValue(double pixel) const;
    int pixelLength() const;  // pixels from start to end of the axis
    int startPixel() const;   // pixel of the left (horizontal) or top (vertical) end
    int endPixel() const;

    QCPAxis* qcpAxis() const { return axis_; }  // for the chart layer only

private:
    friend class Chart;
    void applyTicker();

    Chart& chart_;
    QCPAxis* axis_;
    AxisPosition position_;
    bool automatic_ = true;
    bool customOnly_ = false;
    std::map<double, QString> labels_;
};

}  // namespace ov
