// What the tie-lines window adds to the tie-line search: the same lines of 100,000 traces added
// to a 200,000-trace reference once through the search alone (reading the file included) and
// once through the window of a viewer on the reference (the search, the plan view, the marks on
// the viewer's chart and both repaints), alternately in one run. Prints the medians and their
// ratio. Uses the files `tie_lines_bench --files N` makes in /tmp/ordovik-bench/ties.
//
//   tie_lines_gui [--files N]   (default 10; at most the number of files made)
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/interpretation/main_display_window.h"
#include "gui/viewer/ordovik_viewer.h"
#include "interpretation/tie_line_file.h"
#include "interpretation/tie_line_set.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int files = 10;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--files") && i + 1 < argc) files = std::atoi(argv[++i]);
        else {
            std::printf("Usage: tie_lines_gui [--files N]\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string dir = "/tmp/ordovik-bench/ties";
    const std::string ref = dir + "/reference-200000.jp2";
    std::vector<std::string> paths;
    for (int k = 0; k < files; ++k) {
        const std::string p = dir + "/line-" + std::to_string(k) + "-100000.jp2";
        if (!std::filesystem::exists(p)) break;
        paths.push_back(p);
    }
    if (!std::filesystem::exists(ref) || paths.empty()) {
        std::fprintf(stderr, "make the lines first: tie_lines_bench --files %d\n", files);
        return 1;
    }
    auto refFile = ov::readTieLineFile(ref);
    if (!refFile) return std::fprintf(stderr, "%s\n", refFile.error().c_str()), 1;
    ov::TieLineSet set(refFile->header, ref);
    auto viewer = ov::ORDOVIK_viewer::open(QString::fromStdString(ref));
    if (!viewer) return std::fprintf(stderr, "%s\n", viewer.error().c_str()), 1;
    (*viewer)->resize(1600, 600);
    (*viewer)->show();
    (*viewer)->refreshNow();
    ov::MainDisplayWindow& window = (*viewer)->tieLinesWindow();
    window.show();

    std::vector<double> core, gui;
    for (const std::string& path : paths) {
        auto t0 = Clock::now();
        auto r = set.addLine(path);
        core.push_back(msSince(t0));
        if (!r || r->status != ov::AddLineStatus::Intersecting)
            return std::fprintf(stderr, "%s did not cross\n", path.c_str()), 1;
        t0 = Clock::now();
        window.addLines({QString::fromStdString(path)});
        gui.push_back(msSince(t0));
    }
    if (window.intersectingEntries().size() != static_cast<qsizetype>(paths.size()))
        return std::fprintf(stderr, "the window did not list every line\n"), 1;
    const double c = median(core), g = median(gui);
    std::printf("per added line of 100,000 traces (medians of %zu):\n", paths.size());
    std::printf("  tie-line search alone (read, track, crossings, horizons): %8.1f ms\n", c);
    std::printf("  through the window (the same, drawn and repainted):        %8.1f ms\n", g);
    std::printf("  window / search: %.2f\n", g / c);
    return 0;
}
