/*
 * Builds the horizon digitizer, a tool window that edits an interpretation document shown on a
 * chart. The constructor lays out the controls, attaches a drag tool and a nearest-point tool to
 * the chart, and loads the document for the file path. PopulateSeries rebuilds one chart line and
 * one list row per horizon in document order, so index i in document_, horizon_display_lines and
 * the list names the same horizon. Each edit of horizons or picks is pushed onto the shared
 * QUndoStack, which runs a command's redo as it is pushed. The mode buttons decide what a chart
 * click does, and the tools work only while the window is visible.
 */
#include "gui/interpretation/digitizer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "gui/chart/chart.h"
#include "gui/chart/chart_drag_point_tool.h"
#include "gui/chart/chart_nearest_point_tool.h"
#include "gui/chart/chart_series.h"
#include "gui/interpretation/document_command.h"
#include "gui/interpretation/pick_edit_command.h"
#include "image/ordovik.h"
#include "interpretation/bottom_picks.h"
#include "interpretation/hlist.h"
#include "interpretation/horizon_loading.h"
#include "interpretation/horizon_saving.h"
#include "interpretation/section_time_scale.h"
#include "interpretation/tracked_picks.h"

namespace ov {

namespace {

// Symbol size on the selected line in move, del and insert modes; 0 hides the symbols.
constexpr double kSymbolSize = 7;

// An absent string becomes an empty QString.
QString text(const std::optional<std::string>& s) {
    return s ? QString::fromStdString(*s) : QString();
}

// The stored colour is read as a QRgb, alpha included.
QColor lineColour(const horizon& h) { return QColor::fromRgba(horizonColor(h)); }

// A stored date in the locale's general date and time form, shown in local time.
QString dateText(const DateTime& d) {
    if (d.isUnset()) return QString();
    // Dividing by 10,000 to get milliseconds means a tick is 100 ns: one day after the Unix epoch
    // is 864,000,000,000 ticks, which gives 86,400,000 ms.
    const QDateTime t =
        QDateTime::fromMSecsSinceEpoch((d.ticks - DateTime::unixEpochTicks) / 10'000, Qt::UTC);
    return QLocale().toString(t.toLocalTime(), QLocale::ShortFormat);
}

// The list entry after Edit: the name and the colour as the platform writes it.
QString colourEntry(const horizon& h) {
    const QColor c = lineColour(h);
    // Example: "Top : Color [A=255, R=0, G=128, B=255]".
    return text(h.horizon_name) + QStringLiteral(" : Color [A=%1, R=%2, G=%3, B=%4]")
                                      .arg(c.alpha())
                                      .arg(c.red())
                                      .arg(c.green())
                                      .arg(c.blue());
}

void paintColourButton(QPushButton* b, const QColor& c) {
    // Written as #AARRGGBB, so the alpha chosen in the colour dialog goes into the style too.
    b->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name(QColor::HexArgb)));
}

// The order must match the Mode enumerators, because button ids and Mode values are cast into each
// other.
constexpr const char* kModeNames[] = {"apick", "add", "move", "del", "insert"};

}  // namespace

