/*
 * Builds the chart widget on a QCustomPlot. It holds four ChartAxis wrappers over the axis rect's
 * axes, owned series and image tools, a custom layer that paints the active tools' images, and an
 * optional header row and legend. An event filter takes the mouse events on the plot and turns
 * them into gestures: a click, a rubber-band zoom or a pan, each emitting its signal. refresh
 * syncs geometry, series and automatic limits, then replots. While repaint is suspended it only
 * marks the layout pending, to be done by the last resumeRepaint or when plotRect needs it.
 */
#include "gui/chart/chart.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QRubberBand>
#include <algorithm>
#include <cmath>

#include "gui/chart/chart_properties_dialog.h"

namespace ov {

// Paints the active image tools, in the order they were added, under the series.
class ChartImagesLayerable : public QCPLayerable {
public:
    // Draws on the "images" layer, which the Chart constructor creates just before making this
    // object.
    ChartImagesLayerable(QCustomPlot* plot, Chart& chart)
        : QCPLayerable(plot, QStringLiteral("images")), chart_(chart) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter*) const override {}
    // Clipped to the axis rect, so images never paint over the margins or axes.
    QRect clipRect() const override { return mParentPlot->axisRect()->rect(); }
    void draw(QCPPainter* painter) override {
        for (ChartImageTool* tool : chart_.activeTools_) {
            const ChartSeries* s = tool->series();
            double minX, maxX, minY, maxY;
            // A tool is skipped when it has no series, no image, or a series without an extent.
            if (!s || !tool->hasImage() || !s->extent(minX, maxX, minY, maxY)) continue;
            const ChartAxis& h = chart_.axis(s->horizontalAxis());
            const ChartAxis& v = chart_.axis(s->verticalAxis());
            // Map image corners onto axis values, so that reversed axes mirror the picture.
            const double px0 = h.valueToPixel(minX), px1 = h.valueToPixel(maxX);
            // The top edge takes maxY because screen y grows downward. On a reversed axis py1 <
            // py0, and the negative scale below mirrors the image.
            const double py0 = v.valueToPixel(maxY), py1 = v.valueToPixel(minY);
            const QSize reduced = tool->reducedSize(tool->image().size());
            // An empty reduced size means the full paintable image is drawn; otherwise a reduced
            // copy of that size is drawn.
            const QImage& img =
                reduced.isEmpty() ? tool->paintableImage() : tool->reducedImage(reduced);
            QTransform t;
            t.translate(px0, py0);
            // Scales the image so its width and height span exactly the pixel distance between the
            // mapped corners.
            t.scale((px1 - px0) / img.width(), (py1 - py0) / img.height());
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform, tool->smooth());
            painter->setTransform(t, true);
            painter->drawImage(QPointF(0, 0), img);
            painter->restore();
        }
    }

private:
    Chart& chart_;
};

Chart::Chart(QWidget* parent) : QWidget(parent) {
    plot_ = new QCustomPlot(this);
    plot_->setGeometry(rect());
    // QCustomPlot's own drag and zoom are turned off; all mouse handling goes through this
    // widget's event filter.
    plot_->setInteractions({});
    plot_->setCursor(Qt::CrossCursor);
    plot_->setMouseTracking(true);
    plot_->installEventFilter(this);

    QCPAxisRect* rect = plot_->axisRect();
    // Axes are stored in the order bottom, left, right, top, and autoBeforeZoom_ uses the same
    // indices.
    axes_[0] =
        std::make_unique<ChartAxis>(*this, rect->axis(QCPAxis::atBottom), AxisPosition::Bottom);
    axes_[1] = std::make_unique<ChartAxis>(*this, rect->axis(QCPAxis::atLeft), AxisPosition::Left);
    axes_[2] =
        std::make_unique<ChartAxis>(*this, rect->axis(QCPAxis::atRight), AxisPosition::Right);
    axes_[3] = std::make_unique<ChartAxis>(*this, rect->axis(QCPAxis::atTop), AxisPosition::Top);
    plot_->xAxis2->setVisible(true);
    plot_->yAxis2->setVisible(true);
    // The top axis is visible but has no ticks or labels, so it acts as a frame edge.
    plot_->xAxis2->setTickLabels(false);
    plot_->xAxis2->setTicks(false);

    // Images below the grid and series, above the background.
    plot_->addLayer(QStringLiteral("images"), plot_->layer(QStringLiteral("background")),
                    QCustomPlot::limAbove);
    images_ = new ChartImagesLayerable(plot_, *this);

    // The header element exists from the start but enters the layout only when setHeaderText gets
    // non-empty text.
    headerElement_ = new QCPTextElement(plot_, QString(), QFont(font().family(), 10, QFont::Bold));
    rubberBand_ = new QRubberBand(QRubberBand::Rectangle, plot_);
}

