// The viewer's scales: bottom labels by trace, time of day or distance, depth labels on the
// right axis, and the first increments. The placement itself is computed in core.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>

#include "gui/annotation/section.h"
#include "gui/chart/chart.h"
#include "gui/navigation/clean_nav.h"
#include "gui/navigation/import_navigation.h"
#include "gui/viewer/ordovik_viewer.h"
#include "navigation/navigation_store.h"
#include "viewer/axis_labels.h"

namespace ov {

namespace {
void setLabels(ChartAxis& axis, const std::vector<AxisLabel>& labels) {
    axis.clearCustomLabels();
    for (const AxisLabel& l : labels)
        axis.addCustomLabel(l.position, QString::fromStdString(l.text));
}
}  // namespace

void ORDOVIK_viewer::ChooseReasonableMarkerIntervalsForAxis() {
    const std::vector<double>* distances =
        navigation.nav_distance_along_track ? &*navigation.nav_distance_along_track : nullptr;
    const InitialIncrements inc =
        chooseReasonableMarkerIntervals(sectionPoints(), distances, navigation.nav_t, soundSpeed());
    {
        const QSignalBlocker block(numericUpDown_right_increment);
        numericUpDown_right_increment->setValue(inc.depth);
    }
    {
        const QSignalBlocker block(numericUpDown_bottom_incr);
        numericUpDown_bottom_incr->setValue(inc.trace);
    }
    last_trace_incr = inc.trace;
    last_distance_incr = inc.distance;
    if (inc.dropDistances) navigation.nav_distance_along_track.reset();
    last_time_incr = inc.time;
}

void ORDOVIK_viewer::onModeChanged(int index) {
    switch (index) {
    case 0:
        numericUpDown_bottom_incr->setValue(last_trace_incr);
        Replot_Trace_Axis();
        break;
    case 1:
        // Times of fewer than two traces (the head of the header record before the trace
        // headers are in) label nothing.
        if (!navigation.HasTime || navigation.nav_t.size() < 2) {
            comboBox1->setCurrentIndex(0);
            return;
        }
        numericUpDown_bottom_incr->setValue(last_time_incr);
        Replot_Time_Axis();
        break;
    case 2:
        if (!navigation.HasNav || !navigation.nav_distance_along_track ||
            navigation.nav_distance_along_track->size() < 2) {
            comboBox1->setCurrentIndex(0);
            return;
        }
        numericUpDown_bottom_incr->setValue(last_distance_incr);
        Replot_Distance_Axis();
        break;
    default:
        break;  // "Offset" has no labels of its own
    }
}

void ORDOVIK_viewer::setBottomIncrementQuietly(double value, int decimals, double step) {
    const QSignalBlocker block(numericUpDown_bottom_incr);
    numericUpDown_bottom_incr->setDecimals(decimals);
    numericUpDown_bottom_incr->setSingleStep(step);
    numericUpDown_bottom_incr->setValue(value);
}

void ORDOVIK_viewer::Replot_Bottom_Axis() {
    if (inBottomHandler_) return;
    inBottomHandler_ = true;
    setBottomIncrementQuietly(numericUpDown_bottom_incr->value(), 0, 1);
    const double v = numericUpDown_bottom_incr->value();
    switch (comboBox1->currentIndex()) {
    case 0:
        last_trace_incr = v;
        Replot_Trace_Axis();
        break;
    case 1:
        last_time_incr = v;
        Replot_Time_Axis();
        break;
    default:
        last_distance_incr = v;
        Replot_Distance_Axis();
        break;
    }
    inBottomHandler_ = false;
}

void ORDOVIK_viewer::Replot_Trace_Axis() {
    setBottomIncrementQuietly(numericUpDown_bottom_incr->value(), 0, 1);
    ChartAxis& axis = tChart1->bottomAxis();
    axis.setTitle(QStringLiteral("Trace Number from Start of File"));
    const auto n = static_cast<std::int64_t>(jp2.FileInfo->bounding_box->number_of_traces);
    setLabels(axis, traceLabels(n, static_cast<std::int64_t>(numericUpDown_bottom_incr->value())));
    tChart1->refresh();
}

void ORDOVIK_viewer::Replot_Time_Axis() {
    if (navigation.nav_t.size() < 2) return;
    const TimeLabels out = timeLabels(navigation.nav_t, numericUpDown_bottom_incr->value());
    if (out.increment != numericUpDown_bottom_incr->value() || out.fineSteps)
        setBottomIncrementQuietly(out.increment, out.fineSteps ? 2 : 0,
                                  out.fineSteps ? 0.08333333333333333 : 1);
    ChartAxis& axis = tChart1->bottomAxis();
    axis.setTitle(QStringLiteral("Trace Time"));
    setLabels(axis, out.labels);
    tChart1->refresh();
}

void ORDOVIK_viewer::Replot_Distance_Axis() {
    if (!navigation.nav_distance_along_track || navigation.nav_distance_along_track->size() < 2)
        return;
    const DistanceLabels out =
        distanceLabels(*navigation.nav_distance_along_track, numericUpDown_bottom_incr->value());
    if (out.increment != numericUpDown_bottom_incr->value())
        setBottomIncrementQuietly(out.increment, 0, 1);
    ChartAxis& axis = tChart1->bottomAxis();
    axis.setTitle(QStringLiteral("Distance Along Track (m)"));
    setLabels(axis, out.labels);
    tChart1->refresh();
}

void ORDOVIK_viewer::relabelDepthAxis() {
    Relabel_Right_Depth_Axis(numericUpDown_right_increment->value(), soundSpeed());
}

void ORDOVIK_viewer::Relabel_Right_Depth_Axis(double depth_increment, double c) {
    tChart1->refresh();
    tChart1->suspendRepaint();
    ChartAxis& right = tChart1->rightAxis();
    const ChartAxis& left = tChart1->leftAxis();
    right.clearCustomLabels();
    right.setMinMax(left.minimum(), left.maximum());
    setLabels(right, depthLabels(left.minimum(), left.maximum(), depth_increment, c));
    right.setTitle(QString::fromStdString(depthTitle(c)));
    tChart1->resumeRepaint();
}

}  // namespace ov

