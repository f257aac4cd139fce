// Saving the interpretation (the journaled hxml save) against its floor, measured in one run:
//
//   save   SaveHorizons of a 50-horizon document of 1,000,000 picks into a 200,000-trace line:
//          stamp, serialise, deflate, list the boxes, journal the old box (written and synced
//          with its folder), write the new box, cut and sync the file, remove the journal
//   floor  serialise + deflate + write + fsync of the same document to a new file
//
// and the save again on copies of the line with more bytes in front of the box (a padding box
// after the codestream: the save reads box headers only, so the time must not grow with them).
// Prints the fastest of several alternating runs of each, and the ratios (goal: 1.5 or less).
//
// Usage: hxml_save_bench [--runs N] [--pad MiB,MiB,...]   (default 5 runs; pads 0,256,1024)
// The lines are made once (a minute or so) and kept in $ORDOVIK_BENCH_DIR or /tmp/ordovik-bench.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_files.h"
#include "container/jpeg2000_manage.h"
#include "container/xml_codec.h"
#include "interpretation/horizon_saving.h"
#include "support/ordovik_file_builder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTraces = 200'000;
constexpr int kHorizons = 50;
constexpr int kPicks = 1'000'000;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Picks as a digitizer makes them: fractional trace positions and times in full precision.
ov::horizontoplevel benchDocument() {
    ov::InterpretationDocument d("line.jp2");
    const ov::DateTime now{638000000000000000, ov::DateTime::Zone::Utc, 0};
    for (int i = 0; i < kHorizons; ++i) {
        d.AddHorizon({"horizon " + std::to_string(i), "digitised by hand", "bench"}, now);
        auto& picks = d.horizons().back().picks;
        const int n = kPicks / kHorizons;
        for (int k = 0; k < n; ++k) {
            const double x = (k + 0.37) * (kTraces / double(n)) + i * 0.013;
            const double y = -(120 + i * 11.3 + 25 * std::sin(x / 997.0) + std::cos(k * 0.7) / 3);
            picks.push_back({k % 500 == 499, y, x});
        }
    }
    return d.horizon_master;
}

// The 8-byte header of a box with `contents` bytes after it.
std::string boxHeader(std::uint64_t contents, const char* type) {
    const auto length = std::uint32_t(contents + 8);
    return std::string{char(length >> 24), char(length >> 16), char(length >> 8), char(length)} +
           type;
}

std::string linePath(int padMiB) {
    return ov::bench::benchDir() + "/save-line-" + std::to_string(kTraces) +
           (padMiB ? "-pad" + std::to_string(padMiB) : "") + ".jp2";
}

