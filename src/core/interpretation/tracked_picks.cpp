/*
 * Turns tracked picks into horizon picks and splices them into an existing pick list.
 * mergeTrackedPicks takes the x range of the tracked picks. The first run of existing picks inside
 * that range is replaced by the tracked block, and later runs are dropped. When no pick lies
 * inside the range, the block goes between two joined picks that straddle it, into a gap that
 * straddles it, or at the nearer end. place sorts the block so that it runs on from its neighbour.
 */
#include "interpretation/tracked_picks.h"

#include <algorithm>
#include <cmath>

namespace ov {

std::vector<horizonpick> toHorizonPicks(const std::vector<TrackedPick>& tracked) {
    std::vector<horizonpick> out;
    out.reserve(tracked.size());
    // y is the negated time in milliseconds and x is the trace, with the line-break flag cleared.
    for (const auto& p : tracked) out.push_back({false, -p.timeMs, double(p.trace)});
    return out;
}

std::vector<horizonpick> mergeTrackedPicks(const std::vector<horizonpick>& picks,
                                           const std::vector<horizonpick>& tracked) {
    if (tracked.empty()) return picks;
    const auto [lo, hi] = std::minmax_element(
        tracked.begin(), tracked.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    const double xa = lo->x, xb = hi->x;
    const auto inRange = [&](const horizonpick& p) { return p.x >= xa && p.x <= xb; };
    // Tracked picks in the direction that continues the line from `before` (or into `after`).
    const auto place = [&](std::vector<horizonpick>& out, std::size_t at, const horizonpick* before,
                           const horizonpick* after) {
        bool descending = false;
        // A flagged pick before the block does not set the direction. Example: a joined pick at x
        // = 50 before a block spanning 10..40 sorts the block from 40 down to 10, so the line
        // continues from 50.
        if (before && !before->line_break) descending = before->x > xb;
        else if (after) descending = after->x < xa;
        std::vector<horizonpick> block(tracked.begin(), tracked.end());
        std::sort(block.begin(), block.end(),
                  [&](const auto& a, const auto& b) { return descending ? a.x > b.x : a.x < b.x; });
        for (auto& p : block) p.line_break = false;
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
        return at + block.size();
    };

    std::vector<horizonpick> out;
    out.reserve(picks.size() + tracked.size() + 2);
    bool placed = false;
    for (std::size_t i = 0; i < picks.size();) {
        if (!inRange(picks[i])) {
            out.push_back(picks[i++]);
            continue;
        }
        std::size_t j = i;
        bool hadBreak = false;
        while (j < picks.size() && inRange(picks[j])) hadBreak |= picks[j++].line_break;
        const horizonpick* after = j < picks.size() ? &picks[j] : nullptr;
        if (!placed) {
            place(out, out.size(), out.empty() ? nullptr : &out.back(), after);
            placed = true;
            // The gap that followed the replaced run still follows the tracked picks.
            if (picks[j - 1].line_break && after) out.push_back({true, out.back().y, out.back().x});
        } else if (hadBreak && after && !out.empty() && !out.back().line_break) {
            out.push_back({true, out.back().y, out.back().x});
        }
        i = j;
    }
    if (placed) return out;
    // Nothing replaced: between two joined picks the range falls between, else at the end.
    const auto spans = [&](const horizonpick& a, const horizonpick& b) {
        return (a.x < xa && b.x > xb) || (a.x > xb && b.x < xa);
    };
    for (std::size_t k = 1; k < out.size(); ++k) {
        const horizonpick &a = out[k - 1], &b = out[k];
        if (b.line_break) continue;
        if (!a.line_break && spans(a, b)) {
            // Copied because inserting into out moves its elements and leaves a and b invalid.
            const horizonpick before = a;
            place(out, k, &before, nullptr);
            return out;
        }
        // Within a gap of the line: a piece of its own, the gap kept on both sides.
        if (a.line_break && k >= 2 && spans(out[k - 2], b)) {
            // Copied for the same reason; end is the index just past the inserted block, where the
            // closing marker goes.
            const horizonpick before = out[k - 2];
            const std::size_t end = place(out, k, &before, nullptr);
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(end),
                       horizonpick{true, out[end - 1].y, out[end - 1].x});
            return out;
        }
    }
    // With an empty pick list, the result is the tracked block alone, in ascending x.
    if (out.empty()) {
        place(out, 0, nullptr, nullptr);
        return out;
    }
    // At whichever end of the line lies nearer the range.
    const auto gap = [&](const horizonpick& p) {
        return std::min(std::abs(p.x - xa), std::abs(p.x - xb));
    };
    // Copied because place inserts into out; when both ends are equally near, the block goes at
    // the end.
    const horizonpick first = out.front(), last = out.back();
    if (gap(first) < gap(last)) place(out, 0, nullptr, &first);
    else place(out, out.size(), &last, nullptr);
    return out;
}

}  // namespace ov
