// Crossings of tracks made from two real survey lines, checked against crossings computed
// independently from the raw trace positions: every raw segment pair, in a local frame of
// metres, without simplification and without the transverse Mercator frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "interpretation/tie_line_set.h"
#include "segy/segy_converter.h"
#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov {

namespace fs = std::filesystem;

namespace {

struct LonLat {
    double lon = 0, lat = 0;
};

// Positions as the trace headers store them (thousandths of an arc-second here), one per trace;
// a trace without a position is 0, 0.
std::vector<LonLat> rawPositions(const JPEG2000_SEGY& r) {
    std::vector<LonLat> out;
    for (const BinaryTrace& t : r.FileInfo->input_file_contents->segy_contents->binary_trace) {
        EXPECT_EQ(t.coordinate_units, 2);
        EXPECT_EQ(t.scalar_multiplier_7172, -1000);
        out.push_back({t.tx_x / 1000.0 / 3600.0, t.tx_y / 1000.0 / 3600.0});
    }
    return out;
}

// A plain local frame: metres east and north of an origin, by the length of a degree there.
struct LocalFrame {
    LonLat origin;
    double eastPerDegree, northPerDegree;
    explicit LocalFrame(LonLat o) : origin(o) {
        const double phi = o.lat * std::numbers::pi / 180;
        eastPerDegree = 111412.84 * std::cos(phi) - 93.5 * std::cos(3 * phi);
        northPerDegree = 111132.92 - 559.82 * std::cos(2 * phi) + 1.175 * std::cos(4 * phi);
    }
    std::pair<double, double> metres(LonLat p) const {
        return {(p.lon - origin.lon) * eastPerDegree, (p.lat - origin.lat) * northPerDegree};
    }
    LonLat degrees(double e, double n) const {
        return {origin.lon + e / eastPerDegree, origin.lat + n / northPerDegree};
    }
};

struct RawTrack {
    std::vector<double> x, y;
    std::vector<int> trace;  // traces with a position only
};

RawTrack inMetres(const std::vector<LonLat>& p, const LocalFrame& f) {
    RawTrack t;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].lon == 0 && p[i].lat == 0) continue;
        const auto [x, y] = f.metres(p[i]);
        t.x.push_back(x), t.y.push_back(y), t.trace.push_back(static_cast<int>(i));
    }
    return t;
}

struct RawCrossing {
    double lineTrace, referenceTrace;  // fractional
    double x, y;                       // metres
    double sinAngle;
};

std::vector<RawCrossing> rawCrossings(const RawTrack& line, const RawTrack& ref) {
    std::vector<RawCrossing> out;
    for (std::size_t i = 0; i + 1 < line.x.size(); ++i) {
        const double ax = line.x[i], ay = line.y[i];
        const double bx = line.x[i + 1] - ax, by = line.y[i + 1] - ay;
        if (bx == 0 && by == 0) continue;
        for (std::size_t j = 0; j + 1 < ref.x.size(); ++j) {
            const double cx = ref.x[j], cy = ref.y[j];
            const double dx = ref.x[j + 1] - cx, dy = ref.y[j + 1] - cy;
            const double cross = bx * dy - by * dx;
            if (cross == 0) continue;
            // a + s b = c + r d
            const double s = ((cx - ax) * dy - (cy - ay) * dx) / cross;
            const double r = ((cx - ax) * by - (cy - ay) * bx) / cross;
            if (s < 0 || s >= 1 || r < 0 || r >= 1) continue;
            out.push_back({line.trace[i] + s * (line.trace[i + 1] - line.trace[i]),
                           ref.trace[j] + r * (ref.trace[j + 1] - ref.trace[j]), ax + s * bx,
                           ay + s * by,
                           std::fabs(cross) / std::hypot(bx, by) / std::hypot(dx, dy)});
        }
    }
    return out;
}

// Distance from a point to the piece of track between whole trace k and trace k + 1 (their
// positions, or the last ones before them): where the track runs while its trace number
// truncates to k.
double distanceToTracePiece(const RawTrack& t, int k, double x, double y) {
    std::size_t a = 0;
    while (a + 1 < t.trace.size() && t.trace[a + 1] <= k) ++a;
    const std::size_t b = std::min(a + 1, t.trace.size() - 1);
    const double dx = t.x[b] - t.x[a], dy = t.y[b] - t.y[a], len2 = dx * dx + dy * dy;
    double r = len2 > 0 ? ((x - t.x[a]) * dx + (y - t.y[a]) * dy) / len2 : 0;
    r = std::clamp(r, 0.0, 1.0);
    return std::hypot(x - t.x[a] - r * dx, y - t.y[a] - r * dy);
}

