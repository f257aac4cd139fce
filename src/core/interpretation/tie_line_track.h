#pragma once
#include <vector>

#include "interpretation/douglas_peucker.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// The track of one file for the tie-line search: one point per trace that carries a position,
// in trace order, without planar coordinates yet (PlanarFrame::place sets them).
struct TieLineTrack {
    // Easting and northing (units code 0 or 1 of the first trace header) rather than degrees.
    bool planar = false;
    std::vector<dp::Point> points;

    // Two distinct positions at least: anything less has no segment to cross.
    bool usable() const;
};

// The tolerance tracks are simplified with: metres (or the projected unit) in the planar frame.
constexpr double kTieLineTolerance = 3.0;

// The track of a header record. The coordinate scalar and units code of the first trace header
// apply to every trace; a trace is taken when its own header carries tx_x or tx_y (the other
// falls back to the first trace's). Positions that mean "none" are left out: exactly 0, 0 (what
// navigation writes for a missing fix), and geographic values that are no position at all
// (latitude beyond 90 degrees, longitude beyond 360, not a number), since a track that jumps
// there and back would cross every line on its way.
TieLineTrack GetPoints(const JPEG2000_SEGY& record);

}  // namespace ov
