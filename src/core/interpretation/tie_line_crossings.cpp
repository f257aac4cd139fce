#include "interpretation/tie_line_crossings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <utility>

namespace ov {

namespace {

struct Box {
    double x0, y0, x1, y1;
    bool meets(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    void add(const Box& o) {
        x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0);
        x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
    }
};

// Boxes are widened a little, so that rounding never makes the box test refuse a pair that
// the exact test would accept at an end point.
Box segmentBox(const dp::Point& a, const dp::Point& b) {
    const double magnitude =
        std::max({std::fabs(a.X), std::fabs(a.Y), std::fabs(b.X), std::fabs(b.Y)});
    const double margin = 1e-3 + 1e-9 * magnitude;
    return {std::min(a.X, b.X) - margin, std::min(a.Y, b.Y) - margin, std::max(a.X, b.X) + margin,
            std::max(a.Y, b.Y) + margin};
}

// Consecutive segments of a track lie close together, so the box of a block of them is tight.
constexpr std::size_t kBlock = 32;

struct SegmentBoxes {
    std::vector<Box> segments, blocks;
    explicit SegmentBoxes(const std::vector<dp::Point>& p) {
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            segments.push_back(segmentBox(p[i], p[i + 1]));
            if (i % kBlock == 0) blocks.push_back(segments.back());
            else blocks.back().add(segments.back());
        }
    }
};

class Search {
public:
    Search(const TieLineTrack& line, const TieLineTrack& reference)
        : p_(line.points), r_(reference.points), geographic_(!line.planar) {}

    // Segment i of P against segment j of R (R_j - R_j+1).
    void test(std::size_t i, std::size_t j) {
        const dp::Point &p0 = p_[i], &p1 = p_[i + 1], &r0 = r_[j], &r1 = r_[j + 1];
        const double d1x = p1.X - p0.X, d1y = p1.Y - p0.Y;
        const double d2x = r1.X - r0.X, d2y = r1.Y - r0.Y;
        const double wx = p0.X - r0.X, wy = p0.Y - r0.Y;
        const double den = d1x * d2y - d1y * d2x;
        if (den == 0) {
            if (overlapsOnOneLine(d1x, d1y, d2x, d2y, wx, wy)) ++overlaps_;
            return;
        }
        const double t = (wy * d2x - wx * d2y) / den;
        const double u = (wy * d1x - wx * d1y) / den;
        if (t < 0 || t > 1 || u < 0 || u > 1) return;
        tieLinesIntersectinglinesLineintercepts c;
        c.tracenumberline = truncated(p0.traceNumber, p1.traceNumber, t);
        c.tracenumberreference = truncated(r0.traceNumber, r1.traceNumber, u);
        double dLon = p1.Lon - p0.Lon;
        // Across the 180th meridian the short way round is the track's way.
        if (geographic_) dLon = std::remainder(dLon, 360.0);
        c.x = p0.Lon + t * dLon;
        c.y = p0.Lat + t * (p1.Lat - p0.Lat);
        found_.lineintercepts.push_back(std::move(c));
    }

    // A line runs along the reference when it meets it at least once per segment, counting a
    // crossing found at a shared vertex once, and does so more than at a single place. A line
    // simplified to one straight segment that crosses once is a crossing, not a coincidence.
    Crossings finish() {
        const std::size_t segments = p_.size() < 2 ? 0 : p_.size() - 1;
        std::set<std::pair<std::int32_t, std::int32_t>> places;
        for (const auto& c : found_.lineintercepts)
            places.emplace(c.tracenumberline, c.tracenumberreference);
        const std::size_t met = places.size() + overlaps_;
        if (segments > 0 && met >= segments && (overlaps_ > 0 || places.size() >= 2)) {
            found_.lineintercepts.clear();
            found_.coincident = true;
        }
        return std::move(found_);
    }

private:
    static std::int32_t truncated(int a, int b, double f) {
        return static_cast<std::int32_t>(a + f * (static_cast<double>(b) - a));
    }

    // Parallel segments on one line whose spans share at least a point.
    static bool overlapsOnOneLine(double d1x, double d1y, double d2x, double d2y, double wx,
                                  double wy) {
        const double len1 = d1x * d1x + d1y * d1y;
        if (len1 == 0 || d2x * d2x + d2y * d2y == 0) return false;
        if (wx * d1y - wy * d1x != 0) return false;
        // R's ends as parameters along P.
        const double s0 = -(wx * d1x + wy * d1y) / len1;
        const double s1 = s0 + (d2x * d1x + d2y * d1y) / len1;
        return std::max(std::min(s0, s1), 0.0) <= std::min(std::max(s0, s1), 1.0);
    }

    const std::vector<dp::Point>& p_;
    const std::vector<dp::Point>& r_;
    bool geographic_;
    Crossings found_;
    std::size_t overlaps_ = 0;
};

}  // namespace

Crossings FindIntersections(const TieLineTrack& line, const TieLineTrack& reference) {
    Search search(line, reference);
    if (line.points.size() < 2 || reference.points.size() < 2) return search.finish();
    const SegmentBoxes p(line.points), r(reference.points);
    std::vector<std::size_t> near;
    for (std::size_t pb = 0; pb < p.blocks.size(); ++pb) {
        near.clear();
        for (std::size_t rb = 0; rb < r.blocks.size(); ++rb)
            if (p.blocks[pb].meets(r.blocks[rb])) near.push_back(rb);
        if (near.empty()) continue;
        const std::size_t iEnd = std::min(p.segments.size(), (pb + 1) * kBlock);
        for (std::size_t i = pb * kBlock; i < iEnd; ++i) {
            for (const std::size_t rb : near) {
                if (!p.segments[i].meets(r.blocks[rb])) continue;
                const std::size_t jEnd = std::min(r.segments.size(), (rb + 1) * kBlock);
                for (std::size_t j = rb * kBlock; j < jEnd; ++j)
                    if (p.segments[i].meets(r.segments[j])) search.test(i, j);
            }
        }
    }
    return search.finish();
}

Crossings FindIntersectionsAllPairs(const TieLineTrack& line, const TieLineTrack& reference) {
    Search search(line, reference);
    for (std::size_t i = 0; i + 1 < line.points.size(); ++i)
        for (std::size_t j = 0; j + 1 < reference.points.size(); ++j) search.test(i, j);
    return search.finish();
}

}  // namespace ov
