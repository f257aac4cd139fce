/*
 * Builds one plane shared by the reference track and every track added to it. forReference takes a
 * central meridian at the middle of the reference's longitude span and stores the projected centre
 * of the reference; place then projects each point about that meridian and subtracts that centre,
 * so all tracks are in metres from one origin. A planar frame copies Lon/Lat into X/Y unchanged.
 * All frames share one projection object.
 */
#include "interpretation/planar_frame.h"

#include <algorithm>
#include <cmath>

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/TransverseMercator.hpp>

namespace ov {

namespace {

const GeographicLib::TransverseMercator& projection() {
    // Scale 1 on the central meridian; the static is built on the first call and reused
    // afterwards.
    static const GeographicLib::TransverseMercator tm(GeographicLib::Constants::WGS84_a(),
                                                      GeographicLib::Constants::WGS84_f(), 1.0);
    return tm;
}

// Longitude difference b - a reduced to [-180, 180], so a line across the 180th meridian has
// its middle there and not on the far side of the globe.
double lonDifference(double a, double b) { return std::remainder(b - a, 360.0); }

}  // namespace

PlanarFrame PlanarFrame::forReference(const std::vector<dp::Point>& reference, bool planar) {
    PlanarFrame f;
    f.planar_ = planar;
    if (planar || reference.empty()) return f;
    const double first = reference.front().Lon;
    // West and east are offsets from the first longitude, so both start at 0; e.g. a first point
    // at 179 and a later one at -179 give offsets 0 and 2.
    double west = 0, east = 0, south = reference.front().Lat, north = south;
    for (const dp::Point& p : reference) {
        const double d = lonDifference(first, p.Lon);
        west = std::min(west, d), east = std::max(east, d);
        south = std::min(south, p.Lat), north = std::max(north, p.Lat);
    }
    // The middle offset is added back and wrapped: 179 + (0 + 2) / 2 = 180 becomes the central
    // meridian.
    f.lon0_ = std::remainder(first + (west + east) / 2, 360.0);
    // The centre point lies on the central meridian, so x0_ is 0 and y0_ is the northing of the
    // middle latitude.
    projection().Forward(f.lon0_, (south + north) / 2, f.lon0_, f.x0_, f.y0_);
    return f;
}

void PlanarFrame::place(std::vector<dp::Point>& points) const {
    for (dp::Point& p : points) {
        if (planar_) {
            p.X = p.Lon, p.Y = p.Lat;
            continue;
        }
        double x, y;
        projection().Forward(lon0_, p.Lat, p.Lon, x, y);
        p.X = x - x0_, p.Y = y - y0_;
    }
}

}  // namespace ov
