#pragma once
#include <vector>

namespace ov::dp {

// A point of a track for the tie-line search. Lat and Lon are as the trace header gives them
// (degrees, or northing and easting for a projected line), traceNumber is the 0-based trace
// index in its file, and X, Y are the point in the planar frame shared by every track of one
// search (see PlanarFrame), in metres for geographic lines.
struct Point {
    double Lat = 0;
    double Lon = 0;
    int traceNumber = 0;
    double X = 0;
    double Y = 0;
};

// Douglas-Peucker simplification of a track in its planar coordinates. The result is a
// subsequence of the input, in input order, keeping the first and the last point, every point
// unchanged; every dropped point lies within `tolerance` of the simplified line.
//
// The distance a dropped point is measured by is taken to the place the simplified segment puts
// at the point's trace number (trace numbers interpolated linearly between the segment's ends),
// not merely to the nearest place on the segment. That distance is never smaller, so the promise
// above holds, and it also bounds the error of the trace numbers that the crossing search
// interpolates along simplified segments: a ship that slows down or stops on a straight course
// keeps the vertices that say so, and the trace at a crossing is off by at most `tolerance`
// metres of track, not by however many traces the ship logged while it lingered.
//
// Iterative (an explicit stack of spans), so a 200,000-point track cannot exhaust the call
// stack. Expects trace numbers increasing along the track.
std::vector<Point> DouglasPeuckerReduction(const std::vector<Point>& points, double tolerance);

}  // namespace ov::dp
