/*
 * Turns one stored intersecting line into chart marks: one per crossing at its trace on the
 * reference, spanning the reference's time range, labelled with the line's index and its own
 * trace, with each horizon intercept.
 */
#include "interpretation/tie_line_marks.h"

namespace ov {

std::vector<TieLineMark> tieLineMarks(const tieLinesIntersectinglines& line, int m,
                                      const BoundingBox* box) {
    std::vector<TieLineMark> marks;
    for (const auto& crossing : line.lineintercepts) {
        TieLineMark mark;
        mark.x = crossing.tracenumberreference;
        if (box) {
            // Times are negated so the later time lies lower; e.g. times 0 to 2000 give bottom
            // -2000 and top 0.
            mark.bottom = -static_cast<double>(box->maximum_trace_time);
            mark.top = -static_cast<double>(box->minimum_trace_time);
        }
        mark.label = std::to_string(m) + " :  " + std::to_string(crossing.tracenumberline);
        for (const markers0& h : crossing.horizonIntercepts)
            mark.intercepts.push_back({h.twt, h.label.value_or("")});
        marks.push_back(std::move(mark));
    }
    return marks;
}

}  // namespace ov