Chart::~Chart() {
    for (ChartSeries* s : series_) delete s;
    series_.clear();
}

void Chart::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    syncGeometry();
}

void Chart::syncGeometry() {
    // A hidden widget gets its resize events only when shown; the chart's pixel arithmetic must
    // be right before that (fetch levels, PNG export of a chart not yet on screen).
    if (plot_->geometry() != rect()) plot_->setGeometry(rect());
    if (plot_->viewport() != plot_->rect()) plot_->setViewport(plot_->rect());
}

ChartSeries* Chart::addSeries(SeriesKind kind, const QString& title, AxisPosition horizontal,
                              AxisPosition vertical) {
    auto* s = new ChartSeries(*this, kind, title, horizontal, vertical);
    series_.push_back(s);
    return s;
}

// A pointer the chart does not hold is ignored; one it holds is removed and deleted.
void Chart::removeSeries(ChartSeries* series) {
    auto it = std::find(series_.begin(), series_.end(), series);
    if (it == series_.end()) return;
    series_.erase(it);
    delete series;
}

ChartImageTool* Chart::createImageTool(ChartSeries* series) {
    auto* t = new ChartImageTool(*this, series);
    tools_.push_back(t);
    return t;
}

void Chart::addTool(ChartImageTool* tool) {
    // Removing first keeps a tool in the list once and moves it to the end, where it is painted
    // last, on top.
    removeTool(tool);
    activeTools_.push_back(tool);
    tool->active_ = true;
}

void Chart::removeTool(ChartImageTool* tool) {
    activeTools_.erase(std::remove(activeTools_.begin(), activeTools_.end(), tool),
                       activeTools_.end());
    tool->active_ = false;
}

// Each automatic axis spans the union of the extents of the visible series on it. Two series with
// x from 0 to 10 and from 5 to 20 give 0 to 20. A single value 3 gives 2 to 4. Axes with no such
// series keep their range.
void Chart::applyAutomaticLimits() {
    for (auto& a : axes_) {
        if (!a->automatic()) continue;
        bool any = false;
        double lo = 0, hi = 0;
        for (ChartSeries* s : series_) {
            if (!s->visible()) continue;
            const bool horizontal = a->isHorizontal();
            if ((horizontal ? s->horizontalAxis() : s->verticalAxis()) != a->position()) continue;
            double minX, maxX, minY, maxY;
            if (!s->extent(minX, maxX, minY, maxY)) continue;
            const double l = horizontal ? minX : minY, h = horizontal ? maxX : maxY;
            lo = any ? std::min(lo, l) : l;
            hi = any ? std::max(hi, h) : h;
            any = true;
        }
        if (!any) continue;
        if (hi == lo) {  // a single value still needs a visible range
            lo -= 1;
            hi += 1;
        }
        a->qcpAxis()->setRange(lo, hi);
    }
}

void Chart::refresh() {
    // While suspended, the work is only marked pending and done later by resumeRepaint or
    // layOutPending.
    if (suspended_ > 0) {
        layoutPending_ = true;
        return;
    }
    layoutPending_ = false;
    syncForLayout();
    plot_->replot(QCustomPlot::rpImmediateRefresh);
}

void Chart::syncForLayout() {
    syncGeometry();
    for (ChartSeries* s : series_) s->sync();
    applyAutomaticLimits();
}

void Chart::layOutPending() {
    // Runs only when a refresh was deferred. It does the layout without drawing, so pixel mappings
    // are current.
    if (!layoutPending_) return;
    layoutPending_ = false;
    syncForLayout();
    // The phases of a replot's layout, without its drawing.
    QCPLayoutGrid* layout = plot_->plotLayout();
    layout->update(QCPLayoutElement::upPreparation);
    layout->update(QCPLayoutElement::upMargins);
    layout->update(QCPLayoutElement::upLayout);
}

void Chart::suspendRepaint() { ++suspended_; }

void Chart::resumeRepaint() {
    // Only the call that brings the count back to zero refreshes; a resume while not suspended
    // does nothing.
    if (suspended_ > 0 && --suspended_ == 0) refresh();
}