// A copy of a track turned by `degrees` (anticlockwise) about the position of trace `pivot`,
// then moved by (east, north) metres.
std::vector<LonLat> turned(const std::vector<LonLat>& p, std::size_t pivot, double degrees,
                           double east, double north, const LocalFrame& f) {
    const double a = degrees * std::numbers::pi / 180;
    const auto [px, py] = f.metres(p[pivot]);
    std::vector<LonLat> out;
    for (const LonLat& q : p) {
        if (q.lon == 0 && q.lat == 0) {
            out.push_back(q);
            continue;
        }
        const auto [x, y] = f.metres(q);
        const double dx = x - px, dy = y - py;
        out.push_back(f.degrees(px + dx * std::cos(a) - dy * std::sin(a) + east,
                                py + dx * std::sin(a) + dy * std::cos(a) + north));
    }
    return out;
}

class RealLines : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string data = test::sharedDataDir();
        if (data.empty() || !fs::exists(data + "/segy/MET_L1_WE_20180313165838.seg"))
            GTEST_SKIP() << "shared data folder or its MET and TZI lines absent";
        dir_ = test::makeTempDir("ordovik-real-ties-");
        for (const char* name : {"MET_L1_WE_20180313165838", "TZI_L1_EW_20180312135640"}) {
            const std::string out = dir_ + "/" + name + ".jp2";
            SegyConvertOptions o;
            o.threads = 1;
            auto conv = convertSegyToOrdovik(data + "/segy/" + name + ".seg", out, o);
            ASSERT_TRUE(conv) << conv.error();
        }
        met_ = dir_ + "/MET_L1_WE_20180313165838.jp2";
        tzi_ = dir_ + "/TZI_L1_EW_20180312135640.jp2";
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // An Ordovik file whose traces sit at the given positions, stored as the survey stores
    // them (thousandths of an arc-second).
    std::string write(const std::string& name, const std::vector<LonLat>& p) {
        test::OrdovikFileParams params;
        params.image.width = static_cast<int>(p.size());
        params.image.height = 8;
        params.image.levels = 2;
        params.traces.coordinateUnits = 2;
        params.traces.coordinateScalar = -1000;
        params.traces.positionAt = [&p](int i) {
            return std::pair{p[static_cast<std::size_t>(i)].lon,
                             p[static_cast<std::size_t>(i)].lat};
        };
        const std::string path = dir_ + "/" + name;
        test::buildOrdovikFile(path, params);
        return path;
    }

    static std::vector<LonLat> positionsOf(const std::string& path) {
        auto f = readTieLineFile(path);
        EXPECT_TRUE(f) << f.error();
        return f ? rawPositions(f->header) : std::vector<LonLat>{};
    }

    std::string dir_, met_, tzi_;
};

}  // namespace

