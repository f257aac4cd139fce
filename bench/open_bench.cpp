// Opening a long line: what the header record costs before the first pixel, on lines converted
// by segy2ordovik with its default options (10,000, 50,000 and 200,000 traces of 2,000
// samples, made once and cached in /tmp/ordovik-bench or ORDOVIK_BENCH_DIR).
//
//  1. Header load: the whole header record read from the file (readHeaderRecord) against
//     inflating the same sxml payload alone, each in a forked child of its own (so that peak
//     memory is the child's), best of --reps alternating runs. Besides the times, the child's
//     peak resident memory and the heap the records keep once loaded.
//  2. Whole processes on the 200,000-trace line: `ordovik info`, `nav`, `decode` (the
//     overview and a 1920x1080 window at full resolution) and `render` against the same
//     command on the same image without its sxml box, and the decodes against opj_decompress
//     and grk_decompress writing the same window, best of --reps alternating runs.
//
//   open_bench [--reps N] [--traces N[,N...]]
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_process.h"
#include "container/header_record_reader.h"
#include "container/jpeg2000_manage.h"
#include "container/xml_box.h"
#include "converted_lines.h"
#include "image/jp2_adapter.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = NAN;
    long peakKiB = 0;
    double keptMiB = NAN;  // heap kept after the work (the records), where measured
    bool ok = false;
};

// Runs `work` in a forked child: its time (measured in the child), the heap it left in use
// (returned by `work`, MiB) and the child's peak resident memory.
Run inChild(const std::function<double()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const auto t0 = Clock::now();
        const double kept = work();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%.6f %.3f\n", s, kept);
        _exit(write(fds[1], line, n) == n && !std::isnan(kept) ? 0 : 1);
    }
    close(fds[1]);
    char buf[64] = {};
    const ssize_t got = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    Run r;
    r.peakKiB = ru.ru_maxrss;
    r.ok = got > 0 && std::sscanf(buf, "%lf %lf", &r.seconds, &r.keptMiB) == 2 &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

Run process(const std::vector<std::string>& argv) {
    const ov::bench::Child c = ov::bench::run(argv);
    Run r;
    r.seconds = c.seconds;
    r.peakKiB = c.peakKiB;
    r.ok = c.status == 0;
    return r;
}

// Best time and lowest peak of several runs; one failed run fails them all.
void keepBest(Run& best, const Run& r, bool first) {
    if (!first && !best.ok) return;
    if (!r.ok) {
        best = Run{};
        return;
    }
    best.ok = true;
    best.seconds = std::isnan(best.seconds) ? r.seconds : std::min(best.seconds, r.seconds);
    best.peakKiB = best.peakKiB ? std::min(best.peakKiB, r.peakKiB) : r.peakKiB;
    best.keptMiB = r.keptMiB;
}

// Heap in use, the blocks malloc maps on their own (large arrays) included.
double heapMiB() {
    const auto m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1 << 20);
}

double loadRecord(const std::string& path) {
    const double before = heapMiB();
    auto r = ov::readHeaderRecord(path);
    if (!r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return NAN;
    }
    return heapMiB() - before;
}

double inflatePayload(const std::string& path) {
    ov::JPEG2000_Manage walker;
    if (!walker.open(path)) return NAN;
    auto text = ov::readXmlBoxDocument(walker, "sxml", walker.filestream());
    return text ? 0.0 : NAN;
}

std::string fmt(double v, const char* f = "%.3f") {
    if (std::isnan(v)) return "fail";
    char b[32];
    std::snprintf(b, sizeof b, f, v);
    return b;
}
std::string ratio(const Run& a, const Run& b) {
    return a.ok && b.ok ? fmt(a.seconds / b.seconds, "%.2f") : "-";
}
std::string mib(const Run& r) { return r.ok ? std::to_string(r.peakKiB / 1024) : "-"; }

}  // namespace

