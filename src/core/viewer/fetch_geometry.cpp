/*
 * Turns chart sizes, section extents and visible axis limits into decoding levels, image regions
 * and new limits, with no state kept between calls. The level functions compare log2 of each
 * axis's data-to-pixel ratio after counting a zero pixel length as 1000; windowRegion maps the
 * visible extent onto the image by proportion, and the range helpers keep limits inside the
 * section.
 */
#include "viewer/fetch_geometry.h"

#include <algorithm>
#include <cmath>

namespace ov {

namespace {
// Halves to even (the default rounding mode).
int roundEvenToInt(double v) { return static_cast<int>(std::nearbyint(v)); }
int pixelsOr1000(int p) { return p == 0 ? 1000 : p; }
}  // namespace

int overviewLevel(std::uint32_t numberOfTraces, std::uint32_t paddedTraceLength, int W, int H) {
    W = pixelsOr1000(W);
    H = pixelsOr1000(H);
    if (numberOfTraces == 0 || paddedTraceLength == 0) return 0;
    // E.g. 8000 traces on W=1000 give lx=3 and 2400 samples on H=600 give ly=2, so (3+2)/2
    // truncates to level 2; with lx=0 and ly=3 the average 1 drops to 0, as ly exceeds twice lx.
    const int lx = roundEvenToInt(std::log2(double(numberOfTraces) / W));
    const int ly = roundEvenToInt(std::log2(double(paddedTraceLength) / H));
    int level = (lx + ly) / 2;
    if (2 * lx < ly) --level;
    return std::max(level, 0);
}

std::optional<int> overviewLevelWithin(std::uint32_t numberOfTraces,
                                       std::uint32_t paddedTraceLength, int W, int H, int dW,
                                       int dH) {
    // Each axis's rounded ratio moves one way with its length, and the level follows from the
    // two: a level the four corners agree on holds between them (the range spans no more than
    // one step of either ratio's rounding unless dW or dH are far larger than a label).
    const int level = overviewLevel(numberOfTraces, paddedTraceLength, W, H);
    for (int w : {W - dW, W + dW})
        for (int h : {H - dH, H + dH})
            if (overviewLevel(numberOfTraces, paddedTraceLength, std::max(w, 1), std::max(h, 1)) !=
                level)
                return std::nullopt;
    return level;
}

ImageRegion windowRegion(int width, int height, const RegistrationPoints& p1,
                         const RegistrationPoints& p2) {
    ImageRegion r;
    const double dx = p1.x1 - p1.x0, dy = p1.y0 - p1.y1;
    if (dx == 0 || dy == 0) return r;
    // E.g. width 1000, p1 from trace 1 to 101 and p2 from 26 to 51 give x=250 and width=250; y
    // counts downward from p1's top.
    r.x = static_cast<int>(width * (p2.x0 - p1.x0) / dx);
    r.width = static_cast<int>(width * (p2.x1 - p2.x0) / dx);
    r.y = static_cast<int>(height * (p1.y0 - p2.y0) / dy);
    r.height = static_cast<int>(height * (p2.y0 - p2.y1) / dy);
    return r;
}

int windowLevel(int columns, int rows, int W, int H, bool bestQuality) {
    W = pixelsOr1000(W);
    H = pixelsOr1000(H);
    if (columns <= 0 || rows <= 0) return 0;
    const double cx = std::log2(double(columns) / W), cy = std::log2(double(rows) / H);
    // Best quality floors the finer ratio, so neither axis decodes coarser than it needs; e.g.
    // cx=2 and cy≈1.32 give level 1 either way.
    const int level = bestQuality ? std::min(int(std::floor(cx)), int(std::floor(cy)))
                                  : (roundEvenToInt(cy) + roundEvenToInt(cx)) / 2;
    return std::max(level, 0);
}

AxisRange zoomRange(double min, double max, double factor, double sectionMin, double sectionMax) {
    if (factor < 0.001) factor = 1.0;
    const double extent = (max - min) * factor;
    const double centre = (min + max) / 2;
    AxisRange r;
    // E.g. 0..100 at factor 0.5 gives 25..75; a min pinned at sectionMin keeps the extent by
    // moving the max up, while at the section's max end the range is cut instead.
    r.min = std::max(centre - extent / 2, sectionMin);
    r.max = std::min(r.min + extent, sectionMax);
    return r;
}

AxisRange shiftRange(double min, double max, double fraction, double sectionMin,
                     double sectionMax) {
    if (std::abs(fraction) <= 0.001) return {min, max};
    const double extent = max - min;
    AxisRange r;
    if (fraction < 0) {
        r.min = std::max(min + extent * fraction, sectionMin);
        // The other end follows with the full extent: 10..20 moved by −0.5 over a section starting
        // at 0 gives 5..15, and moved by −2 it stops at 0..10.
        r.max = r.min + extent;
    } else {
        r.max = std::min(max + extent * fraction, sectionMax);
        r.min = r.max - extent;
    }
    return r;
}

AxisRange clampRange(double min, double max, double sectionMin, double sectionMax) {
    return {std::max(min, sectionMin), std::min(max, sectionMax)};
}

}  // namespace ov
