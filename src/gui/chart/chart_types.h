#pragma once
#include <QColor>
#include <QPoint>
#include <Qt>

namespace ov {

// The four axes of a chart. Series and tools name the pair of axes they are drawn against.
enum class AxisPosition { Bottom, Left, Right, Top };

// Kinds of series. A line keeps the order of its points and breaks at a point whose value is NaN;
// a fast line is drawn sorted by x for speed (navigation plots, long pick lines); points are
// markers only.
enum class SeriesKind { Points, Line, FastLine };

// The mark drawn at each point of a series.
enum class PointerStyle { Square, Circle, Cross };

// How a series draws the texts of its points. A callout puts the text away from its point with
// an arrow to it, so that the point stays visible.
struct PointLabelStyle {
    double rotation = 0;  // degrees counter-clockwise: 90 reads upwards, hanging below its point
    int callout = 0;      // length of the arrow in pixels; 0: the text beside its point
    QColor color = Qt::white;
    int pointSize = 8;
    int calloutHead = 6;  // size of the arrow's head in pixels
    QColor background;    // a framed box behind a callout's text in this colour; invalid: none
};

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

// What a left-button drag on the plot does.
enum class DragMode { Zoom, Pan, None };

}  // namespace ov
