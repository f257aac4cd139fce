#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "interpretation/tie_line_file.h"
#include "interpretation/tie_line_set.h"
#include "model/jpeg2000_segy.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov::test {

using Vertices = std::vector<std::pair<double, double>>;  // (x, y): easting/northing or lon/lat

// Traces evenly spaced along a polyline, `per` traces per segment: trace k * per sits on
// vertex k.
inline std::function<std::pair<double, double>(int)> alongVertices(Vertices v, int per) {
    return [v = std::move(v), per](int i) {
        const std::size_t k = std::min(static_cast<std::size_t>(i / per), v.size() - 2);
        const double f = static_cast<double>(i - static_cast<int>(k) * per) / per;
        return std::pair{v[k].first + f * (v[k + 1].first - v[k].first),
                         v[k].second + f * (v[k + 1].second - v[k].second)};
    };
}

// A small Ordovik file's parameters for a line along the vertices: projected positions in
// centimetres (units 1, scalar -100), or geographic ones in thousandths of an arc-second.
inline OrdovikFileParams lineParams(const Vertices& v, int per, bool projected = true) {
    OrdovikFileParams p;
    p.image.width = static_cast<int>(v.size() - 1) * per + 1;
    p.image.height = 8;
    p.image.levels = 2;
    p.traces.coordinateUnits = projected ? 1 : 2;
    p.traces.coordinateScalar = projected ? -100 : -1000;
    p.traces.positionAt = alongVertices(v, per);
    return p;
}

inline TieLineFile lineFile(const Vertices& v, int per, bool projected = true) {
    return {makeHeaderRecord(lineParams(v, per, projected)), std::nullopt, std::nullopt};
}

inline std::vector<BinaryTrace>& tracesOf(JPEG2000_SEGY& r) {
    return r.FileInfo->input_file_contents->segy_contents->binary_trace;
}

inline horizontoplevel twoHorizons() {
    horizontoplevel doc;
    horizongroup& g = doc.group.emplace_back();
    g.version = "2.0";
    horizon a;
    a.horizon_name = "sea floor, north";
    a.picks = {{false, -20, 0}, {false, -30, 99}};
    horizon b;
    b.horizon_name = "reflector \"2\"";
    b.picks = {{false, -40, 70}, {false, -44, 80}};
    g.horizons = {a, b};
    return doc;
}

// A folder of small Ordovik files around an east-west reference of 1001 traces, 1 m apart
// (trace k at x = k - 0.5), in projected centimetres.
class TieLineFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir("ordovik-ties-");
        reference = make("reference.jp2", lineParams({{-0.5, 0}, {999.5, 0}}, 1000));
        // Crosses at trace 74.25 of its own and 250.8 of the reference's, with horizons.
        auto a = lineParams({{250.3, -60}, {250.3, 20}}, 99);
        a.hxml = twoHorizons();
        lineA = make("a.jp2", a);
        // Crosses at its trace 50 and the reference's 700.7, without an interpretation.
        lineB = make("b.jp2", lineParams({{700.2, 50}, {700.2, -50}}, 100));
        // Ends 5 m short of the reference.
        shortLine = make("short.jp2", lineParams({{600, -100}, {600, -5}}, 95));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string make(const std::string& name, const OrdovikFileParams& p) {
        const std::string path = dir_ + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        buildOrdovikFile(path, p);
        return path;
    }
    TieLineSet referenceSet() {
        auto file = readTieLineFile(reference);
        EXPECT_TRUE(file) << file.error();
        return TieLineSet(file->header, reference);
    }

    std::string dir_, reference, lineA, lineB, shortLine;
};

}  // namespace ov::test
