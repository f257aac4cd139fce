/*
 * Reads an ASCII navigation file in the chosen format, shows its fixes in a chart, and on "Insert"
 * plans, previews and writes interpolated trace positions into the file's headers. A read keeps
 * the parsed fixes in nav_ and the path in navPath_, so choosing another format re-reads the same
 * file; showingFormat_ stops the radio button set by a read from starting a read of its own. An
 * insert runs in a fixed order: UTM zone for projected fixes, plan, preview track, confirmation,
 * rewrite with a cancellable progress, then the store is rebuilt and navigationInserted is raised.
 * Failures are reported in a warning and leave the charts and status as they were before the step.
 */
#include "gui/navigation/import_navigation.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "gui/chart/chart.h"
#include "gui/navigation/user_set_utm.h"
#include "navigation/navigation_file_reader.h"
#include "navigation/navigation_insert.h"
#include "navigation/navigation_store.h"

namespace ov {

namespace {

const QColor kFixColour(68, 102, 163);
const QColor kTrackColour(243, 156, 53);
const QString kCaption = QStringLiteral("Import Navigation");

// A format not in the list falls back to the first button.
std::size_t indexOf(NavigationFormat format) {
    for (std::size_t i = 0; i < importNavigation::formats.size(); ++i)
        if (importNavigation::formats[i] == format) return i;
    return 0;
}

QString lines(std::size_t n) {
    // Returns "1 line" for one and "N lines" otherwise, for the status messages.
    return n == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(n);
}

}  // namespace

importNavigation::importNavigation(JPEG2000_SEGY& record, const QString& path,
                                   NavigationStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinMaxButtonsHint),
      record_(record),
      path_(path),
      store_(store) {
    setWindowTitle(kCaption);
    buildControls();
    resize(760, 560);
}

importNavigation::~importNavigation() = default;

void importNavigation::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;

    auto* group = new QGroupBox(QStringLiteral("Navigation File Format (ASCII) :"));
    auto* choices = new QVBoxLayout(group);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        radioButtons_[i] = new QRadioButton(
            QString::fromUtf8(formatLabel(formats[i]).data(), formatLabel(formats[i]).size()));
        choices->addWidget(radioButtons_[i]);
        // toggled fires for the button turned off as well as the one turned on; only the one
        // turned on reacts.
        connect(radioButtons_[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on) onFormatChosen();
        });
    }
    // Checking the default after connecting does fire onFormatChosen, which returns at once since
    // nothing is loaded yet.
    radioButtons_[indexOf(NavigationFormat::Time)]->setChecked(true);
    top->addWidget(group);

    auto* right = new QVBoxLayout;
    button_load = new QPushButton(QStringLiteral("Load Navigation from Disk"));
    button_insert = new QPushButton(QStringLiteral("Insert Nav into Header "));
    button_load->setShortcut(QKeySequence::Open);
    right->addWidget(button_load);
    right->addWidget(button_insert);
    auto* form = new QFormLayout;
    textBox_expedition = new QLineEdit;
    form->addRow(QStringLiteral("Expedition ID"), textBox_expedition);
    numericUpDown_layback = new QDoubleSpinBox;
    // Layback is kept between 0 and 10000 metres with two decimals; it is only read back through
    // layback().
    numericUpDown_layback->setRange(0, 10000);
    numericUpDown_layback->setDecimals(2);
    numericUpDown_layback->setValue(0);
    form->addRow(QStringLiteral("Layback (m) "), numericUpDown_layback);
    right->addLayout(form);
    right->addStretch(1);
    button_hide = new QPushButton(QStringLiteral("Hide"));
    right->addWidget(button_hide);
    top->addLayout(right, 1);
    layout->addLayout(top);

    label_reading = new QLabel;
    label_reading->setWordWrap(true);
    label_reading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label_reading);

    tChart1 = new Chart(this);
    tChart1->setBackWallColor(Qt::white);
    tChart1->rightAxis().setVisible(false);
    tChart1->topAxis().setVisible(false);
    layout->addWidget(tChart1, 1);
    // The fixes keep file order and break at gaps; the interpolated positions of the traces
    // also keep their order, since a track may turn back on itself.
    fixes_ = tChart1->addSeries(SeriesKind::Line, QStringLiteral("Fixes"));
    fixes_->setColor(kFixColour);
    track_ = tChart1->addSeries(SeriesKind::Line, QStringLiteral("Trace Positions"));
    track_->setColor(kTrackColour);
    track_->setLineWidth(2);
    // The markers stay visible over the positions of the traces.
    fixMarkers_ = tChart1->addSeries(SeriesKind::Points, QStringLiteral("Fix Markers"));
    fixMarkers_->setColor(Qt::red);
    fixMarkers_->setPointerSize(4);

    label_status = new QLabel;
    label_status->setWordWrap(true);
    label_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label_status);

    connect(button_load, &QPushButton::clicked, this, &importNavigation::ReadExternalNavigation);
    connect(button_insert, &QPushButton::clicked, this, &importNavigation::pressInsert);
    connect(button_hide, &QPushButton::clicked, this, &QWidget::hide);

    zonePrompt_ = new UserSetUTM(this);
    zonePrompt_->hide();
}