bool syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The line without interpretation: 200,000 traces (short ones: the image size does not matter
// to the save, the header record of 200,000 trace headers is real).
bool makeBaseLine() {
    const std::string path = linePath(0);
    if (fs::exists(path)) return true;
    std::fprintf(stderr, "making %s ...\n", path.c_str());
    ov::test::OrdovikFileParams p;
    p.image.width = kTraces;
    p.image.height = 32;
    p.image.levels = 5;
    p.image.threads = 0;
    try {
        ov::test::buildOrdovikFile(path + ".part", p);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot make %s: %s\n", path.c_str(), e.what());
        return false;
    }
    fs::rename(path + ".part", path);
    return true;
}

// The base line with a padding box of `padMiB` after its codestream box.
bool makePaddedLine(int padMiB) {
    const std::string path = linePath(padMiB);
    if (fs::exists(path)) return true;
    std::fprintf(stderr, "making %s ...\n", path.c_str());
    ov::JPEG2000_Manage w;
    if (!w.open(linePath(0))) return false;
    const auto boxes = w.get_box_data();
    w.close();
    std::uint32_t cut = 0;
    for (const auto& b : boxes)
        if (b.box_label == "jp2c") cut = b.position + b.box_length;
    std::ifstream in(linePath(0), std::ios::binary);
    std::ofstream out(path + ".part", std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(1 << 22);
    auto copy = [&](std::uint64_t n) {
        while (n > 0 && in) {
            const auto chunk = std::min<std::uint64_t>(n, buffer.size());
            in.read(buffer.data(), std::streamsize(chunk));
            out.write(buffer.data(), in.gcount());
            n -= std::uint64_t(in.gcount());
        }
    };
    copy(cut);
    const std::uint64_t padBytes = std::uint64_t(padMiB) << 20;
    const std::string header = boxHeader(padBytes, "free");
    out.write(header.data(), 8);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = char(i * 7919 >> 5);
    for (std::uint64_t left = padBytes; left > 0;) {
        const auto chunk = std::min<std::uint64_t>(left, buffer.size());
        out.write(buffer.data(), std::streamsize(chunk));
        left -= chunk;
    }
    copy(UINT64_MAX);
    out.close();
    if (!out) return false;
    fs::rename(path + ".part", path);
    return true;
}

// Serialise + deflate + write + fsync of the document to a new file: what any save pays.
double floorRun(const ov::horizontoplevel& doc, const std::string& path) {
    const auto t = Clock::now();
    const std::string payload = ov::gzipCompress(ov::toXmlDocument(doc));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string header = boxHeader(payload.size(), "hxml");
    bool ok = fd >= 0 && ::write(fd, header.data(), 8) == 8;
    for (std::size_t done = 0; ok && done < payload.size();) {
        const ssize_t n = ::write(fd, payload.data() + done, payload.size() - done);
        ok = n > 0;
        done += ok ? std::size_t(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    const double ms = msSince(t);
    fs::remove(path);
    if (!ok) std::fprintf(stderr, "the floor could not write %s\n", path.c_str());
    return ms;
}

double saveRun(ov::InterpretationDocument& doc) {
    const auto t = Clock::now();
    auto saved = ov::SaveHorizons(doc);
    const double ms = msSince(t);
    if (!saved) std::fprintf(stderr, "%s\n", saved.error().c_str());
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::vector<int> pads = {0, 256, 1024};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--pad") && i + 1 < argc) {
            pads.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');)
                pads.push_back(std::atoi(item.c_str()));
        } else {
            std::fprintf(stderr, "usage: hxml_save_bench [--runs N] [--pad MiB,MiB,...]\n");
            return 2;
        }
    }
    fs::create_directories(ov::bench::benchDir());
    if (!makeBaseLine()) return 1;
    for (int pad : pads)
        if (!makePaddedLine(pad)) return 1;

    const ov::horizontoplevel record = benchDocument();
    const std::string payload = ov::gzipCompress(ov::toXmlDocument(record));
    std::printf("Document: %d horizons, %d picks; hxml box %.1f MB (gzip)\n", kHorizons, kPicks,
                payload.size() / 1e6);
    std::printf("%-30s %10s %10s %8s %14s\n", "line (bytes in front of box)", "save (ms)",
                "floor (ms)", "ratio", "save / first");
    double firstSave = 0;
    for (int pad : pads) {
        const std::string work = ov::bench::benchDir() + "/save-work.jp2";
        fs::copy_file(linePath(pad), work, fs::copy_options::overwrite_existing);
        if (!syncFile(work)) return 1;
        ov::InterpretationDocument doc(work, record);
        saveRun(doc);  // the first save appends; the timed ones replace a box of the same size
        ov::JPEG2000_Manage w;
        if (!w.open(work)) return 1;
        const auto front = w.get_box_data().back().position;
        w.close();
        double save = 1e300, floor = 1e300;
        for (int r = 0; r < runs; ++r) {
            save = std::min(save, saveRun(doc));
            floor = std::min(floor, floorRun(record, ov::bench::benchDir() + "/floor.hxml"));
        }
        fs::remove(work);
        if (pad == pads.front()) firstSave = save;
        char what[64];
        std::snprintf(what, sizeof what, "%d traces, %.0f MB", kTraces, front / 1e6);
        std::printf("%-30s %10.1f %10.1f %8.2f %14.2f%s\n", what, save, floor, save / floor,
                    save / firstSave, save / floor <= 1.5 ? "" : "  (goal: ratio 1.5 or less)");
    }
    std::printf(
        "Fastest of %d alternating runs each. ratio = save / floor; save / first = the\n"
        "save's time against the save on the first line (it should stay near 1 as the\n"
        "bytes in front of the box grow).\n",
        runs);
    return 0;
}
