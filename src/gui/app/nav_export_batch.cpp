/*
 * Runs the "Export Nav Shp" batch over the launcher's listed files. runExportNavShp reads the
 * interval and skip fields, rejects bad values before any file is touched, then opens each file in
 * a viewer that shows no messages, waits for its trace headers and drives that viewer's export
 * window with the folder, segment, skip and, for UTM tracks, a zone. askZoneWithPrompt is the
 * default zone question; its answer is reused for every later UTM line. Results collect in a
 * NavExportOutcome, whose message() builds the text of the closing message box.
 */
#include "gui/app/nav_export_batch.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressDialog>
#include <memory>

#include "app/command_line.h"
#include "app/value_format.h"
#include "common/rounding.h"
#include "gui/app/form1.h"
#include "gui/export/export_ui.h"
#include "gui/export/written_files.h"
#include "gui/navigation/user_set_utm.h"
#include "gui/viewer/ordovik_viewer.h"
#include "navigation/navigation_store.h"

namespace ov {

namespace {

const QString kBatchTitle = QStringLiteral("Export Nav Shp");

QString lines(const QStringList& items) {
    QString text;
    for (const QString& item : items) text += QStringLiteral("\n  ") + item;
    return text;
}

}  // namespace

// A zone comes back only if the prompt's continued signal fired; Escape, or Cancel on the progress
// dialog, hides the prompt without it and yields nullopt.
std::optional<int> askZoneWithPrompt(QWidget* parent) {
    // A child of the batch's modal progress dialog, so that the dialog does not block it.
    UserSetUTM prompt(parent);
    bool continued = false;
    QObject::connect(&prompt, &UserSetUTM::continued, [&continued] { continued = true; });
    // Keys as in a dialog: Escape, wherever the focus is, withdraws the prompt; Return that
    // no control took (the zone field passes it on) continues.
    struct DialogKeys : QObject {
        // Filters keys for the prompt and its children. Escape from any of them hides the prompt;
        // Return or Enter counts only when it reaches the prompt itself, meaning no child consumed
        // it.
        UserSetUTM& prompt;
        explicit DialogKeys(UserSetUTM& p) : prompt(p) {}
        bool eventFilter(QObject* watched, QEvent* e) override {
            auto* key = e->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(e) : nullptr;
            if (!key) return false;
            if (key->key() == Qt::Key_Escape) {
                prompt.hide();
                return true;
            }
            if (watched == &prompt &&
                (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                prompt.pressContinue();
                return true;
            }
            return false;
        }
    } keys(prompt);
    prompt.installEventFilter(&keys);
    // Only children that exist at this point get the filter; widgets added later do not.
    for (QWidget* child : prompt.findChildren<QWidget*>()) child->installEventFilter(&keys);
    // Just below the progress dialog, whose label names the line the zone is for.
    if (parent) {
        prompt.adjustSize();
        const QRect p = parent->frameGeometry();
        // Centred under the parent, 8 pixels below it. Example: parent centre x 500 and prompt
        // width 200 put the prompt's left edge at 400.
        prompt.move(p.center().x() - prompt.width() / 2, p.bottom() + 8);
    }
    if (auto* progress = qobject_cast<QProgressDialog*>(parent))
        QObject::connect(progress, &QProgressDialog::canceled, &prompt, &QWidget::hide);
    const int zone = prompt.askZone();
    if (!continued) return std::nullopt;
    return zone;
}

// Sections come in a fixed order: written files, notes, failures, then the stop reason. The
// untried files are listed only together with a stop reason.
QString NavExportOutcome::message() const {
    QString text = writtenFilesText(written);
    if (!notes.isEmpty()) text += QStringLiteral("\n\nNotes:") + lines(notes);
    if (!failed.isEmpty()) text += QStringLiteral("\n\nNot exported:") + lines(failed);
    if (!stoppedBecause.isEmpty()) {
        text += QStringLiteral("\n\n") + stoppedBecause;
        if (!notExported.isEmpty()) text += QStringLiteral(" Not tried:") + lines(notExported);
    }
    return text;
}

NavExportOutcome runExportNavShp(Form1& launcher, const QStringList& files, const QString& folder,
                                 const ZoneQuestion& askZone, bool quiet) {
    NavExportOutcome outcome;
    // Returns a copy of outcome that marks every file as not tried. The warning box appears only
    // when not quiet.
    auto refuse = [&](const QString& text) {
        outcome.stoppedBecause = text;
        outcome.notExported = files;
        if (!quiet) QMessageBox::warning(&launcher, kBatchTitle, text);
        return outcome;
    };
    const char point = ValueFormat::fromEnvironment().decimalPoint();
    const QString intervalText = launcher.fieldText(LauncherField::NavExportInterval);
    const auto interval = parseDecimal(intervalText.toStdString(), point);
    // The negated comparison also rejects NaN, which fails "> 0".
    if (!interval || !(*interval > 0))
        return refuse(QStringLiteral("Nav Export Interval '") + intervalText +
                      QStringLiteral("' is not a segment length above 0"));
    const QString skipText = launcher.fieldText(LauncherField::NavExportSkip);
    const auto skipValue = parseDecimal(skipText.toStdString(), point);
    // The upper bound is checked after half-even rounding. So 1000.4 passes as 1000, 1000.6 fails,
    // 0.5 becomes 0 and 1.5 becomes 2.
    if (!skipValue || *skipValue < 0 || roundHalfEven(*skipValue) > 1000)
        return refuse(QStringLiteral("Nav Export Skip '") + skipText +
                      QStringLiteral("' is not a number of points from 0 to 1000"));
    const int skip = static_cast<int>(roundHalfEven(*skipValue));
    // An empty list ends here with an empty outcome: no progress dialog and no message box, even
    // when not quiet.
    if (files.isEmpty()) return outcome;

    QProgressDialog progress(kBatchTitle, QStringLiteral("Cancel"), 0,
                             static_cast<int>(files.size()), &launcher);
    progress.setWindowTitle(kBatchTitle);
    progress.setWindowModality(Qt::ApplicationModal);
    // A duration of 0 shows the dialog at once instead of after Qt's default delay.
    progress.setMinimumDuration(0);
    progress.setValue(0);

    // Asked at the first projected line and kept for the others, unless left at 0.
    int zone = 0;
    for (int k = 0; k < files.size(); ++k) {
        const QString& path = files[k];
        const QString name = QFileInfo(path).fileName();
        // Cancel is checked only between files, so the file in progress always finishes. Every
        // file from k on is reported as not tried.
        if (progress.wasCanceled()) {
            outcome.stoppedBecause = QStringLiteral("The export was cancelled.");
            outcome.notExported = files.mid(k);
            break;
        }
        progress.setLabelText(
            QStringLiteral("File %1 of %2: %3").arg(k + 1).arg(files.size()).arg(name));
        // Lets the new label paint and lets a Cancel click register before the possibly slow open.
        QApplication::processEvents();

        auto opened = ORDOVIK_viewer::open(path);
        if (!opened) {
            // The reader's message names the file already.
            const QString why = QString::fromStdString(opened.error());
            // The path is prefixed only when the reader's message does not already start with it.
            outcome.failed << (why.startsWith(path) ? why : path + QStringLiteral(": ") + why);
            progress.setValue(k + 1);
            continue;
        }
        // The viewer is destroyed at the end of each iteration, so only one file is open at a
        // time.
        const std::unique_ptr<ORDOVIK_viewer> viewer = std::move(*opened);
        viewer->setShowsMessages(false);
        // The track is in the trace headers.
        if (const Status in = viewer->waitForTraceHeaders(); !in) {
            outcome.failed << QString::fromStdString(in.error());
            progress.setValue(k + 1);
            continue;
        }
        ExportUI& exporter = *viewer->exportWindow();
        if (viewer->navigationStore().IsUtm) {
            if (zone == 0) {
                // The progress dialog is passed as the parent so the prompt can be used while that
                // modal dialog is up.
                const auto answer = askZone(&progress);
                if (!answer) {
                    outcome.stoppedBecause =
                        QStringLiteral("The export was stopped: no UTM zone was given for ") +
                        name + QStringLiteral(".");
                    // Stops the whole batch: this file and all later ones are listed as not tried.
                    outcome.notExported = files.mid(k);
                    break;
                }
                zone = *answer;
            }
            exporter.chooseProjection(ExportProjection::Utm);
            exporter.setZone(zone);
        }
        exporter.setSegment(*interval);
        exporter.setSkip(skip);
        exporter.setDirectory(folder);
        const ExportReport report = exporter.exportNavigation();
        for (const std::string& f : report.written) outcome.written << QString::fromStdString(f);
        QStringList said;
        for (const std::string& m : report.messages) said << QString::fromStdString(m);
        // A reported failure or an export that wrote nothing counts as failed. Messages from a
        // successful export become notes instead.
        if (report.failed || report.written.empty())
            outcome.failed << path + QStringLiteral(": ") +
                                  (said.isEmpty() ? QStringLiteral("nothing was written")
                                                  : said.join(QStringLiteral("; ")));
        else if (!said.isEmpty())
            outcome.notes << name + QStringLiteral(": ") + said.join(QStringLiteral("; "));
        progress.setValue(k + 1);
        QApplication::processEvents();
    }
    progress.close();
    if (!quiet) {
        // A warning box when the outcome has problems, otherwise an information box with the same
        // text.
        if (outcome.hasProblems()) QMessageBox::warning(&launcher, kBatchTitle, outcome.message());
        else QMessageBox::information(&launcher, kBatchTitle, outcome.message());
    }
    return outcome;
}

}  // namespace ov
