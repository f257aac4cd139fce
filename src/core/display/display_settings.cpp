#include "display/display_settings.h"

#include <algorithm>
#include <cmath>

#include "display/automatic_gain.h"
#include "image/ordovik.h"

namespace ov {

std::uint8_t polarityIndex(float v, float peak) {
    if (!(peak > 0)) return 128;
    const double index = std::nearbyint(127.5 + 255.0 * v / peak);
    if (std::isnan(index)) return 128;  // no conversion to an integer may see it
    return static_cast<std::uint8_t>(std::clamp(index, 0.0, 255.0));
}

GreyBitmap displayIndices(WindowSamples window, bool isSigned, const DisplaySettings& settings,
                          double msPerRow) {
    if (window.empty()) return GreyBitmap();
    if (settings.agcWindowMs > 0) applyAutomaticGain(window, settings.agcWindowMs, msPerRow);
    float lo = window.values.front(), hi = lo;
    for (float v : window.values) lo = std::min(lo, v), hi = std::max(hi, v);
    const bool polarity = isSigned && isPolarityMap(settings.colourMap);
    const float peak = std::max(std::fabs(lo), std::fabs(hi));
    GreyBitmap bm(window.width, window.height);
    for (int y = 0; y < window.height; ++y) {
        std::uint8_t* row = bm.row(y);
        const float* v = window.values.data() + static_cast<std::size_t>(y) * window.width;
        for (int x = 0; x < window.width; ++x)
            row[x] =
                polarity ? polarityIndex(v[x], peak) : ordovik::greyIndex(v[x], lo, hi, isSigned);
    }
    return bm;
}

PaletteTable displayPalette(const DisplaySettings& settings) {
    return stretchPalette(colourMapRamp(settings.colourMap), settings.stretch);
}

Result<double> checkAgcWindow(double ms) {
    if (!std::isfinite(ms) || ms < 0 || ms > maxAgcWindowMs)
        return Result<double>::failure("the gain window must be 0 (off) or up to " +
                                       std::to_string(int(maxAgcWindowMs)) + " ms");
    return ms;
}

}  // namespace ov
