#pragma once
#include <vector>

#include "interpretation/interpretation_document.h"
#include "interpretation/pick_edits.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// The automatic bottom picks made when a file opens without any horizon: the sea floor from
// the trace headers, thinned to the picks that differ by more than 0.01 from the last kept one,
// plus the first and the last trace.

// Side-scan lines (first trace's trace_id_code 25): y = water_depth_at_tx x 2000 / velocity
// (subweathering_velocity when above 0, else 15000), x = trace index from 0.
Picks sideScanBottomPicks(const JPEG2000_SEGY& header);
// Other lines: y = -(water_depth_at_rx / 1000), kept inside the section's time window
// [minimum_trace_time, maximum_trace_time], x = trace number from 1.
Picks bottomPicks(const JPEG2000_SEGY& header);
// The thinning: (x0, t0), then (x0 + i, t_i) for 0 < i < N - 1 when |t_i - last kept| > 0.01,
// then (x0 + N - 1, t_(N-1)); y = sign x t.
Picks thinnedBottomPicks(const std::vector<float>& times, double firstX, double sign);

// Which automatic bottom pick a file gets: the side-scan one, the ordinary one (first trace's
// water_depth_at_rx not 0), or none (also for a record without trace headers).
enum class AutomaticBottomPick { None, SideScan, Bottom };
AutomaticBottomPick automaticBottomPickFor(const JPEG2000_SEGY& header);

// `LoadSidescanBottomPicks` and `LoadBottomPicks`: add the horizon ("Sidescan Bottom pick" /
// "Bottom pick") with its picks to the document. The caller saves at once.
void LoadSidescanBottomPicks(InterpretationDocument& document, const JPEG2000_SEGY& header,
                             DateTime nowUtc);
void LoadBottomPicks(InterpretationDocument& document, const JPEG2000_SEGY& header,
                     DateTime nowUtc);
// The digitizer's start: when the document has no horizon, the bottom pick the file gets.
// True when one was added (the caller then saves, or keeps it in memory on a read-only file).
bool addAutomaticBottomPick(InterpretationDocument& document, const JPEG2000_SEGY& header,
                            DateTime nowUtc);

}  // namespace ov
