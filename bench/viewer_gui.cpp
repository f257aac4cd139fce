// Viewer benchmark on a long line (100,000 traces x 3,000 samples by default, made once by the
// test support and cached in /tmp/ordovik-bench or ORDOVIK_BENCH_DIR):
//  1. opening: header load plus overview decode measured alone, against opening a viewer as the
//     launcher does (built at its own size on a 1920 x 1080 screen, its overview decoded
//     meanwhile) and having its first overview and window images on screen; and against a
//     viewer resized once shown;
//  2. one window fetch after a zoom, at each level from the whole line to full resolution.
//
//   viewer_gui [--width W] [--reps N] [--file LINE.jp2]
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/chart/chart.h"
#include "gui/viewer/ordovik_viewer.h"
#include "image/ordovik.h"
#include "support/ordovik_file_builder.h"
#include "viewer/fetch_geometry.h"

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string benchDir() {
    const char* d = std::getenv("ORDOVIK_BENCH_DIR");
    return d ? d : "/tmp/ordovik-bench";
}

std::string makeLine(int width) {
    std::filesystem::create_directories(benchDir());
    const std::string path = benchDir() + "/viewer-" + std::to_string(width) + "x3000.jp2";
    if (std::filesystem::exists(path)) return path;
    std::fprintf(stderr, "making %s (once; minutes) ...\n", path.c_str());
    ov::test::OrdovikFileParams p;
    p.image.width = width;
    p.image.height = 3000;
    p.image.precision = 16;
    p.image.levels = 8;
    p.image.threads = 0;
    p.image.noise = 0.03;
    p.traces.traceIntervalMs = 125;
    const std::string tmp = path + ".part";
    ov::test::buildOrdovikFile(tmp, p);
    std::filesystem::rename(tmp, path);
    return path;
}

constexpr int kChartW = 1600, kChartH = 600;

std::unique_ptr<ov::ORDOVIK_viewer> openViewer(
    const std::string& path,
    ov::ORDOVIK_viewer::OverviewAhead ahead = ov::ORDOVIK_viewer::OverviewAhead::OnShow) {
    auto v = ov::ORDOVIK_viewer::open(QString::fromStdString(path), nullptr, ahead);
    if (!v) {
        std::fprintf(stderr, "%s\n", v.error().c_str());
        std::exit(1);
    }
    return std::move(*v);
}

// The viewer sized so that its chart has kChartW x kChartH pixels.
void sizeChart(ov::ORDOVIK_viewer& v) {
    const QSize c = v.chart().size();
    v.resize(v.width() + kChartW - c.width(), v.height() + kChartH - c.height());
    QCoreApplication::processEvents();
}

