/*
 * Keeps a series' points, per-point texts and style in its own vectors and mirrors them into a
 * QCustomPlot plottable made in the constructor: a QCPGraph for FastLine, a QCPCurve for the other
 * kinds. Point edits only set dirty_ and emit changed. sync later copies the vectors into the
 * plottable and rebuilds the text items, while the style setters push to the plottable at once
 * through applyStyle. extent and nearestPoint read the vectors directly, so they see edits before
 * any sync. Text items are tracked in labelItems_ and removed from the plot when rebuilt and in
 * the destructor.
 */
#include "gui/chart/chart_series.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "gui/chart/chart.h"

namespace ov {

ChartSeries::ChartSeries(Chart& chart, SeriesKind kind, const QString& title,
                         AxisPosition horizontal, AxisPosition vertical)
    : QObject(&chart),
      chart_(chart),
      kind_(kind),
      title_(title),
      horizontal_(horizontal),
      vertical_(vertical) {
    QCPAxis* h = chart.axis(horizontal).qcpAxis();
    QCPAxis* v = chart.axis(vertical).qcpAxis();
    if (kind == SeriesKind::FastLine) {
        auto* g = new QCPGraph(h, v);
        // Adaptive sampling lets the graph draw dense data reduced to what fits on screen; a graph
        // orders its data by key, so this kind does not keep insertion order.
        g->setAdaptiveSampling(true);
        plottable_ = g;
    } else {
        plottable_ = new QCPCurve(h, v);  // keeps point order
    }
    plottable_->setName(title);
    // Only Points starts with visible markers; size 0 makes applyStyle choose no scatter at all.
    pointerSize_ = kind == SeriesKind::Points ? 6.0 : 0.0;
    applyStyle();
}

ChartSeries::~ChartSeries() {
    removeLabelItems();
    if (plottable_ && plottable_->parentPlot())
        plottable_->parentPlot()->removePlottable(plottable_);
}

void ChartSeries::setTitle(const QString& title) {
    title_ = title;
    plottable_->setName(title);
}

void ChartSeries::markDirty() {
    dirty_ = true;
    emit changed();
}

int ChartSeries::add(double x, double y) {
    xs_.push_back(x);
    ys_.push_back(y);
    // An empty text per point keeps labels_ the same length as xs_ and ys_, which syncLabels
    // indexes in step with them.
    labels_.emplace_back();
    markDirty();
    return count() - 1;
}

// A NaN y is skipped by extent and nearestPoint and leaves a gap in the drawn line.
void ChartSeries::addBreak(double x) { add(x, std::numeric_limits<double>::quiet_NaN()); }

void ChartSeries::setPoint(int i, double x, double y) {
    // i must lie in [0, count()); nothing is checked.
    xs_[i] = x;
    ys_[i] = y;
    markDirty();
}

void ChartSeries::removeAt(int i) {
    xs_.erase(xs_.begin() + i);
    ys_.erase(ys_.begin() + i);
    labels_.erase(labels_.begin() + i);
    markDirty();
}

void ChartSeries::setData(std::vector<double> xs, std::vector<double> ys) {
    // A short ys is padded with NaN, so 5 x values with 3 y values make points 3 and 4 breaks; a
    // longer ys is cut to the length of xs.
    ys.resize(xs.size(), std::numeric_limits<double>::quiet_NaN());
    // Moving the points (a relevel shift) keeps their texts.
    labels_.resize(xs.size());
    xs_ = std::move(xs);
    ys_ = std::move(ys);
    markDirty();
}

void ChartSeries::clear() {
    xs_.clear();
    ys_.clear();
    labels_.clear();
    markDirty();
}

bool ChartSeries::extent(double& minX, double& maxX, double& minY, double& maxY) const {
    bool any = false;
    for (std::size_t i = 0; i < xs_.size(); ++i) {
        // A point counts only when both coordinates are finite, so breaks never widen the extent;
        // on false the outputs are left untouched.
        if (!std::isfinite(xs_[i]) || !std::isfinite(ys_[i])) continue;
        if (!any) {
            minX = maxX = xs_[i];
            minY = maxY = ys_[i];
            any = true;
        } else {
            minX = std::min(minX, xs_[i]);
            maxX = std::max(maxX, xs_[i]);
            minY = std::min(minY, ys_[i]);
            maxY = std::max(maxY, ys_[i]);
        }
    }
    return any;
}

void ChartSeries::setPointLabel(int i, const QString& text) {
    labels_[i] = text;
    markDirty();
}

void ChartSeries::setLabelStyle(const PointLabelStyle& style) {
    labelStyle_ = style;
    markDirty();
}

void ChartSeries::setPointerStyle(PointerStyle style) {
    pointerStyle_ = style;
    // Style setters change the plottable immediately and do not mark the series dirty.
    applyStyle();
}

void ChartSeries::setPointerFill(const QColor& c) {
    pointerFill_ = c;
    applyStyle();
}

void ChartSeries::setColor(const QColor& c) {
    color_ = c;
    applyStyle();
}

void ChartSeries::setLineWidth(double w) {
    lineWidth_ = w;
    applyStyle();
}

void ChartSeries::setPointerSize(double size) {
    pointerSize_ = size;
    applyStyle();
}

void ChartSeries::setVisible(bool on) {
    visible_ = on;
    plottable_->setVisible(on);
    // Existing text items follow at once; syncLabels gives newly built ones visible_.
    for (QCPAbstractItem* item : labelItems_) item->setVisible(on);
}

void ChartSeries::applyStyle() {
    QPen pen(color_);
    pen.setWidthF(lineWidth_);
    plottable_->setPen(pen);
    // Size 0 or less: no marker. Circle: filled with pointerFill_ when it is valid, hollow
    // otherwise. Cross and any other style (Square) use the series colour for both outline and
    // fill.
    QCPScatterStyle scatter =
        pointerSize_ <= 0 ? QCPScatterStyle(QCPScatterStyle::ssNone)
        : pointerStyle_ == PointerStyle::Circle
            ? (pointerFill_.isValid()
                   ? QCPScatterStyle(QCPScatterStyle::ssCircle, color_, pointerFill_, pointerSize_)
                   : QCPScatterStyle(QCPScatterStyle::ssCircle, color_, pointerSize_))
        : pointerStyle_ == PointerStyle::Cross
            ? QCPScatterStyle(QCPScatterStyle::ssCross, color_, color_, pointerSize_)
            : QCPScatterStyle(QCPScatterStyle::ssSquare, color_, color_, pointerSize_);
    if (auto* c = qobject_cast<QCPCurve*>(plottable_)) {
        // A curve of kind Points draws markers only, the other curve kind draws a line with
        // markers; the FastLine graph never draws markers, whatever the pointer settings.
        c->setLineStyle(kind_ == SeriesKind::Points ? QCPCurve::lsNone : QCPCurve::lsLine);
        c->setScatterStyle(scatter);
    } else if (auto* g = qobject_cast<QCPGraph*>(plottable_)) {
        g->setLineStyle(QCPGraph::lsLine);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    }
}

int ChartSeries::nearestPoint(const QPointF& pixel, double maxDistance) const {
    const ChartAxis& h = chart_.axis(horizontal_);
    const ChartAxis& v = chart_.axis(vertical_);
    int best = -1;
    // Squared pixel distances are compared, so no square root is taken.
    double bestD = maxDistance * maxDistance;
    for (int i = 0; i < count(); ++i) {
        // Breaks are skipped; a non-finite x gives a NaN distance, which never passes the
        // comparison below.
        if (!std::isfinite(ys_[i])) continue;
        const double dx = h.valueToPixel(xs_[i]) - pixel.x();
        const double dy = v.valueToPixel(ys_[i]) - pixel.y();
        const double d = dx * dx + dy * dy;
        // With <= a tie goes to the later point: two points both 3 px away leave the higher index.
        if (d <= bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

void ChartSeries::sync() {
    // dirty_ starts true, so the first sync always pushes the data.
    if (!dirty_) return;
    dirty_ = false;
    syncLabels();
    if (auto* c = qobject_cast<QCPCurve*>(plottable_)) {
        QVector<double> t(count());
        // The curve is sorted by t = 0, 1, 2 …, so it draws in insertion order; the last argument
        // says t is already sorted.
        std::iota(t.begin(), t.end(), 0.0);
        c->setData(t, QVector<double>(xs_.begin(), xs_.end()),
                   QVector<double>(ys_.begin(), ys_.end()), true);
    } else if (auto* g = qobject_cast<QCPGraph*>(plottable_)) {
        g->setData(QVector<double>(xs_.begin(), xs_.end()),
                   QVector<double>(ys_.begin(), ys_.end()));
    }
}

}  // namespace ov

namespace ov {

void ChartSeries::removeLabelItems() {
    for (QCPAbstractItem* item : labelItems_)
        if (QCustomPlot* plot = item->parentPlot()) plot->removeItem(item);
    labelItems_.clear();
}

void ChartSeries::syncLabels() {
    // Every sync rebuilds all text items from the current texts, positions and style.
    removeLabelItems();
    QCustomPlot* plot = plottable_->parentPlot();
    if (!plot) return;
    QCPAxis* h = chart_.axis(horizontal_).qcpAxis();
    QCPAxis* v = chart_.axis(vertical_).qcpAxis();
    QFont font = chart_.font();
    font.setPointSize(labelStyle_.pointSize);
    // Equal x and y parts keep the arrow's length at callout: a callout of 20 gives about 14.14 px
    // each way, and the negative y below points up on screen, since pixel y grows downward.
    const double callout = labelStyle_.callout / std::sqrt(2.0);  // up and to the right
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        if (labels_[i].isEmpty() || !std::isfinite(xs_[i]) || !std::isfinite(ys_[i])) continue;
        auto* text = new QCPItemText(plot);
        text->setText(labels_[i]);
        text->setFont(font);
        text->setColor(labelStyle_.color);
        text->setRotation(-labelStyle_.rotation);  // the library turns clockwise
        text->setClipAxisRect(plot->axisRect());
        if (labelStyle_.callout > 0) {
            auto* arrow = new QCPItemLine(plot);
            arrow->setClipAxisRect(plot->axisRect());
            arrow->end->setType(QCPItemPosition::ptPlotCoords);
            arrow->end->setAxes(h, v);
            arrow->end->setCoords(xs_[i], ys_[i]);
            // The start hangs from the point at a fixed pixel offset, so the arrow keeps its
            // length at any zoom.
            arrow->start->setParentAnchor(arrow->end);
            arrow->start->setType(QCPItemPosition::ptAbsolute);
            arrow->start->setCoords(callout, -callout);
            // The head sits on the end, that is on the point itself.
            arrow->setHead(QCPLineEnding(QCPLineEnding::esSpikeArrow, labelStyle_.calloutHead,
                                         labelStyle_.calloutHead));
            arrow->setPen(QPen(labelStyle_.color));
            arrow->setVisible(visible_);
            labelItems_.push_back(arrow);
            // Aligned by its bottom left corner to the arrow's tail, the text sits above and to
            // the right of the arrow.
            text->position->setParentAnchor(arrow->start);
            text->position->setType(QCPItemPosition::ptAbsolute);
            text->position->setCoords(0, 0);
            text->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
            if (labelStyle_.background.isValid()) {
                // A framed box keeps the text readable over the section's greys.
                text->setPen(QPen(labelStyle_.color));
                text->setBrush(QBrush(labelStyle_.background));
                text->setPadding(QMargins(3, 1, 3, 1));
            }
        } else {
            text->position->setType(QCPItemPosition::ptPlotCoords);
            text->position->setAxes(h, v);
            text->position->setCoords(xs_[i], ys_[i]);
            // Turned texts hang from their point beside it (so a line through the point stays
            // clear of them); level ones stand to its right.
            text->setPositionAlignment(labelStyle_.rotation != 0
                                           ? Qt::AlignRight | Qt::AlignBottom
                                           : Qt::AlignLeft | Qt::AlignVCenter);
            text->setPadding(QMargins(3, 0, 3, 0));
        }
        text->setVisible(visible_);
        labelItems_.push_back(text);
    }
}

}  // namespace ov
