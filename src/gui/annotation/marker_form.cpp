/*
 * Keeps a "Marker Points" series on the viewer's chart that mirrors the document's marker records,
 * and turns chart clicks and list actions into undoable edits of those records. The viewer calls
 * setClick, then RefreshLabels, then tChart1_MouseClick. The checked mode decides whether the
 * click adds, moves, deletes or selects. Add, Move and Delete build a MarkerSplice from the
 * current records and pass it to edit, whose do and undo steps change the document and then
 * rebuild the list and series through RefreshMarkerForm. The drag tool is active only in Move and
 * the nearest-point tool only in Delete and Select, and each only while the window is shown.
 */
#include "gui/annotation/marker_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QUndoStack>
#include <QVBoxLayout>

#include "gui/chart/chart.h"
#include "gui/chart/chart_drag_point_tool.h"
#include "gui/chart/chart_nearest_point_tool.h"
#include "gui/chart/chart_series.h"
#include "gui/interpretation/document_command.h"
#include "interpretation/interpretation_document.h"
#include "navigation/navigation_store.h"
#include "navigation/timestamp.h"

namespace ov {

namespace {

// Indexed by Value, so the order must match that enum: LatEasting is 0 and DistanceAlongTrack is
// 5. captions_ and values_ use the same index.
constexpr const char* kCaptions[] = {"Lat/Easting",      "Lon/Northing",
                                     "Time Down Trace",  "Trace Number",
                                     "Time Along Track", "Distance Along Track (m)"};
// Indexed by Mode: buildControls gives button i the id i, and mode() casts the checked id straight
// back to Mode.
constexpr const char* kModes[] = {"Add", "Move", "Delete", "Select"};

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without a close box, and
// WindowStaysOnTopHint keeps the window above the chart it edits.
MarkerForm::MarkerForm(Chart& chart, InterpretationDocument& document,
                       const NavigationStore& exportui, QUndoStack& undo, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      chart_(chart),
      document_(document),
      exportui_(exportui),
      undo_(undo) {
    setWindowTitle("MarkerForm");
    // Must come before RefreshMarkerForm, which reads listBox_markers and checkBox_show_labels.
    buildControls();
    // The tools wait on the chart, inactive, for the modes that use them.
    drag_ = new ChartDragPointTool(chart_);
    // Must exist before RefreshMarkerForm, which first reads nearest_->active().
    nearest_ = new ChartNearestPointTool(chart_);
    connect(drag_, &ChartDragPointTool::dragged, this, &MarkerForm::onDragged);
    connect(drag_, &ChartDragPointTool::dragFinished, this, &MarkerForm::onDragFinished);
    // The series is added once and kept for the window's life; every rebuild only replaces its
    // data and labels.
    marker_display_points = chart_.addSeries(SeriesKind::Points, "Marker Points");
    marker_display_points->setPointerStyle(PointerStyle::Circle);
    marker_display_points->setColor(QColor(153, 0, 0));
    marker_display_points->setPointerFill(Qt::red);
    marker_display_points->setPointerSize(9);
    // The callout style is shared by every point label that RefreshMarkerForm sets.
    PointLabelStyle callouts;
    callouts.callout = 20;
    callouts.calloutHead = 8;
    callouts.color = Qt::black;
    callouts.background = QColor(255, 255, 225);
    marker_display_points->setLabelStyle(callouts);
    // The document's existing markers appear on the chart at once, even before the window is first
    // shown.
    RefreshMarkerForm();
}

MarkerForm::~MarkerForm() = default;

void MarkerForm::buildControls() {
    auto* layout = new QVBoxLayout(this);
    listBox_markers = new QListWidget;
    // Several rows can be selected so that Delete Selected removes them all in one edit;
    // SelectChosenMarker shows only the first of them.
    listBox_markers->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listBox_markers->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listBox_markers->setMinimumHeight(120);
    layout->addWidget(listBox_markers);
    // Rebuilds and programmatic selections block this signal with QSignalBlocker, so it fires only
    // for a user's selection.
    connect(listBox_markers, &QListWidget::itemSelectionChanged, this,
            &MarkerForm::SelectChosenMarker);

    auto* grid = new QGridLayout;
    // captions_.size() is 6, the same as the number of entries in kCaptions.
    for (std::size_t i = 0; i < captions_.size(); ++i) {
        captions_[i] = new QLabel(kCaptions[i]);
        // The "..." text stays until showLabels fills the value.
        values_[i] = new QLabel("...");
        values_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(captions_[i], int(i), 0);
        grid->addWidget(values_[i], int(i), 1);
    }
    layout->addLayout(grid);

    layout->addWidget(new QLabel("Enter Description Below:"));
    textBox_description = new QPlainTextEdit;
    textBox_description->setMaximumHeight(70);
    layout->addWidget(textBox_description);

    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel("Screen Ops :"));
    modes_ = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(kModes[i]);
        modes_->addButton(b, i);
        modeRow->addWidget(b);
    }
    // Select is the starting mode, so the nearest-point tool is the one activated when the window
    // is first shown.
    modes_->button(int(Mode::Select))->setChecked(true);
    // idToggled fires once for the button turning off and once for the one turning on. Testing
    // `on` acts only once per change, and isVisible keeps the tools of a hidden window off;
    // showEvent activates them later.
    connect(modes_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on && isVisible()) activateToolsOfMode();
    });
    layout->addLayout(modeRow);

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(new QLabel("Listbox  Ops :"));
    button_delete_selected = new QPushButton("Delete Selected");
    button_delete_selected->setAutoDefault(false);
    connect(button_delete_selected, &QPushButton::clicked, this, &MarkerForm::pressDeleteSelected);
    listRow->addWidget(button_delete_selected);
    button_save_all = new QPushButton("Save All");
    button_save_all->setAutoDefault(false);
    button_save_all->setToolTip("Save the whole interpretation into the file (Ctrl+S)");
    connect(button_save_all, &QPushButton::clicked, this, &MarkerForm::pressSaveAll);
    listRow->addWidget(button_save_all);
    layout->addLayout(listRow);

    checkBox_show_labels = new QCheckBox("Show Marker Labels");
    checkBox_show_labels->setChecked(true);
    // Toggling the box rebuilds the whole series, so that callouts are added or cleared on every
    // point.
    connect(checkBox_show_labels, &QCheckBox::toggled, this, &MarkerForm::RefreshMarkerForm);
    layout->addWidget(checkBox_show_labels);

    // The list's Delete key deletes the selected markers. (The viewer hands the window its
    // undo, redo and save actions.)
    auto* del = new QShortcut(QKeySequence::Delete, listBox_markers);
    // WidgetShortcut makes Delete act only while the list has focus, so Delete typed in the
    // description box still edits the text.
    del->setContext(Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, &MarkerForm::pressDeleteSelected);
}