void Chart::rememberLimitsBeforeZoom() {
    // Only the first zoom or pan after an unzoom records the automatic flags, so undoZoom returns
    // to the state before the whole zoom sequence.
    if (zoomed_) return;
    for (int i = 0; i < 4; ++i) autoBeforeZoom_[i] = axes_[i]->automatic();
    zoomed_ = true;
}

void Chart::zoomToPixelRect(const QRectF& rect) {
    const QRectF r = rect.normalized();
    ChartAxis& b = bottomAxis();
    ChartAxis& l = leftAxis();
    const double x0 = b.pixelToValue(r.left()), x1 = b.pixelToValue(r.right());
    // Pixel top and bottom may map to either the larger or smaller value; the min and max below
    // order them whatever the axis direction.
    const double y0 = l.pixelToValue(r.top()), y1 = l.pixelToValue(r.bottom());
    rememberLimitsBeforeZoom();
    b.setMinMax(std::min(x0, x1), std::max(x0, x1));
    l.setMinMax(std::min(y0, y1), std::max(y0, y1));
    refresh();
    emit zoomed();
}

void Chart::setVisibleLimits(double xMin, double xMax, double yMin, double yMax) {
    rememberLimitsBeforeZoom();
    bottomAxis().setMinMax(xMin, xMax);
    leftAxis().setMinMax(yMin, yMax);
    refresh();
}

void Chart::undoZoom() {
    if (zoomed_) {
        // Axes that were automatic before the zoom get that flag back, and the refresh recomputes
        // their limits.
        for (int i = 0; i < 4; ++i) axes_[i]->automatic_ = autoBeforeZoom_[i];
        zoomed_ = false;
    }
    refresh();
    emit unzoomed();
}

void Chart::setHeaderText(const QString& text) {
    header_ = text;
    headerElement_->setText(text);
    // headerShown_ keeps the header row from being inserted twice. Clearing the text takes the
    // element out and simplify removes the empty row.
    if (!text.isEmpty() && !headerShown_) {
        plot_->plotLayout()->insertRow(0);
        plot_->plotLayout()->addElement(0, 0, headerElement_);
        headerShown_ = true;
    } else if (text.isEmpty() && headerShown_) {
        plot_->plotLayout()->take(headerElement_);
        plot_->plotLayout()->simplify();
        headerShown_ = false;
    }
}

void Chart::showLegendBelow(int pointSize) {
    QCPLegend* legend = plot_->legend;
    QFont f = font();
    f.setPointSize(pointSize);
    legend->setFont(f);
    legend->setVisible(true);
    // The legend is moved out of the axis rect's inset layout into a new bottom row only once;
    // later calls only update the font and visibility.
    if (legend->layout() == plot_->plotLayout()) return;
    plot_->axisRect()->insetLayout()->take(legend);
    QCPLayoutGrid* layout = plot_->plotLayout();
    const int row = layout->rowCount();
    layout->addElement(row, 0, legend);
    // Entries side by side, wrapping, and the row only as tall as they need.
    legend->setFillOrder(QCPLegend::foColumnsFirst);
    legend->setWrap(6);
    // A tiny stretch factor keeps the row at the legend's own height, leaving the rest to the axis
    // rect.
    layout->setRowStretchFactor(row, 0.001);
}

bool Chart::legendVisible() const { return plot_->legend->visible(); }

void Chart::setBackWallColor(const QColor& c) { plot_->axisRect()->setBackground(QBrush(c)); }

void Chart::setBackWallFrame(const QColor& c, int width) {
    QPen pen(c);
    pen.setWidth(width);
    for (auto& a : axes_) a->qcpAxis()->setBasePen(pen);
}

QRect Chart::plotRect() const {
    // The layout is brought up to date first, so the rect matches a deferred layout, which is why
    // const is cast away.
    const_cast<Chart*>(this)->layOutPending();
    return plot_->axisRect()->rect();
}

QImage Chart::toImage() {
    // The chart is refreshed first; while repaint is suspended, that only marks the layout
    // pending.
    refresh();
    return plot_->toPixmap(plot_->width(), plot_->height()).toImage();
}

bool Chart::savePng(const QString& path) {
    refresh();
    return plot_->savePng(path, plot_->width(), plot_->height());
}

void Chart::copyToClipboard() { QApplication::clipboard()->setImage(toImage()); }

void Chart::showPropertiesDialog() {
    ChartPropertiesDialog dialog(*this, this);
    dialog.exec();
}

QWidget* Chart::mouseSurface() const { return plot_; }