void importNavigation::chooseFormat(NavigationFormat format) {
    radioButtons_[indexOf(format)]->setChecked(true);
}

NavigationFormat importNavigation::format() const {
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (radioButtons_[i]->isChecked()) return formats[i];
    return NavigationFormat::Time;
}

bool importNavigation::isFormatEnabled(NavigationFormat format) const {
    return radioButtons_[indexOf(format)]->isEnabled();
}

QString importNavigation::formatCaption(NavigationFormat format) const {
    return radioButtons_[indexOf(format)]->text();
}

void importNavigation::pressLoad() { button_load->click(); }

void importNavigation::pressHide() { button_hide->click(); }

void importNavigation::setExpeditionId(const QString& text) { textBox_expedition->setText(text); }

QString importNavigation::expeditionId() const { return textBox_expedition->text(); }

void importNavigation::setLayback(double metres) { numericUpDown_layback->setValue(metres); }

double importNavigation::layback() const { return numericUpDown_layback->value(); }

QString importNavigation::readingText() const { return label_reading->text(); }

QString importNavigation::statusText() const { return label_status->text(); }

void importNavigation::warn(const QString& text) { QMessageBox::warning(this, kCaption, text); }

void importNavigation::ReadExternalNavigation() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Enter Navigation File Name"), QFileInfo(path_).absolutePath(),
        QStringLiteral("Navigation files (*.txt *.csv *.nav *.nmea *.log *.dat);;All files (*)"));
    if (path.isEmpty()) return;  // cancelled: nothing changes
    loadNavigationFile(path);
}

bool importNavigation::loadNavigationFile(const QString& path) { return readFile(path, true); }

void importNavigation::onFormatChosen() {
    // Re-reads only when a file is loaded and the chosen format differs from the one it was read
    // as; a button set by readFile is ignored through showingFormat_.
    if (showingFormat_ || !nav_ || navPath_.isEmpty() || format() == nav_->format) return;
    // A format the user picks by hand is kept, so no other kind is looked for.
    readFile(navPath_, false);
}