// Every read goes to the document, so after an undo or redo the list and series follow whatever
// the document now holds.
const MarkerRecords& MarkerForm::markers() const { return document_.group().pointmarkers; }

void MarkerForm::RefreshMarkerForm() {
    // The nearest-point tool is switched off while the points are replaced and is put back as it
    // was, so a rebuild leaves the active tools unchanged.
    const bool nearestWasActive = nearest_->active();
    nearest_->setActive(false);
    // Without the blocker, clear() and addItem would fire SelectChosenMarker, which would
    // overwrite the value labels and the description.
    const QSignalBlocker block(listBox_markers);
    listBox_markers->clear();
    std::vector<double> xs, ys;
    const MarkerRecords& m = markers();
    // Row i, point i and label i all stand for record i. Select and Delete rely on this to turn
    // the index of the nearest point into a list row and a record.
    for (std::size_t i = 0; i < m.size(); ++i) {
        xs.push_back(m[i].xtime);
        ys.push_back(m[i].ytime);
        listBox_markers->addItem(text(markerListEntry(i, m[i])));
    }
    marker_display_points->setData(std::move(xs), std::move(ys));
    // Without "Show Marker Labels" the points stay and carry no callout.
    const bool labelled = checkBox_show_labels->isChecked();
    for (std::size_t i = 0; i < m.size(); ++i)
        marker_display_points->setPointLabel(
            int(i), labelled ? text(markerChartLabel(i, m[i])) : QString());
    // The tools are pointed at the series again after each rebuild.
    drag_->setSeries(marker_display_points);
    nearest_->setSeries(marker_display_points);
    chart_.refresh();
    nearest_->setActive(nearestWasActive);
}

// QUndoStack::push runs the command's redo at once, so the change and refresh happen here. The
// splice is captured by value, so each command keeps its own copy whatever later clicks do.
void MarkerForm::edit(const MarkerSplice& splice, const QString& what) {
    undo_.push(new DocumentCommand(
        what,
        [this, splice] {
            applyMarkerSplice(document_, splice);
            RefreshMarkerForm();
        },
        [this, splice] {
            revertMarkerSplice(document_, splice);
            RefreshMarkerForm();
        }));
}

