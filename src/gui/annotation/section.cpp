/*
 * Lists the document's sections and zooms the viewer's chart to the one chosen in the list.
 * Capture, edit, auto-generate, delete and clear each build a SectionSplice from the current
 * sections and the chart's view, and pass it to edit as one undoable command. Selecting a row runs
 * zoomToSection, which loads that section's description and calls ZoomTo. ZoomTo keeps the view
 * inside the box of points1_'s first two points and emits zoomed. Every rebuild of the list
 * happens with its signals blocked, so that refreshing or restoring a row never zooms the chart.
 */
#include "gui/annotation/section.h"

#include <algorithm>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QUndoStack>
#include <QVBoxLayout>

#include "gui/chart/chart.h"
#include "gui/chart/chart_series.h"
#include "gui/interpretation/document_command.h"
#include "interpretation/interpretation_document.h"
#include "navigation/navigation_store.h"

namespace ov {

namespace {

// Creates the button, adds it to the layout and returns it so the caller can connect it.
// Auto-default is turned off.
QPushButton* button(const char* caption, QLayout* layout) {
    auto* b = new QPushButton(caption);
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

}  // namespace

Section::Section(Chart& chart, const ChartSeries& points1, InterpretationDocument& document,
                 const NavigationStore& exportui, QUndoStack& undo, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      chart_(chart),
      points1_(points1),
      document_(document),
      exportui_(exportui),
      undo_(undo) {
    setWindowTitle("Sections");
    buildControls();
    // The list is filled at construction and filled again in showEvent.
    refreshList();
}

void Section::buildControls() {
    auto* layout = new QVBoxLayout(this);
    listBox_sections = new QListWidget;
    // With single selection, selectedEntry's first selected item is the only one.
    listBox_sections->setSelectionMode(QAbstractItemView::SingleSelection);
    listBox_sections->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listBox_sections->setMinimumHeight(140);
    layout->addWidget(listBox_sections);
    connect(listBox_sections, &QListWidget::itemSelectionChanged, this,
            &Section::onSelectionChanged);

    auto* steps = new QHBoxLayout;
    button_previous = button("<<", steps);
    button_next = button(">>", steps);
    button_previous->setToolTip("Previous section (Page Up)");
    button_next->setToolTip("Next section (Page Down)");
    layout->addLayout(steps);
    connect(button_previous, &QPushButton::clicked, this, &Section::pressPrevious);
    connect(button_next, &QPushButton::clicked, this, &Section::pressNext);

    auto* autoBox = new QGridLayout;
    autoBox->addWidget(new QLabel("Auto Section"), 0, 0, 1, 2);
    autoBox->addWidget(new QLabel("Distance (m) : "), 1, 0);
    numericUpDown_distance = new QDoubleSpinBox;
    // Distances run from 0 to 100000 m at one decimal, step 100 and start at 500; autoSectionStep
    // turns the value into the generation step.
    numericUpDown_distance->setRange(0, 100000);
    numericUpDown_distance->setDecimals(1);
    numericUpDown_distance->setSingleStep(100);
    numericUpDown_distance->setValue(500);
    autoBox->addWidget(numericUpDown_distance, 1, 1);
    layout->addLayout(autoBox);
    auto* editRow = new QVBoxLayout;
    button_auto = button("Generate Auto Sections", editRow);
    button_capture = button("Capture Current Section", editRow);
    button_edit = button("Edit Current Section", editRow);
    button_delete = button("Delete Current Section", editRow);
    layout->addLayout(editRow);
    connect(button_auto, &QPushButton::clicked, this, &Section::pressGenerateAutoSections);
    connect(button_capture, &QPushButton::clicked, this, &Section::pressCapture);
    connect(button_edit, &QPushButton::clicked, this, &Section::pressEdit);
    connect(button_delete, &QPushButton::clicked, this, &Section::pressDelete);

    textBox_description = new QPlainTextEdit;
    textBox_description->setLineWrapMode(QPlainTextEdit::NoWrap);
    textBox_description->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textBox_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textBox_description->setMaximumHeight(80);
    layout->addWidget(textBox_description);

    auto* bottom = new QHBoxLayout;
    button_save_all = button("Save All", bottom);
    button_save_all->setToolTip("Save the whole interpretation into the file (Ctrl+S)");
    checkBox_hold_y = new QCheckBox("Hold Y");
    bottom->addWidget(checkBox_hold_y);
    button_delete_list = button("Delete List", bottom);
    layout->addLayout(bottom);
    connect(button_save_all, &QPushButton::clicked, this, &Section::pressSaveAll);
    connect(button_delete_list, &QPushButton::clicked, this, &Section::pressDeleteList);

    // These shortcuts have the default window context, so Page Up and Page Down step through
    // sections from any control in the window.
    connect(new QShortcut(QKeySequence::MoveToPreviousPage, this), &QShortcut::activated, this,
            &Section::pressPrevious);
    connect(new QShortcut(QKeySequence::MoveToNextPage, this), &QShortcut::activated, this,
            &Section::pressNext);
    // Delete removes the current section only while the list has focus.
    auto* del = new QShortcut(QKeySequence::Delete, listBox_sections);
    del->setContext(Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, &Section::pressDelete);
}

const Sections& Section::sections() const { return document_.group().framedescription; }

void Section::refreshList() {
    // Blocking keeps clear() and addItem from raising onSelectionChanged, which would zoom the
    // chart.
    const QSignalBlocker block(listBox_sections);
    listBox_sections->clear();
    // A section for which sectionListEntry gives no entry gets no row.
    for (const auto& s : sections())
        if (const auto entry = sectionListEntry(s, exportui_))
            listBox_sections->addItem(QString::fromStdString(*entry));
}

void Section::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The row is read before the rebuild, because clear() drops the selection. It is set again
    // only if it still exists, and with signals blocked so that showing the window does not zoom.
    const auto selected = selectedEntry();
    refreshList();
    if (selected && *selected < listBox_sections->count()) {
        const QSignalBlocker block(listBox_sections);
        listBox_sections->setCurrentRow(*selected);
    }
}

// The push runs the redo at once, which applies the splice and runs show. The undo reverts the
// splice and only rebuilds the list, without the generated texts or a reselection.
void Section::edit(const SectionSplice& splice, const QString& what, std::optional<int> selectAfter,
                   std::vector<std::string> autoEntries) {
    auto show = [this, at = int(splice.at), selectAfter, autoEntries] {
        refreshList();
        // Generated sections show their own entries until the list is built again.
        for (std::size_t k = 0; k < autoEntries.size(); ++k)
            if (auto* item = listBox_sections->item(at + int(k)))
                item->setText(QString::fromStdString(autoEntries[k]));
        if (selectAfter && *selectAfter < listBox_sections->count()) {
            // The row is reselected with signals blocked, so that the edit does not also zoom.
            const QSignalBlocker block(listBox_sections);
            listBox_sections->setCurrentRow(*selectAfter);
        }
    };
    undo_.push(new DocumentCommand(
        what,
        [this, splice, show] {
            applySectionSplice(document_, splice);
            show();
        },
        [this, splice] {
            revertSectionSplice(document_, splice);
            refreshList();
        }));
}

// The bottom axis gives the x limits and the left axis the y limits.
ViewLimits Section::currentView() const {
    return {chart_.bottomAxis().minimum(), chart_.bottomAxis().maximum(),
            chart_.leftAxis().minimum(), chart_.leftAxis().maximum()};
}

void Section::ZoomTo(double x0, double x1, double y0, double y1) {
    // The extent is the box spanned by points1_'s first two points; with (10, 0) and (2, 50) it is
    // x 2..10 and y 0..50. With fewer than two points there is no extent and no zoom.
    if (points1_.count() < 2) return;
    const ViewLimits extent{
        std::min(points1_.x(0), points1_.x(1)), std::max(points1_.x(0), points1_.x(1)),
        std::min(points1_.y(0), points1_.y(1)), std::max(points1_.y(0), points1_.y(1))};
    const auto v = sectionZoomRect(x0, x1, y0, y1, extent);
    // When sectionZoomRect gives no rectangle, the view stays as it was and zoomed is not emitted.
    if (!v) return;
    chart_.setVisibleLimits(v->xMin, v->xMax, v->yMin, v->yMax);
    emit zoomed();
}

void Section::zoomToSection(int n) {
    // Rows outside the sections are ignored.
    if (n < 0 || std::size_t(n) >= sections().size()) return;
    const auto& s = sections()[std::size_t(n)];
    double y0 = s.ytimemin, y1 = s.ytimemax;
    // Hold Y keeps the chart's present vertical limits instead of the section's own times.
    if (checkBox_hold_y->isChecked()) {
        y0 = chart_.leftAxis().minimum();
        y1 = chart_.leftAxis().maximum();
    }
    // The description box shows the section's text, so a following Edit saves that text unless it
    // is changed.
    textBox_description->setPlainText(QString::fromStdString(s.description.value_or("")));
    ZoomTo(s.xtimemin, s.xtimemax, y0, y1);
}

void Section::onSelectionChanged() {
    if (const auto n = selectedEntry()) zoomToSection(*n);
}

void Section::pressGenerateAutoSections() {
    // Generation needs navigation with distances along track; without them the button does
    // nothing.
    if (!exportui_.HasNav || !exportui_.nav_distance_along_track) return;
    const ViewLimits view = currentView();
    // The sections span the current view's y limits and are stamped with localNow. made.entries
    // holds their list texts, which edit shows in place of the rebuilt rows.
    auto made = autoSections(*exportui_.nav_distance_along_track,
                             autoSectionStep(numericUpDown_distance->value()), view.yMin, view.yMax,
                             localNow());
    if (auto s = appendSplice(sections(), std::move(made.sections)))
        edit(*s, "Generate Auto Sections", std::nullopt, std::move(made.entries));
}

void Section::pressCapture() {
    // The current view and the description box become one new section, appended at the end.
    const auto s = appendSplice(
        sections(), capturedSection(currentView(), description().toStdString(), localNow()));
    edit(s, "Capture Section");
}

void Section::pressEdit() {
    if (listBox_sections->count() == 0) return;
    // With no row selected, selecting row 0 zooms to section 0 and loads its description, so the
    // edit then records that view and that text.
    if (!selectedEntry()) selectEntry(0);
    const int n = *selectedEntry();
    if (auto s =
            replaceSplice(sections(), std::size_t(n),
                          editedSection(currentView(), description().toStdString(), localNow())))
        edit(*s, "Edit Section", n);
}

void Section::pressDelete() {
    const auto n = selectedEntry();
    if (!n || listBox_sections->count() == 0) return;
    // Removes only the selected section.
    if (auto s = removeSplice(sections(), {std::size_t(*n)})) edit(*s, "Delete Section");
}

void Section::pressDeleteList() {
    // When clearSplice gives no splice, nothing is pushed.
    if (auto s = clearSplice(sections())) edit(*s, "Delete List");
}

void Section::pressSaveAll() { emit saveAllRequested(); }

void Section::pressPrevious() {
    // previousEntry gets the row count and the current row, if any. Selecting the answer zooms to
    // its section.
    if (const auto n = previousEntry(
            std::size_t(listBox_sections->count()),
            selectedEntry() ? std::optional<std::size_t>(*selectedEntry()) : std::nullopt))
        selectEntry(int(*n));
}

void Section::pressNext() {
    if (const auto n = nextEntry(
            std::size_t(listBox_sections->count()),
            selectedEntry() ? std::optional<std::size_t>(*selectedEntry()) : std::nullopt))
        selectEntry(int(*n));
}

QStringList Section::listEntries() const {
    QStringList out;
    for (int i = 0; i < listBox_sections->count(); ++i) out << listBox_sections->item(i)->text();
    return out;
}

std::optional<int> Section::selectedEntry() const {
    const auto items = listBox_sections->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    // With single selection, the first selected item is the current row.
    return listBox_sections->row(items.front());
}

void Section::selectEntry(int row) {
    if (row < 0 || row >= listBox_sections->count()) return;
    // The change is not blocked, so it raises onSelectionChanged and zooms just as a click on the
    // row would.
    listBox_sections->setCurrentRow(row);
}

void Section::setAutoDistance(double metres) { numericUpDown_distance->setValue(metres); }

double Section::autoDistance() const { return numericUpDown_distance->value(); }

void Section::typeDescription(const QString& text) { textBox_description->setPlainText(text); }

QString Section::description() const { return textBox_description->toPlainText(); }

void Section::setHoldY(bool on) { checkBox_hold_y->setChecked(on); }

bool Section::holdY() const { return checkBox_hold_y->isChecked(); }

}  // namespace ov
