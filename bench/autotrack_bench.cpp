// Horizon tracking benchmark: the sea floor of a 100,000-trace line tracked from one seed in the
// middle, against the floor measured in the same run: decoding, with the same decoder and in
// the same 1024-trace bands, every row of the line the tracking needs (the rows within the
// tracker's reach of its picks). The ratio is tracking / floor.
//
//   autotrack_bench [--width W] [--height H] [--reps N] [--threads T]
//
// The line is made once (a minute or two) and cached in /tmp/ordovik-bench (ORDOVIK_BENCH_DIR):
// signed 16-bit, lossless, 1024-sample tiles as segy2ordovik makes them. Each measurement runs
// in a forked child that opens the file and does its work: "work" is the time after the
// opening (which reads every trace header, the same for both), "process" the child's whole life
// as the parent sees it, "process CPU" its user and system time (steadier than the clock on a
// busy machine); peak memory is the child's maximum resident size.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_files.h"
#include "image/ordovik.h"
#include "interpretation/auto_tracker.h"
#include "segy/segy_converter.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBand = 1024;

struct Chunk {
    int x0, x1, y0, y1;  // traces [x0, x1), rows [y0, y1)
};

struct Measure {
    double work = NAN, process = NAN;
    double cpu = NAN;  // the child's user and system time
    long peakKiB = 0;
    std::size_t picks = 0;
    int bands = 0;
    bool ok = false;
};

ov::test::OrdovikFileParams lineParams(int width, int height) {
    ov::test::OrdovikFileParams p;
    p.image.width = width;
    p.image.height = height;
    p.image.precision = 16;
    p.image.isSigned = true;
    p.image.levels = ov::defaultWaveletLevels(width, height);
    p.image.tileWidth = p.image.tileHeight = kBand;
    p.image.tlm = true;
    p.image.threads = 0;
    p.image.noise = 0.03;
    p.traces.traceIntervalMs = 125;
    p.traces.sampleIntervalUs = 100;
    return p;
}

std::string linePath(int width, int height) {
    return ov::bench::benchDir() + "/autotrack-" + std::to_string(width) + "x" +
           std::to_string(height) + ".jp2";
}

bool makeLine(int width, int height) {
    const std::string path = linePath(width, height);
    if (std::filesystem::exists(path)) return true;
    std::filesystem::create_directories(ov::bench::benchDir());
    std::fprintf(stderr, "making %s ...\n", path.c_str());
    try {
        ov::test::buildOrdovikFile(path + ".part", lineParams(width, height));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot make %s: %s\n", path.c_str(), e.what());
        return false;
    }
    std::filesystem::rename(path + ".part", path);
    return true;
}

// The sea floor's row at a trace: the strongest sample in the upper part of the section.
int seaFloorRow(const ov::test::SectionParams& p, int trace) {
    int best = 0;
    std::int32_t top = 0;
    for (int r = 0; r < p.height / 2; ++r) {
        const std::int32_t v = ov::test::sectionSample(p, trace, r);
        if (v > top) top = v, best = r;
    }
    return best;
}

// Runs `work` on the line, opened by a decoder, in a child that writes its report (a line of
// text) to the pipe. Empty (with the reason on stderr) when the child failed.
template <class Work>
std::string inChild(const char* what, const std::string& path, int threads, Work work, Measure& m) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ov::ordovik decoder;
        decoder.setThreads(threads);
        const std::string report =
            decoder.open(path) ? work(decoder) : "error " + decoder.last_error();
        if (write(fds[1], report.data(), report.size()) != ssize_t(report.size())) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    m.process = std::chrono::duration<double>(Clock::now() - t0).count();
    m.peakKiB = ru.ru_maxrss;
    m.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    m.ok =
        WIFEXITED(status) && WEXITSTATUS(status) == 0 && !out.empty() && out.rfind("error", 0) != 0;
    if (!m.ok) {
        std::fprintf(stderr, "%s: %s\n", what, out.empty() ? "the child failed" : out.c_str());
        return {};
    }
    return out;
}

// Tracks the sea floor; reports the work time, picks, bands and the rows each band needed.
Measure track(const std::string& path, int seedTrace, int seedRow, int threads,
              std::vector<Chunk>* chunks) {
    Measure m;
    const std::string report = inChild(
        "tracking", path, threads,
        [&](ov::ordovik& decoder) -> std::string {
            const auto scale =
                ov::SectionTimeScale::fromHeader(&*decoder.ordovik_hdr, decoder.height());
            const auto t0 = Clock::now();
            auto r = ov::autoTrack(decoder, scale, {seedTrace, scale.rowToMs(seedRow)}, {});
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            if (!r) return "error " + r.error();
            std::string out = std::to_string(s) + " " + std::to_string(r->picks.size()) + " " +
                              std::to_string(r->bandsDecoded) + "\n";
            // Per band of the line, the rows within the tracker's reach of its picks.
            for (std::size_t i = 0; i < r->picks.size();) {
                const int band = r->picks[i].trace / kBand;
                double lo = 1e300, hi = -1e300;
                int x0 = r->picks[i].trace, x1 = x0;
                for (; i < r->picks.size() && r->picks[i].trace / kBand == band; ++i) {
                    lo = std::min(lo, r->picks[i].row), hi = std::max(hi, r->picks[i].row);
                    x1 = r->picks[i].trace + 1;
                }
                const int y0 = std::max(0, int(std::floor(lo)) - r->reachRows);
                const int y1 = std::min(decoder.height(), int(std::ceil(hi)) + r->reachRows + 1);
                out += std::to_string(x0) + " " + std::to_string(x1) + " " + std::to_string(y0) +
                       " " + std::to_string(y1) + "\n";
            }
            return out;
        },
        m);
    if (!m.ok) return m;
    std::sscanf(report.c_str(), "%lf %zu %d", &m.work, &m.picks, &m.bands);
    if (chunks) {
        chunks->clear();
        const char* p = std::strchr(report.c_str(), '\n');
        Chunk c;
        while (p && std::sscanf(p + 1, "%d %d %d %d", &c.x0, &c.x1, &c.y0, &c.y1) == 4) {
            chunks->push_back(c);
            p = std::strchr(p + 1, '\n');
        }
    }
    return m;
}