ChartMouseEvent Chart::mouseAt(const QPoint& pixel) const {
    ChartMouseEvent e;
    e.pixel = pixel;
    e.x = axis(AxisPosition::Bottom).pixelToValue(pixel.x());
    e.y = axis(AxisPosition::Left).pixelToValue(pixel.y());
    e.xTop = axis(AxisPosition::Top).pixelToValue(pixel.x());
    e.yRight = axis(AxisPosition::Right).pixelToValue(pixel.y());
    return e;
}

ChartMouseEvent Chart::makeEvent(QMouseEvent* m) const {
    ChartMouseEvent e = mouseAt(m->position().toPoint());
    e.button = m->button();
    e.buttons = m->buttons();
    e.modifiers = m->modifiers();
    return e;
}

bool Chart::eventFilter(QObject* watched, QEvent* event) {
    // Press, move and release on the plot are consumed here, so QCustomPlot never receives them.
    if (watched == plot_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            onPress(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            onMove(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            onRelease(static_cast<QMouseEvent*>(event));
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
constexpr int kDragThreshold = 4;  // pixels a press may move and still count as a click
}

void Chart::onPress(QMouseEvent* e) {
    // Handlers of mousePressed may set claimed_ during the emit. A claimed press becomes
    // Gesture::Claimed, which neither zooms, pans nor clicks.
    claimed_ = false;
    emit mousePressed(makeEvent(e));
    // A press with another button during a gesture starts no new gesture.
    if (gesture_ != Gesture::None) return;
    gesture_ = claimed_ ? Gesture::Claimed : Gesture::Pending;
    claimed_ = false;
    travelled_ = false;
    gestureButton_ = e->button();
    pressPos_ = lastPos_ = e->position().toPoint();
}

void Chart::onMove(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // The gesture starts after more than 4 pixels of Manhattan distance. A move of (3, 2) gives 5,
    // which starts it.
    if (gesture_ == Gesture::Pending && (pos - pressPos_).manhattanLength() > kDragThreshold) {
        travelled_ = true;
        const bool left = gestureButton_ == Qt::LeftButton;
        // The left button zooms or pans depending on dragMode_; the right button pans in any mode.
        // If neither is allowed the gesture stays Pending, but travelled_ rules out a click.
        if (left && dragMode_ == DragMode::Zoom && zoomAllowed_) {
            gesture_ = Gesture::Zooming;
            rubberBand_->setGeometry(QRect(pressPos_, pos).normalized());
            rubberBand_->show();
        } else if (((left && dragMode_ == DragMode::Pan) || gestureButton_ == Qt::RightButton) &&
                   panAllowed_) {
            gesture_ = Gesture::Panning;
        }
    }
    if (gesture_ == Gesture::Zooming) {
        rubberBand_->setGeometry(QRect(pressPos_, pos).normalized());
    } else if (gesture_ == Gesture::Panning) {
        panBy(pos - lastPos_);
    }
    lastPos_ = pos;
    emit mouseMoved(makeEvent(e));
}

void Chart::panBy(const QPoint& delta) {
    if (delta.isNull()) return;
    ChartAxis& b = bottomAxis();
    ChartAxis& l = leftAxis();
    // The pixel delta becomes a value delta measured from pixel 0 and is applied with the opposite
    // sign, so the content follows the mouse.
    const double dx = b.pixelToValue(0) - b.pixelToValue(delta.x());
    const double dy = l.pixelToValue(0) - l.pixelToValue(delta.y());
    rememberLimitsBeforeZoom();
    b.setMinMax(b.minimum() + dx, b.maximum() + dx);
    l.setMinMax(l.minimum() + dy, l.maximum() + dy);
    refresh();
    emit scrolled();
}

void Chart::onRelease(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const Gesture g = gesture_;
    // A release of a button other than the gesture's is passed on, and the gesture goes on.
    if (e->button() != gestureButton_) {
        emit mouseReleased(makeEvent(e));
        return;
    }
    gesture_ = Gesture::None;
    emit mouseReleased(makeEvent(e));
    if (g == Gesture::Zooming) {
        rubberBand_->hide();
        // Dragging back to the left or up undoes the zoom.
        if (pos.x() < pressPos_.x() || pos.y() < pressPos_.y()) undoZoom();
        else zoomToPixelRect(QRectF(pressPos_, pos));
    } else if (g == Gesture::Pending && !travelled_) {
        // A press that travelled (a drag that neither zooms nor pans, such as tracing a
        // horizon or dragging a point) is not a click.
        emit clicked(makeEvent(e));
    }
}

}  // namespace ov
