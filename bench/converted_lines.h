#pragma once
// Long lines as users have them: synthetic SEG-Y (a sea floor, layers and noise; trace times,
// positions and water depths in every trace header) converted by segy2ordovik with its default
// options, so that image layout and header record are the converter's. Made once and cached in
// /tmp/ordovik-bench (ORDOVIK_BENCH_DIR): the Ordovik file, and the same file without its sxml
// box (the image alone, for decodes that the header record must not slow down).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/bytes.h"
#include "segy/segy_converter.h"
#include "support/segy_builder.h"
#include "synthetic_section.h"

namespace ov::bench {

inline std::string convertedLinesDir() {
    const char* d = std::getenv("ORDOVIK_BENCH_DIR");
    return d ? d : "/tmp/ordovik-bench";
}

struct ConvertedLine {
    int traces = 0;
    int samples = 0;
    std::string ordovik;    // the converted file
    std::string imageOnly;  // the same bytes up to the end of the codestream box
};

inline double convertedLineAmplitude(int t, int s) {
    return syntheticAmplitude(t, s, 400, 60, 700);
}

// Copies `from` up to the end of its codestream box (jp2c) into `to`.
inline bool writeImageOnly(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::uint64_t pos = 0, end = 0;
    for (int guard = 0; guard < 100 && in; ++guard) {
        unsigned char h[16];
        in.seekg(static_cast<std::streamoff>(pos));
        if (!in.read(reinterpret_cast<char*>(h), 8)) break;
        std::uint64_t length = readBigEndian<std::uint32_t>(h);
        if (length == 1) {
            if (!in.read(reinterpret_cast<char*>(h + 8), 8)) break;
            length = readBigEndian<std::uint64_t>(h + 8);
        }
        if (length == 0) break;
        pos += length;
        if (std::string(reinterpret_cast<char*>(h + 4), 4) == "jp2c") {
            end = pos;
            break;
        }
    }
    if (end == 0) return false;
    std::ofstream out(to + ".part", std::ios::binary | std::ios::trunc);
    in.clear();
    in.seekg(0);
    std::string buffer(1 << 20, '\0');
    for (std::uint64_t left = end; left > 0;) {
        const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size()));
        if (!in.read(buffer.data(), n) || !out.write(buffer.data(), n)) return false;
        left -= static_cast<std::uint64_t>(n);
    }
    out.close();
    std::filesystem::rename(to + ".part", to);
    return true;
}

// The line of `traces` x `samples` (int16), made when missing (minutes for 200,000 traces).
inline ConvertedLine convertedLine(int traces, int samples = 2000, bool verbose = true) {
    namespace fs = std::filesystem;
    ConvertedLine line;
    line.traces = traces;
    line.samples = samples;
    const std::string base = convertedLinesDir() + "/converted-" + std::to_string(traces) + "x" +
                             std::to_string(samples);
    line.ordovik = base + ".jp2";
    line.imageOnly = base + "-image.jp2";
    fs::create_directories(convertedLinesDir());
    if (!fs::exists(line.ordovik)) {
        const std::string segy = base + ".sgy";
        if (verbose) std::fprintf(stderr, "making %s (once) ...\n", line.ordovik.c_str());
        test::SyntheticSegy s;
        s.format = 3;
        s.traces = traces;
        s.samples = samples;
        s.intervalUsec = 100;
        s.textLines = {"C 1 SYNTHETIC LINE FOR BENCHMARKS", "C 2 SUB-BOTTOM PROFILER"};
        s.amplitude = convertedLineAmplitude;
        s.traceHeader = [](int i, BinaryTrace& h) {
            // Four pings a second from 13:56:40 on day 71 of 2018, along a track at 2 m/s.
            const long ms = 50200000L + 250L * i;
            h.year_data_recorded = 2018;
            h.day = static_cast<std::uint16_t>(71 + ms / 86400000);
            h.hr = static_cast<std::uint16_t>(ms / 3600000 % 24);
            h.min = static_cast<std::uint16_t>(ms / 60000 % 60);
            h.sec = static_cast<std::uint16_t>(ms / 1000 % 60);
            h.coordinate_units = 2;
            h.scalar_multiplier_7172 = -1000;
            h.tx_x = h.rx_x = static_cast<std::int32_t>(-329769600 + i * 18);
            h.tx_y = h.rx_y = static_cast<std::int32_t>(57960000 + i * 4);
            h.scalar_multiplier_6970 = -10;
            h.water_depth_at_tx = h.water_depth_at_rx = 2000 + (i % 500);
            h.trace_id_code = 1;
        };
        if (!test::writeSyntheticSegy(segy, s)) {
            std::fprintf(stderr, "cannot write %s\n", segy.c_str());
            std::exit(1);
        }
        SegyConvertOptions o;
        o.overwrite = true;
        auto done = convertSegyToOrdovik(segy, line.ordovik, o, {});
        fs::remove(segy);
        if (!done) {
            std::fprintf(stderr, "%s\n", done.error().c_str());
            std::exit(1);
        }
    }
    if (!fs::exists(line.imageOnly) && !writeImageOnly(line.ordovik, line.imageOnly)) {
        std::fprintf(stderr, "cannot write %s\n", line.imageOnly.c_str());
        std::exit(1);
    }
    return line;
}

}  // namespace ov::bench
