#pragma once
#include <QColor>
#include <QObject>
#include <QString>
#include <vector>

#include "gui/chart/chart_types.h"

class QCPAbstractItem;
class QCPAbstractPlottable;

namespace ov {

class Chart;

// A series of points on a chart. The point list is the series' own (index i is the i-th point
// added, whatever its x), so tools can address points by index; the chart draws it through a
// plottable that is refreshed from this list before each repaint.
class ChartSeries : public QObject {
    Q_OBJECT
public:
    ChartSeries(Chart& chart, SeriesKind kind, const QString& title, AxisPosition horizontal,
                AxisPosition vertical);
    ~ChartSeries() override;

    SeriesKind kind() const { return kind_; }
    QString title() const { return title_; }
    void setTitle(const QString& title);
    AxisPosition horizontalAxis() const { return horizontal_; }
    AxisPosition verticalAxis() const { return vertical_; }

    // Points. A NaN y (addBreak) interrupts a line there.
    int count() const { return static_cast<int>(xs_.size()); }
    double x(int i) const { return xs_[i]; }
    double y(int i) const { return ys_[i]; }
    const std::vector<double>& xValues() const { return xs_; }
    const std::vector<double>& yValues() const { return ys_; }
    int add(double x, double y);
    void addBreak(double x);
    void setPoint(int i, double x, double y);
    void removeAt(int i);
    void setData(std::vector<double> xs, std::vector<double> ys);
    void clear();

    // Texts drawn at points (labels, callouts); a point without text shows none. They move with
    // their points and hide with the series.
    void setPointLabel(int i, const QString& text);
    QString pointLabel(int i) const { return labels_[i]; }
    void setLabelStyle(const PointLabelStyle& style);
    const PointLabelStyle& labelStyle() const { return labelStyle_; }

    // Extent of the finite points; false when there is none.
    bool extent(double& minX, double& maxX, double& minY, double& maxY) const;

    // Look.
    void setColor(const QColor& c);
    QColor color() const { return color_; }
    void setLineWidth(double w);
    void setPointerSize(double size);  // pixels; 0 hides the markers
    double pointerSize() const { return pointerSize_; }
    void setPointerStyle(PointerStyle style);
    PointerStyle pointerStyle() const { return pointerStyle_; }
    // Fills circles (squares are filled in the series' colour); invalid: hollow circles.
    void setPointerFill(const QColor& c);
    QColor pointerFill() const { return pointerFill_; }
    void setVisible(bool on);
    bool visible() const { return visible_; }

    // Index of the point nearest to the pixel (in pixels), or -1 when none lies within maxDistance.
    int nearestPoint(const QPointF& pixel, double maxDistance) const;

    QCPAbstractPlottable* plottable() const { return plottable_; }  // chart layer only
    void sync();  // push the point list into the plottable when it changed

signals:
    void changed();

private:
    void markDirty();
    void applyStyle();
    void removeLabelItems();
    void syncLabels();

    Chart& chart_;
    SeriesKind kind_;
    QString title_;
    AxisPosition horizontal_, vertical_;
    std::vector<double> xs_, ys_;
    std::vector<QString> labels_;  // one per point
    PointLabelStyle labelStyle_;
    std::vector<QCPAbstractItem*> labelItems_;
    QColor color_ = Qt::yellow;
    double lineWidth_ = 1.0;
    double pointerSize_ = 6.0;
    PointerStyle pointerStyle_ = PointerStyle::Square;
    QColor pointerFill_;
    bool visible_ = true;
    bool dirty_ = true;
    QCPAbstractPlottable* plottable_ = nullptr;
};

}  // namespace ov
