/*
 * Turns a decoded window into palette indices and gives the palette to draw them with.
 * displayIndices works on its own copy of the window. It applies the gain first and then finds the
 * amplitude range. It then maps each row through either the polarity or the grey mapping, sharing
 * the rows out over threads when the window is large.
 */
#include "display/display_settings.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#include "display/automatic_gain.h"
#include "image/jp2_adapter.h"
#include "image/ordovik.h"

namespace ov {

namespace {

// The number of samples per extra thread; a second thread starts only when there are at least two
// such shares.
constexpr std::size_t kSamplesPerDisplayThread = 256 * 1024;

}  // namespace

std::uint8_t polarityIndex(float v, float peak) {
    // A zero, negative or NaN peak puts every sample at the middle index.
    if (!(peak > 0)) return 128;
    // With peak 2, v = 1 maps to 255 and v = -1 to 0. v = 0 gives 127.5, which rounds to 128 under
    // the default round-to-even mode. Larger magnitudes are clamped.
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
    auto rows = [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            std::uint8_t* row = bm.row(y);
            const float* v = window.values.data() + static_cast<std::size_t>(y) * window.width;
            for (int x = 0; x < window.width; ++x)
                row[x] = polarity ? polarityIndex(v[x], peak)
                                  : ordovik::greyIndex(v[x], lo, hi, isSigned);
        }
    };
    // An overview of a long line is millions of samples, each rounded on its own: shared out
    // over the decode's threads by rows (the same indices), where it is worth starting them.
    const std::size_t samples = window.values.size();
    // For example, 1,000,000 samples with 8 default threads and 2000 rows gives min(8, 3, 2000) =
    // 3 threads, which take rows 0-666, 666-1333 and 1333-2000.
    const int threads = samples >= kSamplesPerDisplayThread * 2
                            ? static_cast<int>(std::min<std::size_t>(
                                  {static_cast<std::size_t>(Jp2Adapter::defaultThreads()),
                                   samples / kSamplesPerDisplayThread,
                                   static_cast<std::size_t>(window.height)}))
                            : 1;
    std::vector<std::thread> running;
    int started = 1;
    // If a thread cannot start, the loop stops, and started counts the shares already handed out
    // (this thread's share included).
    try {
        for (; started < threads; ++started)
            running.emplace_back(rows, window.height * started / threads,
                                 window.height * (started + 1) / threads);
    } catch (const std::system_error&) {
    }
    // This thread takes the first share, and the shares of threads that could not start.
    rows(0, window.height / threads);
    if (started < threads) rows(window.height * started / threads, window.height);
    for (auto& t : running) t.join();
    return bm;
}

PaletteTable displayPalette(const DisplaySettings& settings) {
    return stretchPalette(colourMapRamp(settings.colourMap), settings.stretch);
}

Result<double> checkAgcWindow(double ms) {
    // NaN and the infinities fail isfinite; 0 is accepted and means the gain is off.
    if (!std::isfinite(ms) || ms < 0 || ms > maxAgcWindowMs)
        return Result<double>::failure("the gain window must be 0 (off) or up to " +
                                       std::to_string(int(maxAgcWindowMs)) + " ms");
    return ms;
}

}  // namespace ov
