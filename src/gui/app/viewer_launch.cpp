/*
 * Reaches a section viewer through plain QWidget pointers. createViewerWindow opens the file and
 * marks the window to delete itself when closed. ViewerControl keeps the cast pointer and, on each
 * call, reaches the viewer's widgets, chart, record and navigation table. valid() is false when
 * the widget given is not a viewer, and the other methods dereference the pointer, so they need
 * valid() to hold first.
 */
#include "gui/app/viewer_launch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTimer>
#include <cmath>

#include "gui/chart/chart.h"
#include "gui/viewer/ordovik_viewer.h"
#include "gui/viewer/setup.h"
#include "gui/viewer/viewer_snapshot.h"

namespace ov {

namespace {
ORDOVIK_viewer* asViewer(QWidget* w) { return qobject_cast<ORDOVIK_viewer*>(w); }
}  // namespace

QWidget* createViewerWindow(const QString& path, QString* error) {
    ORDOVIK_viewer* viewer = ORDOVIK_viewer::open(path, error);
    // With WA_DeleteOnClose Qt deletes the window after it is closed, so the pointer must not be
    // used or deleted after that.
    if (viewer) viewer->setAttribute(Qt::WA_DeleteOnClose);
    return viewer;
}

ViewerControl::ViewerControl(QWidget* viewer) : viewer_(asViewer(viewer)) {}

const JPEG2000_SEGY& ViewerControl::record() const { return asViewer(viewer_)->jp2; }

std::uint64_t ViewerControl::traceCount() const {
    const auto& r = record();
    // Zero when the record has no file info or bounding box.
    return r.FileInfo && r.FileInfo->bounding_box ? r.FileInfo->bounding_box->number_of_traces : 0;
}

bool ViewerControl::hasTimes() const {
    const auto& r = record();
    if (!r.FileInfo || !r.FileInfo->bounding_box) return false;
    return r.FileInfo->bounding_box->starttime.ticks != r.FileInfo->bounding_box->endtime.ticks;
}

std::optional<double> ViewerControl::minutesBetween(std::size_t first, std::size_t last) const {
    const auto& times = asViewer(viewer_)->navigation.nav_t;
    if (first >= times.size() || last >= times.size()) return std::nullopt;
    // Returns nullopt when either index is past the time table. A difference worth 90 seconds of
    // ticks gives 1.5 minutes.
    return static_cast<double>(times[last] - times[first]) / (60.0 * DateTime::ticksPerSecond);
}

void ViewerControl::setSoundSpeed(double metresPerSecond) {
    ORDOVIK_viewer* v = asViewer(viewer_);
    // The setup window's box holds whole metres per second; the value itself is kept exact.
    v->config->numericUpDown_sound_speed->setValue(static_cast<int>(std::lround(metresPerSecond)));
    v->config->ss = metresPerSecond;
}

void ViewerControl::setBottomAxis(const BottomAxisSetting& setting) {
    ORDOVIK_viewer* v = asViewer(viewer_);
    // Trace mode selects combo index 0 and time mode index 1. The increment is set only in time
    // mode, and only when one is given.
    if (!setting.timeMode) {
        v->comboBox1->setCurrentIndex(0);
        return;
    }
    v->comboBox1->setCurrentIndex(1);
    if (setting.increment) v->numericUpDown_bottom_incr->setValue(*setting.increment);
}

void ViewerControl::zoomTo(double x0, double x1, double y0, double y1) {
    asViewer(viewer_)->ZoomTo(x0, x1, y0, y1);
}

void ViewerControl::setHeaderText(const QString& text) {
    asViewer(viewer_)->tChart1->setHeaderText(text);
}

void ViewerControl::redrawBestQuality() {
    ORDOVIK_viewer* v = asViewer(viewer_);
    v->checkBox_best_quality->setChecked(true);
    v->redrawAll();
}

bool ViewerControl::saveChartPng(const QString& path) {
    return asViewer(viewer_)->tChart1->savePng(path);
}

std::optional<QString> ViewerControl::createSnapshot() {
    ORDOVIK_viewer* v = asViewer(viewer_);
    // The snapshot uses the viewer's current right-axis increment. Success yields nullopt;
    // otherwise the error text is returned.
    const auto files = saveChartSnapshot(*v->tChart1, v->file_path, v->jp2,
                                         v->numericUpDown_right_increment->value());
    if (!files) return QString::fromStdString(files.error());
    return std::nullopt;
}

// True while the viewer's timer1 is still running.
bool ViewerControl::refreshPending() const { return asViewer(viewer_)->timer1->isActive(); }

}  // namespace ov
