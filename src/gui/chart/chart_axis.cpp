/*
 * Wraps one axis of the plotting library and forwards limits, direction, title, labels and pixel
 * conversion to it. Setting any limit makes the axis fixed, while turning automatic mode on asks
 * the chart to recompute the limits at once. Custom labels live in a sorted map that is pushed
 * into a text ticker each time it changes. Pixel conversions first let the chart lay out a refresh
 * that was requested while repainting was suspended, so they match the latest limits.
 */
#include "gui/chart/chart_axis.h"

#include <qcustomplot.h>

#include "gui/chart/chart.h"

namespace ov {

ChartAxis::ChartAxis(Chart& chart, QCPAxis* axis, AxisPosition position)
    : chart_(chart), axis_(axis), position_(position) {}

double ChartAxis::minimum() const { return axis_->range().lower; }
double ChartAxis::maximum() const { return axis_->range().upper; }

void ChartAxis::setMinMax(double min, double max) {
    // Any explicit limit makes the axis fixed, so later refreshes leave it alone.
    automatic_ = false;
    axis_->setRange(QCPRange(min, max));
}

// The other end is read back from the current range, and the axis still becomes fixed.
void ChartAxis::setMinimum(double min) { setMinMax(min, maximum()); }
void ChartAxis::setMaximum(double max) { setMinMax(minimum(), max); }

void ChartAxis::setAutomatic(bool on) {
    automatic_ = on;
    // Turning automatic mode off keeps the current limits as fixed ones.
    if (on) chart_.applyAutomaticLimits();
}

bool ChartAxis::inverted() const { return axis_->rangeReversed(); }
void ChartAxis::setInverted(bool on) { axis_->setRangeReversed(on); }

QString ChartAxis::title() const { return axis_->label(); }
void ChartAxis::setTitle(const QString& title) { axis_->setLabel(title); }

void ChartAxis::setVisible(bool on) { axis_->setVisible(on); }
bool ChartAxis::visible() const { return axis_->visible(); }
void ChartAxis::setLabelsVisible(bool on) {
    axis_->setTickLabels(on);
    // Tick marks follow the labels, so hiding the labels hides the ticks too.
    axis_->setTicks(on);
}
void ChartAxis::setGridVisible(bool on) { axis_->grid()->setVisible(on); }
void ChartAxis::setDecimals(int decimals) {
    axis_->setNumberFormat(QStringLiteral("f"));
    axis_->setNumberPrecision(decimals);
}

void ChartAxis::clearCustomLabels() {
    labels_.clear();
    applyTicker();
}

void ChartAxis::addCustomLabel(double value, const QString& text) {
    // A second label at the same value replaces the first.
    labels_[value] = text;
    applyTicker();
}

void ChartAxis::setCustomLabelsOnly(bool on) {
    customOnly_ = on;
    applyTicker();
}

// With customOnly_ set and no labels, the text ticker gets an empty map and the axis shows no
// labels. An existing text ticker is reused and only its ticks are replaced, while leaving custom
// mode installs a fresh automatic ticker.
void ChartAxis::applyTicker() {
    const bool custom = customOnly_ || !labels_.empty();
    auto textTicker = qSharedPointerDynamicCast<QCPAxisTickerText>(axis_->ticker());
    if (custom) {
        if (!textTicker) {
            textTicker = QSharedPointer<QCPAxisTickerText>(new QCPAxisTickerText);
            textTicker->setSubTickCount(0);
            axis_->setTicker(textTicker);
        }
        QMap<double, QString> ticks;
        for (const auto& [v, t] : labels_) ticks.insert(v, t);
        textTicker->setTicks(ticks);
    } else if (textTicker) {
        axis_->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    }
}

double ChartAxis::valueToPixel(double value) const {
    // Without this, a conversion during a suspended repaint would use the layout from before the
    // pending refresh.
    chart_.layOutPending();
    return axis_->coordToPixel(value);
}

double ChartAxis::pixelToValue(double pixel) const {
    chart_.layOutPending();
    return axis_->pixelToCoord(pixel);
}

int ChartAxis::pixelLength() const {
    chart_.layOutPending();
    const QRect r = axis_->axisRect()->rect();
    return isHorizontal() ? r.width() : r.height();
}

int ChartAxis::startPixel() const {
    chart_.layOutPending();
    const QRect r = axis_->axisRect()->rect();
    return isHorizontal() ? r.left() : r.top();
}

// For example, a start of 50 and a length of 400 give 450, one past the last pixel of the axis
// rect.
int ChartAxis::endPixel() const { return startPixel() + pixelLength(); }

}  // namespace ov
