/*
 * Turns data extents into axis tick labels for a seismic display: initial increments for depth,
 * trace, distance and time axes, then labels placed along the trace axis.
 * chooseReasonableMarkerIntervals aims at about ten labels per axis by dividing each span by ten
 * and rounding to a 1-2-5 step or a fixed list of minute steps. timeLabels and distanceLabels
 * place each label at a fractional trace index found by interpolating between the two neighbouring
 * traces, and shrink the increment when the span is under half of it. Each generator stops at
 * kMaxLabels.
 */
#include "viewer/axis_labels.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/sound_speed.h"
#include "model/date_time.h"

namespace ov {

namespace {
constexpr std::int64_t kTicksPerMinute = 60 * DateTime::ticksPerSecond;
constexpr std::size_t kMaxLabels = 100000;  // a guard against increments far below the span
// nearbyint uses the current rounding mode, which defaults to round-half-to-even: 2.5 becomes 2
// and 3.5 becomes 4.
double roundEven(double v) { return std::nearbyint(v); }
}  // namespace

std::string shortestNumber(double v) {
    // -0.0 compares equal to 0, and assigning 0 replaces it with +0.
    if (v == 0) v = 0;  // no "-0"
    char buf[64];
    // to_chars with no format gives the shortest text that reads back to the same double.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

std::string timeOfDay(std::int64_t ticks) {
    const std::int64_t secs = ticks / DateTime::ticksPerSecond;
    char buf[16];
    // Hours wrap at 24, so the text is the time of day of ticks counted from a midnight.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int((secs / 3600) % 24), int((secs / 60) % 60),
                  int(secs % 60));
    return buf;
}

// Rounds dt to 1, 2, 5 or 10 times its power of ten. Example: 37 gives p = 1, 37 / 10 = 3.7 rounds
// to 4, which falls in the 2 band, so 20. 480 gives 4.8, rounds to 5, so 500.
void RoundedIntervalInM(std::int64_t& dt) {
    if (dt <= 0) return;
    const int p = static_cast<int>(std::log10(double(dt)));
    const double scale = std::pow(10.0, p);
    double m = roundEven(double(dt) / scale);
    if (m < 2) m = 1;
    else if (m < 5) m = 2;
    else if (m < 10) m = 5;
    else m = 10;
    dt = static_cast<std::int64_t>(scale * m);
}

// Maps minutes per tenth of the span to a minute increment; for example 7 gives 5, and anything
// over 120 gives 240.
int timeIncrementForTenth(std::int64_t n) {
    if (n <= 2) return 1;
    if (n <= 5) return 2;
    if (n <= 10) return 5;
    if (n <= 15) return 10;
    if (n <= 30) return 15;
    if (n <= 60) return 30;
    if (n <= 120) return 60;
    return 240;
}

InitialIncrements chooseReasonableMarkerIntervals(const RegistrationPoints& extent,
                                                  const std::vector<double>* distances,
                                                  const std::vector<std::int64_t>& times,
                                                  double soundSpeed) {
    InitialIncrements inc;
    // Depth span over ten; depthAt converts the vertical extent y0 - y1 at the given sound speed.
    std::int64_t v = std::int64_t(roundEven(depthAt(extent.y0 - extent.y1, soundSpeed) / 10));
    RoundedIntervalInM(v);
    inc.depth = double(v);

    v = std::int64_t(roundEven((extent.x1 - extent.x0) / 10));
    RoundedIntervalInM(v);
    inc.trace = double(v);

    if (distances && !distances->empty()) {
        v = std::int64_t(roundEven((distances->back() - distances->front()) / 10));
        // A distance span that rounds to 0 or below (about 5 m or less, or decreasing distances)
        // gets 1000 and dropDistances.
        if (v <= 0) {
            inc.distance = 1000;
            inc.dropDistances = true;
        } else {
            RoundedIntervalInM(v);
            inc.distance = double(v);
        }
    }

    std::int64_t n = 0;
    if (times.size() >= 2) {
        const double minutes = double(times.back() - times.front()) / kTicksPerMinute;
        // llabs makes a run of backward times give the same increment as a forward one.
        n = std::llabs(std::int64_t(roundEven(minutes / 10)));
    }
    inc.time = timeIncrementForTenth(n);
    return inc;
}

std::vector<AxisLabel> traceLabels(std::int64_t numberOfTraces, std::int64_t inc) {
    std::vector<AxisLabel> out;
    if (inc <= 0) return out;
    // Labels at 0, inc, 2 * inc, and so on, all strictly below numberOfTraces - 1.
    for (std::int64_t v = 0; v < numberOfTraces - 1 && out.size() < kMaxLabels; v += inc)
        out.push_back({double(v), std::to_string(v)});
    return out;
}

TimeLabels timeLabels(const std::vector<std::int64_t>& t, double increment) {
    TimeLabels out;
    out.increment = increment;
    if (t.size() < 2) return out;
    const std::size_t n = t.size() - 1;
    std::int64_t ts = t[0], te = t[n];
    if (ts > te) std::swap(ts, te);
    // Starting from the whole hour makes labels fall on multiples of the increment counted from
    // that hour.
    ts -= ts % (60 * kTicksPerMinute);  // back to the start of its hour
    const double D = double(te - ts) / kTicksPerMinute;
    // Example: an 8-minute span with a 30-minute increment drops to 1 minute and sets fineSteps.
    if (D < increment / 2) {
        if (D < 10) {
            out.increment = 1;
            out.fineSteps = true;
        } else if (D < 20) out.increment = 2;
        else if (D < 60) out.increment = 5;
        else if (D < 120) out.increment = 10;
    }
    std::int64_t step = std::int64_t(roundEven(out.increment)) * kTicksPerMinute;
    if (step <= 0) return out;

    auto frac = [](double num, double den) { return den == 0 ? 0.0 : num / den; };
    if (t[0] < t[n]) {
        std::size_t i = 1;
        while (ts < te && out.labels.size() < kMaxLabels) {
            ts += step;
            // When even the first step passes the end, the span from the hour start to te is cut
            // into quarters instead.
            if (i == 1 && ts > te) {  // the first step overshoots a short line: quarter steps
                ts -= step;
                step = std::max<std::int64_t>((te - ts) / 4, 1);
            }
            while (i <= n && ts > t[i]) ++i;
            if (i <= n)
                out.labels.push_back(
                    {double(i - 1) + frac(double(ts - t[i - 1]), double(t[i] - t[i - 1])),
                     timeOfDay(ts)});
        }
    } else {
        // Times run backwards: find the pair of traces around each label time from the end.
        std::size_t i = n;
        bool first = true;
        while (ts < te && out.labels.size() < kMaxLabels) {
            ts += step;
            if (first && ts > te) {
                ts -= step;
                step = std::max<std::int64_t>((te - ts) / 4, 1);
            }
            first = false;
            while (i >= 1 && ts > t[i - 1]) --i;
            if (i >= 1 && i <= n)
                out.labels.push_back(
                    {double(i - 1) + frac(double(t[i - 1] - ts), double(t[i - 1] - t[i])),
                     timeOfDay(ts)});
        }
    }
    return out;
}

DistanceLabels distanceLabels(const std::vector<double>& d, double increment) {
    DistanceLabels out;
    out.increment = increment;
    if (d.size() < 2) return out;
    const std::size_t n = d.size() - 1;
    const double end = d[n];
    const double span = end - d[0];
    // Spans from 50 up to 60 match no case and keep the given increment.
    if (span < increment / 2) {
        if (span < 10) out.increment = 1;
        else if (span < 20) out.increment = 2;
        else if (span < 50) out.increment = 5;
        else if (span >= 60 && span < 120) out.increment = 10;
    }
    double step = out.increment;
    if (!(step > 0)) return out;
    // Labels fall on multiples of step counted from 0, not from d[0]; those below d[0] are skipped
    // because the search for i runs past the end.
    double v = -step;
    std::size_t i = 1;
    while (v < end && out.labels.size() < kMaxLabels) {
        v += step;
        if (i == 1 && v > end) {
            v -= step;
            step = (end - v) * 0.25;
            if (!(step > 0)) break;
        }
        while (i <= n && v > d[i]) ++i;
        if (i <= n) {
            const double den = d[i] - d[i - 1];
            out.labels.push_back(
                {double(i - 1) + (den == 0 ? 0.0 : (v - d[i - 1]) / den), shortestNumber(v)});
        }
    }
    return out;
}

std::vector<AxisLabel> depthLabels(double leftMin, double leftMax, double inc, double c) {
    std::vector<AxisLabel> out;
    if (!(inc > 0) || !(c > 0)) return out;
    // k converts milliseconds to metres. Labels are multiples of inc in metres, starting at the
    // multiple nearest k * leftMin, and are placed at v / k milliseconds.
    const double k = depthAt(1, c);  // metres per millisecond
    for (double v = roundEven(k * leftMin / inc) * inc; v <= k * leftMax && out.size() < kMaxLabels;
         v += inc)
        out.push_back({v / k, shortestNumber(v)});
    return out;
}

std::string depthTitle(double c) {
    // The sound speed is truncated toward zero for the title, so 1499.9 shows as 1499.
    return "Depth ( m @ " + std::to_string(static_cast<std::int64_t>(c)) + " m/s )";
}

}  // namespace ov
