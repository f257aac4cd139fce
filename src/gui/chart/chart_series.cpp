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
        g->setAdaptiveSampling(true);
        plottable_ = g;
    } else {
        plottable_ = new QCPCurve(h, v);  // keeps point order
    }
    plottable_->setName(title);
    pointerSize_ = kind == SeriesKind::Points ? 6.0 : 0.0;
    applyStyle();
}

ChartSeries::~ChartSeries() {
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
    markDirty();
    return count() - 1;
}

void ChartSeries::addBreak(double x) { add(x, std::numeric_limits<double>::quiet_NaN()); }

void ChartSeries::setPoint(int i, double x, double y) {
    xs_[i] = x;
    ys_[i] = y;
    markDirty();
}

void ChartSeries::removeAt(int i) {
    xs_.erase(xs_.begin() + i);
    ys_.erase(ys_.begin() + i);
    markDirty();
}

void ChartSeries::setData(std::vector<double> xs, std::vector<double> ys) {
    ys.resize(xs.size(), std::numeric_limits<double>::quiet_NaN());
    xs_ = std::move(xs);
    ys_ = std::move(ys);
    markDirty();
}

void ChartSeries::clear() {
    xs_.clear();
    ys_.clear();
    markDirty();
}

bool ChartSeries::extent(double& minX, double& maxX, double& minY, double& maxY) const {
    bool any = false;
    for (std::size_t i = 0; i < xs_.size(); ++i) {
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

void ChartSeries::setPointerStyle(PointerStyle style) {
    pointerStyle_ = style;
    applyStyle();
}

void ChartSeries::setVisible(bool on) {
    visible_ = on;
    plottable_->setVisible(on);
}

void ChartSeries::applyStyle() {
    QPen pen(color_);
    pen.setWidthF(lineWidth_);
    plottable_->setPen(pen);
    QCPScatterStyle scatter =
        pointerSize_ > 0
            ? QCPScatterStyle(pointerStyle_ == PointerStyle::Cross ? QCPScatterStyle::ssCross
                                                                   : QCPScatterStyle::ssSquare,
                              color_, color_, pointerSize_)
            : QCPScatterStyle(QCPScatterStyle::ssNone);
    if (auto* c = qobject_cast<QCPCurve*>(plottable_)) {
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
    double bestD = maxDistance * maxDistance;
    for (int i = 0; i < count(); ++i) {
        if (!std::isfinite(ys_[i])) continue;
        const double dx = h.valueToPixel(xs_[i]) - pixel.x();
        const double dy = v.valueToPixel(ys_[i]) - pixel.y();
        const double d = dx * dx + dy * dy;
        if (d <= bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

void ChartSeries::sync() {
    if (!dirty_) return;
    dirty_ = false;
    if (auto* c = qobject_cast<QCPCurve*>(plottable_)) {
        QVector<double> t(count());
        std::iota(t.begin(), t.end(), 0.0);
        c->setData(t, QVector<double>(xs_.begin(), xs_.end()),
                   QVector<double>(ys_.begin(), ys_.end()), true);
    } else if (auto* g = qobject_cast<QCPGraph*>(plottable_)) {
        g->setData(QVector<double>(xs_.begin(), xs_.end()),
                   QVector<double>(ys_.begin(), ys_.end()));
    }
}

}  // namespace ov