// Only stores the click; RefreshLabels and the Add case read it later.
void MarkerForm::setClick(const MarkerClick& click) { click_ = click; }

// The trace number and time down trace are always set. The four optional values change only when
// present, so a value without navigation keeps its earlier text or "...".
void MarkerForm::showLabels(const MarkerLabelTexts& t) {
    auto set = [this](Value v, const QString& s) { values_[std::size_t(v)]->setText(s); };
    set(Value::TraceNumber, text(t.traceNumber));
    set(Value::TimeDownTrace, text(t.timeDownTrace));
    if (t.latEasting) set(Value::LatEasting, text(*t.latEasting));
    if (t.lonNorthing) set(Value::LonNorthing, text(*t.lonNorthing));
    if (t.timeAlongTrack) set(Value::TimeAlongTrack, dateTimeText(*t.timeAlongTrack));
    if (t.distanceAlongTrack) set(Value::DistanceAlongTrack, text(*t.distanceAlongTrack));
}

void MarkerForm::RefreshLabels() {
    // Uses the stored click's tracenumber and time_y, so setClick must come first.
    showLabels(markerLabelTexts(exportui_, click_.tracenumber, click_.time_y));
}

void MarkerForm::tChart1_MouseClick(const ChartMouseEvent& e) {
    switch (mode()) {
    case Mode::Add:
        // Add leaves both tools off; the refresh inside edit restores the nearest tool's state,
        // which is now off. The new marker comes from click_ and the description text.
        deactivateTools();
        edit(addMarker(markers(), click_, textBox_description->toPlainText().toStdString()),
             "Add Marker");
        break;
    case Mode::Move:
        // A drag of the drag tool ends in onDragFinished; a plain click moves nothing unless a
        // point was left differing from its record.
        if (auto s = moveMarker(markers(), marker_display_points->xValues(),
                                marker_display_points->yValues(), click_.tracenumber))
            edit(*s, "Move Marker");
        break;
    case Mode::Delete: {
        // An empty series has no nearest point to look for.
        if (marker_display_points->count() == 0) break;
        const int i = nearest_->track(e.pixel);
        // A negative index means the tool found no point, so nothing is deleted.
        if (i < 0) break;
        // When deleteMarkers gives no splice, nothing is pushed and the document stays as it was.
        if (auto s = deleteMarkers(markers(), {std::size_t(i)})) edit(*s, "Delete Marker");
        break;
    }
    case Mode::Select: {
        if (marker_display_points->count() == 0) break;
        const int i = nearest_->track(e.pixel);
        // The index is also checked against the list, because the row is read from the list below.
        if (i < 0 || i >= listBox_markers->count()) break;
        {
            // The selection changes with signals blocked, and SelectChosenMarker is then called
            // once by hand instead of once each for clearSelection and setSelected.
            const QSignalBlocker block(listBox_markers);
            listBox_markers->clearSelection();
            listBox_markers->item(i)->setSelected(true);
            listBox_markers->scrollToItem(listBox_markers->item(i));
        }
        SelectChosenMarker();
        break;
    }
    }
}

void MarkerForm::onDragged(int index, double x, double y) {
    // The point follows the mouse; the record changes once, when the drag ends.
    if (mode() != Mode::Move || index < 0 || index >= marker_display_points->count()) return;
    // Only the shown point moves here; the document is not touched until onDragFinished.
    marker_display_points->setPoint(index, x, y);
    chart_.refresh();
}

void MarkerForm::onDragFinished() {
    if (mode() != Mode::Move) return;
    // firstMovedMarker compares the series' points with the records and gives the index of the
    // first point that differs, or none when every point still matches.
    const auto moved = firstMovedMarker(markers(), marker_display_points->xValues(),
                                        marker_display_points->yValues());
    if (!moved) return;
    // Where the point was let go is the last click: its trace and time.
    const double x = marker_display_points->x(int(*moved));
    const double y = marker_display_points->y(int(*moved));
    click_.time_x = x;
    click_.time_y = y;
    // The trace number of the new click is derived from the drop position's x.
    click_.tracenumber = traceNumberAt(x);
    RefreshLabels();
    // The edit's refresh rebuilds the series from the document, so afterwards the shown point sits
    // exactly where the moved record is.
    if (auto s = moveMarker(markers(), marker_display_points->xValues(),
                            marker_display_points->yValues(), click_.tracenumber))
        edit(*s, "Move Marker");
}

