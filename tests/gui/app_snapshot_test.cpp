/*
 * Tests the viewer's snapshots. saveSnapshot writes a PNG of the chart and an XML sidecar, both
 * named after the line and the trace range in view. The sidecar's axis ranges, plot rectangle and
 * trace positions are parsed back and compared with the chart and with tracePosition. Batch tests
 * run runCommandLineBatch and runExportSnapshots across long lines, with timers that act on the
 * progress dialog to cancel the run or to replace the file partway through. The last two tests
 * start the built program offscreen and check its exit codes and output. Helpers build lines with
 * the test builder and open a viewer that has been shown and has finished refreshing before a test
 * uses it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProgressDialog>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "gui/app/form1.h"
#include "gui/app/snapshot_batch.h"
#include "gui/app/unattended_messages.h"
#include "gui/chart/chart.h"
#include "gui/viewer/ordovik_viewer.h"
#include "navigation/trace_position.h"
#include "support/hostile_files.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"
#include "viewer/snapshot_metadata.h"

namespace ov {
namespace {

// A line of `traces` traces, 48 samples of 4 ms (0 to 192 ms), in a folder of its own.
QString lineFile(const QString& dir, const QString& name, int traces) {
    const QString path = QDir(dir).filePath(name);
    test::OrdovikFileParams p;
    p.image.width = traces;
    p.image.height = 48;
    p.image.levels = 4;
    // 4000 µs per sample over 48 samples spans 0 to 192 ms.
    p.traces.sampleIntervalUs = 4000;
    test::buildOrdovikFile(path.toStdString(), p);
    return path;
}

std::unique_ptr<ORDOVIK_viewer> shownViewer(const QString& path) {
    auto opened = ORDOVIK_viewer::open(path);
    // The helper returns a value, so gtest's ASSERT macros cannot be used here, and a failed open
    // throws its error text instead.
    if (!opened) throw std::runtime_error(opened.error());
    std::unique_ptr<ORDOVIK_viewer> v = std::move(*opened);
    v->resize(1200, 500);
    v->show();
    // The short wait lets the show events run before the refresh is polled.
    QTest::qWait(20);
    // QTRY_VERIFY returns on failure, so it sits in a void lambda. It waits up to 3000 ms for the
    // first refresh to finish.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!v->refreshPending(), 3000); }();
    return v;
}

QStringList pngs(const QString& dir) {
    // Name order puts "_10001_" and "_14999_" before "_1_", because '0' and '4' sort before '_'.
    // The expected lists below follow that order.
    return QDir(dir).entryList({"*.png"}, QDir::Files, QDir::Name);
}

snapshotMetadata readSidecar(const QString& path) {
    QFile f(path);
    // EXPECT rather than ASSERT, since the function returns a value. On failure it returns default
    // metadata, so the caller's checks fail instead of the test stopping.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = f.readAll();
    auto meta = parseSnapshotMetadata(std::string_view(bytes.constData(), bytes.size()));
    EXPECT_TRUE(meta.ok()) << meta.error();
    return meta.ok() ? *meta : snapshotMetadata{};
}

TEST(Snapshot, SidecarLocatesThePlotInsideThePictureAndListsTheTracesInView) {
    const std::string dir = test::makeTempDir();
    const QString path = lineFile(QString::fromStdString(dir), "line.jp2", 64);
    auto v = shownViewer(path);
    // 10.4 to 20.6 is named "10_21" in the files, while the sidecar keeps the unrounded ranges and
    // lists traces 10 to 20.
    v->ZoomTo(10.4, 20.6, -150, -20);
    QApplication::processEvents();
    ASSERT_TRUE(v->saveSnapshot().ok());

    const QString png = QString::fromStdString(dir) + "/line_traces_10_21.png";
    const QString xml = QString::fromStdString(dir) + "/line_traces_10_21.xml";
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), v->chart().toImage().size());  // the chart as shown
    const snapshotMetadata meta = readSidecar(xml);
    EXPECT_EQ(meta.filename, png.toStdString());
    // The ranges are the axes' own, unrounded.
    EXPECT_EQ(meta.minTraceNumber, v->chart().bottomAxis().minimum());
    EXPECT_EQ(meta.maxTraceNumber, v->chart().bottomAxis().maximum());
    EXPECT_EQ(meta.minTWT, v->chart().leftAxis().minimum());
    EXPECT_EQ(meta.maxTWT, v->chart().leftAxis().maximum());
    EXPECT_NEAR(meta.minTraceNumber, 10.4, 1e-6);
    EXPECT_NEAR(meta.maxTraceNumber, 20.6, 1e-6);
    EXPECT_NEAR(meta.minTWT, -150, 1e-6);
    EXPECT_NEAR(meta.maxTWT, -20, 1e-6);
    // The plot rectangle lies inside the picture and is most of it.
    EXPECT_GE(meta.plotXmin, 0);
    EXPECT_LT(meta.plotXmin, meta.plotXmax);
    EXPECT_LE(meta.plotXmax, picture.width());
    EXPECT_GE(meta.plotYmin, 0);
    EXPECT_LT(meta.plotYmin, meta.plotYmax);
    EXPECT_LE(meta.plotYmax, picture.height());
    // Plot width above half the picture's width.
    EXPECT_GT(meta.plotXmax - meta.plotXmin, picture.width() / 2);
    // Inside the rectangle the section is drawn (grey levels); the margin outside is plain.
    const QColor inside = picture.pixelColor(int((meta.plotXmin + meta.plotXmax) / 2),
                                             int((meta.plotYmin + meta.plotYmax) / 2));
    // Equal red, green and blue mean a grey pixel.
    EXPECT_EQ(inside.red(), inside.green());
    EXPECT_EQ(inside.green(), inside.blue());
    const QColor margin = picture.pixelColor(int(meta.plotXmax) + 5, 2);
    // A pixel 5 to the right of the plot matches the picture's far right edge on the same row.
    EXPECT_EQ(margin, picture.pixelColor(picture.width() - 1, 2));
    // Positions of traces 10 to 20, as the readout converts them.
    const auto& traces = v->record().FileInfo->input_file_contents->segy_contents->binary_trace;
    ASSERT_EQ(meta.positions.size(), 11u);
    for (std::size_t i = 0; i < meta.positions.size(); ++i) {
        const auto& p = meta.positions[i];
        SCOPED_TRACE(p.tracenumber);
        EXPECT_EQ(p.tracenumber, static_cast<int>(10 + i));
        const TracePosition expected = tracePosition(traces[10 + i], traces.front());
        EXPECT_DOUBLE_EQ(p.x, expected.x);
        EXPECT_DOUBLE_EQ(p.y, expected.y);
        // x is expected to grow by 1e-5 per trace from -91.6.
        EXPECT_NEAR(p.x, -91.6 + 1e-5 * (10 + i), 1e-3);
    }
    EXPECT_EQ(meta.horizontalGridSpacingInMeters, v->depthIncrement());

    // A second snapshot of the same view overwrites both files.
    QFile::resize(xml, 0);
    QFile::resize(png, 0);
    ASSERT_TRUE(v->saveSnapshot().ok());
    EXPECT_GT(QFileInfo(xml).size(), 0);
    EXPECT_GT(QFileInfo(png).size(), 0);
    EXPECT_EQ(pngs(QString::fromStdString(dir)), QStringList{"line_traces_10_21.png"});
    QDir(QString::fromStdString(dir)).removeRecursively();
}

TEST(Snapshot, WholeSectionListsNoTraceBeyondTheLastHeader) {
    const std::string dir = test::makeTempDir();
    const QString path = lineFile(QString::fromStdString(dir), "line.jp2", 64);
    auto v = shownViewer(path);
    v->ZoomTo(0, 64, -1000, 1000);  // clamped to the section: 1 to 64
    QApplication::processEvents();
    ASSERT_TRUE(v->saveSnapshot().ok());
    const snapshotMetadata meta =
        readSidecar(QString::fromStdString(dir) + "/line_traces_1_64.xml");
    ASSERT_FALSE(meta.positions.empty());
    EXPECT_EQ(meta.positions.front().tracenumber, 1);
    // The sidecar lists traces 1 to 63 for a line of 64 traces.
    EXPECT_EQ(meta.positions.back().tracenumber, 63);
    QDir(QString::fromStdString(dir)).removeRecursively();
}

TEST(Snapshot, ASnapshotTakenBeforeTheTraceHeadersAreInWaitsForThem) {
    const std::string dir = test::makeTempDir();
    const QString path = lineFile(QString::fromStdString(dir), "line.jp2", 64);
    auto opened = ORDOVIK_viewer::open(path);
    ASSERT_TRUE(opened) << opened.error();
    const std::unique_ptr<ORDOVIK_viewer> v = std::move(*opened);
    v->resize(1200, 500);
    v->show();
    // refreshNow is called without waiting for headers, so saveSnapshot itself must wait for them;
    // 63 positions show it did.
    v->refreshNow();
    ASSERT_TRUE(v->saveSnapshot().ok());
    EXPECT_TRUE(v->traceHeadersIn());
    EXPECT_EQ(readSidecar(QString::fromStdString(dir) + "/line_traces_1_64.xml").positions.size(),
              63u);
    QDir(QString::fromStdString(dir)).removeRecursively();
}

TEST(Snapshot, TheViewersSnapshotButtonSavesPictureAndSidecar) {
    const std::string dir = test::makeTempDir();
    const QString path = lineFile(QString::fromStdString(dir), "line.jp2", 64);
    auto v = shownViewer(path);
    ASSERT_TRUE(v->isButtonEnabled(ViewerButton::Snapshot));
    v->ZoomTo(2, 30, -100, -10);
    QApplication::processEvents();
    v->pressButton(ViewerButton::Snapshot);
    const QString d = QString::fromStdString(dir);
    EXPECT_TRUE(QFileInfo::exists(d + "/line_traces_2_30.png"));
    EXPECT_TRUE(QFileInfo::exists(d + "/line_traces_2_30.xml"));
    // 28 positions, traces 2 to 29.
    EXPECT_EQ(readSidecar(d + "/line_traces_2_30.xml").positions.size(), 28u);
    QDir(d).removeRecursively();
}

TEST(SnapshotBatch, CommandLineBatchWritesTheThreeFramesOfA25000TraceLine) {
    const std::string dir = test::makeTempDir();
    const QString path = lineFile(QString::fromStdString(dir), "long.jp2", 25000);
    auto v = shownViewer(path);
    // Sound speed 1480 and frames 10000 traces wide. Batch names keep the file's full name
    // ("long.jp2_"), unlike saveSnapshot's base name.
    EXPECT_EQ(runCommandLineBatch(*v, path, 1480, 10000, nullptr, true), 0);
    EXPECT_EQ(pngs(QString::fromStdString(dir)),
              (QStringList{"long.jp2_traces_10001_20000.png", "long.jp2_traces_14999_24999.png",
                           "long.jp2_traces_1_10000.png"}));
    // The last frame is on screen: its range and header.
    EXPECT_DOUBLE_EQ(v->chart().bottomAxis().minimum(), 14999);
    EXPECT_DOUBLE_EQ(v->chart().bottomAxis().maximum(), 24999);
    EXPECT_EQ(v->chart().headerText(), path + " traces 14999 to 24999");
    // The frames' depths are at the sound speed of the command line.
    EXPECT_EQ(v->soundSpeed(), 1480);
    EXPECT_EQ(v->chart().rightAxis().title(), "Depth ( m @ 1480 m/s )");
    QDir(QString::fromStdString(dir)).removeRecursively();
}

// A header that claims far more traces than the image has columns: the frames cover the
// image's 40 traces, not 4294967295 (a frame list of tens of GB) or 100000 (frames of nothing).
TEST(SnapshotBatch, FramesCoverTheImagesTracesWhateverTheHeaderClaims) {
    for (const char* name : {"traces-4294967295.jp2", "traces-100000.jp2"}) {
        SCOPED_TRACE(name);
        const std::string dir = test::makeTempDir();
        const QString path = QString::fromStdString(dir + "/line.jp2");
        test::writeHostileFile(name, path.toStdString());
        // Keeps the viewer's warning from stopping the test with a message box.
        UnattendedMessages messages;
        auto v = shownViewer(path);
        ASSERT_FALSE(v->warnings().isEmpty());
        EXPECT_TRUE(v->warnings().front().contains("but the image has 40 columns"));
        // The trace count is cut to the image's 40 columns.
        EXPECT_EQ(v->record().FileInfo->bounding_box->number_of_traces, 40u);
        EXPECT_EQ(runCommandLineBatch(*v, path, 1500, 10, nullptr, true), 0);
        EXPECT_EQ(pngs(QString::fromStdString(dir)),
                  (QStringList{"line.jp2_traces_11_20.png", "line.jp2_traces_1_10.png",
                               "line.jp2_traces_21_30.png", "line.jp2_traces_29_39.png"}));
        EXPECT_DOUBLE_EQ(v->sectionPoints().x1, 40);
        QDir(QString::fromStdString(dir)).removeRecursively();
    }
}

TEST(SnapshotBatch, CancellingTheProgressDialogStopsTheBatchWithAFailureStatus) {
    const std::string dir = test::makeTempDir();
    const QString path = lineFile(QString::fromStdString(dir), "long.jp2", 25000);
    auto v = shownViewer(path);
    // Press "Cancel" as soon as the first frame is written.
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible() && p->value() >= 1)
                p->cancel();
    });
    // Polls every 5 ms and cancels once the progress value reaches 1, that is, after the first
    // frame.
    canceller.start(5);
    // A cancelled batch returns status 1.
    EXPECT_EQ(runCommandLineBatch(*v, path, 1500, 10000, nullptr, true), 1);
    EXPECT_EQ(pngs(QString::fromStdString(dir)), QStringList{"long.jp2_traces_1_10000.png"});
    QDir(QString::fromStdString(dir)).removeRecursively();
}

TEST(SnapshotBatch, ALineReplacedDuringTheBatchStopsItWithAFailureStatus) {
    const std::string dir = test::makeTempDir();
    const QString d = QString::fromStdString(dir);
    const QString path = lineFile(d, "long.jp2", 25000);
    const QString other = lineFile(d, "other.jp2", 30000);
    auto v = shownViewer(path);
    // Another line is renamed over the file as soon as the first frame is written.
    bool replaced = false;
    QTimer replacer;
    QObject::connect(&replacer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w);
                !replaced && p && p->isVisible() && p->value() >= 1)
                replaced = std::rename(other.toLocal8Bit().constData(),
                                       path.toLocal8Bit().constData()) == 0;
    });
    replacer.start(5);
    EXPECT_EQ(runCommandLineBatch(*v, path, 1500, 10000, nullptr, true), 1);
    ASSERT_TRUE(replaced);
    // The frames written are of the first line (the decoder holds the file it opened); the
    // batch stopped before the last one.
    const QStringList written = pngs(d);
    EXPECT_TRUE(written.contains("long.jp2_traces_1_10000.png")) << written.join(' ').toStdString();
    EXPECT_FALSE(written.contains("long.jp2_traces_14999_24999.png"));
    EXPECT_FALSE(written.contains("long.jp2_traces_19999_29999.png"));
    QDir(d).removeRecursively();
}

TEST(SnapshotBatch, ExportSnapshotsTakesEqualFramesWithTheTypedTimeLimits) {
    const std::string dir = test::makeTempDir();
    const QString path = lineFile(QString::fromStdString(dir), "line.jp2", 25000);
    QSettings settings(QString::fromStdString(dir) + "/settings.ini", QSettings::IniFormat);
    Form1 launcher(&settings);
    UnattendedMessages messages;  // a failure's message box must not stall the test
    launcher.addFiles({path});
    launcher.typeInField(LauncherField::TwtMin, "-50");
    // The limits are typed in reverse, yet the sidecars below hold -150 as the minimum and -50 as
    // the maximum.
    launcher.typeInField(LauncherField::TwtMax, "-150");
    runExportSnapshots(launcher, {path});
    const QString d = QString::fromStdString(dir);
    // Three equal frames of 8333 traces: 1 to 8333, 8334 to 16666 and 16667 to 24999. Here the
    // names use the base name "line_".
    EXPECT_EQ(pngs(d), (QStringList{"line_traces_16667_24999.png", "line_traces_1_8333.png",
                                    "line_traces_8334_16666.png"}));
    for (const QString name :
         {"line_traces_1_8333.xml", "line_traces_8334_16666.xml", "line_traces_16667_24999.xml"}) {
        SCOPED_TRACE(name.toStdString());
        const snapshotMetadata meta = readSidecar(d + "/" + name);
        EXPECT_NEAR(meta.minTWT, -150, 1e-6);
        EXPECT_NEAR(meta.maxTWT, -50, 1e-6);
    }
    EXPECT_EQ(launcher.windowTitle(), "line.jp2");
    QDir(d).removeRecursively();
}

// The program as a user runs it without a display.
TEST(SnapshotBatch, ProgramSavesFramesAndEndsWithStatusZero) {
    // The program's path is fixed at build time, and the test is skipped when it has not been
    // built.
    const QString program = ORDOVIK_BINARY_DIR "/src/gui/ordovik-viewer";
    if (!QFileInfo::exists(program)) GTEST_SKIP() << "ordovik-viewer not built";
    const std::string dir = test::makeTempDir();
    const QString path = lineFile(QString::fromStdString(dir), "long.jp2", 25000);
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(env);
    // The arguments are the line, the sound speed and the frame width in traces.
    run.start(program, {path, "1500", "10000"});
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QStringList written =
        QString::fromLocal8Bit(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(written, (QStringList{path + "_traces_1_10000.png", path + "_traces_10001_20000.png",
                                    path + "_traces_14999_24999.png"}));
    EXPECT_EQ(pngs(QString::fromStdString(dir)).size(), 3);
    QDir(QString::fromStdString(dir)).removeRecursively();
}

TEST(SnapshotBatch, ProgramRefusesIncompleteOrNonNumericBatchArguments) {
    const QString program = ORDOVIK_BINARY_DIR "/src/gui/ordovik-viewer";
    if (!QFileInfo::exists(program)) GTEST_SKIP() << "ordovik-viewer not built";
    const QStringList cases[] = {
        {"line.jp2", "1500"}, {"line.jp2", "fast", "10000"}, {"line.jp2", "1500", "ten"}};
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        run.setProcessEnvironment(env);
        run.start(program, args);
        ASSERT_TRUE(run.waitForFinished(30000));
        // Each refusal ends with status 2 and a message on standard error that starts with the
        // program's name.
        EXPECT_EQ(run.exitCode(), 2);
        EXPECT_NE(run.readAllStandardError().indexOf("ordovik-viewer: "), -1);
    }
}

}  // namespace
}  // namespace ov