namespace ov {

void ORDOVIK_viewer::loadNavigation() {
    // Times and distances of every trace, as the navigation store derives them from the trace
    // headers. Its messages (absent or projected navigation) belong to the export tools; here the
    // flags only decide which bottom-axis modes are offered.
    // Made once: the navigation and export windows keep a reference to it, and it is filled
    // again when the trace headers are in.
    if (!nav_store) nav_store = std::make_unique<NavigationStore>();
    (void)nav_store->RefreshNav(jp2, file_path.toStdString());
    takeNavigation();
}

void ORDOVIK_viewer::takeNavigation() {
    navigation = Navigation{};
    navigation.HasTime = nav_store->HasTime;
    navigation.HasNav = nav_store->HasNav;
    navigation.nav_t.reserve(nav_store->nav_t.size());
    for (const DateTime& t : nav_store->nav_t) navigation.nav_t.push_back(t.ticks);
    navigation.nav_distance_along_track = nav_store->nav_distance_along_track;
}

void ORDOVIK_viewer::createNavigationWindow() {
    navWindow = new cleanNav(jp2, file_path, *nav_store, this);
    navWindow->hide();
    connect(&navWindow->importWindow(), &importNavigation::navigationInserted, this,
            &ORDOVIK_viewer::navigationInserted);
}

void ORDOVIK_viewer::navigationInserted() {
    // The import rewrote the file: the decoder holds the new one.
    sj2->acceptFile();
    // The import rebuilt the store from the new headers (the readout reads it directly); the
    // scales take its times and distances, with a distance step that suits the new track.
    takeNavigation();
    const std::vector<double>* distances =
        navigation.nav_distance_along_track ? &*navigation.nav_distance_along_track : nullptr;
    const InitialIncrements inc =
        chooseReasonableMarkerIntervals(sectionPoints(), distances, navigation.nav_t, soundSpeed());
    last_distance_incr = inc.distance;
    if (inc.dropDistances) navigation.nav_distance_along_track.reset();
    onModeChanged(comboBox1->currentIndex());
    // The sections' entries show distances along the new track.
    sections->refreshList();
}

}  // namespace ov
