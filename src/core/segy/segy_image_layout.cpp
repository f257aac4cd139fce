/*
 * Works out where each trace's samples lie in the section image. It takes the smallest delay as
 * the first row's time and the latest delay plus duration as the end time. When aligned with an
 * interval, it gives each trace's first row, and the height becomes the lowest row any trace
 * reaches.
 */
#include "segy/segy_image_layout.h"

#include <algorithm>
#include <cmath>

namespace ov {

SegyImageLayout SegyImageLayout::fromTraceHeaders(const std::vector<BinaryTrace>& traces,
                                                  std::vector<std::uint32_t> samplesPerTrace,
                                                  std::uint32_t intervalUsec, bool align) {
    SegyImageLayout l;
    l.firstRow.assign(traces.size(), 0);
    l.length = std::move(samplesPerTrace);
    // Missing counts become 0 and extra ones are dropped, so length has one entry per trace.
    l.length.resize(traces.size(), 0);
    for (auto n : l.length) l.height = std::max(l.height, n);
    if (traces.empty()) return l;
    std::int32_t lo = traces[0].delay_record_time;
    for (const auto& t : traces) lo = std::min<std::int32_t>(lo, t.delay_record_time);
    l.minimumDelayMs = lo;
    const double ms = intervalUsec / 1000.0;
    l.maximumTimeMs = lo;
    for (std::size_t i = 0; i < traces.size(); ++i)
        l.maximumTimeMs = std::max(l.maximumTimeMs, traces[i].delay_record_time + l.length[i] * ms);
    // Without an interval or alignment, every firstRow stays 0 and height is the longest trace.
    if (intervalUsec == 0 || !align) return l;
    for (std::size_t i = 0; i < traces.size(); ++i) {
        // Example: delays of 100 and 102 ms at 500 us give rows 0 and 4; 101.3 ms gives 2.6,
        // placed at row 3 with roundedDelays set.
        const double rows = (traces[i].delay_record_time - lo) / ms;
        const double row = std::nearbyint(rows);
        if (row != rows) l.roundedDelays = true;
        l.firstRow[i] = static_cast<std::uint32_t>(row);
        l.height = std::max<std::uint32_t>(l.height, l.firstRow[i] + l.length[i]);
    }
    return l;
}

}  // namespace ov
