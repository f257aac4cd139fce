/*
 * Turns a record's trace headers into the track the tie-line search works on. GetPoints reads
 * every trace's coordinates with the first trace's scalar and units code and converts geographic
 * values to degrees. It drops values that mean no position and records the trace index of each
 * point it keeps.
 */
#include "interpretation/tie_line_track.h"

#include <cmath>

#include "model/trace_headers.h"
#include "navigation/trace_position.h"

namespace ov {

namespace {

// Units code 2 is seconds of arc in SEG-Y, so dividing by 3600 gives degrees; any code other than
// 2 and 4 passes the value unchanged.
double inUnits(double v, std::uint16_t units) {
    if (units == 2) return v / 3600.0;
    if (units == 4) return unpackDms(v);
    return v;
}

bool isPosition(double lat, double lon, bool planar) {
    if (!std::isfinite(lat) || !std::isfinite(lon)) return false;
    if (lat == 0 && lon == 0) return false;
    return planar || (std::fabs(lat) <= 90 && std::fabs(lon) <= 360);
}

}  // namespace

// An empty track is false because the loop never runs, and so is a track of 500 copies of one
// position; the first point that differs from the front makes it true.
bool TieLineTrack::usable() const {
    for (const dp::Point& p : points)
        if (p.Lat != points.front().Lat || p.Lon != points.front().Lon) return true;
    return false;
}

TieLineTrack GetPoints(const JPEG2000_SEGY& record) {
    TieLineTrack track;
    const std::vector<BinaryTrace>* traces = traceHeaders(record);
    if (!traces || traces->empty()) return track;
    const BinaryTrace& first = traces->front();
    const std::int16_t scalar = first.scalar_multiplier_7172;
    const std::uint16_t units = first.coordinate_units;
    track.planar = units == 0 || units == 1;
    track.points.reserve(traces->size());
    for (std::size_t i = 0; i < traces->size(); ++i) {
        const BinaryTrace& t = (*traces)[i];
        if (!t.tx_xSpecified && !t.tx_ySpecified) continue;
        const double lat =
            inUnits(applyCoordinateScalar(OV_TRACE_FIELD(t, first, tx_y), scalar), units);
        const double lon =
            inUnits(applyCoordinateScalar(OV_TRACE_FIELD(t, first, tx_x), scalar), units);
        if (!isPosition(lat, lon, track.planar)) continue;
        dp::Point p;
        p.Lat = lat;
        p.Lon = lon;
        // The index among all traces, skipped ones included, so a trace kept after two dropped
        // ones still carries its own index, not its place in points.
        p.traceNumber = static_cast<int>(i);
        track.points.push_back(p);
    }
    return track;
}

}  // namespace ov
