#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "gui/chart/chart_axis.h"
#include "gui/chart/chart_image_tool.h"
#include "gui/chart/chart_series.h"
#include "gui/chart/chart_types.h"

class QCustomPlot;
class QCPTextElement;
class QRubberBand;
class QMouseEvent;

namespace ov {

class ChartImagesLayerable;

// The chart every window of the program draws on. It wraps the plotting library so that no other
// code depends on it: windows speak of axes, series, image tools, pixel/value conversion and the
// zoom, scroll and mouse signals below. Tools that need the mouse (point dragging, nearest-point
// picking, callouts) listen to mousePressed/mouseMoved/mouseReleased and draw through series or
// through the plot returned by customPlot(), which only code of this layer may use.
class Chart : public QWidget {
    Q_OBJECT
public:
    explicit Chart(QWidget* parent = nullptr);
    ~Chart() override;

    ChartAxis& axis(AxisPosition p) { return *axes_[static_cast<int>(p)]; }
    const ChartAxis& axis(AxisPosition p) const { return *axes_[static_cast<int>(p)]; }
    ChartAxis& bottomAxis() { return axis(AxisPosition::Bottom); }
    ChartAxis& leftAxis() { return axis(AxisPosition::Left); }
    ChartAxis& rightAxis() { return axis(AxisPosition::Right); }
    ChartAxis& topAxis() { return axis(AxisPosition::Top); }
    const ChartAxis& bottomAxis() const { return axis(AxisPosition::Bottom); }
    const ChartAxis& leftAxis() const { return axis(AxisPosition::Left); }
    const ChartAxis& rightAxis() const { return axis(AxisPosition::Right); }
    const ChartAxis& topAxis() const { return axis(AxisPosition::Top); }

    // Series, owned by the chart until removed.
    ChartSeries* addSeries(SeriesKind kind, const QString& title,
                           AxisPosition horizontal = AxisPosition::Bottom,
                           AxisPosition vertical = AxisPosition::Left);
    void removeSeries(ChartSeries* series);
    const std::vector<ChartSeries*>& series() const { return series_; }

    // Image tools, owned by the chart. A created tool is not on the chart until added; adding
    // puts it on top of the tools already there.
    ChartImageTool* createImageTool(ChartSeries* series = nullptr);
    void addTool(ChartImageTool* tool);
    void removeTool(ChartImageTool* tool);
    std::vector<ChartImageTool*> activeImageTools() const { return activeTools_; }

    // Repainting. refresh() applies the automatic axis limits and repaints at once (so that pixel
    // conversions are current afterwards). While repainting is suspended it only notes the
    // change: the next pixel conversion lays the chart out for it (without painting), so
    // conversions stay current. Suspensions nest; the last resume refreshes.
    void refresh();
    void suspendRepaint();
    void resumeRepaint();
    bool repaintSuspended() const { return suspended_ > 0; }

    // Zoom and scroll. A rectangle dragged with the left button to the right and down zooms to it;
    // one dragged to the left undoes the zoom. The right button (or the left one in pan mode)
    // pans. zoomToPixelRect takes chart pixels and raises zoomed() like the mouse does.
    void zoomToPixelRect(const QRectF& rect);
    void undoZoom();
    // Shows these bottom and left limits as a zoomed view (undo returns to the limits before),
    // without raising a signal.
    void setVisibleLimits(double xMin, double xMax, double yMin, double yMax);
    bool isZoomed() const { return zoomed_; }
    void setZoomAllowed(bool on) { zoomAllowed_ = on; }
    bool zoomAllowed() const { return zoomAllowed_; }
    void setPanAllowed(bool on) { panAllowed_ = on; }
    bool panAllowed() const { return panAllowed_; }
    void setDragMode(DragMode m) { dragMode_ = m; }
    DragMode dragMode() const { return dragMode_; }

    // A tool that takes the press it was handed in mousePressed (a point grabbed for dragging)
    // calls this from its handler: the press then neither zooms, pans nor clicks; the chart only
    // reports the moves and the release.
    void claimGesture() { claimed_ = true; }

    // Header text above the plot; empty hides it.
    void setHeaderText(const QString& text);
    QString headerText() const { return header_; }

    // A legend of the series titles in a row below the plot, in a font of that point size.
    void showLegendBelow(int pointSize);
    bool legendVisible() const;

    // Look.
    void setBackWallColor(const QColor& c);
    void setBackWallFrame(const QColor& c, int width);

    // Plot area in chart pixels.
    QRect plotRect() const;

    // Pictures of the chart at its size on screen.
    QImage toImage();
    bool savePng(const QString& path);
    void copyToClipboard();
    void showPropertiesDialog();

    // Mouse conversions at a chart pixel.
    ChartMouseEvent mouseAt(const QPoint& pixel) const;

    // The widget that takes the chart's mouse events (tests send theirs there).
    QWidget* mouseSurface() const;

    QCustomPlot* customPlot() const { return plot_; }  // chart layer only

signals:
    void zoomed();
    void unzoomed();
    void scrolled();
    void clicked(const ov::ChartMouseEvent& e);
    void mouseMoved(const ov::ChartMouseEvent& e);
    void mousePressed(const ov::ChartMouseEvent& e);
    void mouseReleased(const ov::ChartMouseEvent& e);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class ChartAxis;
    friend class ChartSeries;
    friend class ChartImagesLayerable;
    void applyAutomaticLimits();
    void syncGeometry();
    void rememberLimitsBeforeZoom();
    void onPress(QMouseEvent* e);
    void onMove(QMouseEvent* e);
    void onRelease(QMouseEvent* e);
    ChartMouseEvent makeEvent(QMouseEvent* e) const;
    void panBy(const QPoint& delta);
    // Geometry, series data and automatic limits as a layout (and a replot) takes them.
    void syncForLayout();
    // The layout of a refresh asked for while suspended, before a pixel conversion.
    void layOutPending();

    QCustomPlot* plot_ = nullptr;
    QCPTextElement* headerElement_ = nullptr;
    ChartImagesLayerable* images_ = nullptr;
    std::array<std::unique_ptr<ChartAxis>, 4> axes_;
    std::vector<ChartSeries*> series_;
    std::vector<ChartImageTool*> tools_;
    std::vector<ChartImageTool*> activeTools_;
    QString header_;
    bool headerShown_ = false;
    int suspended_ = 0;
    bool layoutPending_ = false;  // a refresh asked for while suspended

    bool zoomed_ = false;
    std::array<bool, 4> autoBeforeZoom_{};
    bool zoomAllowed_ = true;
    bool panAllowed_ = true;
    DragMode dragMode_ = DragMode::Zoom;

    enum class Gesture { None, Pending, Zooming, Panning, Claimed };
    bool claimed_ = false;
    Gesture gesture_ = Gesture::None;
    Qt::MouseButton gestureButton_ = Qt::NoButton;
    bool travelled_ = false;  // the pressed pointer went further than a click may
    QPoint pressPos_;
    QPoint lastPos_;
    QRubberBand* rubberBand_ = nullptr;
};

// Repainting suspended for a scope: the chart repaints once at its end.
class RepaintSuspended {
public:
    explicit RepaintSuspended(Chart& chart) : chart_(chart) { chart_.suspendRepaint(); }
    ~RepaintSuspended() { chart_.resumeRepaint(); }
    RepaintSuspended(const RepaintSuspended&) = delete;
    RepaintSuspended& operator=(const RepaintSuspended&) = delete;

private:
    Chart& chart_;
};

}  // namespace ov
