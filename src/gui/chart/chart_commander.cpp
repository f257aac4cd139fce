/*
 * Builds the toolbar for one chart. Zoom and Pan are checkable actions; they start checked
 * according to the chart's current drag mode and set that mode when triggered. Copy, Save Image
 * and Chart Properties forward to the chart's own methods. The toolbar only writes the drag mode,
 * so a mode set directly on the chart does not move the checks.
 */
#include "gui/chart/chart_commander.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QMessageBox>

#include "gui/chart/chart.h"

namespace ov {

ChartCommander::ChartCommander(Chart& chart, QWidget* parent) : QToolBar(parent), chart_(chart) {
    setMovable(false);
    // The group makes Zoom and Pan exclusive, so checking one unchecks the other.
    auto* group = new QActionGroup(this);
    zoom_ = addAction(tr("Zoom"));
    zoom_->setToolTip(tr("Drag a rectangle to zoom; drag to the left to undo the zoom"));
    zoom_->setCheckable(true);
    zoom_->setChecked(chart.dragMode() == DragMode::Zoom);
    pan_ = addAction(tr("Pan"));
    pan_->setToolTip(tr("Drag to move the view (the right button always pans)"));
    pan_->setCheckable(true);
    pan_->setChecked(chart.dragMode() == DragMode::Pan);
    group->addAction(zoom_);
    group->addAction(pan_);
    connect(zoom_, &QAction::triggered, this, [this] { chart_.setDragMode(DragMode::Zoom); });
    connect(pan_, &QAction::triggered, this, [this] { chart_.setDragMode(DragMode::Pan); });

    copy_ = addAction(tr("Copy"));
    copy_->setToolTip(tr("Copy the chart picture to the clipboard"));
    connect(copy_, &QAction::triggered, this, [this] { chart_.copyToClipboard(); });

    save_ = addAction(tr("Save Image"));
    save_->setToolTip(tr("Save the chart as a PNG picture"));
    connect(save_, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, tr("Save Chart Picture"), QString(),
                                                          tr("PNG Files (*.png)"));
        // An empty path means the dialog was cancelled, so nothing is written.
        if (path.isEmpty()) return;
        // A false return from savePng is reported to the user together with the path.
        if (!chart_.savePng(path))
            QMessageBox::warning(this, tr("Save Image"), tr("Cannot write %1").arg(path));
    });

    properties_ = addAction(tr("Chart Properties"));
    properties_->setToolTip(tr("Edit the header, axis titles, limits and directions"));
    connect(properties_, &QAction::triggered, this, [this] { chart_.showPropertiesDialog(); });
}

}  // namespace ov
