#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/binary_trace.h"

namespace ov {

// The recording time of trace header t in ticks, with tref (the first trace header) supplying
// the fields t does not carry: 1 January of the year at hr:min:sec plus (day - 1) days and
// msec milliseconds. Two-digit years from 41 to 119 are years of the 1900s, as the navigation
// store reads them. A year of 0, or one beyond 9999, gives the day number 0 (1899-12-30 00:00):
// the trace has no time.
std::int64_t GetTraceTime(const BinaryTrace& t, const BinaryTrace& tref);

// The time of every trace header by GetTraceTime, with the first header supplying absent fields.
std::vector<std::int64_t> traceTimes(const std::vector<BinaryTrace>& traceHeaders);

// True when the line's trace times can be matched with navigation times: the first header's
// year (two-digit years read as above) lies strictly between 40 and 2050, as for the store.
bool hasTraceTimes(const std::vector<BinaryTrace>& traceHeaders);

// The millisecond estimate of a line whose trace times are whole seconds.
struct MillisecondEstimate {
    bool ran = false;
    std::int64_t stepMs = 0;          // the mean interval between traces
    std::vector<std::uint16_t> msec;  // per trace, 0 to 999, when ran
};

// Spreads the traces that share a whole second over it, so that they get distinct increasing
// times. Runs only when every trace has a time (no year 0), every time is a whole second, the
// times never decrease, some second holds two or more traces and the mean step s (the time
// from the first to the last trace over N - 1, rounded to whole milliseconds) is at least 1 ms.
// Then the traces of each second before the last get 1000 - s, 1000 - 2s, ... from its last
// trace backwards, and those of the last second 0, s, 2s, ... forwards; a second holding more
// traces than fit at step s is spread at 1000 / k for its k traces, so that every value lies
// between 0 and 999. `tms` (the trace times) gets the milliseconds added.
MillisecondEstimate estimateMillisecondField(const std::vector<BinaryTrace>& traceHeaders,
                                             std::vector<std::int64_t>& tms);

}  // namespace ov