void MarkerForm::SelectChosenMarker() {
    const auto rows = selectedEntries();
    // Only the first selected row is shown; with rows 2 and 5 selected, marker 2 is shown. A row
    // beyond the records is ignored.
    if (rows.empty() || std::size_t(rows.front()) >= markers().size()) return;
    const auto& m = markers()[std::size_t(rows.front())];
    // Only the click's trace number is taken from the marker; time_x and time_y keep the last
    // click's values.
    click_.tracenumber = m.tracenumber;
    showLabels(markerLabelTexts(exportui_, m.tracenumber, m.ytime));
    // A marker without a comment clears the description box.
    textBox_description->setPlainText(text(m.comment.value_or("")));
}

void MarkerForm::pressDeleteSelected() {
    std::vector<std::size_t> rows;
    // All selected rows go into one splice, so a single undo brings every one of them back.
    for (int r : selectedEntries()) rows.push_back(std::size_t(r));
    if (auto s = deleteMarkers(markers(), rows)) edit(*s, "Delete Selected MarkerRecords");
}

void MarkerForm::pressSaveAll() { emit saveAllRequested(); }

void MarkerForm::activateToolsOfMode() {
    // Add uses neither tool, Move uses the drag tool, and Delete and Select use the nearest-point
    // tool.
    drag_->setActive(mode() == Mode::Move);
    nearest_->setActive(mode() == Mode::Delete || mode() == Mode::Select);
}

void MarkerForm::deactivateTools() {
    drag_->setActive(false);
    nearest_->setActive(false);
}

// The tools act only while the window is shown: they are switched on here and off in hideEvent.
void MarkerForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    activateToolsOfMode();
}

void MarkerForm::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    deactivateTools();
}

// setChecked fires idToggled, which switches the tools when the window is visible.
void MarkerForm::chooseMode(Mode m) { modes_->button(int(m))->setChecked(true); }

MarkerForm::Mode MarkerForm::mode() const { return Mode(modes_->checkedId()); }

void MarkerForm::typeDescription(const QString& s) { textBox_description->setPlainText(s); }

QString MarkerForm::description() const { return textBox_description->toPlainText(); }

QStringList MarkerForm::listEntries() const {
    QStringList out;
    for (int i = 0; i < listBox_markers->count(); ++i) out << listBox_markers->item(i)->text();
    return out;
}

// Rows outside the list are skipped. An empty vector clears the selection, after which
// SelectChosenMarker changes nothing.
void MarkerForm::selectEntries(const std::vector<int>& rows) {
    {
        const QSignalBlocker block(listBox_markers);
        listBox_markers->clearSelection();
        for (int r : rows)
            if (r >= 0 && r < listBox_markers->count()) listBox_markers->item(r)->setSelected(true);
    }
    SelectChosenMarker();
}

std::vector<int> MarkerForm::selectedEntries() const {
    std::vector<int> rows;
    for (int i = 0; i < listBox_markers->count(); ++i)
        if (listBox_markers->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

void MarkerForm::setShowMarkerLabels(bool on) { checkBox_show_labels->setChecked(on); }

bool MarkerForm::showMarkerLabels() const { return checkBox_show_labels->isChecked(); }

QString MarkerForm::value(Value which) const { return values_[std::size_t(which)]->text(); }

QString MarkerForm::caption(Value which) const { return captions_[std::size_t(which)]->text(); }

// QTime's fourth argument is milliseconds, so subsecondTicks is divided by 10000; for example,
// 5,000,000 ticks become 500 ms. The "HH:mm:ss" format then leaves the milliseconds out of the
// text.
QString MarkerForm::dateTimeText(const DateTime& t) {
    const CivilTime c = civilFromTicks(t.ticks);
    const QDateTime dt(QDate(c.year, c.month, c.day),
                       QTime(c.hour, c.minute, c.second, int(c.subsecondTicks / 10000)));
    // A default-constructed QLocale is the application's default locale, so the short date format
    // follows it.
    const QLocale locale;
    return locale.toString(dt.date(), QLocale::ShortFormat) + " " +
           locale.toString(dt.time(), "HH:mm:ss");
}

}  // namespace ov
