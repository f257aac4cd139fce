/*
 * Simplifies a track with Douglas-Peucker, measuring each point against the place the candidate
 * segment gives its trace number. Spans still to be split wait on an explicit stack, and kept
 * points are flagged, then copied out in input order.
 */
#include "interpretation/douglas_peucker.h"

#include <cstddef>
#include <utility>

namespace ov::dp {

namespace {

// Squared distance from p to the place on segment a-b that corresponds to p's trace number.
double synchronisedDistance2(const Point& a, const Point& b, const Point& p) {
    const double span = static_cast<double>(b.traceNumber) - a.traceNumber;
    // When both ends have the same trace number, r is 0 and the distance is taken to a. Example: a
    // at trace 10, b at 20 and p at 15 compare p with the segment's midpoint.
    double r = span != 0 ? (static_cast<double>(p.traceNumber) - a.traceNumber) / span : 0.0;
    // Out-of-order trace numbers cannot place p beyond the segment's ends.
    if (r < 0) r = 0;
    if (r > 1) r = 1;
    const double x = a.X + r * (b.X - a.X);
    const double y = a.Y + r * (b.Y - a.Y);
    return (p.X - x) * (p.X - x) + (p.Y - y) * (p.Y - y);
}

}  // namespace

std::vector<Point> DouglasPeuckerReduction(const std::vector<Point>& points, double tolerance) {
    const std::size_t n = points.size();
    if (n < 3) return points;
    // Distances stay squared, so the tolerance is squared once. A tolerance of 0 or less keeps
    // every point that lies off the segment.
    const double limit = tolerance > 0 ? tolerance * tolerance : 0;
    std::vector<char> keep(n, 0);
    keep[0] = keep[n - 1] = 1;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, n - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        double farthest = -1;
        std::size_t split = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = synchronisedDistance2(points[first], points[last], points[i]);
            if (d > farthest) farthest = d, split = i;
        }
        if (farthest > limit) {
            keep[split] = 1;
            if (split - first > 1) spans.emplace_back(first, split);
            if (last - split > 1) spans.emplace_back(split, last);
        }
    }
    std::vector<Point> out;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) out.push_back(points[i]);
    return out;
}

}  // namespace ov::dp