TEST_F(RealLines, CrossingsAgreeWithTheRawTracesWithinTheSimplificationTolerance) {
    const std::vector<LonLat> met = positionsOf(met_), tzi = positionsOf(tzi_);
    ASSERT_GT(met.size(), 2000u);
    ASSERT_GT(tzi.size(), 100u);
    const LocalFrame frame(met[met.size() / 2]);
    const RawTrack reference = inMetres(met, frame);

    struct Line {
        std::string name;
        std::vector<LonLat> positions;
    };
    const LocalFrame tziFrame(tzi[88]);
    std::vector<LonLat> tziNorthSouth = turned(tzi, 88, 90, 0, 0, tziFrame);
    // Carried onto the reference at its trace 2000, 20 m north.
    {
        const auto [ex, ny] = frame.metres(met[2000]);
        const auto [tx, ty] = frame.metres(tziNorthSouth[88]);
        for (LonLat& q : tziNorthSouth)
            if (q.lon != 0 || q.lat != 0) {
                const auto [x, y] = frame.metres(q);
                q = frame.degrees(x - tx + ex, y - ty + ny + 20);
            }
    }
    const std::vector<Line> lines = {
        {"met-north-south.jp2", turned(met, 1227, 90, 150, 100, frame)},
        {"met-turned-60.jp2", turned(met, 600, 60, -50, 80, frame)},
        {"met-turned-minus-75.jp2", turned(met, 1800, -75, 30, -40, frame)},
        {"tzi-north-south.jp2", tziNorthSouth},
    };

    TieLineSet set(readTieLineFile(met_)->header, met_);
    ASSERT_FALSE(set.referenceProblem());
    for (const Line& l : lines) {
        SCOPED_TRACE(l.name);
        const RawTrack raw = inMetres(l.positions, frame);
        const std::vector<RawCrossing> expected = rawCrossings(raw, reference);
        ASSERT_EQ(expected.size(), 1u) << "the test line should cross the reference once";
        auto added = set.addLine(write(l.name, l.positions));
        ASSERT_TRUE(added) << added.error();
        ASSERT_EQ(added->status, AddLineStatus::Intersecting);
        const auto& found = set.store().intersectinglines[static_cast<std::size_t>(added->index)];
        ASSERT_FALSE(found.lineintercepts.empty());
        for (const auto& c : found.lineintercepts) {
            const RawCrossing& e = expected[0];
            // Each simplified track lies within the tolerance of its raw track, and the place it
            // gives a trace number within the tolerance of that trace's raw position: the
            // crossing moves by at most tol / sin(angle) along one track for the other track's
            // offset and as much for its own, plus the tolerance of its trace numbers.
            const double tol = kTieLineTolerance;
            const double bound = tol * (1 + 2 / e.sinAngle);
            EXPECT_LE(distanceToTracePiece(raw, c.tracenumberline, e.x, e.y), bound)
                << "line trace " << c.tracenumberline << ", raw crossing at " << e.lineTrace;
            EXPECT_LE(distanceToTracePiece(reference, c.tracenumberreference, e.x, e.y), bound)
                << "reference trace " << c.tracenumberreference << ", raw crossing at "
                << e.referenceTrace;
            // The crossing's position, on the line's own track.
            const auto [cx, cy] = frame.metres({c.x, c.y});
            EXPECT_LE(std::hypot(cx - e.x, cy - e.y), tol * 2 / e.sinAngle + 0.1);
        }
    }
    EXPECT_EQ(set.store().intersectinglines.size(), lines.size());
}

TEST_F(RealLines, ALineThatEndsJustShortOfTheReferenceDoesNotCrossIt) {
    const std::vector<LonLat> met = positionsOf(met_);
    const LocalFrame frame(met[met.size() / 2]);
    const RawTrack reference = inMetres(met, frame);
    std::vector<LonLat> line = turned(met, 1227, 90, 150, 100, frame);
    const auto crossings = rawCrossings(inMetres(line, frame), reference);
    ASSERT_EQ(crossings.size(), 1u);
    // Cut the line at the last trace before the crossing that lies 6 m or more from every
    // reference segment's nearest position.
    auto distanceToReference = [&](LonLat q) {
        const auto [x, y] = frame.metres(q);
        double best = 1e300;
        for (std::size_t j = 0; j + 1 < reference.x.size(); ++j) {
            const double dx = reference.x[j + 1] - reference.x[j],
                         dy = reference.y[j + 1] - reference.y[j];
            const double len2 = dx * dx + dy * dy;
            double r =
                len2 > 0 ? ((x - reference.x[j]) * dx + (y - reference.y[j]) * dy) / len2 : 0;
            r = std::clamp(r, 0.0, 1.0);
            best = std::min(best,
                            std::hypot(x - reference.x[j] - r * dx, y - reference.y[j] - r * dy));
        }
        return best;
    };
    std::size_t end = static_cast<std::size_t>(crossings[0].lineTrace);
    while (end > 0 &&
           (distanceToReference(line[end]) < 6 || (line[end].lon == 0 && line[end].lat == 0)))
        --end;
    line.resize(end + 1);
    const double gap = distanceToReference(line.back());
    ASSERT_GE(gap, 6);
    ASSERT_LT(gap, 8) << "the cut line should end just short of the reference";
    ASSERT_TRUE(rawCrossings(inMetres(line, frame), reference).empty());

    TieLineSet set(readTieLineFile(met_)->header, met_);
    auto added = set.addLine(write("short.jp2", line));
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ(added->status, AddLineStatus::NoCrossing);
}

}  // namespace ov