bool importNavigation::readFile(const QString& path, bool detectOtherKinds) {
    const std::string p = path.toStdString();
    auto read = readNavigationFile(p, format());
    if (!read) {
        warn(QString::fromStdString(read.error()));
        return false;
    }
    // A file of another kind (an NMEA log while columns are chosen, or columns of
    // easting/northing while latitude/longitude is) gives no usable fixes in the chosen
    // format: read it as its first lines show instead.
    if (detectOtherKinds && read->size() < 2) {
        auto detected = readNavigationFile(p, std::nullopt);
        // The detected reading replaces the chosen one only if it is of another format and gives
        // more fixes.
        if (detected && detected->format != read->format && detected->size() > read->size())
            read = std::move(detected);
    }
    nav_ = std::move(*read);
    navPath_ = path;
    // The flag is set around chooseFormat so the button it checks does not read the file again.
    showingFormat_ = true;
    chooseFormat(nav_->format);
    showingFormat_ = false;
    // The expedition box is overwritten with the name from each read.
    textBox_expedition->setText(QString::fromStdString(nav_->name));

    QString text = QStringLiteral("%1: %2 fixes read as \"%3\"")
                       .arg(QString::fromStdString(nav_->name))
                       .arg(nav_->size())
                       .arg(formatCaption(nav_->format).trimmed());
    if (nav_->switchedToTraceNumbers)
        text += QStringLiteral(" (its lines have three fields: matched by trace number)");
    if (nav_->mergedLines > 0)
        text += QStringLiteral("; %1 repeating the time before merged into their fix")
                    .arg(lines(nav_->mergedLines));
    // Only the first skipped line is named, with its line number and reason.
    if (nav_->skippedLines > 0 && nav_->firstSkipped)
        text += QStringLiteral("; %1 skipped, the first line %2: %3")
                    .arg(lines(nav_->skippedLines))
                    .arg(nav_->firstSkipped->line)
                    .arg(QString::fromStdString(nav_->firstSkipped->reason));
    else text += QStringLiteral("; no line skipped");
    // The warning is part of the text; the fixes are still drawn.
    if (nav_->size() < 2)
        text += QStringLiteral(". Fewer than two usable fixes: nothing can be inserted.");
    label_reading->setText(text);
    // An old insert status no longer applies to the new fixes.
    label_status->clear();
    showFixes();
    return true;
}

void importNavigation::showFixes() {
    tChart1->suspendRepaint();
    fixes_->clear();
    fixMarkers_->clear();
    track_->clear();
    std::size_t nextBreak = 0;
    for (std::size_t i = 0; i < nav_->size(); ++i) {
        while (nextBreak < nav_->lineBreaks.size() && nav_->lineBreaks[nextBreak] < i) ++nextBreak;
        // A break before fix i splits the line at a gap; a break at the first fix is skipped since
        // there is nothing before it.
        if (nextBreak < nav_->lineBreaks.size() && nav_->lineBreaks[nextBreak] == i && i > 0)
            fixes_->addBreak(nav_->xx[i]);
        fixes_->add(nav_->xx[i], nav_->yy[i]);
        fixMarkers_->add(nav_->xx[i], nav_->yy[i]);
    }
    tChart1->setHeaderText(QString::fromStdString(nav_->name));
    // Axis titles follow the reading: metres for projected fixes, degrees otherwise.
    const bool projected = nav_->projected();
    tChart1->bottomAxis().setTitle(projected ? QStringLiteral("Easting (m)")
                                             : QStringLiteral("Longitude"));
    tChart1->leftAxis().setTitle(projected ? QStringLiteral("Northing (m)")
                                           : QStringLiteral("Latitude"));
    tChart1->resumeRepaint();
}

void importNavigation::showTrack(const std::vector<NavPoint>& positions) {
    tChart1->suspendRepaint();
    track_->clear();
    bool broken = true;
    for (const NavPoint& p : positions) {
        // A position with either coordinate NaN is a trace that keeps its old header.
        if (std::isnan(p.x) || std::isnan(p.y)) {
            // A trace left as it was: the line breaks there.
            if (!broken && track_->count() > 0) track_->addBreak(track_->x(track_->count() - 1));
            broken = true;
            continue;
        }
        track_->add(p.x, p.y);
        broken = false;
    }
    tChart1->resumeRepaint();
}

void importNavigation::clearTrack() {
    track_->clear();
    tChart1->refresh();
}

