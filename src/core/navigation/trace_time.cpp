/*
 * Derives trace recording times from SEG-Y trace headers, and gives distinct milliseconds to lines
 * stored only to whole seconds. GetTraceTime builds each time from the year, day and clock fields,
 * with the first header filling gaps. traceTimes applies it to every header, and
 * estimateMillisecondField rewrites those times in place. hasTraceTimes judges from the first
 * header's year alone.
 */
#include "navigation/trace_time.h"

#include <algorithm>
#include <cmath>

#include "model/date_time.h"
#include "navigation/timestamp.h"
#include "navigation/trace_position.h"

namespace ov {

namespace {

// 95 gives 1995 and 105 gives 2005, while 30 and 2020 stay as they are.
int fourDigitYear(int year) { return year > 40 && year < 120 ? year + 1900 : year; }

}  // namespace

std::int64_t GetTraceTime(const BinaryTrace& t, const BinaryTrace& tref) {
    // A year the trace itself gives as 0 means no time, even when the first header has a year.
    if (t.year_data_recordedSpecified && t.year_data_recorded == 0) return oaEpochTicks;
    const int year = fourDigitYear(OV_TRACE_FIELD(t, tref, year_data_recorded));
    if (year <= 0 || year > 9999) return oaEpochTicks;
    // Day 32 at 10:00:05 in 2020 adds 31 days to 1 January, giving 1 February 10:00:05.
    return ticksFromDate(year, 1, 1) +
           (std::int64_t{OV_TRACE_FIELD(t, tref, day)} - 1) * DateTime::ticksPerDay +
           std::int64_t{OV_TRACE_FIELD(t, tref, hr)} * 3600 * DateTime::ticksPerSecond +
           std::int64_t{OV_TRACE_FIELD(t, tref, min)} * 60 * DateTime::ticksPerSecond +
           std::int64_t{OV_TRACE_FIELD(t, tref, sec)} * DateTime::ticksPerSecond +
           std::int64_t{OV_TRACE_FIELD(t, tref, msec)} * DateTime::ticksPerMillisecond;
}

std::vector<std::int64_t> traceTimes(const std::vector<BinaryTrace>& traceHeaders) {
    std::vector<std::int64_t> times(traceHeaders.size());
    for (std::size_t i = 0; i < traceHeaders.size(); ++i)
        times[i] = GetTraceTime(traceHeaders[i], traceHeaders.front());
    return times;
}

bool hasTraceTimes(const std::vector<BinaryTrace>& traceHeaders) {
    if (traceHeaders.empty()) return false;
    const int year = fourDigitYear(traceHeaders.front().year_data_recorded);
    return year > 40 && year < 2050;
}

MillisecondEstimate estimateMillisecondField(const std::vector<BinaryTrace>& traceHeaders,
                                             std::vector<std::int64_t>& tms) {
    MillisecondEstimate e;
    const std::size_t n = std::min(traceHeaders.size(), tms.size());
    if (n < 2) return e;
    bool shared = false;
    for (std::size_t i = 0; i < n; ++i) {
        // A trace without a time, or one already carrying sub-second ticks, leaves every time
        // untouched and ran false.
        if (tms[i] == oaEpochTicks || tms[i] % DateTime::ticksPerSecond != 0) return e;
        if (i > 0 && tms[i] < tms[i - 1]) return e;
        if (i > 0 && tms[i] == tms[i - 1]) shared = true;
    }
    if (!shared) return e;
    // Five traces spanning 2 s give spanMs 2000 and step round(2000 / 4) = 500.
    const std::int64_t spanMs = (tms[n - 1] - tms[0]) / DateTime::ticksPerMillisecond;
    const std::int64_t step =
        std::llround(static_cast<double>(spanMs) / static_cast<double>(n - 1));
    if (step < 1) return e;

    e.ran = true;
    e.stepMs = step;
    e.msec.assign(n, 0);
    // Traces lo..end-1 share one second; `last` says whether it is the line's last second.
    auto spread = [&](std::size_t lo, std::size_t end, bool last) {
        const std::int64_t k = static_cast<std::int64_t>(end - lo);
        // With step 400 and 3 traces in one second, s = min(400, 333) = 333. An earlier second
        // then gets 1, 334, 667 in trace order, and the last second gets 0, 333, 666.
        const std::int64_t s = std::min(step, 1000 / k);
        if (s < 1) return;  // more than 1000 traces in one second: no distinct milliseconds
        for (std::int64_t j = 0; j < k; ++j) {
            const std::size_t i = last ? lo + static_cast<std::size_t>(j) : end - 1 - j;
            e.msec[i] = static_cast<std::uint16_t>(last ? j * s : 1000 - (j + 1) * s);
        }
    };
    std::size_t lo = 0;
    // Each run of equal times is one second; it closes when a different time starts, and the run
    // left after the loop is the line's last second.
    for (std::size_t i = 1; i < n; ++i) {
        if (tms[i] == tms[lo]) continue;
        spread(lo, i, false);
        lo = i;
    }
    spread(lo, n, true);
    for (std::size_t i = 0; i < n; ++i)
        tms[i] += std::int64_t{e.msec[i]} * DateTime::ticksPerMillisecond;
    return e;
}

}  // namespace ov
