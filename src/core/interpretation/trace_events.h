#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov {

// The event of a reflector that the tracker follows.
enum class TrackEvent { Peak, Trough, ZeroUp, ZeroDown };

// "peak", "trough", "zero-up", "zero-down", and back.
const char* trackEventName(TrackEvent event);
std::optional<TrackEvent> trackEventFromName(std::string_view name);

// One event found on a trace: its sub-sample position (in samples of the span it was found in)
// and the amplitude there (0 for zero crossings).
struct TraceEvent {
    double position = 0;
    float amplitude = 0;
};

// Events of one kind on a run of samples whose sub-sample position lies in [from, to]. Peaks are
// positive local maxima, troughs negative local minima (a flat top counts once, at its first
// sample); zero crossings go from below zero to zero or above (up) or the reverse (down), in the
// direction of increasing time. Positions are refined by a parabola through the three samples
// around the extremum, or around the sample nearer to zero for a crossing (a straight line where
// the parabola has no root between the two samples). Given the samples before smoothing, a
// peak or trough found on the smoothed ones is placed by the parabola fitted (least squares) to
// the unsmoothed samples of its top, which keeps a lopsided lobe where it is and, on a broad
// lobe, averages out more noise than three samples can.
std::vector<TraceEvent> findTraceEvents(std::span<const float> samples, TrackEvent event,
                                        double from, double to,
                                        std::span<const float> unsmoothed = {});

// The samples smoothed along the trace by binomial weights of an even order (order + 1 taps,
// fewer at the ends): a symmetric event stays where it is, but noise no longer splits one broad
// peak into several or swamps the curvature that places it between samples.
void smoothAlongTrace(std::span<const float> samples, int order, std::vector<float>& out);

// Normalised cross-correlation (zero mean, unit energy) of `a` around index ca with `b` around
// index cb, over offsets -half..half where both lie inside their spans. 0 when fewer than three
// offsets overlap or either side is flat.
double normalisedCorrelation(std::span<const float> a, std::ptrdiff_t ca, std::span<const float> b,
                             std::ptrdiff_t cb, int half);

// The same between sub-sample positions: `b` is read between its samples (linearly) so that
// position pb lines up with pa, read likewise.
double normalisedCorrelationAt(std::span<const float> a, double pa, std::span<const float> b,
                               double pb, int half);

// Root mean square of the samples around index c (offsets -half..half inside the span).
double rmsAround(std::span<const float> samples, std::ptrdiff_t c, int half);

}  // namespace ov
