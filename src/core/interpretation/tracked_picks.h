#pragma once
#include <vector>

#include "interpretation/auto_tracker.h"
#include "model/horizon_records.h"

namespace ov {

// The tracked picks as horizon picks: x the trace index, y the negated two-way time.
std::vector<horizonpick> toHorizonPicks(const std::vector<TrackedPick>& tracked);

// A horizon's picks with the tracked picks in place of those in the tracked range (x from the
// first tracked trace to the last, both included). The tracked picks go where the first
// replaced pick was, or, when none was replaced, between the two joined picks the range falls
// between (a piece of its own when they lie across a gap of the line), else at the end of the
// line nearer the range; each time in the direction that continues the line from its
// neighbour. Breaks are kept: a break that ended a
// replaced run ends the tracked picks, and where a run with a break is removed elsewhere the line
// stays interrupted. Every other pick keeps its place, coordinates and break flag. Pure: the
// caller makes it one undoable edit.
std::vector<horizonpick> mergeTrackedPicks(const std::vector<horizonpick>& picks,
                                           const std::vector<horizonpick>& tracked);

}  // namespace ov
