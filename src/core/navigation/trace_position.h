#pragma once
#include <cstdint>

#include "model/binary_trace.h"

namespace ov {

// The value of a trace header field, taken from the trace itself when present and from the
// first trace header otherwise.
#define OV_TRACE_FIELD(trace, first, name) ((trace).name##Specified ? (trace).name : (first).name)

// The source position of a trace in its header's units after the coordinate scalar and units
// code are applied: X is longitude (or easting), Y latitude (or northing).
struct TracePosition {
    double x = 0;
    double y = 0;
    std::uint16_t units = 0;
    // Units 0 and 1 are lengths: the values are easting and northing.
    bool projected() const { return units == 0 || units == 1; }
};

// SEG-Y coordinate scalar: negative divides, positive multiplies, 0 leaves the value.
double applyCoordinateScalar(double value, std::int16_t scalar);
// Packed degrees-minutes-seconds DDDMMSS(.ss), decoded on the magnitude, sign kept.
double unpackDms(double value);
// Scalar and units (2 = seconds of arc, 3 = degrees, 4 = packed DMS, 0/1 = length, others
// read as degrees) of the trace's tx_x/tx_y, falling back to the first trace header.
TracePosition tracePosition(const BinaryTrace& trace, const BinaryTrace& first);

}  // namespace ov
