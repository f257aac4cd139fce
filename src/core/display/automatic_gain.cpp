#include "display/automatic_gain.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ov {

int gainWindowRows(double windowMs, double msPerRow) {
    if (!(windowMs > 0) || !(msPerRow > 0)) return 1;
    const double rows = std::min(windowMs / msPerRow, 1e7);
    const int half = static_cast<int>(std::nearbyint(std::max(0.0, (rows - 1) / 2)));
    return 2 * half + 1;
}

void applyAutomaticGain(WindowSamples& window, double windowMs, double msPerRow) {
    if (!(windowMs > 0) || !(msPerRow > 0) || window.empty()) return;
    const int w = window.width, h = window.height;
    const int half = gainWindowRows(windowMs, msPerRow) / 2;
    // Sliding sums of squares per trace, swept down the rows so the window is read row by row
    // as it is stored; the output goes to a new buffer because leaving rows are still needed.
    // The sums are of amplitudes scaled to at most 1 (the gain does not depend on the scale) and
    // compensated (Neumaier), so that a quiet stretch below a very loud one is not lost to
    // rounding when the loud rows leave the window.
    double peak = 0;
    for (float v : window.values) peak = std::max(peak, double(std::fabs(v)));
    if (!(peak > 0) || !std::isfinite(peak)) return;
    const double unit = 1 / peak;
    std::vector<double> sum(static_cast<std::size_t>(w), 0.0);
    std::vector<double> lost(static_cast<std::size_t>(w), 0.0);
    auto addRow = [&](int row, double sign) {
        const float* v = window.values.data() + static_cast<std::size_t>(row) * w;
        for (int c = 0; c < w; ++c) {
            const double u = v[c] * unit;
            const double x = sign * u * u;
            const double t = sum[c] + x;
            lost[c] += std::fabs(sum[c]) >= std::fabs(x) ? (sum[c] - t) + x : (x - t) + sum[c];
            sum[c] = t;
        }
    };
    int inWindow = 0;
    for (int r = 0; r <= std::min(half, h - 1); ++r, ++inWindow) addRow(r, 1);
    std::vector<float> out(window.values.size());
    for (int r = 0; r < h; ++r) {
        const float* v = window.values.data() + static_cast<std::size_t>(r) * w;
        float* o = out.data() + static_cast<std::size_t>(r) * w;
        for (int c = 0; c < w; ++c) {
            const double meanSquare = std::max(0.0, (sum[c] + lost[c]) / inWindow);
            o[c] = meanSquare > 0 ? static_cast<float>(v[c] * unit / std::sqrt(meanSquare)) : 0.0f;
        }
        if (r + half + 1 < h) addRow(r + half + 1, 1), ++inWindow;
        if (r - half >= 0) addRow(r - half, -1), --inWindow;
    }
    window.values = std::move(out);
}

}  // namespace ov