QString importNavigation::confirmText(const QString& path, std::size_t traces) {
    return QStringLiteral(
               "Write the interpolated positions into the headers of %1 traces of\n%2 ?\n\n"
               "The file is rewritten now. Its image and its stored interpretation are kept "
               "as they are.")
        .arg(traces)
        .arg(path);
}

bool importNavigation::confirmInsert(std::size_t traces) {
    const auto answer = QMessageBox::question(this, kCaption, confirmText(path_, traces),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void importNavigation::pressInsert() {
    if (!nav_) {
        warn(QStringLiteral("Load a navigation file first (\"Load Navigation from Disk\")."));
        return;
    }
    InsertOptions options;
    if (nav_->projected()) {
        // Easting and northing say nothing of their zone: the user does.
        zonePrompt_->setZone(store_.zone());
        options.zone = zonePrompt_->askZone();
        // A zone of 0 means none was given, and the insert stops before anything is planned.
        if (options.zone == 0) {
            warn(
                QStringLiteral("Easting/northing navigation needs its UTM zone (1 to 60 north, "
                               "-1 to -60 south); nothing was written."));
            return;
        }
    }
    // A planning error leaves the file and the preview untouched.
    auto plan = planNavigationInsert(record_, *nav_, options);
    if (!plan) {
        warn(path_ + QStringLiteral(": ") + QString::fromStdString(plan.error()) +
             QStringLiteral("; the file was not changed"));
        return;
    }
    // The track is drawn before the question so the user sees what would be written.
    showTrack(plan->positions);
    if (!confirmInsert(plan->tracesWritten)) {
        clearTrack();
        return;
    }

    QProgressDialog progress(
        QStringLiteral("Writing the navigation into %1").arg(QFileInfo(path_).fileName()),
        QStringLiteral("Cancel"), 0, 1000, this);
    progress.setWindowTitle(kCaption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setValue(0);
    // Progress is scaled to 0 to 1000, so 250 of 1000 units shows 250; a total of 0 shows as done.
    // Returning false when cancelled asks the rewrite to stop.
    const RewriteProgress report = [&progress](std::uint64_t done, std::uint64_t total) {
        progress.setValue(total == 0 ? 1000 : static_cast<int>(done * 1000 / total));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status written =
        InsertChangesIntoJp2(path_.toStdString(), record_, plan->changes, report);
    QApplication::restoreOverrideCursor();
    // The dialog is reset before any message, so a warning does not open under it.
    progress.reset();
    if (!written) {
        // On failure the preview is taken down again and the status says nothing was written.
        clearTrack();
        label_status->setText(QStringLiteral("Nothing was written."));
        warn(QString::fromStdString(written.error()));
        return;
    }
    // The zone is stored only for projected fixes, and before the store is rebuilt from the new
    // headers.
    if (plan->projected) (void)store_.setZone(plan->zone);
    const Status rebuilt = store_.RefreshNav(record_, path_.toStdString());
    QString text = QStringLiteral("Positions written into %1 traces of %2")
                       .arg(plan->tracesWritten)
                       .arg(QFileInfo(path_).fileName());
    if (plan->tracesExtrapolated > 0)
        text += QStringLiteral(" (%1 beyond the fixes or inside a gap, extrapolated)")
                    .arg(plan->tracesExtrapolated);
    // Track length is shown only if the rebuilt store has navigation and a non-empty distance
    // list; its last value is the total, to one decimal.
    if (store_.HasNav && store_.nav_distance_along_track &&
        !store_.nav_distance_along_track->empty())
        text += QStringLiteral("; track length %1 m")
                    .arg(store_.nav_distance_along_track->back(), 0, 'f', 1);
    label_status->setText(text + QStringLiteral("."));
    // Raised before a rebuild warning, so the navigation window redraws from the store first.
    emit navigationInserted();
    if (!rebuilt) warn(QString::fromStdString(rebuilt.error()));
}

}  // namespace ov
