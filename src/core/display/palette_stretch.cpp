/*
 * Stretches a saved 256-colour ramp across the normalised threshold window, padding either side
 * with the ramp's end colours.
 */
#include "display/palette_stretch.h"

#include <algorithm>

namespace ov {

Thresholds normaliseThresholds(int min, int max) {
    Thresholds t{std::clamp(min, 0, 254), std::clamp(max, 1, 255)};
    if (t.min >= t.max) t.min = t.max - 1;
    return t;
}

PaletteTable stretchPalette(const PaletteTable& saved, Thresholds thresholds) {
    const Thresholds t = normaliseThresholds(thresholds.min, thresholds.max);
    PaletteTable p{};
    for (int i = 0; i < t.min; ++i) p[i] = saved[0];
    const int span = t.max - t.min;
    // Span is at least 1; e.g. min 100, max 200, k 50 reads saved[127].
    for (int k = 0; k <= span; ++k) p[t.min + k] = saved[(k * 255) / span];
    for (int i = t.max + 1; i < 256; ++i) p[i] = saved[255];
    return p;
}

}  // namespace ov
