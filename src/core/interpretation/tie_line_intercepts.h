#pragma once
#include "model/horizon_records.h"

namespace ov {

// The vertical value of the horizon segment between two picks at trace position T, linear in
// x. Two picks at the same x have no slope to follow: the first pick's y is taken.
double horizonValueAt(const horizonpick& a, const horizonpick& b, double T);

// Fills horizonIntercepts of every crossing of `line` with the horizons of the document's first
// group that pass its trace on the other line (tracenumberline): for each pair of consecutive
// picks, neither a break, whose x values enclose that trace (ends included, either order), one
// intercept labelled with the horizon's name. A horizon that passes several times gives several.
// Earlier intercepts are replaced.
void FindHorizonIntercepts(tieLinesIntersectinglines& line, const horizontoplevel& document);

}  // namespace ov
