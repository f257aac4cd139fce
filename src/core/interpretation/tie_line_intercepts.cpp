/*
 * For each crossing, scans every horizon of the document's first group pair of picks by pair and
 * interpolates the horizon's value at the crossing's trace on the other line.
 */
#include "interpretation/tie_line_intercepts.h"

#include <cstddef>

namespace ov {

double horizonValueAt(const horizonpick& a, const horizonpick& b, double T) {
    if (b.x == a.x) return a.y;
    // E.g. a at (10, -100) and b at (20, -200) with T = 15 give -150.
    return a.y + (T - a.x) * (b.y - a.y) / (b.x - a.x);
}

void FindHorizonIntercepts(tieLinesIntersectinglines& line, const horizontoplevel& document) {
    for (auto& crossing : line.lineintercepts) {
        crossing.horizonIntercepts.clear();
        if (document.group.empty()) continue;
        // The trace is the whole number truncated when the crossing was found.
        const double T = crossing.tracenumberline;
        for (const horizon& h : document.group.front().horizons) {
            for (std::size_t k = 1; k < h.picks.size(); ++k) {
                const horizonpick &a = h.picks[k - 1], &b = h.picks[k];
                // A pair touching a break is skipped, so no value is drawn across a gap in the
                // horizon.
                if (a.line_break || b.line_break) continue;
                // Ends are inclusive: a T that falls exactly on a pick matches the pair before and
                // the pair after, giving two equal intercepts.
                const bool between = (a.x <= T && T <= b.x) || (b.x <= T && T <= a.x);
                if (!between) continue;
                markers0 m;
                m.label = h.horizon_name;
                m.twt = horizonValueAt(a, b, T);
                crossing.horizonIntercepts.push_back(std::move(m));
            }
        }
    }
}

}  // namespace ov