// The chart, header, undo stack and decoder are held by reference and must outlive this window.
digitizer::digitizer(Chart& chart, const QString& path, const JPEG2000_SEGY& header,
                     QUndoStack& undo, ordovik& decoder, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      tChart1_(chart),
      path_(path),
      jp2_(header),
      undo_(undo),
      decoder_(decoder) {
    setWindowTitle(QStringLiteral("Horizons"));
    buildControls();
    drag_ = new ChartDragPointTool(chart);
    nearest_ = new ChartNearestPointTool(chart);
    nearest_->setPen(Qt::red);
    // Each drag gets a new serial that every move command of that drag carries; 0 means no drag is
    // under way.
    connect(drag_, &ChartDragPointTool::dragStarted, this,
            [this] { currentDrag_ = ++dragSerial_; });
    connect(drag_, &ChartDragPointTool::dragged, this, &digitizer::onDrag);
    connect(drag_, &ChartDragPointTool::dragFinished, this, [this] { currentDrag_ = 0; });
    // Loaded only after the tools exist, because PopulateSeries binds them to the selected line.
    startDocument();
}

digitizer::~digitizer() = default;

void digitizer::buildControls() {
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Horizons")));
    listBox_horizons = new QListWidget;
    left->addWidget(listBox_horizons, 1);
    layout->addLayout(left, 1);

    auto* middle = new QVBoxLayout;
    middle->addWidget(new QLabel(QStringLiteral("Horizon Name")));
    comboBox_name = new QComboBox;
    comboBox_name->setEditable(true);
    // NoInsert: typing a name does not add it to the drop-down; the list changes only through
    // HList open and save.
    comboBox_name->setInsertPolicy(QComboBox::NoInsert);
    middle->addWidget(comboBox_name);
    middle->addWidget(new QLabel(QStringLiteral("Horizon Description")));
    textBox_description = new QPlainTextEdit;
    textBox_description->setMaximumHeight(70);
    middle->addWidget(textBox_description);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(QStringLiteral("Colour")));
    button_colour = new QPushButton;
    button_colour->setFixedWidth(40);
    // current_colour's starting value paints the button before any horizon is selected.
    paintColourButton(button_colour, current_colour);
    colourRow->addWidget(button_colour);
    colourRow->addStretch(1);
    middle->addLayout(colourRow);
    auto* editRow = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add"));
    auto* del = new QPushButton(QStringLiteral("Delete"));
    auto* edit = new QPushButton(QStringLiteral("Edit"));
    for (QPushButton* b : {add, del, edit}) {
        b->setAutoDefault(false);
        editRow->addWidget(b);
    }
    middle->addLayout(editRow);
    middle->addWidget(new QLabel(QStringLiteral("Mapper")));
    textBox_mapper = new QLineEdit;
    middle->addWidget(textBox_mapper);
    label_date_created = new QLabel(QStringLiteral("Date Created"));
    label_date_modified = new QLabel(QStringLiteral("Date modified"));
    middle->addWidget(label_date_created);
    middle->addWidget(label_date_modified);
    middle->addStretch(1);
    layout->addLayout(middle, 1);

    auto* right = new QVBoxLayout;
    auto* io = new QGroupBox(QStringLiteral("File I/O"));
    auto* ioLayout = new QVBoxLayout(io);
    auto* save = new QPushButton(QStringLiteral("Save Digitized Horizons"));
    auto* openList = new QPushButton(QStringLiteral("Open HList"));
    auto* saveList = new QPushButton(QStringLiteral("Save HList"));
    for (QPushButton* b : {save, openList, saveList}) {
        b->setAutoDefault(false);
        ioLayout->addWidget(b);
    }
    right->addWidget(io);
    auto* modeBox = new QGroupBox(QStringLiteral("Digitizer Mode"));
    auto* modeLayout = new QHBoxLayout(modeBox);
    modes_ = new QButtonGroup(this);
    // Button ids 0 to 4 follow kModeNames; add is checked at the start.
    for (int i = 0; i < 5; ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(kModeNames[i]));
        modes_->addButton(r, i);
        modeLayout->addWidget(r);
    }
    modes_->button(static_cast<int>(Mode::add))->setChecked(true);
    auto* brk = new QPushButton(QStringLiteral("break"));
    brk->setAutoDefault(false);
    modeLayout->addWidget(brk);
    right->addWidget(modeBox);
    right->addWidget(buildTrackerBox());
    right->addStretch(1);
    layout->addLayout(right);

    // Code that changes the row blocks the list's signals first, so this handler reacts to user
    // changes.
    connect(listBox_horizons, &QListWidget::currentRowChanged, this,
            [this](int row) { selectHorizon(row); });
    connect(button_colour, &QPushButton::clicked, this, [this] {
        // The alpha can be chosen; Cancel gives an invalid colour, which keeps the current one.
        const QColor c =
            QColorDialog::getColor(current_colour, this, QString(), QColorDialog::ShowAlphaChannel);
        if (c.isValid()) chooseColour(c);
    });
    connect(add, &QPushButton::clicked, this, &digitizer::AddHorizon);
    connect(del, &QPushButton::clicked, this, &digitizer::pressDelete);
    connect(edit, &QPushButton::clicked, this, &digitizer::pressEdit);
    connect(brk, &QPushButton::clicked, this, &digitizer::pressBreak);
    connect(save, &QPushButton::clicked, this, &digitizer::SaveHorizons);
    connect(openList, &QPushButton::clicked, this, &digitizer::pressOpenHList);
    connect(saveList, &QPushButton::clicked, this, &digitizer::pressSaveHList);
    // idClicked comes only from clicks, so setMode checking a button in code does not call back
    // here.
    connect(modes_, &QButtonGroup::idClicked, this,
            [this](int id) { setMode(static_cast<Mode>(id)); });
}

