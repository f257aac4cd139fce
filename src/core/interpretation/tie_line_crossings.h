#pragma once
#include <vector>

#include "interpretation/tie_line_track.h"
#include "model/horizon_records.h"

namespace ov {

// Where a line's track meets the reference track.
struct Crossings {
    // One per crossing, in the order of the line's segments and, for each, of the reference's
    // segments. A crossing at a vertex shared by two segments is found for each segment pair
    // that meets there. horizonIntercepts are left empty (FindHorizonIntercepts fills them).
    std::vector<tieLinesIntersectinglinesLineintercepts> lineintercepts;
    // The line runs along the reference rather than across it: it meets the reference at least
    // once per segment (a crossing at a shared vertex counted once, a stretch lying on the
    // reference counted too), and at more than one place or along a stretch. lineintercepts is
    // then empty.
    bool coincident = false;
};

// Crossings of a line track P with the reference track R, both simplified and placed in one
// planar frame. For segments P_i-P_i+1 and R_j-1-R_j meeting at parameters t (along P) and
// u (along R), both in [0, 1] with the ends included, the trace numbers are interpolated along
// each segment and truncated toward zero, and x, y are the line's Lon and Lat interpolated at
// t. Parallel segment pairs do not cross; a pair lying on one line and overlapping (a line
// that is the reference itself, or a straight copy of it) counts towards coincidence without
// being a crossing. Segment pairs whose bounding boxes are apart are skipped before
// the exact test, in blocks of consecutive segments first, so the work grows with the number
// of segment pairs that are close, not with the product of the track lengths.
Crossings FindIntersections(const TieLineTrack& line, const TieLineTrack& reference);

// The same without the bounding-box tests: every segment pair is tested. For checks and for
// measuring what the boxes save.
Crossings FindIntersectionsAllPairs(const TieLineTrack& line, const TieLineTrack& reference);

}  // namespace ov