int main(int argc, char** argv) {
    int reps = 3;
    std::vector<int> sizes = {10000, 50000, 200000};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--traces") && i + 1 < argc) {
            sizes.clear();
            for (char* t = std::strtok(argv[++i], ","); t; t = std::strtok(nullptr, ","))
                sizes.push_back(std::atoi(t));
        } else {
            std::fprintf(stderr, "usage: open_bench [--reps N] [--traces N[,N...]]\n");
            return 2;
        }
    }
    // The lines are made in a child, so that this process stays small (a spawned program's
    // peak memory starts from its parent's size).
    std::vector<ov::bench::ConvertedLine> lines;
    for (int n : sizes) {
        if (const pid_t maker = fork(); maker == 0) {
            ov::bench::convertedLine(n);
            _exit(0);
        } else {
            int status = 0;
            waitpid(maker, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
        }
        ov::bench::ConvertedLine l;
        l.traces = n;
        l.samples = 2000;
        const std::string base =
            ov::bench::convertedLinesDir() + "/converted-" + std::to_string(n) + "x2000";
        l.ordovik = base + ".jp2";
        l.imageOnly = base + "-image.jp2";
        lines.push_back(l);
    }

    std::printf(
        "1. Header load: the whole header record against inflating its payload alone,\n"
        "   each in a forked child; best of %d alternating runs\n\n",
        reps);
    std::printf(
        "| traces | load s | inflate s | load/inflate | load peak MiB | inflate peak MiB |"
        " records MiB | load peak - records MiB |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const auto& l : lines) {
        Run load, inflate;
        for (int i = 0; i < reps; ++i) {
            keepBest(load, inChild([&] { return loadRecord(l.ordovik); }), i == 0);
            keepBest(inflate, inChild([&] { return inflatePayload(l.ordovik); }), i == 0);
        }
        std::printf("| %d | %s | %s | %s | %s | %s | %s | %s |\n", l.traces,
                    fmt(load.seconds).c_str(), fmt(inflate.seconds).c_str(),
                    ratio(load, inflate).c_str(), mib(load).c_str(), mib(inflate).c_str(),
                    fmt(load.keptMiB, "%.1f").c_str(),
                    load.ok ? fmt(load.peakKiB / 1024.0 - load.keptMiB, "%.1f").c_str() : "-");
        std::fflush(stdout);
    }

    const auto& big = lines.back();
    const std::string ordovik = std::string(ORDOVIK_BINARY_DIR) + "/src/cli/ordovik";
    const std::string dir = ov::bench::convertedLinesDir();
    const int threads = ov::Jp2Adapter::defaultThreads();
    const int W = big.traces, H = big.samples;
    const int overview =
        std::max(0, static_cast<int>(std::ceil(std::log2(std::max(W, H) / 1000.0))));
    const int x = W / 2, y = 400;
    std::printf(
        "\n2. Whole processes on the %d-trace line (%s) against the same on the image\n"
        "   alone (no sxml box), and the decodes against opj_decompress and\n"
        "   grk_decompress writing the same window; best of %d alternating runs, %d "
        "decode threads for all three\n\n",
        W, big.ordovik.c_str(), reps, threads);
    struct Command {
        std::string name;
        std::function<std::vector<std::string>(const std::string&)> argv;
        std::vector<std::string> opj, grk;  // empty: no peer
    };
    auto decodeArgs = [&](int level, int rx, int ry, int rw, int rh) {
        return [=](const std::string& f) {
            return std::vector<std::string>{ordovik,
                                            "decode",
                                            f,
                                            "--level",
                                            std::to_string(level),
                                            "--region",
                                            std::to_string(rx),
                                            std::to_string(ry),
                                            std::to_string(rw),
                                            std::to_string(rh),
                                            "--threads",
                                            std::to_string(threads),
                                            "--out",
                                            dir + "/open-bench.f32"};
        };
    };
    auto area = [](int rx, int ry, int rw, int rh) {
        return std::to_string(rx) + "," + std::to_string(ry) + "," + std::to_string(rx + rw) + "," +
               std::to_string(ry + rh);
    };
    const std::string out = dir + "/open-bench.rawl";
    std::vector<Command> commands = {
        {"info",
         [&](const std::string& f) {
             return std::vector<std::string>{ordovik, "info", f};
         },
         {},
         {}},
        {"nav",
         [&](const std::string& f) {
             return std::vector<std::string>{ordovik, "nav", f};
         },
         {},
         {}},
        {"decode overview @" + std::to_string(overview),
         decodeArgs(overview, 0, 0, W, H),
         {"opj_decompress", "-i", big.imageOnly, "-o", out, "-r", std::to_string(overview),
          "-threads", std::to_string(threads)},
         {"grk_decompress", "-i", big.imageOnly, "-o", out, "-r", std::to_string(overview), "-H",
          std::to_string(threads)}},
        {"decode 1920x1080 @0",
         decodeArgs(0, x, y, 1920, 1080),
         {"opj_decompress", "-i", big.imageOnly, "-o", out, "-r", "0", "-d", area(x, y, 1920, 1080),
          "-threads", std::to_string(threads)},
         {"grk_decompress", "-i", big.imageOnly, "-o", out, "-r", "0", "-d", area(x, y, 1920, 1080),
          "-H", std::to_string(threads)}},
        {"render 1600x600",
         [&](const std::string& f) {
             return std::vector<std::string>{ordovik, "render", f, dir + "/open-bench.png"};
         },
         {},
         {}},
    };
    std::printf(
        "| command | ours s | image alone s | ours/image | opj s | grk s | ours/opj | "
        "ours/grk | ours MiB | image alone MiB | opj MiB | grk MiB |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& c : commands) {
        Run ours, image, opj, grk;
        for (int i = 0; i < reps; ++i) {
            keepBest(ours, process(c.argv(big.ordovik)), i == 0);
            keepBest(image, process(c.argv(big.imageOnly)), i == 0);
            if (!c.opj.empty()) keepBest(opj, process(c.opj), i == 0);
            if (!c.grk.empty()) keepBest(grk, process(c.grk), i == 0);
        }
        auto t = [](const Run& r) { return r.ok ? fmt(r.seconds) : std::string("-"); };
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
                    c.name.c_str(), t(ours).c_str(), t(image).c_str(), ratio(ours, image).c_str(),
                    t(opj).c_str(), t(grk).c_str(), ratio(ours, opj).c_str(),
                    ratio(ours, grk).c_str(), mib(ours).c_str(), mib(image).c_str(),
                    mib(opj).c_str(), mib(grk).c_str());
        std::fflush(stdout);
    }
    std::printf(
        "\n(\"-\" where the command fails or has no peer: info, nav and render need the\n"
        "header record, so on the image alone they fail by design.)\n");
    return 0;
}
