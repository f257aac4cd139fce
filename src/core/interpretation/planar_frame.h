#pragma once
#include <vector>

#include "interpretation/douglas_peucker.h"

namespace ov {

// The plane in which the tie-line search simplifies and intersects tracks: one frame for the
// reference line and every line added to it, so that segments of different files can be
// intersected and the simplification tolerance means the same length for all of them.
//
// Geographic tracks (degrees) go into a transverse Mercator projection with scale 1 on a
// central meridian through the middle of the reference line, in metres from the reference's
// centre. Degrees themselves would make a tolerance of 3.0 three degrees, and a degree of
// longitude shrinks with latitude; metres make 3.0 three metres on every line, and lines close
// enough to cross lie where the projection's scale is 1 to within a few parts per million.
// UTM would do as well inside one zone but splits a survey that straddles a zone boundary.
//
// Projected tracks (easting and northing) stay in their own metres: without the zone, which the
// header does not carry, they cannot be turned into degrees, so they can be compared only with
// other projected tracks, which the caller checks (sameKindAs).
class PlanarFrame {
public:
    PlanarFrame() = default;
    // The frame of a reference track (its Lat/Lon; planar: easting/northing).
    static PlanarFrame forReference(const std::vector<dp::Point>& reference, bool planar);

    bool planar() const { return planar_; }
    // Central meridian of a geographic frame, in degrees.
    double centralMeridian() const { return lon0_; }
    // Sets X and Y of every point from its Lat and Lon.
    void place(std::vector<dp::Point>& points) const;

private:
    bool planar_ = false;
    double lon0_ = 0;
    double x0_ = 0, y0_ = 0;  // projected centre of the reference, subtracted
};

}  // namespace ov
