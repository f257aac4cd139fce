/*
 * Saves the chart as a PNG plus an XML sidecar that maps the picture's pixels to trace numbers and
 * two-way times and lists the position of each shown trace. saveChartSnapshot reads both axes,
 * writes the picture, then fills snapshotMetadata and writes its XML, and returns a failure naming
 * the path when either write fails. The viewer's saveSnapshot waits for the trace headers first,
 * and createSnapshot turns a failure into an exception and otherwise reports the PNG in the status
 * box.
 */
#include "gui/viewer/viewer_snapshot.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <stdexcept>

#include "gui/chart/chart.h"
#include "gui/viewer/ordovik_viewer.h"
#include "navigation/trace_position.h"
#include "viewer/snapshot_metadata.h"

namespace ov {

Result<SnapshotFiles> saveChartSnapshot(Chart& chart, const QString& sectionPath,
                                        const JPEG2000_SEGY& record, double depthIncrement) {
    using R = Result<SnapshotFiles>;
    const ChartAxis& bottom = chart.bottomAxis();
    const ChartAxis& left = chart.leftAxis();
    // The visible trace range, from which, together with the section's path, both file names are
    // made.
    const double xmin = bottom.minimum(), xmax = bottom.maximum();
    // The sidecar names the picture by its full path, wherever the viewer was opened from.
    const auto paths =
        snapshotPaths(QFileInfo(sectionPath).absoluteFilePath().toStdString(), xmin, xmax);
    SnapshotFiles files{QString::fromStdString(paths.png), QString::fromStdString(paths.xml)};
    // The picture comes first: if it cannot be written, no sidecar is written either.
    if (!chart.savePng(files.png)) return R::failure("Cannot write the picture " + paths.png);

    snapshotMetadata meta;
    meta.filename = paths.png;
    // Pixels of the picture, which is the chart at its size on screen.
    meta.plotXmin = bottom.startPixel();
    meta.plotXmax = bottom.endPixel();
    meta.plotYmin = left.startPixel();
    meta.plotYmax = left.endPixel();
    meta.minTraceNumber = xmin;
    meta.maxTraceNumber = xmax;
    meta.minTWT = left.minimum();
    meta.maxTWT = left.maximum();
    meta.horizontalGridSpacingInMeters = depthIncrement;

    // Each link is checked, so a record without trace headers gives a sidecar with no positions.
    const std::vector<BinaryTrace>* traces = nullptr;
    if (record.FileInfo && record.FileInfo->input_file_contents &&
        record.FileInfo->input_file_contents->segy_contents)
        traces = &record.FileInfo->input_file_contents->segy_contents->binary_trace;
    if (traces && !traces->empty()) {
        const TraceSpan span = snapshotTraceSpan(xmin, xmax, traces->size());
        meta.positions.reserve(span.end - span.first);
        for (std::size_t n = span.first; n < span.end; ++n) {
            // Every position is computed against the file's first trace.
            const TracePosition p = tracePosition((*traces)[n], traces->front());
            // The trace index is narrowed to 32 bits for the sidecar.
            meta.positions.push_back({static_cast<std::int32_t>(n), p.x, p.y});
        }
    }

    const std::string xml = snapshotMetadataXml(meta);
    QFile out(files.xml);
    // A short write or a failed flush also counts as failure, and errorString gives the reason.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(xml.data(), static_cast<qint64>(xml.size())) != static_cast<qint64>(xml.size()) ||
        !out.flush())
        return R::failure("Cannot write the snapshot description " + paths.xml + ": " +
                          out.errorString().toStdString());
    return files;
}

Result<SnapshotFiles> ORDOVIK_viewer::saveSnapshot() {
    // The sidecar lists the positions of the traces shown: they come with the trace headers.
    (void)waitForTraceHeaders();
    return saveChartSnapshot(*tChart1, file_path, jp2, numericUpDown_right_increment->value());
}

void ORDOVIK_viewer::createSnapshot() {
    const auto files = saveSnapshot();
    // The error text becomes the exception's message, and the status box changes only on success.
    if (!files) throw std::runtime_error(files.error());
    textBox_status->setText(QStringLiteral("Snapshot saved: ") + files->png);
}

}  // namespace ov
