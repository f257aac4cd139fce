// Decode benchmark: the section decoder against opj_decompress and grk_decompress on the same
// region and level, over a long line in three layouts, lossless and lossy.
//
//   decode_bench [--width W] [--reps N] [--make-only] [--threads T]
//
// The lines are made once (slow: minutes per file at the full width) and cached in
// /tmp/ordovik-bench (ORDOVIK_BENCH_DIR). Our side is measured twice: as a whole process
// (`ordovik decode` writing the window's amplitudes, like the tools writing theirs), which the
// ratios compare with the tools, and in process (a forked child that opens the file once and
// decodes N times: what every viewer refresh pays), shown beside it for what a window costs
// once the file is open. Peak memory is the maximum resident size reported by wait4, as
// /usr/bin/time -v does.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_files.h"
#include "bench_process.h"
#include "image/jp2_adapter.h"
#include "image/ordovik.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    const char* name;
    ov::Roi region;  // full resolution
    int level;
};

struct Measure {
    double seconds = NAN;  // best of the repetitions
    double first = NAN;    // the first decode of the process
    long peakKiB = 0;
    bool ok = false;
    int width = 0, height = 0;
};

std::vector<Case> casesFor(int width, int height) {
    const int overview = static_cast<int>(std::ceil(std::log2(std::max(width, height) / 1000.0)));
    const int wide = std::min(width, 40000);
    const int wideLevel = static_cast<int>(std::ceil(std::log2(wide / 1920.0)));
    return {
        {"overview", {0, 0, width, height}, std::max(0, overview)},
        {"wide view", {width / 2 - wide / 2, 0, wide, height}, std::max(0, wideLevel)},
        {"1920x1080 @1", {width / 2, 400, 3840, 2160}, 1},
        {"deep zoom @0", {width * 3 / 4, 1000, 1920, 1080}, 0},
    };
}

// Runs `reps` decodes of one case in a child; the child reports the best time via a pipe.
Measure ours(const std::string& path, const Case& c, int reps, int threads) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ov::ordovik d;
        d.setThreads(threads);
        double best = NAN, first = NAN;
        int w = 0, h = 0;
        if (d.open(path)) {
            for (int i = 0; i < reps; ++i) {
                d.roi = c.region;
                d.discard_levels(c.level);
                const auto t0 = Clock::now();
                auto window = d.get_current_window_data();
                const double s = std::chrono::duration<double>(Clock::now() - t0).count();
                if (!window) {
                    std::fprintf(stderr, "%s: %s\n", path.c_str(), window.error().c_str());
                    best = NAN;
                    break;
                }
                w = window->width, h = window->height;
                if (i == 0) first = s;
                best = std::isnan(best) ? s : std::min(best, s);
            }
        } else {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), d.last_error().c_str());
        }
        char line[128];
        const int n = std::snprintf(line, sizeof line, "%.6f %.6f %d %d\n", best, first, w, h);
        if (write(fds[1], line, n) != n) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    char buf[128] = {};
    ssize_t got = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    Measure m;
    if (got > 0 &&
        std::sscanf(buf, "%lf %lf %d %d", &m.seconds, &m.first, &m.width, &m.height) == 4 &&
        !std::isnan(m.seconds))
        m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    m.peakKiB = ru.ru_maxrss;
    return m;
}

Measure tool(const std::vector<std::string>& argv, int reps) {
    Measure m;
    for (int i = 0; i < reps; ++i) {
        const ov::bench::Child c = ov::bench::run(argv);
        if (c.status != 0) return Measure{};
        m.seconds = std::isnan(m.seconds) ? c.seconds : std::min(m.seconds, c.seconds);
        m.peakKiB = std::max(m.peakKiB, c.peakKiB);
        m.ok = true;
    }
    return m;
}

std::string area(const Case& c) {
    return std::to_string(c.region.x) + "," + std::to_string(c.region.y) + "," +
           std::to_string(c.region.x + c.region.width) + "," +
           std::to_string(c.region.y + c.region.height);
}

