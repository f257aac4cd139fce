/*
 * Tests the digitizer's pick edits: add, break, delete, insert and move. Each returns an optional
 * PickSplice (at, removed, inserted) that applySplice applies and revertSplice undoes exactly;
 * nothing returned means the line is unchanged. A small word notation builds lines and prints them
 * back, so failures read like the cases. Further tests merge the splices of one drag, turn a whole
 * new line into a single splice, and check how dragging in add mode thins picks.
 */
#include "interpretation/pick_edits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

namespace ov {
namespace {

// A line written as words: a capital letter is a plain pick (A at x 10, y -1; B at x 20, y -2;
// ...), "b" a break repeating the pick before it, "x,y" a plain pick at those values and
// "x,yb" a break there.
Picks line(const std::string& words) {
    Picks picks;
    std::istringstream in(words);
    for (std::string w; in >> w;) {
        if (w == "b") {
            auto p = picks.back();
            p.line_break = true;
            picks.push_back(p);
        } else if (w.size() == 1) {
            // Letter n (A = 1) becomes the pick at x 10n, y -n, so B is {false, -2, 20}.
            const double n = w[0] - 'A' + 1;
            picks.push_back({false, -n, 10 * n});
        } else {
            const bool isBreak = w.back() == 'b';
            if (isBreak) w.pop_back();
            // "11.001,-1" becomes x 11.001, y -1. A trailing b, already stripped here, marks the
            // pick as a break.
            const auto comma = w.find(',');
            picks.push_back(
                {isBreak, std::stod(w.substr(comma + 1)), std::stod(w.substr(0, comma))});
        }
    }
    return picks;
}

// The same notation back, for readable failures.
std::string text(const Picks& picks) {
    std::ostringstream out;
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const auto& p = picks[i];
        if (i) out << ' ';
        const double n = p.x / 10;
        // A break that repeats the previous pick prints as "b" and a plain pick on a letter's spot
        // as that letter. Anything else prints as "x,y": 15,-1.5 gives n = 1.5, which is not
        // whole.
        if (p.line_break && i > 0 && p.x == picks[i - 1].x && p.y == picks[i - 1].y) out << 'b';
        else if (!p.line_break && n == std::round(n) && n >= 1 && n <= 26 && p.y == -n)
            out << char('A' + int(n) - 1);
        else out << p.x << ',' << p.y << (p.line_break ? "b" : "");
    }
    return out.str();
}

using Edit = std::function<std::optional<PickSplice>(const Picks&)>;
const std::nullopt_t none = std::nullopt;

// The default spans {100, 10} make the closeness limits 0.1 in x and 0.01 in y, that is 0.001 of
// each span.
Edit add(double x, double y, AxisSpans spans = {100, 10}) {
    return [=](const Picks& p) { return addPick(p, x, y, spans); };
}
Edit brk() {
    return [](const Picks& p) { return addBreak(p); };
}
Edit del(std::optional<std::size_t> nearest) {
    return [=](const Picks& p) { return deleteNearest(p, nearest); };
}
Edit insert(std::optional<std::size_t> nearest) {
    return [=](const Picks& p) { return insertAfterNearest(p, nearest); };
}
Edit move(std::size_t index, double x, double y) {
    return [=](const Picks& p) { return movePick(p, index, x, y); };
}

// Each case applies the splice, compares the result and then reverts it. Using add's thresholds:
// (10.05, -1.005) lies within 0.1 and 0.01 of A at (10, -1) and is dropped. With spans of 1000 the
// limit is 1, so a gap of exactly 1 is still too close. Inserting after A places the midpoint of A
// and B, (15, -1.5). Before a break, B and its repeat have a zero-length step, so the midpoint is
// B itself. A delete next to a break moves the break onto the pick before it.
TEST(PickEdits, EveryEditOfTheDigitizerGivesTheLineItsRulesDescribeAndRevertsExactly) {
    const struct {
        const char* what;
        const char* before;
        Edit edit;
        std::optional<const char*> after;  // none: the edit changes nothing
    } cases[] = {
        {"add to an empty line", "", add(10, -1), "A"},
        {"add appends after the last pick, never sorted by x", "B", add(10, -1), "B A"},
        {"add within 0.001 of both spans is thinned away", "A", add(10.05, -1.005), none},
        {"add at 0.001 of both spans exactly is still too close", "A", add(11, -2, {1000, 1000}),
         none},
        {"add just beyond 0.001 is kept", "A", add(11.001, -1, {1000, 1000}), "A 11.001,-1"},
        {"add beyond 0.001 of the x span is kept", "A", add(10.2, -1), "A 10.2,-1"},
        {"add beyond 0.001 of the y span is kept", "A", add(10, -1.02), "A 10,-1.02"},
        {"add compares with a trailing break, which repeats the last pick", "A b", add(10, -1),
         none},
        {"add after a break starts the next piece", "A b", add(20, -2), "A b B"},
        {"add on a zero span counts any change as large", "A", add(10, -1.0000001, {100, 0}),
         "A 10,-1.0000001"},
        {"add of a value that is not a number", "A", add(NAN, -1), none},
        {"break after a pick repeats it", "A B", brk(), "A B b"},
        {"break twice in a row adds only one", "A B b", brk(), none},
        {"break on an empty line", "", brk(), none},
        {"delete a plain pick", "A B C", del(1), "A C"},
        {"delete with no nearest pick", "A B", del(none), none},
        {"delete on an empty line", "", del(0), none},
        {"delete near a pick followed by a break keeps the gap", "A B b C D", del(1), "A b C D"},
        {"delete on the break itself does the same", "A B b C D", del(2), "A b C D"},
        {"delete of the first piece's only pick leaves no break", "B b C", del(0), "C"},
        {"delete the pick before a trailing break keeps the line open", "A B b", del(1), "A b"},
        {"delete never puts a break after a break", "A b B b C", del(2), "A b C"},
        {"delete of a break first in the line removes it alone", "0,0b A", del(0), "A"},
        {"delete the last pick", "A B", del(1), "A"},
        {"insert between the first two picks", "A B b C", insert(0), "A 15,-1.5 B b C"},
        {"insert after the last pick", "A B", insert(1), none},
        {"insert with no nearest pick", "A B", insert(none), none},
        {"insert before a break halves a zero-length step", "A B b C", insert(1), "A B B b C"},
        {"move a pick keeps its place and flag", "A B C", move(1, 5, 5), "A 5,5 C"},
        {"move a pick carries the break that repeats it", "A B b C", move(1, 5, 5), "A 5,5 b C"},
        {"move a break moves the pick it repeats", "A B b C", move(2, 5, 5), "A 5,5 b C"},
        {"move to where the pick is", "A B", move(1, 20, -2), none},
        {"move beyond the line", "A B", move(2, 5, 5), none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Picks before = line(c.before);
        const auto splice = c.edit(before);
        Picks picks = before;
        if (splice) applySplice(picks, *splice);
        if (!c.after) {
            EXPECT_FALSE(splice) << "changed to " << text(picks);
            continue;
        }
        ASSERT_TRUE(splice);
        EXPECT_EQ(text(picks), text(line(*c.after)));
        EXPECT_EQ(picks, line(*c.after));
        revertSplice(picks, *splice);
        EXPECT_EQ(picks, before);
    }
}

// Two moves of the same pick merge into one splice that starts from the first one's removed picks
// and ends with the last values. Reverting the merged splice therefore gives back the line from
// before the drag. A move of another index is left as its own step.
TEST(PickEdits, TheStepsOfOneDragMergeIntoOneUndoStep) {
    const Picks start = line("A B b C");
    Picks picks = start;
    auto first = movePick(picks, 1, 5, 5);
    ASSERT_TRUE(first);
    applySplice(picks, *first);
    auto second = movePick(picks, 1, 6, 6);
    ASSERT_TRUE(second);
    applySplice(picks, *second);

    PickSplice merged = *first;
    ASSERT_TRUE(mergeSplices(merged, *second));
    EXPECT_EQ(picks, line("A 6,6 b C"));
    revertSplice(picks, merged);
    EXPECT_EQ(picks, start);

    // A move of another pick is its own step.
    auto other = movePick(line("A 6,6 b C"), 3, 1, 1);
    ASSERT_TRUE(other);
    EXPECT_FALSE(mergeSplices(merged, *other));
    EXPECT_EQ(merged.inserted, line("6,6 b"));
}

// spliceBetween keeps the longest common start and end and replaces what lies between. "A B C D"
// to "A D" keeps A and D, so it starts at 1, removes 2 and inserts 0. For "A A A" to "A A" the
// common start takes two A's first, so the splice is at 2. Identical lines give no splice.
TEST(PickEdits, AWholeNewLineBecomesOneSpliceOverThePicksThatDiffer) {
    const struct {
        const char* before;
        const char* after;
        std::size_t at, removed, inserted;
    } cases[] = {
        {"A B C D", "A B 1,1 2,2 C D", 2, 0, 2},
        {"A B C D", "A D", 1, 2, 0},
        {"A B C D", "A 1,1 D", 1, 2, 1},
        {"", "A B", 0, 0, 2},
        {"A B", "", 0, 2, 0},
        {"A A A", "A A", 2, 1, 0},  // repeated picks: the common start takes what it can
        {"A B b C", "A B C", 2, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        const Picks before = line(c.before), after = line(c.after);
        const auto s = spliceBetween(before, after);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->at, c.at);
        EXPECT_EQ(s->removed.size(), c.removed);
        EXPECT_EQ(s->inserted.size(), c.inserted);
        Picks picks = before;
        applySplice(picks, *s);
        EXPECT_EQ(picks, after);
        revertSplice(picks, *s);
        EXPECT_EQ(picks, before);
    }
    EXPECT_FALSE(spliceBetween(line("A B"), line("A B")));
}

// Spans of {1000, 100} make the limits 1 in x and 0.1 in y, and y never changes here. The first
// event adds a pick at x 100. A pick is added at the next point more than 1 beyond the last one:
// 101.25, then 102.5, up to 125. That is 20 steps of 1.25, so 21 picks.
TEST(PickEdits, DraggingInAddModeTracesOnePickPerThousandthOfTheView) {
    Picks picks;
    const AxisSpans spans{1000, 100};  // 1 trace and 0.1 ms are the thresholds
    int added = 0;
    for (int step = 0; step <= 100; ++step) {  // the mouse moves by 0.25 trace per event
        if (auto s = addPick(picks, 100 + 0.25 * step, -50, spans)) {
            applySplice(picks, *s);
            ++added;
        }
    }
    // Every fifth event lies more than one trace from the last pick.
    EXPECT_EQ(added, 21);
    EXPECT_EQ(picks.back().x, 125);
}

}  // namespace
}  // namespace ov
