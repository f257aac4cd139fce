/*
 * Runs the two snapshot batches on section viewers. The command-line batch saves chart PNGs of
 * frames from the file the viewer already shows. The launcher's Export SShots opens each listed
 * file in a viewer of its own and saves viewer snapshots. Both batches first wait for trace
 * headers and hold the file. Then, for each frame, they check that the file is unchanged, draw the
 * frame through showFrame, check for a decode failure and write the picture. The first failure
 * ends the batch with one message, and a cancel is noticed only between frames.
 */
#include "gui/app/snapshot_batch.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/batch_frames.h"
#include "app/command_line.h"
#include "gui/app/form1.h"
#include "gui/chart/chart.h"
#include "gui/viewer/ordovik_viewer.h"
#include "gui/viewer/viewer_snapshot.h"
#include "navigation/navigation_store.h"

namespace ov {

namespace {

// Zero when the record has no file info or bounding box.
std::uint64_t traceCount(const JPEG2000_SEGY& r) {
    return r.FileInfo && r.FileInfo->bounding_box ? r.FileInfo->bounding_box->number_of_traces : 0;
}

// The file has recording times: the bounding box's start and end differ.
bool hasTimes(const JPEG2000_SEGY& r) {
    if (!r.FileInfo || !r.FileInfo->bounding_box) return false;
    return r.FileInfo->bounding_box->starttime.ticks != r.FileInfo->bounding_box->endtime.ticks;
}

// Turns a fractional trace coordinate into an index within 0 to count-1. Negative values, zero and
// NaN give 0. For example, 12.7 with count 10 floors to 12 and is clamped to 9.
std::size_t traceIndex(double v, std::uint64_t count) {
    if (count == 0 || !(v > 0)) return 0;
    return static_cast<std::size_t>(
        std::min<double>(std::floor(v), static_cast<double>(count - 1)));
}

// Minutes between the recording times of two traces, from the viewer's navigation.
std::optional<double> minutesBetween(const ORDOVIK_viewer& v, std::size_t first, std::size_t last) {
    // Returns nullopt when either index lies past the navigation time table, so the time axis also
    // needs both ends of the frame in the table. A tick difference worth 90 seconds gives 1.5
    // minutes.
    const auto& times = v.navigationStore().nav_t;
    if (first >= times.size() || last >= times.size()) return std::nullopt;
    return static_cast<double>(times[last].ticks - times[first].ticks) /
           (60.0 * DateTime::ticksPerSecond);
}

// One frame on the viewer: extent, bottom axis, zoom, header, best-quality redraw.
void showFrame(ORDOVIK_viewer& v, const QString& path, const FrameRange& f,
               const std::optional<VerticalExtent>& typed, const ValueFormat& format) {
    // The extent from the record is only a default: the axis mode is chosen first, and a typed TWT
    // override then replaces the vertical limits before the zoom.
    VerticalExtent extent = frameExtent(v.record(), f);
    const auto n = traceCount(v.record());
    const auto minutes = minutesBetween(v, traceIndex(f.a, n), traceIndex(f.b, n));
    const BottomAxisSetting axis =
        bottomAxisForFrame(hasTimes(v.record()) && minutes.has_value(), minutes.value_or(0));
    v.selectAxisMode(axis.timeMode ? AxisMode::Time : AxisMode::Trace);
    if (axis.timeMode && axis.increment) v.setBottomIncrement(*axis.increment);
    if (typed) extent = *typed;
    v.ZoomTo(f.a, f.b, extent.bottom, extent.top);
    v.chart().setHeaderText(QString::fromStdString(frameHeaderText(path.toStdString(), f, format)));
    v.setBestQuality(true);
    v.redrawAll();
    // Runs pending events, so the window and the progress dialog repaint and a Cancel click can be
    // seen before the next frame's check.
    QApplication::processEvents();
}

// Frame numbers are shown counting from 1: i = 0 reads "Frame 1 of N".
QString frameFailure(std::size_t i, std::size_t count, const FrameRange& f, const QString& why) {
    return QStringLiteral("Frame %1 of %2 (traces %3 to %4) cannot be drawn: %5")
        .arg(i + 1)
        .arg(count)
        .arg(f.a)
        .arg(f.b)
        .arg(why);
}

void report(QWidget* parent, bool unattended, const QString& text) {
    // With nobody at the screen the text goes to standard error, so that nothing waits on a box.
    if (unattended) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    QMessageBox::warning(parent, QStringLiteral("Snapshots"), text);
}

// Frames need the trace headers (times, distances), and every frame must come from the file
// that was opened: the file is held (shared lock) for the whole batch.
Status prepareFrames(ORDOVIK_viewer& v) {
    // A failure while waiting for the headers is returned before the file is held.
    if (const Status in = v.waitForTraceHeaders(); !in) return in;
    return v.holdFile(true);
}

// Before each frame: a file changed or replaced underneath stops the batch, so that no frame
// shows another line under this line's header.
Status stillTheSameFile(const ORDOVIK_viewer& v) {
    const Status same = v.fileUnchanged();
    if (same) return same;
    return Status::failure(same.error() + "; no more frames are saved");
}

}  // namespace

int runCommandLineBatch(ORDOVIK_viewer& v, const QString& typedPath, double soundSpeed,
                        double tracesPerFrame, QWidget* progressParent, bool unattended) {
    // Headers and the file hold come first, because traceCount and the frame list below depend on
    // the loaded record.
    if (const Status ready = prepareFrames(v); !ready) {
        report(progressParent, unattended, QString::fromStdString(ready.error()));
        return 1;
    }
    const std::uint64_t traces = traceCount(v.record());
    const auto frames = commandLineFrames(traces, tracesPerFrame);
    // An empty frame list is reported as a file without traces, and the exit status is 1.
    if (frames.empty()) {
        report(progressParent, unattended,
               typedPath + QStringLiteral(" has no traces to save as frames"));
        return 1;
    }
    v.setSoundSpeed(soundSpeed);
    // The batch says itself what goes wrong, once; the viewer said its warnings when it was
    // shown, unless nobody is at the screen.
    v.setShowsMessages(false);
    if (unattended)
        for (const QString& warning : v.warnings())
            report(progressParent, true, QStringLiteral("Warning: ") + warning);
    // The same environment format is used for the progress label numbers and the frame header
    // text.
    const ValueFormat format = ValueFormat::fromEnvironment();

    QProgressDialog progress(QStringLiteral("Saving frames of ") + QFileInfo(typedPath).fileName(),
                             QStringLiteral("Cancel"), 0, static_cast<int>(frames.size()),
                             progressParent);
    progress.setWindowTitle(QStringLiteral("Snapshots"));
    // Application-modal, so the user cannot work in other windows while frames are being drawn and
    // saved.
    progress.setWindowModality(Qt::ApplicationModal);
    // Zero minimum duration shows the dialog at once instead of after Qt's default delay.
    progress.setMinimumDuration(0);
    progress.setValue(0);

    for (std::size_t i = 0; i < frames.size(); ++i) {
        const FrameRange& f = frames[i];
        // Cancel is checked only at the start of a frame, so the frame in hand is always finished.
        // The number of frames saved so far goes to standard error.
        if (progress.wasCanceled()) {
            std::fprintf(stderr, "cancelled after %zu of %zu frames\n", i, frames.size());
            return 1;
        }
        progress.setLabelText(QStringLiteral("Frame %1 of %2: traces %3 to %4")
                                  .arg(i + 1)
                                  .arg(frames.size())
                                  .arg(QString::fromStdString(format.general(f.a)))
                                  .arg(QString::fromStdString(format.general(f.b))));
        // The file is checked again before every frame, not just once, because it may be replaced
        // while earlier frames are drawn.
        if (const Status same = stillTheSameFile(v); !same) {
            report(progressParent, unattended, QString::fromStdString(same.error()));
            return 1;
        }
        showFrame(v, typedPath, f, std::nullopt, format);
        // A decode failure is read after the redraw, because it comes from drawing this frame.
        if (const auto failure = v.decodeFailure()) {
            report(progressParent, unattended, frameFailure(i, frames.size(), f, *failure));
            return 1;
        }
        const QString png =
            QString::fromStdString(commandLineFramePath(typedPath.toStdString(), f));
        if (!v.chart().savePng(png)) {
            report(progressParent, unattended, QStringLiteral("Cannot write ") + png);
            return 1;
        }
        // Each path is flushed at once, so a program reading standard output sees every picture as
        // soon as it is written.
        std::printf("%s\n", png.toLocal8Bit().constData());
        std::fflush(stdout);
        progress.setValue(static_cast<int>(i + 1));
        QApplication::processEvents();
        // The batch ends at the frame that reaches the last trace index. With 1000 traces, the
        // frame whose b is 999 is the last one saved, even if more frames are listed.
        if (f.b == static_cast<double>(traces) - 1) break;
    }
    return 0;
}

// The fields are checked in order: sound speed, then traces per frame, then the TWT limits. Any
// failure shows a warning before a file is opened.
void runExportSnapshots(Form1& launcher, const QStringList& files) {
    if (files.isEmpty()) return;
    // Fields are parsed with the decimal point of the environment's number format.
    const char point = ValueFormat::fromEnvironment().decimalPoint();
    const QString ssText = launcher.fieldText(LauncherField::MeanSoundSpeed);
    const auto ss = parseDecimal(ssText.toStdString(), point);
    if (!ss || *ss <= 0) {
        QMessageBox::warning(&launcher, QStringLiteral("Export SShots"),
                             QStringLiteral("Mean Sound Speed '") + ssText +
                                 QStringLiteral("' is not a sound speed in m/s"));
        return;
    }
    const QString nText = launcher.fieldText(LauncherField::TracesPerFrame);
    const auto n = parseDecimal(nText.toStdString(), point);
    // Any number is accepted here, and what it yields is left to exportSnapshotFrames.
    if (!n) {
        QMessageBox::warning(&launcher, QStringLiteral("Export SShots"),
                             QStringLiteral("Number of Traces Per Frame '") + nText +
                                 QStringLiteral("' is not a number"));
        return;
    }
    const auto typed =
        typedTwtOverride(launcher.fieldText(LauncherField::TwtMin).toStdString(),
                         launcher.fieldText(LauncherField::TwtMax).toStdString(), point);
    if (!typed) {
        QMessageBox::warning(&launcher, QStringLiteral("Export SShots"),
                             QString::fromStdString(typed.error()));
        return;
    }
    const ValueFormat format = ValueFormat::fromEnvironment();

    // Progress runs in 1000 steps per file, so that it moves within a file. With 3 files the range
    // is 0 to 3000, and file k = 1 at frame 5 of 20 shows 1000 + 5·1000/20 = 1250.
    constexpr int perFile = 1000;
    QProgressDialog progress(QStringLiteral("Export SShots"), QStringLiteral("Cancel"), 0,
                             static_cast<int>(files.size()) * perFile, &launcher);
    progress.setWindowTitle(QStringLiteral("Export SShots"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);

    for (int k = 0; k < files.size(); ++k) {
        const QString& path = files[k];
        // A file that cannot be opened ends the whole batch, and the files after it are not tried.
        auto opened = ORDOVIK_viewer::open(path);
        if (!opened) {
            QMessageBox::warning(&launcher, QStringLiteral("Export SShots"),
                                 QStringLiteral("Cannot view ") + path + QStringLiteral(": ") +
                                     QString::fromStdString(opened.error()));
            return;
        }
        // The viewer is owned here and destroyed when this iteration ends, and every early return
        // closes it first.
        const std::unique_ptr<ORDOVIK_viewer> viewer = std::move(*opened);
        // The window is shown and events are processed before any frame, so the chart has its
        // on-screen size when frames are drawn.
        viewer->showMaximized();
        launcher.setWindowTitle(QFileInfo(path).fileName());
        QApplication::processEvents();

        ORDOVIK_viewer& v = *viewer;
        // The viewer's own messages are turned off, so that each failure is reported once, by this
        // batch's warning.
        v.setShowsMessages(false);
        if (const Status ready = prepareFrames(v); !ready) {
            viewer->close();
            QMessageBox::warning(&launcher, QStringLiteral("Export SShots"),
                                 QString::fromStdString(ready.error()));
            return;
        }
        v.setSoundSpeed(*ss);
        const auto frames = exportSnapshotFrames(traceCount(v.record()), *n);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (progress.wasCanceled()) {
                viewer->close();
                return;
            }
            const FrameRange& f = frames[i];
            progress.setLabelText(QStringLiteral("%1: frame %2 of %3")
                                      .arg(QFileInfo(path).fileName())
                                      .arg(i + 1)
                                      .arg(frames.size()));
            // A frame whose end is not past its start is skipped. It still counts in the label,
            // but progress does not advance for it.
            if (f.b <= f.a) continue;  // a line too short to frame
            if (const Status same = stillTheSameFile(v); !same) {
                viewer->close();
                QMessageBox::warning(&launcher, QStringLiteral("Export SShots"),
                                     QString::fromStdString(same.error()));
                return;
            }
            showFrame(v, path, f, *typed, format);
            if (const auto failure = v.decodeFailure()) {
                viewer->close();
                QMessageBox::warning(&launcher, QStringLiteral("Export SShots"),
                                     frameFailure(i, frames.size(), f, *failure));
                return;
            }
            if (const auto saved = v.saveSnapshot(); !saved) {
                viewer->close();
                QMessageBox::warning(&launcher, QStringLiteral("Export SShots"),
                                     QString::fromStdString(saved.error()));
                return;
            }
            QApplication::processEvents();
            progress.setValue(k * perFile + static_cast<int>((i + 1) * perFile / frames.size()));
        }
        viewer->close();
        // After each file, progress jumps to the file's full share, so skipped frames and integer
        // rounding cannot leave it short.
        progress.setValue((k + 1) * perFile);
    }
}

}  // namespace ov
