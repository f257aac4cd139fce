#include <QUndoStack>

#include "gui/annotation/marker_form.h"
#include "gui/annotation/section.h"
#include "gui/chart/chart.h"
#include "gui/interpretation/digitizer.h"
#include "gui/viewer/ordovik_viewer.h"
#include "interpretation/marker_list.h"

namespace ov {

void ORDOVIK_viewer::createAnnotationWindows() {
    // Both work on the digitizer's document through the viewer's undo stack, so any save holds
    // their edits and Ctrl+Z takes back the last edit whichever window made it.
    sections = new Section(*tChart1, *points1, document(), *nav_store, *undo_, this);
    marker = new MarkerForm(*tChart1, document(), *nav_store, *undo_, this);
    for (QWidget* w : {static_cast<QWidget*>(sections), static_cast<QWidget*>(marker)}) {
        w->hide();
        w->addActions(actions());  // undo, redo and save there too
    }
    // A section's zoom draws like a mouse pan: one decode through the deferred refresh.
    connect(sections, &Section::zoomed, this, [this] {
        relabelDepthAxis();
        timed_refresh();
    });
    connect(sections, &Section::saveAllRequested, this, [this] { saveInterpretation(); });
    connect(marker, &MarkerForm::saveAllRequested, this, [this] { saveInterpretation(); });
    connect(this, &ORDOVIK_viewer::sectionClicked, this,
            &ORDOVIK_viewer::onSectionClickedForMarkers);
    // A reload replaced the document's contents, and a shift moved its markers and sections:
    // both windows show the document again.
    const auto redraw = [this] {
        marker->RefreshMarkerForm();
        sections->refreshList();
    };
    connect(horizons_, &digitizer::documentReloaded, this, redraw);
    connect(this, &ORDOVIK_viewer::sectionShifted, this, redraw);
}

bool ORDOVIK_viewer::saveInterpretation() { return horizons_->SaveHorizons(); }

void ORDOVIK_viewer::toggleMarkers() {
    if (marker->isVisible()) {
        marker->hide();
        return;
    }
    // Both would act on the same left clicks. The mouse-zoom permission stays as the digitizer
    // left it: a marker dragged takes its press from the zoom anyway.
    horizons_->hide();
    marker->show();
    marker->raise();
}

void ORDOVIK_viewer::onSectionClickedForMarkers(const ChartMouseEvent& e,
                                                const TraceReadout& readout) {
    if (e.button != Qt::LeftButton) return;
    // The labels follow every left click, shown or not; the edits only while shown.
    marker->setClick({readout.latitude, readout.longitude, e.x, e.y, traceNumberAt(e.x)});
    marker->RefreshLabels();
    if (marker->isVisible()) marker->tChart1_MouseClick(e);
}

}  // namespace ov