// Open plus overview decode at `level` alone (no window), best of reps.
double openAndDecodeAlone(const std::string& path, int level, int reps) {
    double best = 1e9;
    for (int r = 0; r < reps; ++r) {
        const auto t = Clock::now();
        ov::ordovik d;
        if (!d.open(path)) std::fprintf(stderr, "%s\n", d.last_error().c_str()), std::exit(1);
        d.setROI();
        d.discard_levels(level);
        auto bm = d.bitmap();
        if (!bm) std::fprintf(stderr, "%s\n", bm.error().c_str()), std::exit(1);
        best = std::min(best, since(t));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 100000, reps = 3;
    std::string file;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--reps")) reps = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--file")) file = argv[++i];
    }
    // Without a display: Qt's offscreen platform with the screen of a common desktop (its own is
    // 800 x 600, on which the window opens as a strip).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::filesystem::create_directories(benchDir());
        const std::string screen = benchDir() + "/screen-1920x1080.json";
        if (FILE* f = std::fopen(screen.c_str(), "w")) {
            std::fputs(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, )"
                       R"("height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})",
                       f);
            std::fclose(f);
        }
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screen.c_str());
    }
    QApplication app(argc, argv);
    const std::string path = file.empty() ? makeLine(width) : file;
    std::printf("%s\n", path.c_str());

    // 1. Opening as the launcher opens a line: the viewer built at its own size on the screen,
    // its overview decoded meanwhile, then shown; to its first overview and window images
    // painted (the first refresh run at once if it has not run yet). Against opening the file
    // and decoding the overview at the viewer's level alone (a first viewer, not timed, tells
    // the level).
    int level = 0;
    QSize screenWindow;
    {
        const auto v = openViewer(path, ov::ORDOVIK_viewer::OverviewAhead::WhileBuilding);
        v->show();
        QCoreApplication::processEvents();
        v->refreshNow();
        level = v->lastReductionNumber();
        screenWindow = v->size();
    }
    const double alone = openAndDecodeAlone(path, level, reps);
    double viewerFirst = 1e9, traceHeadersIn = 1e9;
    for (int r = 0; r < reps; ++r) {
        const auto t = Clock::now();
        const auto v = openViewer(path, ov::ORDOVIK_viewer::OverviewAhead::WhileBuilding);
        v->show();
        QCoreApplication::processEvents();
        v->refreshNow();       // the first refresh now if it has not run yet
        v->chart().toImage();  // one full paint of the chart
        viewerFirst = std::min(viewerFirst, since(t));
        // Then the trace headers, parsed meanwhile on their own thread, and the times and
        // distances they bring.
        if (!v->waitForTraceHeaders()) return std::fprintf(stderr, "no trace headers\n"), 1;
        v->chart().toImage();
        traceHeadersIn = std::min(traceHeadersIn, since(t));
    }
    std::printf(
        "opening (in process, both sides; window %dx%d, overview level %d): open with the head "
        "of the header record + overview decode alone %.3f s; viewer to first images %.3f s; "
        "ratio %.2f (goal <= 1.3); viewer with its trace headers in %.3f s\n",
        screenWindow.width(), screenWindow.height(), level, alone, viewerFirst, viewerFirst / alone,
        traceHeadersIn);

    // The same with the window resized once shown, as a window manager might: the overview the
    // window began decoding on showing is of its first size; one of the new size's level is
    // decoded anew if that differs.
    double resizedFirst = 1e9;
    int resizedLevel = 0;
    for (int r = 0; r < reps; ++r) {
        const auto t = Clock::now();
        const auto v = openViewer(path);
        v->show();
        sizeChart(*v);
        v->refreshNow();
        v->chart().toImage();
        resizedFirst = std::min(resizedFirst, since(t));
        resizedLevel = v->lastReductionNumber();
    }
    const double resizedAlone =
        resizedLevel == level ? alone : openAndDecodeAlone(path, resizedLevel, reps);
    std::printf(
        "opened, shown, then resized to a %dx%d chart (overview level %d): alone %.3f s; viewer "
        "to first images %.3f s; ratio %.2f\n",
        kChartW, kChartH, resizedLevel, resizedAlone, resizedFirst, resizedFirst / resizedAlone);

    // 2. Window fetch after a zoom at each level.
    const auto viewer = openViewer(path);
    ov::ORDOVIK_viewer& v = *viewer;
    v.show();
    sizeChart(v);
    v.refreshNow();
    std::printf("%-6s %-24s %-10s %s\n", "level", "visible traces", "image",
                "window fetch (best of reps)");
    std::vector<double> times;  // zoomed fetches only: the whole line shares the overview
    for (int step = 0; step < 16; ++step) {
        ov::ChartAxis& b = v.chart().bottomAxis();
        double best = 1e9;
        for (int r = 0; r < reps; ++r) {
            const auto t = Clock::now();
            v.get_zoomed_image();
            v.chart().toImage();
            best = std::min(best, since(t));
        }
        if (step > 0) times.push_back(best);
        std::printf(
            "%-6d %-24s %4dx%-5d %.3f s%s\n", v.zoomLevel(),
            (std::to_string(int(b.minimum())) + " - " + std::to_string(int(b.maximum()))).c_str(),
            v.windowImage().width(), v.windowImage().height(), best,
            step == 0 ? "  (whole line: the overview image, no decode)" : "");
        if (v.zoomLevel() == 0 && step > 0) break;
        // Zoom in by half on both axes (the fetch it raises is not timed; the loop times the next).
        v.ZoomIt(0.5, 0.5);
    }
    const double fastest = *std::min_element(times.begin(), times.end());
    const double slowest = *std::max_element(times.begin(), times.end());
    std::printf(
        "window fetch after a zoom: fastest %.3f s, slowest %.3f s, slowest/fastest %.2f (goal <= "
        "2)\n",
        fastest, slowest, slowest / fastest);
    return 0;
}
