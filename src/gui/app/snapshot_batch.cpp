#include "gui/app/snapshot_batch.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/batch_frames.h"
#include "app/command_line.h"
#include "gui/app/form1.h"
#include "gui/app/viewer_launch.h"

namespace ov {

namespace {

std::size_t traceIndex(double v, std::uint64_t count) {
    if (count == 0 || !(v > 0)) return 0;
    return static_cast<std::size_t>(
        std::min<double>(std::floor(v), static_cast<double>(count - 1)));
}

// One frame on the viewer: extent, bottom axis, zoom, header, best-quality redraw.
void showFrame(ViewerControl& v, const QString& path, const FrameRange& f,
               const std::optional<VerticalExtent>& typed, const ValueFormat& format) {
    VerticalExtent extent = frameExtent(v.record(), f);
    const auto n = v.traceCount();
    const auto minutes = v.minutesBetween(traceIndex(f.a, n), traceIndex(f.b, n));
    v.setBottomAxis(bottomAxisForFrame(v.hasTimes() && minutes.has_value(), minutes.value_or(0)));
    if (typed) extent = *typed;
    v.zoomTo(f.a, f.b, extent.bottom, extent.top);
    v.setHeaderText(QString::fromStdString(frameHeaderText(path.toStdString(), f, format)));
    v.redrawBestQuality();
    QApplication::processEvents();
}

void report(QWidget* parent, bool unattended, const QString& text) {
    if (unattended) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    QMessageBox::warning(parent, QStringLiteral("Snapshots"), text);
}

}  // namespace

int runCommandLineBatch(QWidget& viewer, const QString& typedPath, double soundSpeed,
                        double tracesPerFrame, QWidget* progressParent, bool unattended) {
    ViewerControl v(&viewer);
    const std::uint64_t traces = v.traceCount();
    const auto frames = commandLineFrames(traces, tracesPerFrame);
    if (frames.empty()) {
        report(progressParent, unattended,
               typedPath + QStringLiteral(" has no traces to save as frames"));
        return 1;
    }
    v.setSoundSpeed(soundSpeed);
    const ValueFormat format = ValueFormat::fromEnvironment();

    QProgressDialog progress(QStringLiteral("Saving frames of ") + QFileInfo(typedPath).fileName(),
                             QStringLiteral("Cancel"), 0, static_cast<int>(frames.size()),
                             progressParent);
    progress.setWindowTitle(QStringLiteral("Snapshots"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);

    for (std::size_t i = 0; i < frames.size(); ++i) {
        const FrameRange& f = frames[i];
        if (progress.wasCanceled()) {
            std::fprintf(stderr, "cancelled after %zu of %zu frames\n", i, frames.size());
            return 1;
        }
        progress.setLabelText(QStringLiteral("Frame %1 of %2: traces %3 to %4")
                                  .arg(i + 1)
                                  .arg(frames.size())
                                  .arg(QString::fromStdString(format.general(f.a)))
                                  .arg(QString::fromStdString(format.general(f.b))));
        showFrame(v, typedPath, f, std::nullopt, format);
        const QString png =
            QString::fromStdString(commandLineFramePath(typedPath.toStdString(), f));
        if (!v.saveChartPng(png)) {
            report(progressParent, unattended, QStringLiteral("Cannot write ") + png);
            return 1;
        }
        std::printf("%s\n", png.toLocal8Bit().constData());
        std::fflush(stdout);
        progress.setValue(static_cast<int>(i + 1));
        QApplication::processEvents();
        if (f.b == static_cast<double>(traces) - 1) break;
    }
    return 0;
}

void runExportSnapshots(Form1& launcher, const QStringList& files) {
    if (files.isEmpty()) return;
    const char point = ValueFormat::fromEnvironment().decimalPoint();
    const auto ss = parseDecimal(launcher.textBoxSS->text().toStdString(), point);
    if (!ss || *ss <= 0) {
        QMessageBox::warning(&launcher, QStringLiteral("Export SShots"),
                             QStringLiteral("Mean Sound Speed '") + launcher.textBoxSS->text() +
                                 QStringLiteral("' is not a sound speed in m/s"));
        return;
    }
    const auto n = parseDecimal(launcher.textBoxNTraces->text().toStdString(), point);
    if (!n) {
        QMessageBox::warning(&launcher, QStringLiteral("Export SShots"),
                             QStringLiteral("Number of Traces Per Frame '") +
                                 launcher.textBoxNTraces->text() +
                                 QStringLiteral("' is not a number"));
        return;
    }
    const auto typed = typedTwtOverride(launcher.textBoxTwtMin->text().toStdString(),
                                        launcher.textBoxTwtMax->text().toStdString(), point);
    if (!typed) {
        QMessageBox::warning(&launcher, QStringLiteral("Export SShots"),
                             QString::fromStdString(typed.error()));
        return;
    }
    const ValueFormat format = ValueFormat::fromEnvironment();

    constexpr int perFile = 1000;
    QProgressDialog progress(QStringLiteral("Export SShots"), QStringLiteral("Cancel"), 0,
                             static_cast<int>(files.size()) * perFile, &launcher);
    progress.setWindowTitle(QStringLiteral("Export SShots"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);

    for (int k = 0; k < files.size(); ++k) {
        const QString& path = files[k];
        QString error;
        std::unique_ptr<QWidget> viewer(createViewerWindow(path, &error));
        if (!viewer) {
            QMessageBox::warning(
                &launcher, QStringLiteral("Export SShots"),
                QStringLiteral("Cannot view ") + path + QStringLiteral(": ") + error);
            return;
        }
        viewer->setAttribute(Qt::WA_DeleteOnClose, false);
        viewer->showMaximized();
        launcher.setWindowTitle(QFileInfo(path).fileName());
        QApplication::processEvents();

        ViewerControl v(viewer.get());
        v.setSoundSpeed(*ss);
        const auto frames = exportSnapshotFrames(v.traceCount(), *n);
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
            if (f.b <= f.a) continue;  // a line too short to frame
            showFrame(v, path, f, *typed, format);
            if (const auto failure = v.createSnapshot()) {
                viewer->close();
                QMessageBox::warning(&launcher, QStringLiteral("Export SShots"), *failure);
                return;
            }
            QApplication::processEvents();
            progress.setValue(k * perFile + static_cast<int>((i + 1) * perFile / frames.size()));
        }
        viewer->close();
        progress.setValue((k + 1) * perFile);
    }
}

}  // namespace ov
