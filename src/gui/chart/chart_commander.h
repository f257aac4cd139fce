#pragma once
#include <QToolBar>

class QAction;

namespace ov {

class Chart;

// The command toolbar bound to a chart: drag to zoom, drag to pan, copy the picture, save it as
// PNG, and the chart properties.
class ChartCommander : public QToolBar {
    Q_OBJECT
public:
    explicit ChartCommander(Chart& chart, QWidget* parent = nullptr);

    QAction* zoomAction() const { return zoom_; }
    QAction* panAction() const { return pan_; }
    QAction* copyAction() const { return copy_; }
    QAction* saveAction() const { return save_; }
    QAction* propertiesAction() const { return properties_; }

private:
    Chart& chart_;
    QAction* zoom_;
    QAction* pan_;
    QAction* copy_;
    QAction* save_;
    QAction* properties_;
};

}  // namespace ov