std::string fmtTime(const Measure& m) {
    if (!m.ok) return "fail";
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", m.seconds);
    return b;
}
std::string fmtMem(const Measure& m) {
    if (!m.ok) return "-";
    return std::to_string(m.peakKiB / 1024);
}
std::string ratio(const Measure& a, const Measure& b) {
    if (!a.ok || !b.ok) return "-";
    char s[32];
    std::snprintf(s, sizeof s, "%.2f", a.seconds / b.seconds);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    int width = ov::bench::benchWidth();
    int reps = 3;
    int threads = 0;
    bool makeOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--width") && i + 1 < argc) width = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) threads = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--make-only")) makeOnly = true;
        else {
            std::fprintf(
                stderr, "usage: decode_bench [--width W] [--reps N] [--threads T] [--make-only]\n");
            return 2;
        }
    }
    // Made in a child: a spawned tool's peak memory counts its parent's size at the spawn
    // (Linux keeps the high-water mark across exec), so the parent must stay small.
    if (const pid_t maker = fork(); maker == 0) {
        _exit(ov::bench::makeBenchFiles(width, true) ? 0 : 1);
    } else {
        int status = 0;
        waitpid(maker, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    if (makeOnly) return 0;
    const std::string ordovik = std::string(ORDOVIK_BINARY_DIR) + "/src/cli/ordovik";
    const int toolThreads = threads > 0 ? threads : ov::Jp2Adapter::defaultThreads();
    const auto cases = casesFor(width, ov::bench::kBenchHeight);
    std::printf(
        "line %d x %d, signed 16-bit; best of %d; times in s, peak memory in MiB; %d decode "
        "threads for all three\n\n",
        width, ov::bench::kBenchHeight, reps, toolThreads);
    std::printf(
        "ours: `ordovik decode` as a whole process, as the tools are (the ratios compare these);\n"
        "in-proc: our decode inside one open process, NOT a whole process (best of the\n"
        "repetitions; the first decode of the process in brackets)\n\n");
    std::printf(
        "| file | case | window | ours s | in-proc s | opj s | grk s | ours/opj | ours/grk | ours "
        "MiB | opj MiB | grk MiB |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& f : ov::bench::benchFiles(width)) {
        for (const auto& c : cases) {
            const Measure a = ours(f.path, c, reps, toolThreads);
            const std::string out = ov::bench::benchDir() + "/out.rawl";
            const Measure p =
                tool({ordovik, "decode", f.path, "--level", std::to_string(c.level), "--region",
                      std::to_string(c.region.x), std::to_string(c.region.y),
                      std::to_string(c.region.width), std::to_string(c.region.height), "--threads",
                      std::to_string(toolThreads), "--out", ov::bench::benchDir() + "/out.f32"},
                     reps);
            const Measure o =
                tool({"opj_decompress", "-i", f.path, "-o", out, "-r", std::to_string(c.level),
                      "-d", area(c), "-threads", std::to_string(toolThreads)},
                     reps);
            const Measure g =
                tool({"grk_decompress", "-i", f.path, "-o", out, "-r", std::to_string(c.level),
                      "-d", area(c), "-H", std::to_string(toolThreads)},
                     reps);
            char first[32];
            std::snprintf(first, sizeof first, " (%.3f)", a.first);
            std::printf(
                "| %s %s | %s | %dx%d @%d | %s | %s%s | %s | %s | %s | %s | %s | %s | %s |\n",
                f.layout.c_str(), f.lossless ? "lossless" : "lossy", c.name, a.width, a.height,
                c.level, fmtTime(p).c_str(), fmtTime(a).c_str(), a.ok ? first : "",
                fmtTime(o).c_str(), fmtTime(g).c_str(), ratio(p, o).c_str(), ratio(p, g).c_str(),
                fmtMem(p).c_str(), fmtMem(o).c_str(), fmtMem(g).c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}
