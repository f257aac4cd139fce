/*
 * Turns a trace header's raw tx_x/tx_y into a position. Each field comes from the trace or from
 * the first header, and the coordinate scalar is applied. The units code then converts seconds of
 * arc or packed DMS to degrees, and every other code keeps the scaled values.
 */
#include "navigation/trace_position.h"

#include <cmath>

namespace ov {

double applyCoordinateScalar(double value, std::int16_t scalar) {
    if (scalar < 0) return value / -static_cast<double>(scalar);
    if (scalar > 0) return value * static_cast<double>(scalar);
    return value;
}

double unpackDms(double value) {
    const double a = std::fabs(value);
    const double d = std::floor(a / 10000.0);
    const double m = std::floor(a / 100.0) - 100.0 * d;
    // 1234530 gives d = 123 and m = 45, and 30 seconds remain, so it decodes as 123 + 45/60 +
    // 30/3600 = 123.758333.
    const double decoded = (a - 10000.0 * d - 100.0 * m) / 3600.0 + m / 60.0 + d;
    return value < 0 ? -decoded : decoded;
}

TracePosition tracePosition(const BinaryTrace& trace, const BinaryTrace& first) {
    TracePosition p;
    const std::int16_t scalar = OV_TRACE_FIELD(trace, first, scalar_multiplier_7172);
    p.units = OV_TRACE_FIELD(trace, first, coordinate_units);
    p.x = applyCoordinateScalar(OV_TRACE_FIELD(trace, first, tx_x), scalar);
    p.y = applyCoordinateScalar(OV_TRACE_FIELD(trace, first, tx_y), scalar);
    if (p.units == 2) {
        p.x /= 3600.0;
        p.y /= 3600.0;
    } else if (p.units == 4) {
        p.x = unpackDms(p.x);
        p.y = unpackDms(p.y);
    }
    return p;
}

}  // namespace ov
