#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "model/horizon_records.h"

namespace ov {

// The pick-list edits of the horizon digitizer, as plain functions over one horizon's working
// picks (the `picks` of its record: the document holds the working picks, see
// InterpretationDocument).
//
// Every edit is planned first and applied second. Planning looks at the picks and answers the
// change as a PickSplice, or nothing when the edit changes nothing (no undo step is made then).
// A splice replaces the picks at [at, at + removed.size()) by `inserted` and carries the
// removed picks, so it can be applied and reverted any number of times: an undo command holds
// one splice (a few picks, never a copy of the whole line), its redo applies it and its undo
// reverts it.

using Picks = std::vector<horizonpick>;

struct PickSplice {
    std::size_t at = 0;
    Picks removed;   // the picks at `at` before the edit, in order
    Picks inserted;  // the picks at `at` after the edit, in order

    friend bool operator==(const PickSplice&, const PickSplice&) = default;
};

// Replaces `removed` by `inserted` at `at`. The picks must be as the splice was planned on.
void applySplice(Picks& picks, const PickSplice& splice);
// Puts `removed` back in place of `inserted`.
void revertSplice(Picks& picks, const PickSplice& splice);
// Folds `later` into `earlier` when both replace the same picks one after the other (the steps
// of one drag in move mode), so that one undo takes the whole drag back. False when they do
// not follow each other that way; `earlier` is then unchanged.
bool mergeSplices(PickSplice& earlier, const PickSplice& later);

// The change from `before` to `after` as one splice over the picks that differ (the common
// start and end are left out), so an edit computed as a whole new line (the tracked picks
// merged into a horizon, mergeTrackedPicks) is undone like any other. Nothing when equal.
std::optional<PickSplice> spliceBetween(const Picks& before, const Picks& after);

// The visible spans of the chart's axes (maximum minus minimum), for the thinning of picks
// traced by dragging.
struct AxisSpans {
    double x = 1;
    double y = 1;
};

// Relative distance below which a new pick is too close to the last one on both axes.
inline constexpr double minimumRelativeStep = 0.001;

// Add mode: appends a plain pick at (x, y), unless the line has picks and the new one lies
// within 0.001 of both visible spans of the last pick (dragging then traces at most one pick
// per thousandth of the view). Values that are not finite add nothing.
std::optional<PickSplice> addPick(const Picks& picks, double x, double y, const AxisSpans& spans);

// The "break" button: appends a copy of the last pick marked as a break, unless the line is
// empty or already ends with a break (so two breaks never follow each other).
std::optional<PickSplice> addBreak(const Picks& picks);

// Del mode, on the pick the nearest-point tool found (none: nothing). When the pick after it is
// a break, that break is the target. A plain target is removed. A break target is removed
// with the pick it repeats; when a pick remains before the pair, a break copy of it is put
// right after it so the line stays interrupted where it was (unless that pick is a break
// itself: the line is interrupted there already).
std::optional<PickSplice> deleteNearest(const Picks& picks, std::optional<std::size_t> nearest);

// Insert mode, on the pick the nearest-point tool found: a plain pick at the midpoint between
// it and the next one, right after it. Nothing for no pick or the last pick.
std::optional<PickSplice> insertAfterNearest(const Picks& picks,
                                             std::optional<std::size_t> nearest);

// Move mode: pick `index` dragged to (x, y), keeping its place and break flag. A break repeats
// the pick before it, so the two move together: dragging a pick carries the break that follows
// it, and dragging a break (it lies on that pick) moves the pick and the break.
std::optional<PickSplice> movePick(const Picks& picks, std::size_t index, double x, double y);

}  // namespace ov
