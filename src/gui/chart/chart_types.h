#pragma once
#include <QPoint>
#include <Qt>

namespace ov {

// The four axes of a chart. Series and tools name the pair of axes they are drawn against.
enum class AxisPosition { Bottom, Left, Right, Top };

// Kinds of series. A line keeps the order of its points and breaks at a point whose value is NaN;
// a fast line is drawn sorted by x for speed (navigation plots, long pick lines); points are
// markers only.
enum class SeriesKind { Points, Line, FastLine };

// What the chart reports for a mouse event: the pixel inside the chart and the values under it
// on the horizontal (bottom) and vertical (left) axes, and on the top and right axes.
struct ChartMouseEvent {
    Qt::MouseButton button = Qt::NoButton;    // the button that changed (press, release, click)
    Qt::MouseButtons buttons = Qt::NoButton;  // buttons held
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QPoint pixel;
    double x = 0;       // bottom axis value
    double y = 0;       // left axis value
    double xTop = 0;    // top axis value
    double yRight = 0;  // right axis value
};

// The shape of a series' point markers.
enum class PointerStyle { Square, Cross };

// What a left-button drag on the plot does.
enum class DragMode { Zoom, Pan, None };

}  // namespace ov
