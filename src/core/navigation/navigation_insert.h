#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/status.h"
#include "container/header_box_rewrite.h"
#include "model/jpeg2000_segy.h"
#include "navigation/header_changes.h"
#include "navigation/navigation_file.h"
#include "navigation/trace_time.h"

namespace ov {

struct InsertOptions {
    // UTM zone of easting/northing navigation: 1..60 north, -1..-60 south. Needed for the
    // projected formats (to place the line in the bounding box), ignored otherwise.
    int zone = 0;
};

// What an insert of navigation into a line's trace headers will write, worked out before the
// file is touched: the window shows it (the trace line on its chart) and asks before writing.
struct NavigationInsert {
    // The interpolated position of every trace; NaN for a trace left as it was.
    std::vector<NavPoint> positions;
    HeaderChanges changes;
    std::size_t tracesWritten = 0;
    std::size_t tracesWithoutTime = 0;   // year 0 in the header: no time to match
    std::size_t tracesOutOfRange = 0;    // extrapolated beyond what a header can hold
    std::size_t tracesExtrapolated = 0;  // written, but outside the fixes or inside a gap
    MillisecondEstimate millisecondEstimate;
    bool byTraceNumber = false;
    bool projected = false;
    int zone = 0;
};

// Interpolates a position for every trace of the record from the fixes (by trace number or by
// time, after the millisecond estimate) and prepares the header changes: tx_x and tx_y in
// thousandths of a second of arc with units 2 and scalar -1000 (projected navigation: in
// centimetres with units 1 and scalar -100), the units and scalar on the first header and on
// every header that carries its own. Refused with a message when fewer than two fixes are
// usable, the line has no trace times for time matching, projected navigation has no zone,
// the fixes lie wholly outside the traces, or no trace would get a position.
Result<NavigationInsert> planNavigationInsert(const JPEG2000_SEGY& record,
                                              const NavigationFile& navigation,
                                              const InsertOptions& options = {});

// Writes the changes into the file's header box (rewriteHeaderBox) and into the record only
// when the file holds them: on failure the record keeps its old values. On success `changes`
// holds the values they replaced, so applying it again (swapWith) undoes the insert in memory.
Status InsertChangesIntoJp2(const std::string& path, JPEG2000_SEGY& record, HeaderChanges& changes,
                            const RewriteProgress& progress = {});

}  // namespace ov
