#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "image/ordovik.h"
#include "interpretation/section_time_scale.h"
#include "interpretation/trace_events.h"

namespace ov {

// What the horizon tracker is asked to do; the digitizer window shows these. Times are in ms.
// A window or length of 0 takes its default in samples of the line, so one set of values suits
// a 66 µs sub-bottom profiler line and a 2 ms seismic line alike: defaultsFor() shows them.
struct AutoTrackParams {
    TrackEvent event = TrackEvent::Peak;
    // W: the next trace's event is looked for within ±W of the last pick. A reflector that
    // moves further between neighbouring traces (a fault) ends the tracking there.
    double searchWindowMs = 0;  // 0 = 4 samples
    // Length of the window around the event compared between neighbouring traces.
    double correlationWindowMs = 0;  // 0 = 21 samples
    // C: the least normalised cross-correlation (-1 to 1) with the last accepted trace that
    // continues the tracking.
    double threshold = 0.5;
    int maxTracesPerSide = 1000000;
    // How far from the clicked time the seed may snap to the event; 0 = half the correlation
    // window.
    double seedWindowMs = 0;

    // The defaults with the windows in ms for rows intervalMs apart.
    static AutoTrackParams defaultsFor(double intervalMs);
};

// Where the tracker starts: a trace (0-based index) and a two-way time in ms, as the pick's
// negated vertical value (see SectionTimeScale).
struct AutoTrackSeed {
    int trace = 0;
    double timeMs = 0;
};

// One tracked pick.
struct TrackedPick {
    int trace = 0;
    double row = 0;     // sub-sample image row
    double timeMs = 0;  // two-way time of that row
    float amplitude = 0;
    float correlation = 1;  // with the trace accepted before it (1 for the seed)
};

enum class TrackStop { Edge, MaxTraces, Fault, Gap, Noise, Cancelled, ReadError };

// Why and where one side of the tracking ended.
struct TrackSideEnd {
    TrackStop reason = TrackStop::Edge;
    int lastTrace = 0;       // the last trace picked on this side (the seed's when none)
    int failedTrace = -1;    // the trace that could not be picked (fault, gap, noise, read error)
    double correlation = 0;  // the best correlation found on failedTrace
    double offsetMs = 0;     // fault: how far the neighbourhood of the event moved
    std::string message;     // the reason in words, for the user
};

struct AutoTrackResult {
    std::vector<TrackedPick> picks;  // in trace order, the seed among them
    TrackedPick seed;                // the seed as snapped to the event
    TrackSideEnd left, right;
    // Rows above and below a pick that the tracker reads (search, correlation and context).
    int reachRows = 0;
    int bandsDecoded = 0;
};

// What the tracker hands its caller as it goes: the picks so far on each side, from the seed
// outwards (the seed not included).
struct AutoTrackProgress {
    const TrackedPick& seed;
    std::span<const TrackedPick> left;
    std::span<const TrackedPick> right;
};
// Called every few hundred traces and when a side ends; answering false stops the tracking
// (the picks so far are kept, the sides end as cancelled).
using AutoTrackCallback = std::function<bool(const AutoTrackProgress&)>;

// A short text for a stop reason: "edge of the line", "maximum traces reached", "fault", "gap",
// "noise", "cancelled", "read error".
const char* trackStopName(TrackStop reason);

// Follows the event through the seed left and right, trace by trace, on the full-resolution
// amplitudes of `decoder`'s file (opened), read band by band. The seed snaps to the nearest event
// within the seed window. On each next trace, the events within ±W of the last pick whose
// window (the correlation window) correlates with the last accepted trace's at C or more
// qualify; of those, the one whose wider neighbourhood matches the last pick's best is taken.
// That side ends where none qualifies (a gap when the trace holds no signal, a fault when the
// reflector is found further away, noise otherwise) and where the neighbourhood shows a fault
// the event would cross: it went elsewhere than any qualifying event (a neighbouring reflector
// brought within reach is never taken for the reflector), or it stepped off the reflector's
// dip at once by more than the reflector's own scatter (a fault smaller than W). Events are
// found on the amplitudes lightly smoothed along the trace (5 binomial taps); a wavelet's peak or
// trough is then placed on the unsmoothed samples. Fails when the seed lies off the section, no
// event lies near it, the parameters are out of range, or its band cannot be read.
Result<AutoTrackResult> autoTrack(ordovik& decoder, const SectionTimeScale& scale,
                                  const AutoTrackSeed& seed, const AutoTrackParams& params,
                                  const AutoTrackCallback& progress = {});

}  // namespace ov
