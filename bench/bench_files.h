#pragma once
// The large lines the decode benchmark runs on, made once by the test support and cached in
// /tmp/ordovik-bench (never in the tree): 200,000 x 3,000 signed 16-bit by default, in three
// layouts, lossless and about 8:1 lossy. ORDOVIK_BENCH_WIDTH sets another width.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ordovik_file_builder.h"

namespace ov::bench {

struct BenchFile {
    std::string layout;  // "single", "precincts", "tiled"
    bool lossless;
    std::string path;
};

inline int benchWidth() {
    const char* w = std::getenv("ORDOVIK_BENCH_WIDTH");
    return w ? std::atoi(w) : 200000;
}
constexpr int kBenchHeight = 3000;

inline std::string benchDir() {
    const char* d = std::getenv("ORDOVIK_BENCH_DIR");
    return d ? d : "/tmp/ordovik-bench";
}

inline test::OrdovikFileParams benchParams(const std::string& layout, bool lossless, int width) {
    test::OrdovikFileParams p;
    p.image.width = width;
    p.image.height = kBenchHeight;
    p.image.precision = 16;
    p.image.isSigned = true;
    p.image.levels = 8;  // overview of a 200,000-trace line near 1000 samples wide
    p.image.lossless = lossless;
    p.image.compressionRatio = 8;
    p.image.threads = 0;
    p.image.noise = 0.03;
    if (layout == "precincts") {
        p.image.precincts.assign(9, {256, 256});
        p.image.plt = true;
        p.image.tlm = true;
    } else if (layout == "tiled") {
        p.image.tileWidth = p.image.tileHeight = 1024;
        p.image.tlm = true;
    }
    p.traces.traceIntervalMs = 125;
    return p;
}

inline std::vector<BenchFile> benchFiles(int width) {
    std::vector<BenchFile> files;
    for (const char* layout : {"single", "precincts", "tiled"})
        for (bool lossless : {true, false})
            files.push_back({layout, lossless,
                             benchDir() + "/line-" + std::to_string(width) + "-" + layout +
                                 (lossless ? "-lossless" : "-lossy") + ".jp2"});
    return files;
}

// Encodes the images that are missing (the long part, hours for the full width), each under a
// temporary name then renamed, so an interrupted run leaves nothing half made.
inline bool makeBenchImages(int width, bool verbose) {
    std::filesystem::create_directories(benchDir());
    for (const auto& f : benchFiles(width)) {
        const std::string image = f.path + ".image";
        if (std::filesystem::exists(f.path) || std::filesystem::exists(image)) continue;
        if (verbose) std::fprintf(stderr, "encoding %s ...\n", image.c_str());
        auto r =
            test::writeSectionJp2(image + ".part", benchParams(f.layout, f.lossless, width).image);
        if (!r) {
            std::fprintf(stderr, "%s\n", r.error().c_str());
            return false;
        }
        std::filesystem::rename(image + ".part", image);
    }
    return true;
}

// Makes the Ordovik files that are missing from their encoded images.
inline bool makeBenchFiles(int width, bool verbose) {
    if (!makeBenchImages(width, verbose)) return false;
    for (const auto& f : benchFiles(width)) {
        if (std::filesystem::exists(f.path)) continue;
        if (verbose) std::fprintf(stderr, "making %s ...\n", f.path.c_str());
        const std::string tmp = f.path + ".part";
        try {
            auto p = benchParams(f.layout, f.lossless, width);
            p.imageFrom = f.path + ".image";
            test::buildOrdovikFile(tmp, p);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot make %s: %s\n", f.path.c_str(), e.what());
            return false;
        }
        std::filesystem::rename(tmp, f.path);
        std::filesystem::remove(f.path + ".image");  // the Ordovik file holds the same image
    }
    return true;
}

}  // namespace ov::bench
