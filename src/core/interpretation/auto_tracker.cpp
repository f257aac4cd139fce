#include "interpretation/auto_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interpretation/trace_band_reader.h"

namespace ov {

namespace {

constexpr int kDefaultSearchSamples = 4;
constexpr int kDefaultCorrelationSamples = 21;
constexpr int kProgressEvery = 256;
// Binomial order of the smoothing along the trace that events are found on (5 taps).
constexpr int kSmoothing = 4;
// How much better the neighbourhood must match elsewhere to tell a fault from noise.
constexpr double kClearlyBetter = 0.15;

std::string ms(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3g", v);
    return b;
}

// The windows of the tracker in rows.
struct Geometry {
    int search;       // W: ±rows around the last pick
    int half;         // the correlation window is 2 half + 1 rows
    int contextHalf;  // the neighbourhood compared to tell a moved reflector from another
    int contextLags;  // ±lags over which the neighbourhood is followed
    int seed;         // ±rows the seed may snap
    double minBend;   // rows a pick may always leave its neighbourhood's move or the dip by
    int reach;        // rows read above and below a pick
};

// The reflector's recent dip (rows per trace) and how far single picks scatter about it, so
// that a step counts as a fault only when it stands out of the reflector's own roughness.
class DipHistory {
public:
    bool known() const { return shifts_.size() >= 2; }
    double dip() const {
        double sum = 0;
        for (double s : shifts_) sum += s;
        return shifts_.empty() ? 0.0 : sum / static_cast<double>(shifts_.size());
    }
    // Rows a step may leave the dip (or the neighbourhood's move) by before it is a fault.
    double tolerance(double least) const {
        if (deviations_.size() < 4) return least;
        std::vector<double> d = deviations_;
        std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
        return std::max(least, 3 * d[d.size() / 2]);
    }
    void add(double shift) {
        if (known()) push(deviations_, std::fabs(shift - dip()), 16);
        push(shifts_, shift, 4);
    }

private:
    static void push(std::vector<double>& v, double x, std::size_t keep) {
        if (v.size() == keep) v.erase(v.begin());
        v.push_back(x);
    }
    std::vector<double> shifts_, deviations_;
};

// A trace's samples around a row, copied out of the band so they outlive it.
struct TraceWindow {
    std::vector<float> s;    // smoothed along the trace
    std::vector<float> raw;  // as decoded
    int base = 0;            // row of s[0]
    std::span<const float> span() const { return s; }
    std::ptrdiff_t at(int row) const { return row - base; }
};

class Tracker {
public:
    Tracker(ordovik& decoder, const SectionTimeScale& scale, const AutoTrackParams& params,
            const Geometry& g, const AutoTrackCallback& progress)
        : reader_(decoder), scale_(scale), params_(params), g_(g), progress_(progress) {}

    Result<TrackedPick> snapSeed(const AutoTrackSeed& seed);
    TrackSideEnd trackSide(int direction);
    std::vector<TrackedPick>& side(int direction) { return direction > 0 ? right_ : left_; }
    int bandsDecoded() const { return reader_.bandsDecoded(); }

private:
    std::optional<std::string> read(int trace, int centre, int reach, int direction,
                                    TraceWindow& into, double drift = 0);
    bool report() {
        if (!progress_ || cancelled_) return !cancelled_;
        cancelled_ = !progress_(AutoTrackProgress{seed_, left_, right_});
        return !cancelled_;
    }
    // Correlation of the neighbourhood of the last pick with the trace's, at every lag in ±lags;
    // answers the best lag and its correlation.
    std::pair<int, double> followNeighbourhood(const TraceWindow& last, int centre,
                                               const TraceWindow& next, int lags) const;
    // The sub-row part of the best lag, from a parabola through its neighbours' correlations.
    double refineLag(const TraceWindow& last, int centre, const TraceWindow& next, int lag,
                     double atLag) const;
    TrackSideEnd fault(TrackSideEnd end, int trace, double correlation, double rows,
                       const std::string& why) const {
        end.reason = TrackStop::Fault;
        end.failedTrace = trace;
        end.correlation = correlation;
        end.offsetMs = rows * scale_.intervalMs;
        end.message = "fault at trace " + std::to_string(trace) + ": " + why;
        return end;
    }
    TrackSideEnd classify(TrackSideEnd end, const TraceWindow& last, const TrackedPick& pick,
                          int trace, int direction, std::optional<double> bestCorrelation,
                          double dip);
    TrackedPick makePick(int trace, double row, float amplitude, float correlation) const {
        return {trace, row, scale_.rowToMs(row), amplitude, correlation};
    }

