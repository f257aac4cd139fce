#pragma once
#include <cstdint>
#include <vector>

#include "model/binary_trace.h"

namespace ov {

// Where each trace's samples sit in the section image. Image rows are one time grid for the
// whole line, starting at the smallest recording delay: a trace recorded with a later delay
// starts lower down, and rows above or below its own samples are zero. With equal delays
// (the usual case) row r of every column is sample r of its trace.
struct SegyImageLayout {
    std::int32_t minimumDelayMs = 0;    // delay of the image's first row
    std::uint32_t height = 0;           // image rows (the padded trace length)
    std::vector<std::uint32_t> firstRow;  // per trace: the row of its sample 0
    // Whether some delay step is not a whole number of sample intervals; then the trace is
    // placed at the nearest row.
    bool roundedDelays = false;

    std::vector<std::uint32_t> length;   // per trace: its number of samples

    // From the raw trace headers (`delay_record_time` of each), each trace's number of samples
    // and the sample interval. Without an interval every trace starts at row 0.
    static SegyImageLayout fromTraceHeaders(const std::vector<BinaryTrace>& traces,
                                            std::vector<std::uint32_t> samplesPerTrace,
                                            std::uint32_t intervalUsec);
    // The same for traces of one length.
    static SegyImageLayout fromTraceHeaders(const std::vector<BinaryTrace>& traces,
                                            std::uint32_t samplesPerTrace,
                                            std::uint32_t intervalUsec) {
        return fromTraceHeaders(traces, std::vector<std::uint32_t>(traces.size(), samplesPerTrace),
                                intervalUsec);
    }

    // Time of the bottom of the image, in milliseconds.
    double endTimeMs(std::uint32_t intervalUsec) const {
        return minimumDelayMs + height * (intervalUsec / 1000.0);
    }
};

}  // namespace ov