QWidget* digitizer::buildTrackerBox() {
    auto* box = new QGroupBox(QStringLiteral("apick (track from a click)"));
    auto* form = new QFormLayout(box);
    comboBox_event = new QComboBox;
    for (TrackEvent e :
         {TrackEvent::Peak, TrackEvent::Trough, TrackEvent::ZeroUp, TrackEvent::ZeroDown})
        comboBox_event->addItem(QString::fromLatin1(trackEventName(e)), static_cast<int>(e));
    form->addRow(QStringLiteral("Event"), comboBox_event);
    auto spin = [](double lo, double hi, int decimals) {
        auto* s = new QDoubleSpinBox;
        s->setRange(lo, hi);
        s->setDecimals(decimals);
        return s;
    };
    // Both windows run from 0.001 to 100000 ms at three decimals.
    numericUpDown_search = spin(0.001, 100000, 3);
    numericUpDown_search->setToolTip(QStringLiteral(
        "The next trace's event is looked for within this many ms of the last pick"));
    form->addRow(QStringLiteral("Search window (ms)"), numericUpDown_search);
    numericUpDown_length = spin(0.001, 100000, 3);
    numericUpDown_length->setToolTip(
        QStringLiteral("Length of the window compared between neighbouring traces"));
    form->addRow(QStringLiteral("Correlation window (ms)"), numericUpDown_length);
    numericUpDown_threshold = spin(-1, 1, 2);
    numericUpDown_threshold->setSingleStep(0.05);
    numericUpDown_threshold->setToolTip(
        QStringLiteral("The least correlation with the last trace that continues the tracking"));
    form->addRow(QStringLiteral("Threshold"), numericUpDown_threshold);
    numericUpDown_max_traces = new QSpinBox;
    numericUpDown_max_traces->setRange(1, 100000000);
    form->addRow(QStringLiteral("Max traces per side"), numericUpDown_max_traces);

    // A decoder reporting no rows is taken as one row for the time scale.
    const int rows = decoder_.height() > 0 ? decoder_.height() : 1;
    // The defaults come from the sample interval of the section's time scale.
    setAutoTrackParams(
        AutoTrackParams::defaultsFor(SectionTimeScale::fromHeader(&jp2_, rows).intervalMs));
    return box;
}

void digitizer::startDocument() {
    // The ov:: prefix calls the free loader, not this class's OpenHorizonData member.
    document_ = ov::OpenHorizonData(path_.toStdString(), jp2_);
    if (document_.loadProblem) {
        // Nothing is made or saved over an interpretation that could not be read.
        PopulateSeries();
        return;
    }
    PopulateSeries();
}

void digitizer::takeTraceHeaders() {
    // Runs at most once per window; later calls return at once, even if the first one added
    // nothing.
    if (tookTraceHeaders_) return;
    tookTraceHeaders_ = true;
    // An interpretation that could not be read is not written over with an automatic pick.
    if (document_.loadProblem) return;
    // The document is saved only when a bottom pick was actually added; a failed save keeps the
    // pick in memory and leaves a note.
    if (addAutomaticBottomPick(document_, jp2_, utcNow())) {
        const auto saved = ov::SaveHorizons(document_);
        // The decoder is told the file change came from here.
        if (saved) decoder_.acceptFile();
        else
            statusNote_ = QStringLiteral("The automatic bottom pick is kept in memory only: ") +
                          QString::fromStdString(saved.error());
        PopulateSeries();
    }
}

QString digitizer::takeStatusNote() {
    // Each note is handed out once; the next call returns empty until a new note is set.
    QString note = statusNote_;
    statusNote_.clear();
    return note;
}

QString digitizer::loadProblem() const { return text(document_.loadProblem); }

void digitizer::OpenHorizonData() {
    // Lines are removed and the undo history dropped before reloading, since its commands refer to
    // indexes of the old document.
    ClearDisplayLines();
    undo_.clear();
    document_ = ov::OpenHorizonData(path_.toStdString(), jp2_);
    PopulateSeries();
    emit documentReloaded();
}

