/*
 * Plans the digitizer's pick edits as PickSplice values without touching the picks, and applies or
 * reverts them. A break repeats the pick before it with line_break set, so deleting or moving
 * either one plans a splice over both. spliceBetween reduces a whole new line to the picks that
 * differ, and mergeSplices joins the steps of one drag into a single undo.
 */
#include "interpretation/pick_edits.h"

#include <cmath>
#include <iterator>

namespace ov {

namespace {

PickSplice append(const Picks& picks, horizonpick p) { return {picks.size(), {}, {p}}; }

// |delta / span| for the thinning rule; a span of zero (or not a number) cannot tell small from
// large, so any change counts as large there.
double relativeStep(double delta, double span) {
    // With a span of 0 or NaN, a delta of 0 gives 0 (too close) and any other delta gives infinity
    // (far enough).
    if (!(std::abs(span) > 0) || !std::isfinite(span)) return delta == 0 ? 0 : INFINITY;
    return std::abs(delta / span);
}

}  // namespace

void applySplice(Picks& picks, const PickSplice& splice) {
    const auto first = picks.begin() + std::ptrdiff_t(splice.at);
    const auto last = picks.erase(first, first + std::ptrdiff_t(splice.removed.size()));
    picks.insert(last, splice.inserted.begin(), splice.inserted.end());
}

void revertSplice(Picks& picks, const PickSplice& splice) {
    const auto first = picks.begin() + std::ptrdiff_t(splice.at);
    const auto last = picks.erase(first, first + std::ptrdiff_t(splice.inserted.size()));
    picks.insert(last, splice.removed.begin(), splice.removed.end());
}

bool mergeSplices(PickSplice& earlier, const PickSplice& later) {
    // The later splice must remove exactly what the earlier one inserted, at the same place; the
    // result removes earlier.removed and inserts later.inserted.
    if (later.at != earlier.at || later.removed != earlier.inserted) return false;
    earlier.inserted = later.inserted;
    return true;
}

std::optional<PickSplice> spliceBetween(const Picks& before, const Picks& after) {
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    std::size_t tail = 0;
    // The tail is bounded by what the head left on both sides, so no pick counts twice: before A B
    // A, after A B B A gives head 2, tail 1 and a splice at 2 inserting one B.
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    if (head == before.size() && head == after.size()) return std::nullopt;
    const auto from = [&](const Picks& p) { return p.begin() + std::ptrdiff_t(head); };
    const auto to = [&](const Picks& p) { return p.end() - std::ptrdiff_t(tail); };
    return PickSplice{head, Picks(from(before), to(before)), Picks(from(after), to(after))};
}

std::optional<PickSplice> addPick(const Picks& picks, double x, double y, const AxisSpans& spans) {
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    if (!picks.empty()) {
        const auto& last = picks.back();
        // Both axes must be within 0.001 of their span to drop the pick: on spans 100 and 50, a
        // step of (0.05, 0.04) is dropped, (0.2, 0) is kept.
        if (relativeStep(x - last.x, spans.x) <= minimumRelativeStep &&
            relativeStep(y - last.y, spans.y) <= minimumRelativeStep)
            return std::nullopt;
    }
    return append(picks, {false, y, x});
}

std::optional<PickSplice> addBreak(const Picks& picks) {
    if (picks.empty() || picks.back().line_break) return std::nullopt;
    auto copy = picks.back();
    copy.line_break = true;
    return append(picks, copy);
}

std::optional<PickSplice> deleteNearest(const Picks& picks, std::optional<std::size_t> nearest) {
    if (!nearest || *nearest >= picks.size()) return std::nullopt;
    std::size_t target = *nearest;
    // Moving to the following break means a click on a pick just before its break deletes the
    // pair.
    if (target + 1 < picks.size() && picks[target + 1].line_break) ++target;
    if (!picks[target].line_break) return PickSplice{target, {picks[target]}, {}};

    // A break: it goes together with the pick it repeats (a break first in the line repeats
    // nothing and goes alone).
    const std::size_t from = target == 0 ? 0 : target - 1;
    PickSplice splice{
        from,
        Picks(picks.begin() + std::ptrdiff_t(from), picks.begin() + std::ptrdiff_t(target) + 1),
        {}};
    // Example: with P0 P1 B1 and target B1, the splice removes P1 and B1 and inserts a break copy
    // of P0, leaving P0 B0.
    if (from > 0 && !picks[from - 1].line_break) {
        auto kept = picks[from - 1];
        kept.line_break = true;
        splice.inserted.push_back(kept);
    }
    return splice;
}

std::optional<PickSplice> insertAfterNearest(const Picks& picks,
                                             std::optional<std::size_t> nearest) {
    if (!nearest || *nearest + 1 >= picks.size()) return std::nullopt;
    const auto& a = picks[*nearest];
    const auto& b = picks[*nearest + 1];
    return PickSplice{*nearest + 1, {}, {{false, (a.y + b.y) / 2, (a.x + b.x) / 2}}};
}

std::optional<PickSplice> movePick(const Picks& picks, std::size_t index, double x, double y) {
    if (index >= picks.size() || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    // Dragging a break starts from the pick it repeats; a break at index 0 has none and moves
    // alone.
    if (picks[index].line_break && index > 0) --index;
    std::size_t end = index + 1;
    if (end < picks.size() && picks[end].line_break && !picks[index].line_break) ++end;
    PickSplice splice{
        index,
        Picks(picks.begin() + std::ptrdiff_t(index), picks.begin() + std::ptrdiff_t(end)),
        {}};
    for (auto p : splice.removed) {
        p.x = x;
        p.y = y;
        splice.inserted.push_back(p);
    }
    // A drag that ends where the picks already are plans nothing, so no undo step is made.
    if (splice.inserted == splice.removed) return std::nullopt;
    return splice;
}

}  // namespace ov
