// Adding lines to the tie-line search of a long reference line: 50 north-south lines of
// 100,000 traces across a 200,000-trace east-west reference, as the tie-lines window adds the
// files a user chooses. Prints the time per added line, where it goes (building and simplifying
// the track, which reads every trace, against the crossing search, which sees only the
// simplified tracks), how each part grows with the raw trace counts and with the simplified
// lengths, and what the bounding-box test saves against testing every segment pair (same
// tracks, same run). With --files N it also adds N lines from Ordovik files on disk, made once
// in /tmp/ordovik-bench/ties, so the figure a user waits for (reading the header record
// included) is there too.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "interpretation/douglas_peucker.h"
#include "interpretation/planar_frame.h"
#include "interpretation/tie_line_crossings.h"
#include "interpretation/tie_line_set.h"
#include "interpretation/tie_line_track.h"
#include "support/ordovik_file_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Metres east and north of 17.1 N, 91.6 W, to degrees (a local frame is plenty here).
constexpr double kLat0 = 17.1, kLon0 = -91.6;
constexpr double kNorthPerDegree = 110649.0;
const double kEastPerDegree = 111320.0 * std::cos(kLat0 * std::numbers::pi / 180);

// GPS-like jitter: deterministic, within +-0.4 m.
double jitter(std::uint64_t i, std::uint64_t salt) {
    std::uint64_t x = i * 0x9E3779B97F4A7C15ull + salt;
    x = (x ^ (x >> 31)) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return (static_cast<double>(x >> 11) / 9007199254740992.0 - 0.5) * 0.8;
}

using Track = std::function<std::pair<double, double>(int)>;  // trace -> (east, north) metres

// A header record holding only what the track is built from: positions in thousandths of an
// arc-second, scalar and units on the first trace.
ov::JPEG2000_SEGY positionsOnly(int n, const Track& at) {
    ov::JPEG2000_SEGY r;
    r.FileInfo.emplace();
    r.FileInfo->file_name = "bench.seg";
    r.FileInfo->bounding_box.emplace();
    r.FileInfo->bounding_box->number_of_traces = static_cast<std::uint32_t>(n);
    r.FileInfo->bounding_box->maximum_trace_time = 100;
    r.FileInfo->input_file_contents.emplace();
    auto& traces = r.FileInfo->input_file_contents->segy_contents.emplace().binary_trace;
    traces.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto [e, nn] = at(i);
        ov::BinaryTrace& t = traces[static_cast<std::size_t>(i)];
        t.tx_x = static_cast<std::int32_t>(std::lround((kLon0 + e / kEastPerDegree) * 3600e3));
        t.tx_y = static_cast<std::int32_t>(std::lround((kLat0 + nn / kNorthPerDegree) * 3600e3));
        t.tx_xSpecified = t.tx_ySpecified = true;
    }
    traces[0].scalar_multiplier_7172 = -1000;
    traces[0].coordinate_units = 2;
    return r;
}

// The reference: 200 km east at 1 m a trace, meandering 300 m over 40 km.
Track reference(int n) {
    return [n](int i) {
        const double s = 200000.0 * i / n;
        return std::pair{s + jitter(i, 1),
                         300 * std::sin(2 * std::numbers::pi * s / 40000) + jitter(i, 2)};
    };
}

// Line k: north-south across the reference at 2 km + 3.9 km k, 100 km long whatever the trace
// count, meandering `amplitude` metres over `wavelength`.
Track crossingLine(int k, int n, double amplitude = 150, double wavelength = 25000) {
    return [=](int i) {
        const double s = 100000.0 * i / n;
        const double east = 2000 + 3900.0 * k +
                            amplitude * std::sin(2 * std::numbers::pi * s / wavelength + k) +
                            jitter(i, 3 + k);
        return std::pair{east, s - 50000 + jitter(i, 1000 + k)};
    };
}

