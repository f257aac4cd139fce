#pragma once
#include <optional>
#include <string>
#include <vector>

#include "model/horizon_records.h"

namespace ov {

// The entries of the tie-line store are the interpretation record's tie-line family, field for
// field, so that a store can one day be written into the hxml tieline record unchanged.
using TieLinesIntersectinglines = tieLinesIntersectinglines;
using TieLinesIntersectinglinesLineintercepts = tieLinesIntersectinglinesLineintercepts;
using TieLinesCoincidentlines = tieLinesCoincidentlines;

// The tie-line store of one reference line: held in memory while its viewer lives, never saved.
struct TieLines {
    // file_name of the reference's header record.
    std::optional<std::string> filename;
    // One entry per crossing line, in the order added; filename is the path as chosen.
    std::vector<TieLinesIntersectinglines> intersectinglines;
    // One entry per line that runs along the reference, in the order found; horizons unfilled.
    std::vector<TieLinesCoincidentlines> coincidentlines;
};

}  // namespace ov