bool digitizer::confirmReplacingUnreadableBox() {
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Save Digitized Horizons"),
        QStringLiteral("The interpretation stored in this file could not be read when it was "
                       "opened:\n%1\n\nSaving replaces it with the horizons shown now. Replace it?")
            .arg(loadProblem()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // No is the default button.
    return answer == QMessageBox::Yes;
}

bool digitizer::SaveHorizons() {
    SaveOptions options;
    if (document_.loadProblem) {
        if (!confirmReplacingUnreadableBox()) return false;
        // replaceUnreadableBox is set only once the user agrees; otherwise nothing is saved.
        options.replaceUnreadableBox = true;
    }
    const auto saved = ov::SaveHorizons(document_, options);
    if (!saved) {
        QMessageBox::warning(
            this, QStringLiteral("Save Digitized Horizons"),
            QStringLiteral("The horizons were not saved; they are kept here.\n\n") +
                QString::fromStdString(saved.error()));
        return false;
    }
    if (saved->warning)
        QMessageBox::information(this, QStringLiteral("Save Digitized Horizons"),
                                 QString::fromStdString(*saved->warning));
    // Marked clean only after a successful save, so a failed save leaves the stack showing unsaved
    // edits.
    undo_.setClean();
    decoder_.acceptFile();  // our own change: the viewer's decoder goes on with the file
    // The save stamped the modification dates.
    if (selected_horizon >= 0 && std::size_t(selected_horizon) < document_.horizons().size())
        showDates(document_.horizons()[std::size_t(selected_horizon)]);
    emit documentSaved();
    return true;
}

void digitizer::ClearDisplayLines() {
    // Each series leaves the chart before the vector is cleared, so no pointer to a removed series
    // is kept.
    for (ChartSeries* s : horizon_display_lines) tChart1_.removeSeries(s);
    horizon_display_lines.clear();
    tChart1_.refresh();
}

void digitizer::addLine(std::size_t index) {
    const horizon& h = document_.horizons()[index];
    ChartSeries* s = tChart1_.addSeries(SeriesKind::Line, text(h.horizon_name));
    s->setColor(lineColour(h));
    s->setPointerStyle(PointerStyle::Cross);
    // Size 0 shows no symbols until the line is selected in a mode that shows them.
    s->setPointerSize(0);
    // index must not exceed the lines already present; PopulateSeries adds them in order 0, 1, 2,
    // so each insert lands at the end.
    horizon_display_lines.insert(horizon_display_lines.begin() + std::ptrdiff_t(index), s);
}

void digitizer::PopulateSeries() {
    // Signals blocked, so clearing and refilling the list does not call selectHorizon on
    // half-built data.
    const QSignalBlocker block(listBox_horizons);
    ClearDisplayLines();
    listBox_horizons->clear();
    // Reset before the rebuild; showSelection sets it again when there are horizons.
    selected_horizon = -1;
    const auto& list = document_.horizons();
    // Repainting is suspended while all lines are added, then resumed once.
    tChart1_.suspendRepaint();
    for (std::size_t i = 0; i < list.size(); ++i) {
        addLine(i);
        listBox_horizons->addItem(text(list[i].horizon_name));
        RefreshLine(i);
    }
    tChart1_.resumeRepaint();
    if (!list.empty()) {
        const horizon& last = list.back();
        textBox_mapper->setText(text(last.mapper));
        showDates(last);
        // The last horizon is selected: with three horizons, row 2.
        showSelection(int(list.size()) - 1);
    } else {
        // No horizons: the tools are detached from any line.
        bindTools(nullptr);
    }
    applyModeToChart();
}

void digitizer::RefreshLine(std::size_t index) {
    // An out-of-range index is ignored.
    if (index >= horizon_display_lines.size() || index >= document_.horizons().size()) return;
    const Picks& picks = document_.horizons()[index].picks;
    std::vector<double> xs, ys;
    xs.reserve(picks.size());
    ys.reserve(picks.size());
    for (const horizonpick& p : picks) {
        xs.push_back(p.x);
        // A break is not drawn, and no segment reaches it: the line shows a gap there.
        ys.push_back(p.line_break ? std::nan("") : p.y);
    }
    // The point arrays move into the series, one point per pick.
    horizon_display_lines[index]->setData(std::move(xs), std::move(ys));
    tChart1_.refresh();
}

ChartSeries* digitizer::line(std::size_t index) const {
    return index < horizon_display_lines.size() ? horizon_display_lines[index] : nullptr;
}

void digitizer::bindTools(ChartSeries* line) {
    drag_->setSeries(line);
    nearest_->setSeries(line);
}

void digitizer::showDates(const horizon& h) {
    label_date_created->setText(QStringLiteral("Created  on ") + dateText(h.datecreated));
    label_date_modified->setText(QStringLiteral("Modified on ") + dateText(h.datemodified));
}

void digitizer::showSelection(int index) {
    const QSignalBlocker block(listBox_horizons);
    // Signals blocked so the row change does not run selectHorizon a second time; it is called
    // directly below.
    listBox_horizons->setCurrentRow(index);
    selectHorizon(index);
}

void digitizer::selectHorizon(int index) {
    const auto& list = document_.horizons();
    // A negative index is taken as 0, so row -1 selects the first horizon when there is one.
    if (index < 0) index = 0;
    // Past the end nothing changes, selected_horizon included.
    if (std::size_t(index) >= list.size()) return;
    if (listBox_horizons->currentRow() != index) {
        const QSignalBlocker block(listBox_horizons);
        listBox_horizons->setCurrentRow(index);
    }
    // Symbols belong to the line being edited only.
    if (selected_horizon >= 0)
        if (ChartSeries* old = line(std::size_t(selected_horizon))) old->setPointerSize(0);
    const horizon& h = list[std::size_t(index)];
    comboBox_name->setEditText(text(h.horizon_name));
    textBox_description->setPlainText(text(h.description));
    current_colour = lineColour(h);
    paintColourButton(button_colour, current_colour);
    bindTools(line(std::size_t(index)));
    // The red pen is set again on each selection.
    nearest_->setPen(Qt::red);
    // Updated only after the old line's symbols are hidden above, which uses the previous index.
    selected_horizon = index;
    applyModeToChart();
}

void digitizer::typeName(const QString& name) { comboBox_name->setEditText(name); }
void digitizer::typeDescription(const QString& t) { textBox_description->setPlainText(t); }
void digitizer::typeMapper(const QString& t) { textBox_mapper->setText(t); }

void digitizer::chooseColour(const QColor& colour) {
    current_colour = colour;
    paintColourButton(button_colour, colour);
}

QStringList digitizer::horizonEntries() const {
    QStringList out;
    for (int i = 0; i < listBox_horizons->count(); ++i) out << listBox_horizons->item(i)->text();
    return out;
}

QStringList digitizer::nameEntries() const {
    QStringList out;
    for (int i = 0; i < comboBox_name->count(); ++i) out << comboBox_name->itemText(i);
    return out;
}

QString digitizer::dateCreatedText() const { return label_date_created->text(); }
QString digitizer::dateModifiedText() const { return label_date_modified->text(); }

void digitizer::insertHorizonShown(std::size_t index, const horizon& h) {
    document_.insertHorizon(index, h);
    // Rebuilding everything keeps the three index-aligned lists in step; the inserted horizon is
    // then selected, with its mapper and dates shown.
    PopulateSeries();
    const horizon& shown = document_.horizons()[index];
    textBox_mapper->setText(text(shown.mapper));
    showDates(shown);
    showSelection(int(index));
}

void digitizer::removeHorizonShown(std::size_t index) {
    document_.removeHorizon(index);
    // After the rebuild the last horizon is selected, or none when the list is empty.
    PopulateSeries();
}

void digitizer::AddHorizon() {
    NewHorizon fields;
    fields.name = comboBox_name->currentText().toStdString();
    fields.description = textBox_description->toPlainText().toStdString();
    fields.mapper = textBox_mapper->text().toStdString();
    fields.color = current_colour.rgba();
    // The new horizon goes at the end. index and the copy are captured, so undo removes that one
    // and redo puts back the same copy, dates included.
    const std::size_t index = document_.horizons().size();
    // Stamped with the current UTC time.
    const horizon h = InterpretationDocument::makeHorizon(fields, index, utcNow());
    undo_.push(new DocumentCommand(
        QStringLiteral("Add horizon %1").arg(text(h.horizon_name)),
        [this, index, h] { insertHorizonShown(index, h); },
        [this, index] { removeHorizonShown(index); }));
}

void digitizer::pressDelete() {
    if (selected_horizon < 0 || std::size_t(selected_horizon) >= document_.horizons().size())
        return;
    const auto index = std::size_t(selected_horizon);
    // Copied before deleting, so undo puts the horizon back at the same index with its picks.
    const horizon h = document_.horizons()[index];
    undo_.push(new DocumentCommand(
        QStringLiteral("Delete horizon %1").arg(text(h.horizon_name)),
        [this, index] { removeHorizonShown(index); },
        [this, index, h] { insertHorizonShown(index, h); }));
}

void digitizer::relabelShown(std::size_t index) {
    const horizon& h = document_.horizons()[index];
    if (ChartSeries* s = line(index)) s->setColor(lineColour(h));
    // After an edit the row takes the "name : Color [...]" form, unlike the plain name
    // PopulateSeries writes.
    if (QListWidgetItem* item = listBox_horizons->item(int(index))) item->setText(colourEntry(h));
    RefreshLine(index);
}

void digitizer::pressEdit() {
    if (selected_horizon < 0 || std::size_t(selected_horizon) >= document_.horizons().size())
        return;
    const auto index = std::size_t(selected_horizon);
    // The label as it stood is kept, so undo restores it through setHorizonLabel.
    const HorizonLabel before = InterpretationDocument::labelOf(document_.horizons()[index]);
    // Values are captured at the press, so a redo after undo applies the same text and colour even
    // if the controls have changed since.
    const std::uint32_t colour = current_colour.rgba();
    const std::string name = comboBox_name->currentText().toStdString();
    const std::string description = textBox_description->toPlainText().toStdString();
    undo_.push(new DocumentCommand(
        QStringLiteral("Edit horizon"),
        [this, index, colour, name, description] {
            document_.editHorizon(index, colour, name, description);
            relabelShown(index);
        },
        [this, index, before] {
            document_.setHorizonLabel(index, before);
            relabelShown(index);
        }));
}

void digitizer::pushPickEdit(const QString& what, std::optional<PickSplice> splice, int drag) {
    // An empty splice pushes nothing, so the undo stack gets no empty entries.
    if (!splice) return;
    // The command targets selected_horizon as it is now; each caller checks it is in range first.
    // drag is 0 outside a drag.
    undo_.push(new PickEditCommand(
        what, document_, std::size_t(selected_horizon), std::move(*splice),
        [this](std::size_t i) { RefreshLine(i); }, drag));
}

void digitizer::pressBreak() {
    if (selected_horizon < 0 || std::size_t(selected_horizon) >= document_.horizons().size())
        return;
    // addBreak works on the selected horizon's picks.
    pushPickEdit(QStringLiteral("Break"),
                 addBreak(document_.horizons()[std::size_t(selected_horizon)].picks));
}

void digitizer::tChart1_MouseClick(const ChartMouseEvent& e) {
    if (selected_horizon < 0 || std::size_t(selected_horizon) >= document_.horizons().size())
        return;
    const Picks& picks = document_.horizons()[std::size_t(selected_horizon)].picks;
    switch (mode_) {
    case Mode::apick:
        // A move with the button held would start one tracking per pixel: clicks only.
        if (!(e.buttons & Qt::LeftButton)) track(e);
        break;
    case Mode::add: {
        // The visible axis ranges go with the click: traces 0 to 1000 and times -200 to 0 give
        // spans 1000 and 200.
        const AxisSpans spans{tChart1_.bottomAxis().maximum() - tChart1_.bottomAxis().minimum(),
                              tChart1_.leftAxis().maximum() - tChart1_.leftAxis().minimum()};
        pushPickEdit(QStringLiteral("Add pick"), addPick(picks, e.x, e.y, spans));
        break;
    }
    case Mode::move:
        drag_->setActive(true);  // the drag tool does the work
        break;
    case Mode::del: {
        // A negative result is passed on as no index.
        const int n = nearest_->track(e.pixel);
        pushPickEdit(QStringLiteral("Delete pick"),
                     deleteNearest(picks, n >= 0 ? std::optional<std::size_t>(n) : std::nullopt));
        break;
    }
    case Mode::insert: {
        const int n = nearest_->track(e.pixel);
        pushPickEdit(
            QStringLiteral("Insert pick"),
            insertAfterNearest(picks, n >= 0 ? std::optional<std::size_t>(n) : std::nullopt));
        break;
    }
    }
}

void digitizer::onDrag(int index, double x, double y) {
    // Drags are ignored outside move mode, and below for an index the current picks do not have.
    if (mode_ != Mode::move || selected_horizon < 0 ||
        std::size_t(selected_horizon) >= document_.horizons().size())
        return;
    const Picks& picks = document_.horizons()[std::size_t(selected_horizon)].picks;
    if (index < 0 || std::size_t(index) >= picks.size()) return;
    // currentDrag_ ties this move to its drag's serial.
    pushPickEdit(QStringLiteral("Move pick"), movePick(picks, std::size_t(index), x, y),
                 currentDrag_);
}

void digitizer::track(const ChartMouseEvent& e) {
    const auto index = std::size_t(selected_horizon);
    // The time scale takes the relevel shift negated.
    const SectionTimeScale scale =
        SectionTimeScale::fromHeader(&jp2_, decoder_.height(), -shiftMsec_);
    // Chart y is negative time: a click at y = -120 seeds 120 ms at trace round(x).
    const AutoTrackSeed seed{int(std::lround(e.x)), -e.y};

    // The picks appear as the tracker goes, on a line of their own until they are merged.
    ChartSeries* preview = tChart1_.addSeries(SeriesKind::Line, QStringLiteral("Tracking"));
    preview->setColor(current_colour.lighter(150));
    preview->setLineWidth(2);
    // At least 1, so the progress range is never 0 to 0.
    const int traces = std::max(decoder_.width(), 1);
    QProgressDialog progress(QStringLiteral("Tracking the horizon (Esc stops)"),
                             QStringLiteral("Stop"), 0, traces, this);
    // Window-modal: it blocks this window while processEvents keeps the chart repainting.
    progress.setWindowModality(Qt::WindowModal);
    // With auto reset and auto close off, the dialog stays until closed below, even when its value
    // reaches the maximum.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(300);  // shown only when the tracking takes a while
    const auto onProgress = [&](const AutoTrackProgress& p) {
        std::vector<double> xs, ys;
        // Left picks are held outward from the seed, so they are reversed to draw left traces,
        // then the seed, then right traces.
        for (auto it = p.left.rbegin(); it != p.left.rend(); ++it) {
            xs.push_back(it->trace);
            ys.push_back(-it->timeMs);
        }
        xs.push_back(p.seed.trace);
        ys.push_back(-p.seed.timeMs);
        for (const TrackedPick& t : p.right) {
            xs.push_back(t.trace);
            ys.push_back(-t.timeMs);
        }
        progress.setLabelText(
            QStringLiteral("Tracking the horizon: %1 traces (Esc stops)").arg(xs.size()));
        // Clamped to traces: 1200 points on a 1000-trace section shows 1000.
        progress.setValue(std::min(int(xs.size()), traces));
        preview->setData(std::move(xs), std::move(ys));
        tChart1_.refresh();
        // processEvents lets a Stop or Esc register; returning false stops the tracker.
        QApplication::processEvents();
        return !progress.wasCanceled();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto result = autoTrack(decoder_, scale, seed, autoTrackParams(), onProgress);
    QApplication::restoreOverrideCursor();
    progress.close();
    // The preview goes whether or not the tracking found anything.
    tChart1_.removeSeries(preview);
    tChart1_.refresh();
    // Said in the status line, not in a box: a click that finds nothing needs no answer.
    if (!result) {
        emit statusMessage(QStringLiteral("apick: ") + QString::fromStdString(result.error()));
        return;
    }
    const Picks& before = document_.horizons()[index].picks;
    // Tracked picks are merged with the existing ones and pushed as one command, so one undo takes
    // back the whole tracking.
    const Picks merged = mergeTrackedPicks(before, toHorizonPicks(result->picks));
    pushPickEdit(QStringLiteral("Track horizon"), spliceBetween(before, merged));
    // The tracker's own message is preferred; without one, the stop reason's name is used.
    const auto side = [](const TrackSideEnd& end) {
        return QString::fromStdString(end.message.empty() ? trackStopName(end.reason)
                                                          : end.message);
    };
    emit statusMessage(QStringLiteral("apick: %1 picks, traces %2 to %3; left: %4; right: %5")
                           .arg(result->picks.size())
                           .arg(result->left.lastTrace)
                           .arg(result->right.lastTrace)
                           .arg(side(result->left), side(result->right)));
}

AutoTrackParams digitizer::autoTrackParams() const {
    AutoTrackParams p;
    // The event is read from the entry's stored data.
    p.event = static_cast<TrackEvent>(comboBox_event->currentData().toInt());
    p.searchWindowMs = numericUpDown_search->value();
    p.correlationWindowMs = numericUpDown_length->value();
    p.threshold = numericUpDown_threshold->value();
    p.maxTracesPerSide = numericUpDown_max_traces->value();
    return p;
}

void digitizer::setAutoTrackParams(const AutoTrackParams& p) {
    // findData gives -1 for an event not in the list, which leaves the combo with no selection.
    comboBox_event->setCurrentIndex(comboBox_event->findData(static_cast<int>(p.event)));
    numericUpDown_search->setValue(p.searchWindowMs);
    numericUpDown_length->setValue(p.correlationWindowMs);
    numericUpDown_threshold->setValue(p.threshold);
    numericUpDown_max_traces->setValue(p.maxTracesPerSide);
}

void digitizer::setMode(Mode mode) {
    mode_ = mode;
    // A mode set in code checks its button; after a click it is already checked.
    if (QAbstractButton* b = modes_->button(static_cast<int>(mode)); b && !b->isChecked())
        b->setChecked(true);
    applyModeToChart();
}

void digitizer::applyModeToChart() {
    // Tools work only while visible. Outside apick the selected line shows symbols in move, del
    // and insert and none in add; apick leaves them as they are.
    const bool shown = isVisible();
    drag_->setActive(shown && mode_ == Mode::move);
    nearest_->setActive(shown && (mode_ == Mode::del || mode_ == Mode::insert));
    // Symbols show the picks that the move, del and insert modes work on.
    if (mode_ != Mode::apick)
        if (ChartSeries* s = selected_horizon >= 0 ? line(std::size_t(selected_horizon)) : nullptr)
            s->setPointerSize(shown && mode_ != Mode::add ? kSymbolSize : 0);
    tChart1_.refresh();
}

void digitizer::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // isVisible is true by now, so the current mode's tools and symbols come back.
    applyModeToChart();
}

void digitizer::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Hidden: the tools rest, the symbols go and the next showing starts in add mode.
    if (ChartSeries* s = selected_horizon >= 0 ? line(std::size_t(selected_horizon)) : nullptr)
        s->setPointerSize(0);
    // Runs after hiding, so applyModeToChart sees the window hidden and turns both tools off.
    setMode(Mode::add);
}