struct Stats {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double median() {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double mean() const {
        double s = 0;
        for (double x : v) s += x;
        return v.empty() ? 0 : s / v.size();
    }
};

// The simplified track of a record in the reference's frame, and the time it took.
ov::TieLineTrack simplified(const ov::JPEG2000_SEGY& r, const ov::PlanarFrame& frame, double& ms) {
    const auto t0 = Clock::now();
    ov::TieLineTrack t = ov::GetPoints(r);
    frame.place(t.points);
    t.points = ov::dp::DouglasPeuckerReduction(t.points, ov::kTieLineTolerance);
    ms = msSince(t0);
    return t;
}

double crossingMs(const ov::TieLineTrack& line, const ov::TieLineTrack& ref, bool allPairs,
                  std::size_t& found) {
    // Repeated to lift short times above the clock's grain; the fastest of three rounds.
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        int reps = 0;
        const auto t0 = Clock::now();
        do {
            const auto c = allPairs ? ov::FindIntersectionsAllPairs(line, ref)
                                    : ov::FindIntersections(line, ref);
            found = c.lineintercepts.size();
            ++reps;
        } while (msSince(t0) < 20);
        best = std::min(best, msSince(t0) / reps);
    }
    return best;
}

int addFromFiles(int files, int referenceTraces) {
    const std::string dir = "/tmp/ordovik-bench/ties";
    std::filesystem::create_directories(dir);
    auto fileOf = [&](const std::string& name, int n, const Track& at) {
        const std::string path = dir + "/" + name;
        if (std::filesystem::exists(path)) return path;
        std::fprintf(stderr, "making %s ...\n", path.c_str());
        ov::test::OrdovikFileParams p;
        p.image.width = n;
        p.image.height = 8;
        p.image.levels = 2;
        p.traces.coordinateUnits = 2;
        p.traces.coordinateScalar = -1000;
        p.traces.positionAt = [&at](int i) {
            const auto [e, nn] = at(i);
            return std::pair{kLon0 + e / kEastPerDegree, kLat0 + nn / kNorthPerDegree};
        };
        ov::test::buildOrdovikFile(path + ".part", p);
        std::filesystem::rename(path + ".part", path);
        return path;
    };
    const std::string ref = fileOf("reference-" + std::to_string(referenceTraces) + ".jp2",
                                   referenceTraces, reference(referenceTraces));
    std::vector<std::string> paths;
    for (int k = 0; k < files; ++k)
        paths.push_back(
            fileOf("line-" + std::to_string(k) + "-100000.jp2", 100000, crossingLine(k, 100000)));
    auto t0 = Clock::now();
    auto refFile = ov::readTieLineFile(ref);
    if (!refFile) {
        std::fprintf(stderr, "%s\n", refFile.error().c_str());
        return 1;
    }
    ov::TieLineSet set(refFile->header, ref);
    std::printf("\nFrom files: the reference read and its track made in %.0f ms\n", msSince(t0));
    Stats read, add;
    for (const std::string& path : paths) {
        t0 = Clock::now();
        auto f = ov::readTieLineFile(path);
        read.add(msSince(t0));
        if (!f) return std::fprintf(stderr, "%s\n", f.error().c_str()), 1;
        t0 = Clock::now();
        auto r = set.addLine(path, *f);
        add.add(msSince(t0));
        if (!r || r->status != ov::AddLineStatus::Intersecting) {
            std::fprintf(stderr, "%s did not cross\n", path.c_str());
            return 1;
        }
    }
    std::printf(
        "  per added line of 100,000 traces: %.0f ms in all, of which reading the file (header "
        "record) %.0f ms and the tie-line work %.1f ms (medians of %d)\n",
        read.median() + add.median(), read.median(), add.median(), files);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--files") && i + 1 < argc) files = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--help")) {
            std::printf("Usage: tie_lines_bench [--files N]\n");
            return 0;
        } else return std::fprintf(stderr, "unknown argument %s\n", argv[i]), 2;
    }
    constexpr int kReferenceTraces = 200000, kLines = 50, kLineTraces = 100000;

    const ov::JPEG2000_SEGY referenceRecord =
        positionsOnly(kReferenceTraces, reference(kReferenceTraces));
    auto t0 = Clock::now();
    ov::TieLineSet set(referenceRecord, "ref.jp2");
    const double referenceMs = msSince(t0);
    std::printf(
        "Reference of %d traces: track made and simplified to %zu points in %.0f ms "
        "(once per viewer)\n",
        kReferenceTraces, set.referenceTrack().points.size(), referenceMs);

    // 1. Adding 50 lines, as the window does (records already read).
    Stats perLine, trackMs, searchMs;
    std::size_t simplifiedPoints = 0;
    for (int k = 0; k < kLines; ++k) {
        const ov::JPEG2000_SEGY r = positionsOnly(kLineTraces, crossingLine(k, kLineTraces));
        const ov::TieLineFile file{r, std::nullopt, std::nullopt};
        t0 = Clock::now();
        auto added = set.addLine("line" + std::to_string(k) + ".jp2", file);
        perLine.add(msSince(t0));
        if (!added || added->status != ov::AddLineStatus::Intersecting) {
            std::fprintf(stderr, "line %d did not cross the reference\n", k);
            return 1;
        }
        double ms;
        const ov::TieLineTrack t = simplified(r, set.frame(), ms);
        trackMs.add(ms);
        simplifiedPoints += t.points.size();
        std::size_t found;
        searchMs.add(crossingMs(t, set.referenceTrack(), false, found));
    }
    std::printf("\nAdding %d lines of %d traces: %.1f ms per line (median %.1f), %.2f s in all\n",
                kLines, kLineTraces, perLine.mean(), perLine.median(),
                perLine.mean() * kLines / 1000);
    std::printf(
        "  of which: track built and simplified (reads every trace) %.1f ms, crossing "
        "search %.3f ms; %zu points per simplified line on average\n",
        trackMs.median(), searchMs.median(), simplifiedPoints / kLines);

    // 2. Growth with the raw trace counts: the same 100 km lines sampled more or less densely.
    std::printf("\nSame lines, more traces (simplified lengths stay):\n");
    std::printf("  %10s %12s %14s %14s\n", "traces", "simplified", "track (ms)", "search (ms)");
    for (int n : {25000, 50000, 100000, 200000, 400000}) {
        const auto r = positionsOnly(n, crossingLine(7, n));
        double ms = 1e300, once;
        ov::TieLineTrack t;
        for (int round = 0; round < 3; ++round) {
            t = simplified(r, set.frame(), once);
            ms = std::min(ms, once);
        }
        std::size_t found;
        const double search = crossingMs(t, set.referenceTrack(), false, found);
        std::printf("  %10d %12zu %14.1f %14.3f\n", n, t.points.size(), ms, search);
    }

    // 3. Growth with the simplified lengths: 100,000 traces that wind more and more.
    std::printf(
        "\nSame trace count (%d), tracks that wind more (simplified lengths grow), "
        "boxes against every segment pair:\n",
        kLineTraces);
    std::printf("  %12s %12s %14s %16s %8s\n", "simplified", "crossings", "boxes (ms)",
                "all pairs (ms)", "ratio");
    for (double wavelength : {25000.0, 5000.0, 1000.0, 250.0, 80.0}) {
        const auto r = positionsOnly(kLineTraces, crossingLine(7, kLineTraces, 150, wavelength));
        double ms;
        const ov::TieLineTrack t = simplified(r, set.frame(), ms);
        std::size_t found, foundAll;
        const double boxes = crossingMs(t, set.referenceTrack(), false, found);
        const double all = crossingMs(t, set.referenceTrack(), true, foundAll);
        if (found != foundAll) {
            std::fprintf(stderr, "the box test changed the crossings (%zu against %zu)\n", found,
                         foundAll);
            return 1;
        }
        std::printf("  %12zu %12zu %14.3f %16.3f %8.1f\n", t.points.size(), found, boxes, all,
                    all / boxes);
    }
    if (files > 0) return addFromFiles(files, kReferenceTraces);
    return 0;
}
