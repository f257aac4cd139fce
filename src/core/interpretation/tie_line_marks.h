#pragma once
#include <string>
#include <vector>

#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// What the tie-lines window draws on the viewer's chart for one crossing, in chart values
// (x: trace on the reference line; y: negated two-way time, or the record's vertical value).
struct TieLineMark {
    double x = 0;
    // The vertical line across the whole section, from the bottom (-maximum_trace_time) to the
    // top (-minimum_trace_time); the label sits at the top, rotated by 90 degrees.
    double bottom = 0;
    double top = 0;
    std::string label;  // "m :  trace on the other line"
    struct Intercept {
        double y = 0;      // the horizon's value at the crossing
        std::string name;  // the horizon's name, shown beside a green point
    };
    std::vector<Intercept> intercepts;
};

// The marks of one intersecting line: one per crossing, labelled with the line's index m in
// the store. `box` is the reference's bounding box (no box: a line from 0 to 0).
std::vector<TieLineMark> tieLineMarks(const tieLinesIntersectinglines& line, int m,
                                      const BoundingBox* box);

}  // namespace ov
