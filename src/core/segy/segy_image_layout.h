#pragma once
#include <cstdint>
#include <vector>

#include "model/binary_trace.h"

namespace ov {

// Where each trace's samples sit in the section image. Aligned (the default), image rows are
// one time grid for the whole line, starting at the smallest recording delay: a trace recorded
// with a later delay starts lower down, and rows above or below its own samples are zero.
// Unaligned, row r is sample r of every trace. With equal delays (the usual case) both agree.
struct SegyImageLayout {
    std::int32_t minimumDelayMs = 0;      // smallest delay: the time of the image's first row
    double maximumTimeMs = 0;             // latest end of a trace: delay + samples x interval
    std::uint32_t height = 0;             // image rows (the padded trace length)
    std::vector<std::uint32_t> firstRow;  // per trace: the row of its sample 0
    // Whether some delay step is not a whole number of sample intervals; then the trace is
    // placed at the nearest row.
    bool roundedDelays = false;

    std::vector<std::uint32_t> length;  // per trace: its number of samples

    // From the raw trace headers (`delay_record_time` of each), each trace's number of samples
    // and the sample interval. Without an interval every trace starts at row 0.
    static SegyImageLayout fromTraceHeaders(const std::vector<BinaryTrace>& traces,
                                            std::vector<std::uint32_t> samplesPerTrace,
                                            std::uint32_t intervalUsec, bool align = true);
    // The same for traces of one length.
    static SegyImageLayout fromTraceHeaders(const std::vector<BinaryTrace>& traces,
                                            std::uint32_t samplesPerTrace,
                                            std::uint32_t intervalUsec, bool align = true) {
        return fromTraceHeaders(traces, std::vector<std::uint32_t>(traces.size(), samplesPerTrace),
                                intervalUsec, align);
    }

    bool aligned() const {
        for (auto r : firstRow)
            if (r) return true;
        return false;
    }
};

}  // namespace ov