bool digitizer::openHList(const QString& path) {
    // On an error the drop-down is left as it was.
    const auto names = readHList(path.toStdString());
    if (!names) {
        QMessageBox::warning(this, QStringLiteral("Open HList"),
                             QString::fromStdString(names.error()));
        return false;
    }
    const QString current = comboBox_name->currentText();
    // The entries are replaced, but the typed name is kept.
    comboBox_name->clear();
    for (const std::string& n : *names) comboBox_name->addItem(QString::fromStdString(n));
    comboBox_name->setEditText(current);
    return true;
}

void digitizer::mergeHorizonNamesIntoList() {
    std::vector<std::string> entries, names;
    for (const QString& n : nameEntries()) entries.push_back(n.toStdString());
    for (const horizon& h : document_.horizons()) names.push_back(h.horizon_name.value_or(""));
    const QString current = comboBox_name->currentText();
    comboBox_name->clear();
    // The existing entries merged with the horizons' names, then the typed text is restored.
    for (const std::string& n : mergeHListNames(entries, names))
        comboBox_name->addItem(QString::fromStdString(n));
    comboBox_name->setEditText(current);
}

bool digitizer::saveHList(const QString& path) {
    // The horizons' names join the list first, so the written file includes them.
    mergeHorizonNamesIntoList();
    const auto status = writeHList(path.toStdString(), [&] {
        std::vector<std::string> out;
        for (const QString& n : nameEntries()) out.push_back(n.toStdString());
        return out;
    }());
    if (!status) {
        QMessageBox::warning(this, QStringLiteral("Save HList"),
                             QString::fromStdString(status.error()));
        return false;
    }
    return true;
}

void digitizer::pressOpenHList() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open ASCII list of Horizon Names"), QString(),
        QStringLiteral("Horizon files (*.hor);;All files (*.*)"));
    // A cancelled dialog gives an empty path, and nothing is opened.
    if (!path.isEmpty()) openHList(path);
}

void digitizer::pressSaveHList() {
    // The horizons' names join the drop-down first, even when the dialog is then cancelled.
    mergeHorizonNamesIntoList();
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Enter file to write horizon names"), QString(),
        QStringLiteral("Horizon files (*.hor);;All files (*.*)"));
    if (!path.isEmpty()) saveHList(path);
}

}  // namespace ov
