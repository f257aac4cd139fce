/*
 * Runs the tie-lines window of one viewer: each chosen file is handed to the TieLineSet, which
 * sorts it into intersecting, coincident, already listed or not crossing, and each intersecting
 * line gets a plan-view track, its crossings and marks on the viewer's chart. Index k ties three
 * things together: the line in the set, the row of the "Intersecting Lines" list and the entry in
 * series_, so every intersecting line must append to all three in the same step. Visibility is
 * worked out again from two inputs, the row's tick and marksHidden_, which the show, hide and
 * minimise events set when the hide option is on. The marks belong to the viewer's chart and are
 * taken off it on close and on destruction.
 */
#include "gui/interpretation/main_display_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "gui/chart/chart.h"
#include "gui/chart/chart_commander.h"

namespace ov {

namespace {

const QString kTitle = QStringLiteral("TieLines Display Window");

// Colours of the added lines, in turn: each line's plan-view track, crossings and marks on the
// section share one, bright enough for the white plan view and the dark section alike.
QColor lineColour(int k) {
    static const std::array<QColor, 6> colours{QColor(255, 140, 0),   QColor(230, 0, 230),
                                               QColor(0, 170, 255),   QColor(220, 40, 40),
                                               QColor(150, 110, 255), QColor(0, 190, 170)};
    // The index is cast before the modulo so the wrap stays in the array's range.
    return colours[static_cast<std::size_t>(k) % colours.size()];
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

MainDisplayWindow::MainDisplayWindow(const JPEG2000_SEGY& reference_jp2,
                                     const QString& referencePath, Chart& parentTchart_,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                          Qt::WindowMinimizeButtonHint),
      set_(reference_jp2, referencePath.toStdString()),
      parentTchart(&parentTchart_) {
    setWindowTitle(kTitle);
    // Controls first: drawReferenceTrack needs planChart_ to exist.
    buildControls(q(set_.referenceName()));
    drawReferenceTrack();
    resize(900, 600);
}

MainDisplayWindow::~MainDisplayWindow() { removeAnnotations(); }

void MainDisplayWindow::buildControls(const QString& referenceName) {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    planChart_ = new Chart(this);
    commander_ = new ChartCommander(*planChart_, this);
    left->addWidget(commander_);
    left->addWidget(planChart_, 1);
    layout->addLayout(left, 1);
    planChart_->setHeaderText(referenceName);
    // The legend sits under the chart, so the plan view keeps its full width.
    planChart_->showLegendBelow(7);
    planChart_->rightAxis().setVisible(false);
    planChart_->topAxis().setVisible(false);
    // Degrees to about a metre; projected tracks in whole metres.
    const int decimals = set_.frame().planar() ? 0 : 5;
    planChart_->bottomAxis().setDecimals(decimals);
    planChart_->leftAxis().setDecimals(decimals);

    auto* right = new QVBoxLayout;
    button_add_line = new QPushButton(QStringLiteral("Add Line (s)"));
    button_add_line->setAutoDefault(false);
    right->addWidget(button_add_line);
    right->addWidget(new QLabel(QStringLiteral("Intersecting Lines")));
    checkedListBox_intersecting = new QListWidget;
    right->addWidget(checkedListBox_intersecting, 2);
    right->addWidget(new QLabel(QStringLiteral("Coincident Lines")));
    checkedListBox_coincident = new QListWidget;
    right->addWidget(checkedListBox_coincident, 1);
    checkBox_hide = new QCheckBox(QStringLiteral("Hide Tie Lines In Main WIndow When Minimized"));
    right->addWidget(checkBox_hide);
    layout->addLayout(right);

    connect(button_add_line, &QPushButton::clicked, this, &MainDisplayWindow::pressAddLine);
    connect(checkedListBox_intersecting, &QListWidget::itemChanged, this,
            &MainDisplayWindow::onItemChanged);
    // The flag alone changes here; marks already hidden or shown stay as they are until the next
    // show, hide or minimise.
    connect(checkBox_hide, &QCheckBox::toggled, this, [this](bool on) { hideTieLines_ = on; });
}

void MainDisplayWindow::drawReferenceTrack() {
    // The reference track is added before any tie line, so every added line is drawn over it.
    ChartSeries* s = planChart_->addSeries(SeriesKind::Line, q(set_.referenceName()));
    s->setColor(Qt::black);
    s->setLineWidth(2);
    for (const dp::Point& p : set_.referenceTrack().points) s->add(p.Lon, p.Lat);
    planChart_->refresh();
}

void MainDisplayWindow::pressAddLine() {
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QStringLiteral("Add Line (s)"), QString(),
                                      QStringLiteral("JP2 Files (*.jp2);;All Files (*)"));
    if (!files.isEmpty()) addLines(files);
}

int MainDisplayWindow::addLines(const QStringList& paths) {
    QStringList notes;
    int handled = 0;
    // With a reference problem nothing is added, handled stays 0 and the problem is the only note;
    // the signal is still raised.
    if (set_.referenceProblem()) {
        notes << q(*set_.referenceProblem());
    } else {
        // The button waits while lines are added: the events let through below could start
        // a second batch inside this one.
        button_add_line->setEnabled(false);
        QProgressDialog progress(QStringLiteral("Adding lines..."), QStringLiteral("Cancel"), 0,
                                 static_cast<int>(paths.size()), this);
        progress.setWindowTitle(kTitle);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        for (const QString& path : paths) {
            // Cancel is checked both before and after the events run: a cancel pressed while
            // events are processed stops the loop before the next file is read.
            if (progress.wasCanceled()) break;
            progress.setLabelText(QStringLiteral("Adding ") + QFileInfo(path).fileName());
            // The bar shows files finished so far, so with 4 files it reads 0, 1, 2, 3 before each
            // one and the full count after the loop.
            progress.setValue(handled);
            // The window stays live between lines; a cancel is seen here.
            QCoreApplication::processEvents();
            if (progress.wasCanceled()) break;
            addOne(path, notes);
            ++handled;
        }
        progress.setValue(static_cast<int>(paths.size()));
        button_add_line->setEnabled(true);
        // With 5 files and a cancel after 2, handled is 2 and the note reads "Cancelled: 3 of 5
        // files were not added."
        if (handled < paths.size())
            notes << QStringLiteral("Cancelled: %1 of %2 files were not added.")
                         .arg(paths.size() - handled)
                         .arg(paths.size());
    }
    // Both charts are refreshed once for the whole batch; the viewer's chart only while it still
    // exists.
    planChart_->refresh();
    if (parentTchart) parentTchart->refresh();
    if (!notes.isEmpty()) QMessageBox::warning(this, kTitle, notes.join(QLatin1Char('\n')));
    // Raised after the message box closes, once per batch, whether or not anything was added.
    emit TieLinesAdded();
    return handled;
}

void MainDisplayWindow::addOne(const QString& path, QStringList& notes) {
    const auto added = set_.addLine(path.toStdString());
    // A failed add gives only its error; no status is looked at.
    if (!added) {
        notes << q(added.error());
        return;
    }
    // The set's note, when there is one, is reported alongside any of the statuses.
    if (added->note) notes << q(*added->note);
    switch (added->status) {
    case AddLineStatus::AlreadyListed:
        notes << path + QStringLiteral(": already listed");
        break;
    case AddLineStatus::NoCrossing:
        notes << path + QStringLiteral(": does not cross ") + q(set_.referenceName());
        break;
    case AddLineStatus::Coincident: {
        // Coincident lines get only a list entry: no series, no marks, and this list's changes are
        // not connected to anything.
        auto* item = new QListWidgetItem(q(added->name), checkedListBox_coincident);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        break;
    }
    case AddLineStatus::Intersecting: {
        const int k = added->index;
        {
            // Blocks itemChanged while the row is built and ticked, so onItemChanged does not run
            // before series_ has the line's entry; applyVisibility is called on its own below.
            const QSignalBlocker block(checkedListBox_intersecting);
            auto* item = new QListWidgetItem(QString::number(k) + QLatin1Char(':') + q(added->name),
                                             checkedListBox_intersecting);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        // The entry must be appended before drawLine and annotate write to series_[k]; this only
        // works while k is the row just added and the next index of series_.
        series_.emplace_back();
        drawLine(k);
        annotate(k);
        applyVisibility(k);
        break;
    }
    }
}

void MainDisplayWindow::drawLine(int k) {
    // Track and crossings share the line's name and colour, so the legend shows them under one
    // title.
    const TieLine& line = set_.lines()[static_cast<std::size_t>(k)];
    const QColor colour = lineColour(k);
    ChartSeries* track = planChart_->addSeries(SeriesKind::Line, q(line.name));
    track->setColor(colour);
    for (const dp::Point& p : line.track.points) track->add(p.Lon, p.Lat);
    ChartSeries* crossings = planChart_->addSeries(SeriesKind::Points, q(line.name));
    crossings->setColor(colour);
    crossings->setPointerStyle(PointerStyle::Circle);
    crossings->setPointerSize(9);
    // The crossing points come from the store's intercepts for line k, in plan coordinates.
    for (const auto& c : set_.store().intersectinglines[static_cast<std::size_t>(k)].lineintercepts)
        crossings->add(c.x, c.y);
    series_[static_cast<std::size_t>(k)].track = track;
    series_[static_cast<std::size_t>(k)].crossings = crossings;
}

void MainDisplayWindow::annotate(int k) {
    // Without the viewer's chart there is nowhere to mark, and series_[k].marks stays empty.
    if (!parentTchart) return;
    const std::vector<TieLineMark> marks = set_.marks(k);
    const QString title = QString::number(k);
    const QColor colour = lineColour(k);
    // Every mark is raised or lowered by the current relevel shift, so a mark with top 120 ms and
    // a shift of 10 is drawn at 130.
    const double shift = sectionShift_;
    Chart& chart = *parentTchart;
    // The repaint is held until every series is built, then released once at the end.
    chart.suspendRepaint();

    // Lines across the section, one series broken between crossings.
    ChartSeries* across = chart.addSeries(SeriesKind::Line, title);
    across->setColor(colour);
    across->setLineWidth(1.5);
    // The crossing's trace on the other line, turned to read upwards from the top.
    ChartSeries* labels = chart.addSeries(SeriesKind::Points, title);
    labels->setPointerSize(0);
    labels->setLabelStyle({90, 0, colour, 8});
    // The other line's horizons at the crossing.
    ChartSeries* horizons = nullptr;
    for (const TieLineMark& m : marks) {
        // Each mark adds bottom, then top, then a break, so the one series draws a separate
        // vertical stroke at every crossing.
        across->add(m.x, m.bottom + shift);
        across->add(m.x, m.top + shift);
        across->addBreak(m.x);
        // The label point sits on the top of the stroke; its size is 0, so only the rotated text
        // shows.
        labels->setPointLabel(labels->add(m.x, m.top + shift), q(m.label));
        for (const TieLineMark::Intercept& h : m.intercepts) {
            // The horizon series is made on the first intercept only, so a line whose crossings
            // carry no horizons adds two series, not three.
            if (!horizons) {
                horizons = chart.addSeries(SeriesKind::Points, title);
                horizons->setColor(Qt::green);
                horizons->setPointerStyle(PointerStyle::Circle);
                horizons->setPointerSize(7);
                horizons->setLabelStyle({0, 8, Qt::green, 8});
            }
            horizons->setPointLabel(horizons->add(m.x, h.y + shift), q(h.name));
        }
    }
    // Keeping the series lets applyVisibility and removeAnnotations reach them later; horizons
    // joins the list only when it was made.
    auto& kept = series_[static_cast<std::size_t>(k)].marks;
    kept = {across, labels};
    if (horizons) kept.push_back(horizons);
    chart.resumeRepaint();
}

std::vector<ChartSeries*> MainDisplayWindow::annotations(int k) const {
    std::vector<ChartSeries*> out;
    if (k < 0 || static_cast<std::size_t>(k) >= series_.size()) return out;
    // The stored pointers are QPointers, so series taken off the chart elsewhere read as null and
    // are left out.
    for (const auto& s : series_[static_cast<std::size_t>(k)].marks)
        if (s) out.push_back(s);
    return out;
}

QStringList MainDisplayWindow::intersectingEntries() const {
    QStringList out;
    for (int i = 0; i < checkedListBox_intersecting->count(); ++i)
        out << checkedListBox_intersecting->item(i)->text();
    return out;
}

bool MainDisplayWindow::isLineTicked(int k) const {
    // A row out of range gives a null item and answers not ticked.
    const QListWidgetItem* item = checkedListBox_intersecting->item(k);
    return item && item->checkState() == Qt::Checked;
}

void MainDisplayWindow::setLineTicked(int k, bool on) {
    // Setting the check state raises itemChanged, so the line's series follow through
    // onItemChanged.
    if (QListWidgetItem* item = checkedListBox_intersecting->item(k))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QStringList MainDisplayWindow::coincidentEntries() const {
    QStringList out;
    for (int i = 0; i < checkedListBox_coincident->count(); ++i)
        out << checkedListBox_coincident->item(i)->text();
    return out;
}

bool MainDisplayWindow::hideTieLines() const { return hideTieLines_; }

// Goes through the box so its toggled signal updates hideTieLines_; setting the value it already
// has changes nothing.
void MainDisplayWindow::setHideTieLines(bool on) { checkBox_hide->setChecked(on); }

void MainDisplayWindow::onItemChanged(QListWidgetItem* item) {
    const int k = checkedListBox_intersecting->row(item);
    // Rows without an entry in series_ are ignored, as when the row is still being built.
    if (k < 0 || static_cast<std::size_t>(k) >= series_.size()) return;
    applyVisibility(k);
    planChart_->refresh();
    if (parentTchart) parentTchart->refresh();
}

void MainDisplayWindow::applyVisibility(int k) {
    const bool ticked = isLineTicked(k);
    LineSeries& s = series_[static_cast<std::size_t>(k)];
    // Plan-view series follow the tick alone; only the marks on the viewer's chart also hide with
    // the window.
    if (s.track) s.track->setVisible(ticked);
    if (s.crossings) s.crossings->setVisible(ticked);
    for (const auto& m : s.marks)
        if (m) m->setVisible(ticked && !marksHidden_);
}

void MainDisplayWindow::applyAllVisibility() {
    for (std::size_t k = 0; k < series_.size(); ++k) applyVisibility(static_cast<int>(k));
    // Only the viewer's chart is refreshed: the plan view is not changed by hiding with the
    // window.
    if (parentTchart) parentTchart->refresh();
}

void MainDisplayWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A window shown minimised keeps its marks hidden; the later state change brings them back.
    if (!isMinimized()) showMarksWithWindow();
}

void MainDisplayWindow::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    hideMarksWithWindow();
}

void MainDisplayWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    // Minimising hides the marks even where no hide event comes; restoring brings them back only
    // if the window is visible.
    if (isMinimized()) hideMarksWithWindow();
    else if (isVisible()) showMarksWithWindow();
}

void MainDisplayWindow::hideMarksWithWindow() {
    // Does nothing unless the option is on, and does nothing twice while the marks are already
    // hidden.
    if (!hideTieLines_ || marksHidden_) return;
    marksHidden_ = true;
    applyAllVisibility();
}

void MainDisplayWindow::showMarksWithWindow() {
    // Checks only marksHidden_, so marks hidden with the window come back even after the option
    // was turned off.
    if (!marksHidden_) return;
    // Unticked lines stay hidden: showing the window brings back what the list shows.
    marksHidden_ = false;
    applyAllVisibility();
}

void MainDisplayWindow::closeEvent(QCloseEvent* e) {
    // Taking the marks off on close leaves nothing on the viewer's chart; the destructor calls
    // this again, which then finds empty lists.
    removeAnnotations();
    QWidget::closeEvent(e);
}

void MainDisplayWindow::removeAnnotations() {
    // The viewer's chart may be gone already when the viewer itself is being destroyed.
    if (!parentTchart) return;
    for (LineSeries& s : series_) {
        for (const auto& m : s.marks)
            if (m) parentTchart->removeSeries(m);
        // The lists are cleared so a second call removes nothing twice.
        s.marks.clear();
    }
    parentTchart->refresh();
}

}  // namespace ov