// Decodes the rows the tracking needed, band by band, with the same decoder.
Measure floorDecode(const std::string& path, const std::vector<Chunk>& chunks, int threads) {
    Measure m;
    const std::string report = inChild(
        "floor", path, threads,
        [&](ov::ordovik& decoder) -> std::string {
            const auto t0 = Clock::now();
            for (const auto& c : chunks) {
                decoder.roi = {c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0};
                decoder.discard_levels(0);
                if (auto w = decoder.get_current_window_data(); !w) return "error " + w.error();
            }
            return std::to_string(std::chrono::duration<double>(Clock::now() - t0).count());
        },
        m);
    if (!m.ok) return m;
    m.work = std::stod(report);
    m.bands = int(chunks.size());
    return m;
}

void keepBest(Measure& best, const Measure& m) {
    if (!m.ok) return;
    if (!best.ok) {
        best = m;
        return;
    }
    best.work = std::min(best.work, m.work);
    best.process = std::min(best.process, m.process);
    best.cpu = std::min(best.cpu, m.cpu);
    best.peakKiB = std::max(best.peakKiB, m.peakKiB);
}

}  // namespace

int main(int argc, char** argv) {
    int width = 100000, height = 1000, reps = 3, threads = 0;
    for (int i = 1; i < argc; ++i) {
        const auto next = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (!std::strcmp(argv[i], "--width")) width = next();
        else if (!std::strcmp(argv[i], "--height")) height = next();
        else if (!std::strcmp(argv[i], "--reps")) reps = std::max(1, next());
        else if (!std::strcmp(argv[i], "--threads")) threads = next();
        else {
            std::fprintf(stderr,
                         "usage: autotrack_bench [--width W] [--height H] [--reps N] "
                         "[--threads T]\n");
            return 2;
        }
    }
    if (width < 2 || height < 64) return 2;
    // Made in a child, so that the measured children do not inherit the encoder's memory.
    if (const pid_t maker = fork(); maker == 0) {
        _exit(makeLine(width, height) ? 0 : 1);
    } else {
        int status = 0;
        waitpid(maker, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    const std::string path = linePath(width, height);
    const int seedTrace = width / 2;
    const int seedRow = seaFloorRow(lineParams(width, height).image, seedTrace);

    std::vector<Chunk> chunks;
    Measure tracking, floor;
    keepBest(tracking, track(path, seedTrace, seedRow, threads, &chunks));
    if (!tracking.ok || chunks.empty()) return 1;
    for (int i = 0; i < reps; ++i) {
        keepBest(floor, floorDecode(path, chunks, threads));
        if (i > 0) keepBest(tracking, track(path, seedTrace, seedRow, threads, nullptr));
    }
    if (!floor.ok) return 1;
    std::uint64_t floorSamples = 0;
    int y0 = height, y1 = 0;
    for (const auto& c : chunks) {
        floorSamples += std::uint64_t(c.x1 - c.x0) * (c.y1 - c.y0);
        y0 = std::min(y0, c.y0), y1 = std::max(y1, c.y1);
    }
    std::printf(
        "line %d x %d, signed 16-bit lossless, %d-sample tiles; seed trace %d row %d; "
        "best of %d\n",
        width, height, kBand, seedTrace, seedRow, reps);
    std::printf("tracking: %zu picks, %d bands decoded\n", tracking.picks, tracking.bands);
    std::printf("floor: %zu bands, rows %d..%d, %.1f M samples\n\n", chunks.size(), y0, y1 - 1,
                floorSamples / 1e6);
    std::printf("| | work s | process s | process CPU s | peak MiB |\n|---|---|---|---|---|\n");
    std::printf("| tracking | %.3f | %.3f | %.3f | %ld |\n", tracking.work, tracking.process,
                tracking.cpu, tracking.peakKiB / 1024);
    std::printf("| floor (decoding the band it needs) | %.3f | %.3f | %.3f | %ld |\n", floor.work,
                floor.process, floor.cpu, floor.peakKiB / 1024);
    std::printf(
        "\nratio tracking / floor: work %.2f, process %.2f, process CPU %.2f (goal: 1.5 or "
        "less)\n",
        tracking.work / floor.work, tracking.process / floor.process, tracking.cpu / floor.cpu);
    return 0;
}