    TraceBandReader reader_;
    SectionTimeScale scale_;
    AutoTrackParams params_;
    Geometry g_;
    const AutoTrackCallback& progress_;
    TrackedPick seed_;
    TraceWindow seedWindow_;
    std::vector<TrackedPick> left_, right_;
    bool cancelled_ = false;
    bool wavelet_ = true;
    mutable std::vector<double> centred_;  // scratch of followNeighbourhood
    std::span<const float> unsmoothed(const TraceWindow& w) const {
        return wavelet_ ? std::span<const float>(w.raw) : std::span<const float>();
    }
};

std::optional<std::string> Tracker::read(int trace, int centre, int reach, int direction,
                                         TraceWindow& into, double drift) {
    auto rows = reader_.rowsOf(trace, centre - reach, centre + reach, direction, drift);
    if (!rows) return rows.error();
    into.base = rows->firstRow;
    into.raw.resize(static_cast<std::size_t>(rows->count));
    for (int k = 0; k < rows->count; ++k) into.raw[k] = (*rows)[k];
    smoothAlongTrace(into.raw, kSmoothing, into.s);
    return std::nullopt;
}

Result<TrackedPick> Tracker::snapSeed(const AutoTrackSeed& seed) {
    const double row = scale_.msToRow(seed.timeMs);
    const int centre = static_cast<int>(std::lround(row));
    if (auto error = read(seed.trace, centre, g_.seed + g_.reach + 1, 1, seedWindow_))
        return Result<TrackedPick>::failure(*error);
    // Lobes of a wavelet are placed on the unsmoothed samples; an envelope (a line without
    // negative amplitudes) has no lobes, only speckle, which the smoothing evens out.
    wavelet_ =
        std::any_of(seedWindow_.raw.begin(), seedWindow_.raw.end(), [](float v) { return v < 0; });
    const double local = row - seedWindow_.base;
    const auto events = findTraceEvents(seedWindow_.span(), params_.event, local - g_.seed,
                                        local + g_.seed, unsmoothed(seedWindow_));
    if (events.empty())
        return Result<TrackedPick>::failure(std::string("no ") + trackEventName(params_.event) +
                                            " within " + ms(g_.seed * scale_.intervalMs) +
                                            " ms of " + ms(seed.timeMs) + " ms at trace " +
                                            std::to_string(seed.trace));
    const TraceEvent* best = &events.front();
    for (const auto& e : events) {
        const double d = std::fabs(e.position - local), db = std::fabs(best->position - local);
        if (d < db || (d == db && std::fabs(e.amplitude) > std::fabs(best->amplitude))) best = &e;
    }
    seed_ = makePick(seed.trace, best->position + seedWindow_.base, best->amplitude, 1.0f);
    return seed_;
}

std::pair<int, double> Tracker::followNeighbourhood(const TraceWindow& last, int centre,
                                                    const TraceWindow& next, int lags) const {
    int bestLag = 0;
    double best = -2;
    const auto consider = [&](int k, double c) {
        if (c > best || (c == best && std::abs(k) < std::abs(bestLag))) best = c, bestLag = k;
    };
    const int h = g_.contextHalf;
    const std::ptrdiff_t a0 = last.at(centre) - h, b0 = next.at(centre) - h - lags;
    const auto n = static_cast<std::ptrdiff_t>(2 * h + 1);
    if (a0 < 0 || a0 + n > std::ptrdiff_t(last.s.size()) || b0 < 0 ||
        b0 + n + 2 * lags > std::ptrdiff_t(next.s.size())) {
        // Near the section's top or bottom: windows cut short, one lag at a time.
        for (int k = -lags; k <= lags; ++k)
            consider(k, normalisedCorrelation(last.span(), last.at(centre), next.span(),
                                              next.at(centre + k), h));
        return {bestLag, best};
    }
    // Whole windows (this runs for every trace): the last window's mean and energy once, the
    // next one's slid along.
    const float* a = last.s.data() + a0;
    const float* b = next.s.data() + b0;
    double ma = 0;
    for (std::ptrdiff_t i = 0; i < n; ++i) ma += a[i];
    ma /= double(n);
    double aa = 0;
    std::vector<double>& centred = centred_;
    centred.resize(std::size_t(n));
    for (std::ptrdiff_t i = 0; i < n; ++i) centred[i] = a[i] - ma, aa += centred[i] * centred[i];
    double sb = 0, sbb = 0;
    for (std::ptrdiff_t i = 0; i < n; ++i) sb += b[i], sbb += double(b[i]) * b[i];
    for (int k = -lags; k <= lags; ++k) {
        const float* bk = b + (k + lags);
        if (k > -lags) {
            const double out = bk[-1], in = bk[n - 1];
            sb += in - out, sbb += in * in - out * out;
        }
        double ab = 0;
        for (std::ptrdiff_t i = 0; i < n; ++i) ab += centred[i] * bk[i];
        const double bb = sbb - sb * sb / double(n);
        consider(k, aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0);
    }
    return {bestLag, best};
}

double Tracker::refineLag(const TraceWindow& last, int centre, const TraceWindow& next, int lag,
                          double atLag) const {
    const auto at = [&](int k) {
        return normalisedCorrelation(last.span(), last.at(centre), next.span(), next.at(centre + k),
                                     g_.contextHalf);
    };
    const double a = at(lag - 1), b = atLag, c = at(lag + 1);
    const double denom = a - 2 * b + c;
    return denom < 0 ? std::clamp(0.5 * (a - c) / denom, -0.5, 0.5) : 0.0;
}

TrackSideEnd Tracker::classify(TrackSideEnd end, const TraceWindow& last, const TrackedPick& pick,
                               int trace, int direction, std::optional<double> bestCorrelation,
                               double dip) {
    end.failedTrace = trace;
    end.correlation = bestCorrelation.value_or(0);
    const int centre = static_cast<int>(std::lround(pick.row));
    // A wider look than the tracking needs, once: how far did the neighbourhood go?
    const int lags = 6 * g_.search + 2 * g_.half;
    TraceWindow wide;
    if (auto error = read(trace, centre, lags + g_.contextHalf + 1, direction, wide)) {
        end.reason = TrackStop::ReadError;
        end.message = *error;
        return end;
    }
    const std::string at = " at trace " + std::to_string(trace);
    const double lastEnergy = rmsAround(last.span(), last.at(centre), g_.contextHalf);
    const double energy = rmsAround(wide.span(), wide.at(centre), g_.contextHalf);
    if (!(energy > 0.1 * lastEnergy)) {
        end.reason = TrackStop::Gap;
        end.message = "gap" + at + ": no signal";
        return end;
    }
    const auto [lag, c] = followNeighbourhood(last, centre, wide, lags);
    const double moved = lag + refineLag(last, centre, wide, lag, c);
    if (c >= params_.threshold && std::fabs(moved - dip) > g_.minBend)
        return fault(end, trace, end.correlation, moved,
                     "the reflector moved by " + ms(moved * scale_.intervalMs) +
                         " ms, off its dip and beyond the search window");
    end.reason = TrackStop::Noise;
    if (bestCorrelation)
        end.message = "noise" + at + ": the best " + trackEventName(params_.event) +
                      " correlates " + ms(*bestCorrelation) + " with the last pick, below " +
                      ms(params_.threshold);
    else
        end.message = "noise" + at + ": no " + trackEventName(params_.event) + " within " +
                      ms(g_.search * scale_.intervalMs) + " ms of the last pick";
    return end;
}

TrackSideEnd Tracker::trackSide(int direction) {
    std::vector<TrackedPick>& out = side(direction);
    TrackSideEnd end;
    end.lastTrace = seed_.trace;
    if (cancelled_) {
        end.reason = TrackStop::Cancelled;
        end.message = "stopped";
        return end;
    }
    TrackedPick last = seed_;
    TraceWindow lastWindow = seedWindow_, next;
    DipHistory pickDips, contextDips;
    std::vector<double> correlations;
    const int traces = reader_.traces();
    for (;;) {
        if (static_cast<int>(out.size()) >= params_.maxTracesPerSide) {
            end.reason = TrackStop::MaxTraces;
            end.message =
                "reached the maximum of " + std::to_string(params_.maxTracesPerSide) + " traces";
            break;
        }
        const int trace = last.trace + direction;
        if (trace < 0 || trace >= traces) {
            end.reason = TrackStop::Edge;
            end.message = "reached the end of the line";
            break;
        }
        const int centre = static_cast<int>(std::lround(last.row));
        if (auto error = read(trace, centre, g_.reach, direction, next,
                              pickDips.known() ? pickDips.dip() : 0.0)) {
            end.reason = TrackStop::ReadError;
            end.failedTrace = trace;
            end.message = *error;
            break;
        }
        const double local = last.row - next.base;
        const auto events = findTraceEvents(next.span(), params_.event, local - g_.search,
                                            local + g_.search, unsmoothed(next));
        const TraceEvent* best = nullptr;
        double bestCorrelation = -1;
        correlations.clear();
        for (const auto& e : events) {
            const double c = normalisedCorrelationAt(lastWindow.span(), last.row - lastWindow.base,
                                                     next.span(), e.position, g_.half);
            correlations.push_back(c);
            if (c > bestCorrelation) best = &e, bestCorrelation = c;
        }
        if (!best || bestCorrelation < params_.threshold) {
            end = classify(end, lastWindow, last, trace, direction,
                           best ? bestCorrelation : std::optional<double>(),
                           contextDips.known() ? contextDips.dip() : 0.0);
            break;
        }
        // The neighbourhood of the last pick (a longer window than the event's) holds steady
        // where a noisy event wanders, and it sees the reflectors around: of the events that
        // qualify, the one whose neighbourhood matches best is the same event. Where the
        // neighbourhood is coherent and clearly went elsewhere than that event, or broke from
        // the reflector's dip at once, the reflector is faulted: a neighbouring reflector
        // brought within reach is never taken for it.
        const auto [lag, c] = followNeighbourhood(lastWindow, centre, next, g_.contextLags);
        const auto context = [&](double shift) {
            return normalisedCorrelationAt(lastWindow.span(), last.row - lastWindow.base,
                                           next.span(), local + shift, g_.contextHalf);
        };
        double bestContext = -2, bestScore = -4;
        for (std::size_t k = 0; k < events.size(); ++k) {
            if (correlations[k] < params_.threshold) continue;
            const double ck = context(events[k].position - local);
            if (ck + correlations[k] > bestScore)
                best = &events[k], bestCorrelation = correlations[k], bestContext = ck,
                bestScore = ck + correlations[k];
        }
        const double shift = best->position - local;
        // How the neighbourhood moved: with the reflectors around it, it holds steady where
        // the event itself wanders between the samples of a noisy top.
        double moved = shift;
        if (c >= params_.threshold) {
            moved = lag + refineLag(lastWindow, centre, next, lag, c);
            // A neighbouring reflector lies at least about half a correlation window away;
            // nearer, the event only wanders on a noisy top.
            if (std::fabs(moved - shift) >
                    std::max(pickDips.tolerance(g_.minBend), 0.5 * g_.half) &&
                c - bestContext > kClearlyBetter) {
                end = fault(end, trace, bestCorrelation, moved,
                            "the reflector moved by " + ms(moved * scale_.intervalMs) +
                                " ms and no event follows it there");
                break;
            }
            // A fault smaller than W: the event and its neighbourhood step off the dip
            // together, by more than either scatters (an event wandering on a noisy top, or a
            // neighbourhood whose reflectors change, moves alone).
            if (pickDips.known() && contextDips.known()) {
                const double dip = pickDips.dip();
                if (std::fabs(shift - dip) > pickDips.tolerance(g_.minBend) &&
                    std::fabs(moved - contextDips.dip()) > contextDips.tolerance(g_.minBend) &&
                    c - context(dip) > kClearlyBetter) {
                    end = fault(end, trace, bestCorrelation, shift - dip,
                                "the reflector steps " + ms((shift - dip) * scale_.intervalMs) +
                                    " ms off its dip");
                    break;
                }
            }
        }
        pickDips.add(shift);
        contextDips.add(moved);
        const double row = best->position + next.base;
        last = makePick(trace, row, best->amplitude, static_cast<float>(bestCorrelation));
        out.push_back(last);
        std::swap(lastWindow, next);
        end.lastTrace = trace;
        if (out.size() % kProgressEvery == 0 && !report()) {
            end.reason = TrackStop::Cancelled;
            end.message = "stopped";
            return end;
        }
    }
    report();
    return end;
}

}  // namespace

AutoTrackParams AutoTrackParams::defaultsFor(double intervalMs) {
    AutoTrackParams p;
    p.searchWindowMs = kDefaultSearchSamples * intervalMs;
    p.correlationWindowMs = kDefaultCorrelationSamples * intervalMs;
    p.seedWindowMs = (kDefaultCorrelationSamples / 2) * intervalMs;
    return p;
}

const char* trackStopName(TrackStop reason) {
    switch (reason) {
    case TrackStop::Edge:
        return "edge of the line";
    case TrackStop::MaxTraces:
        return "maximum traces reached";
    case TrackStop::Fault:
        return "fault";
    case TrackStop::Gap:
        return "gap";
    case TrackStop::Noise:
        return "noise";
    case TrackStop::Cancelled:
        return "cancelled";
    case TrackStop::ReadError:
        return "read error";
    }
    return "?";
}

Result<AutoTrackResult> autoTrack(ordovik& decoder, const SectionTimeScale& scale,
                                  const AutoTrackSeed& seed, const AutoTrackParams& params,
                                  const AutoTrackCallback& progress) {
    using R = Result<AutoTrackResult>;
    if (!decoder.valid_ordovik()) return R::failure("no file is open");
    if (!(scale.intervalMs > 0)) return R::failure("the line has no sample interval");
    if (!(params.threshold >= -1 && params.threshold <= 1))
        return R::failure("the correlation threshold must lie between -1 and 1");
    if (!(params.searchWindowMs >= 0) || !(params.correlationWindowMs >= 0) ||
        !(params.seedWindowMs >= 0))
        return R::failure("the windows must not be negative");
    if (params.maxTracesPerSide < 0)
        return R::failure("the maximum number of traces must not be negative");
    if (seed.trace < 0 || seed.trace >= decoder.width())
        return R::failure("trace " + std::to_string(seed.trace) + " is not on the line (0 to " +
                          std::to_string(decoder.width() - 1) + ")");
    const double row = scale.msToRow(seed.timeMs);
    if (!(row > -0.5 && row < decoder.height() - 0.5))
        return R::failure(ms(seed.timeMs) + " ms is outside the section (" + ms(scale.rowToMs(0)) +
                          " to " + ms(scale.rowToMs(decoder.height() - 1)) + " ms)");

    // Windows in rows; a window shorter than a row still looks one row either way.
    const auto rows = [&](double v, int fallback) {
        return v > 0 ? std::max(1, static_cast<int>(std::lround(v / scale.intervalMs))) : fallback;
    };
    Geometry g;
    g.search = rows(params.searchWindowMs, kDefaultSearchSamples);
    g.half = std::max(1, rows(params.correlationWindowMs, kDefaultCorrelationSamples) / 2);
    g.contextHalf = 3 * g.half;
    g.contextLags = 3 * g.search;
    g.seed = params.seedWindowMs > 0 ? rows(params.seedWindowMs, g.half) : g.half;
    g.minBend = 1.5;
    g.reach = g.contextLags + g.contextHalf + 1;

    Tracker tracker(decoder, scale, params, g, progress);
    auto snapped = tracker.snapSeed(seed);
    if (!snapped) return R::failure(snapped.error());

    AutoTrackResult result;
    result.seed = *snapped;
    result.reachRows = g.reach;
    result.right = tracker.trackSide(+1);
    result.left = tracker.trackSide(-1);
    const auto& left = tracker.side(-1);
    const auto& right = tracker.side(+1);
    result.picks.reserve(left.size() + 1 + right.size());
    result.picks.assign(left.rbegin(), left.rend());
    result.picks.push_back(result.seed);
    result.picks.insert(result.picks.end(), right.begin(), right.end());
    result.bandsDecoded = tracker.bandsDecoded();
    return result;
}

}  // namespace ov
