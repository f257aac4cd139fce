#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "model/jpeg2000_segy.h"
#include "navigation/navigation_store.h"

namespace ov {

// What a click on the section chart reports: the readout line of the status box, the GGA
// sentence of the position, and what the markers window is handed.
struct TraceReadout {
    std::string text;
    std::size_t trace = 0;
    double latitude = 0;         // Y of the trace header (northing for projected files)
    double longitude = 0;        // X of the trace header (easting for projected files)
    std::int64_t dateTicks = 0;  // the trace time, or 0 when the file has no times
    std::optional<std::string> gga;
    // Why there is no sentence (a projected position without zone, or no geographic position).
    std::optional<std::string> ggaProblem;
};

// The readout of a click at chart value x (trace axis) and y (negated two-way time in ms), its
// depth at soundSpeed (m/s; the viewer's, which its depth scale shows too). Empty when there is no
// record or the click lies outside the traces. Projected positions are taken back to
// latitude/longitude for the sentence through the store's zone.
std::optional<TraceReadout> traceReadout(const JPEG2000_SEGY* jp2, const NavigationStore& store,
                                         double x, double y, double soundSpeed);

}  // namespace ov
