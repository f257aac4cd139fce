/*
 * Tests toHorizonPicks, which turns TrackedPick results into horizon picks, and mergeTrackedPicks,
 * which splices a tracked run into a horizon's existing picks. picksOf and show encode picks as
 * short strings, so each case reads as a before-and-after list. Plain picks sit at y = -x, tracked
 * picks at y = -1000 - x, and a trailing '|' marks line_break.
 */
#include "interpretation/tracked_picks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov {
namespace {

// Picks written as "x" for a plain pick at (x, -x) and "x|" for a break repeating it; tracked
// picks lie at (x, -1000 - x), so the result shows which is which.
std::vector<horizonpick> picksOf(const std::vector<std::string>& texts) {
    std::vector<horizonpick> out;
    for (const auto& s : texts) {
        const bool brk = s.back() == '|';
        const double x = std::stod(brk ? s.substr(0, s.size() - 1) : s);
        // horizonpick is built as {line_break, y, x}, the order the expected pick at the end of
        // the first test uses.
        out.push_back({brk, -x, x});
    }
    return out;
}

std::vector<horizonpick> trackedOver(int first, int last) {
    std::vector<TrackedPick> t;
    // The third field, 1000 + x, becomes y = -1000 - x once toHorizonPicks negates it, which
    // show() reads as tracked.
    for (int x = first; x <= last; ++x) t.push_back({x, 0, 1000.0 + x, 0, 1});
    return toHorizonPicks(t);
}

std::string show(const std::vector<horizonpick>& picks) {
    std::string s;
    for (const auto& p : picks) {
        if (!s.empty()) s += ' ';
        // Any y at or below -1000 counts as tracked; the cases' plain picks have x up to 30, so
        // their y never goes below -30.
        const bool tracked = p.y <= -1000;
        s += (tracked ? "t" : "") + std::to_string(int(p.x)) + (p.line_break ? "|" : "");
    }
    return s;
}

TEST(TrackedPicks, BecomeHorizonPicksAtTheirTraceAndNegatedTime) {
    const auto picks = toHorizonPicks({{12, 40.5, 20.25, 3, 0.9f}});
    ASSERT_EQ(picks.size(), 1u);
    // The pick takes trace 12 as x and the time 20.25 negated as y.
    EXPECT_EQ(picks[0], (horizonpick{false, -20.25, 12}));
}

TEST(TrackedPicks, ReplaceThePicksOfTheTrackedRangeAndKeepTheRest) {
    struct Case {
        const char* name;
        std::vector<std::string> picks;
        int first, last;  // tracked traces
        const char* expected;
    };
    // In the last case only the first run inside 8..10 is replaced; the later 9 and 9| are dropped
    // and the interruption is kept as a break repeating 15.
    const std::vector<Case> cases = {
        {"empty horizon", {}, 3, 5, "t3 t4 t5"},
        {"picks inside replaced, in place",
         {"0", "10", "20", "30"},
         8,
         12,
         "0 t8 t9 t10 t11 t12 20 30"},
        {"range ends are included", {"0", "8", "12", "30"}, 8, 12, "0 t8 t9 t10 t11 t12 30"},
        {"descending line continues descending",
         {"30", "20", "10", "0"},
         8,
         12,
         "30 20 t12 t11 t10 t9 t8 0"},
        {"no pick inside: between the picks around the range",
         {"0", "5", "20", "30"},
         8,
         10,
         "0 5 t8 t9 t10 20 30"},
        {"no pick inside, descending", {"30", "20", "5", "0"}, 8, 10, "30 20 t10 t9 t8 5 0"},
        {"beyond the last pick: appended", {"0", "2"}, 8, 10, "0 2 t8 t9 t10"},
        {"before the first pick: prepended", {"20", "30"}, 8, 10, "t8 t9 t10 20 30"},
        {"in a gap of the line: a piece of its own",
         {"0", "2", "2|", "20"},
         8,
         10,
         "0 2 2| t8 t9 t10 t10| 20"},
        {"a break ending the replaced run ends the tracked picks",
         {"0", "9", "9|", "20"},
         8,
         10,
         "0 t8 t9 t10 t10| 20"},
        {"a break inside the range is filled",
         {"0", "8", "8|", "10", "20"},
         7,
         11,
         "0 t7 t8 t9 t10 t11 20"},
        {"a second run with a break leaves the line interrupted",
         {"0", "9", "15", "9", "9|", "30"},
         8,
         10,
         "0 t8 t9 t10 15 15| 30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(mergeTrackedPicks(picksOf(c.picks), trackedOver(c.first, c.last))),
                  c.expected);
    }
    // An empty tracked list leaves the picks as they were.
    EXPECT_EQ(show(mergeTrackedPicks(picksOf({"0", "9", "20"}), {})), "0 9 20");
}

}  // namespace
}  // namespace ov
