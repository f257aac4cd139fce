// Viewer benchmark on a long line (100,000 traces x 3,000 samples by default, made once by the
// test support and cached in /tmp/ordovik-bench or ORDOVIK_BENCH_DIR):
//  1. opening: header load plus overview decode measured alone, against creating a viewer and
//     having its first overview and window images on screen (the deferred refresh run at once,
//     without its 500 ms wait);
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

std::unique_ptr<ov::ORDOVIK_viewer> openViewer(const std::string& path) {
    auto v = ov::ORDOVIK_viewer::open(QString::fromStdString(path));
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

}  // namespace

int main(int argc, char** argv) {
    int width = 100000, reps = 3;
    std::string file;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--reps")) reps = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--file")) file = argv[++i];
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string path = file.empty() ? makeLine(width) : file;
    std::printf("%s\n", path.c_str());

    // 1a. Header load and overview decode alone, at the level the viewer's chart asks for.
    double alone = 1e9;
    int overviewLevel = 0;
    for (int r = 0; r < reps; ++r) {
        const auto t = Clock::now();
        ov::ordovik d;
        if (!d.open(path)) return std::fprintf(stderr, "%s\n", d.last_error().c_str()), 1;
        const auto& box = *d.ordovik_hdr->FileInfo->bounding_box;
        // The plot is a little smaller than the chart (axes, titles): take it from a viewer below.
        overviewLevel =
            ov::overviewLevel(box.number_of_traces, d.height(), kChartW - 120, kChartH - 80);
        d.setROI();
        d.discard_levels(overviewLevel);
        auto bm = d.bitmap();
        if (!bm) return std::fprintf(stderr, "%s\n", bm.error().c_str()), 1;
        alone = std::min(alone, since(t));
    }

    // 1b. Viewer creation to first overview and window image painted.
    double viewerFirst = 1e9, traceHeadersIn = 1e9;
    for (int r = 0; r < reps; ++r) {
        const auto t = Clock::now();
        const auto v = openViewer(path);
        v->show();
        sizeChart(*v);
        v->refreshNow();       // the deferred refresh now instead of 500 ms later
        v->chart().toImage();  // one full paint of the chart
        viewerFirst = std::min(viewerFirst, since(t));
        // Then the trace headers, parsed meanwhile on their own thread, and the times and
        // distances they bring.
        if (!v->waitForTraceHeaders()) return std::fprintf(stderr, "no trace headers\n"), 1;
        v->chart().toImage();
        traceHeadersIn = std::min(traceHeadersIn, since(t));
        if (r == 0)
            std::printf("viewer overview level %d (alone measured at %d), window level %d\n",
                        v->lastReductionNumber(), overviewLevel, v->zoomLevel());
    }
    std::printf(
        "opening (in process, both sides): open with the head of the header record + overview "
        "decode alone %.3f s; viewer to first images %.3f s; ratio %.2f (goal <= 1.3); viewer "
        "with its trace headers in %.3f s\n",
        alone, viewerFirst, viewerFirst / alone, traceHeadersIn);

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
