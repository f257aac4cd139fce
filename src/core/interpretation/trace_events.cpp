/*
 * Locates reflector events on one trace to sub-sample precision and supplies the measures a
 * tracker compares traces with. findTraceEvents scans for local extrema or sign changes. It
 * refines extrema with a three-point parabola and, when raw samples are given, with fitTop's
 * least-squares fit. Crossings go through crossing and parabolaRoot, with a straight line as
 * fallback. smoothAlongTrace prepares the samples that are searched, and the correlation and RMS
 * functions compare or weigh windows of samples.
 */
#include "interpretation/trace_events.h"

#include <algorithm>
#include <cmath>

namespace ov {

namespace {

// The root of the parabola through samples m-1, m, m+1 between lo and hi (offsets from m);
// NaN when it has none there.
double parabolaRoot(std::span<const float> s, std::ptrdiff_t m, double lo, double hi) {
    // The parabola a x² + b x + c takes the values s[m-1], s[m], s[m+1] at x = -1, 0, 1.
    const double a = (double(s[m + 1]) - 2.0 * s[m] + s[m - 1]) / 2.0;
    const double b = (double(s[m + 1]) - s[m - 1]) / 2.0;
    const double c = s[m];
    const auto inside = [&](double x) { return x >= lo && x <= hi; };
    // When a is negligible beside b and c, the curve is the straight line b x + c, which is solved
    // directly.
    if (std::fabs(a) < 1e-12 * (std::fabs(b) + std::fabs(c))) {
        if (b == 0) return NAN;
        const double x = -c / b;
        return inside(x) ? x : NAN;
    }
    const double d = b * b - 4 * a * c;
    if (d < 0) return NAN;
    // The form that does not cancel: q = -(b + sign(b) sqrt(d)) / 2, roots q / a and c / q.
    const double q = -0.5 * (b + std::copysign(std::sqrt(d), b));
    // Example: samples -1, 0.5, 1 around m give a = -0.5, b = 1, c = 0.5, d = 2 and q ≈ -1.207. So
    // x1 ≈ 2.414 lies outside [-1, 0], and x2 ≈ -0.414 is returned.
    const double x1 = q / a;
    const double x2 = q != 0 ? c / q : NAN;
    if (inside(x1)) return x1;
    if (inside(x2)) return x2;
    return NAN;
}

double crossing(std::span<const float> s, std::ptrdiff_t i) {
    const auto n = static_cast<std::ptrdiff_t>(s.size());
    // The parabola is centred on whichever sample of the pair is nearer zero (i on a tie), and it
    // needs a neighbour on each side of that sample.
    const std::ptrdiff_t m = std::fabs(s[i]) <= std::fabs(s[i + 1]) ? i : i + 1;
    if (m >= 1 && m + 1 < n) {
        // For s = -2, -1, 0.5, 1 and i = 1, m is 2 and the result is 1.586, where the straight
        // line below would give 1.667.
        const double x = parabolaRoot(s, m, double(i - m), double(i + 1 - m));
        if (!std::isnan(x)) return double(m) + x;
    }
    return double(i) + double(s[i]) / (double(s[i]) - s[i + 1]);
}

}  // namespace

const char* trackEventName(TrackEvent event) {
    switch (event) {
    case TrackEvent::Peak:
        return "peak";
    case TrackEvent::Trough:
        return "trough";
    case TrackEvent::ZeroUp:
        return "zero-up";
    case TrackEvent::ZeroDown:
        return "zero-down";
    }
    return "?";
}

std::optional<TrackEvent> trackEventFromName(std::string_view name) {
    // Exact, case-sensitive match against the four names; any other string gives nullopt.
    for (TrackEvent e :
         {TrackEvent::Peak, TrackEvent::Trough, TrackEvent::ZeroUp, TrackEvent::ZeroDown})
        if (name == trackEventName(e)) return e;
    return std::nullopt;
}

namespace {

// The top of the lobe at i on the raw samples: the vertex of the least-squares parabola through
// ±k samples, k from the lobe's half width at half height on the smoothed samples. False when
// the lobe is too near the ends or the fit has no top near i.
bool fitTop(std::span<const float> s, std::span<const float> raw, std::ptrdiff_t i, double sign,
            double& position, double& top) {
    const auto n = static_cast<std::ptrdiff_t>(s.size());
    // Half height of the lobe on the smoothed samples; multiplying by sign turns a trough into a
    // positive lobe too.
    const double half = sign * s[i] / 2;
    std::ptrdiff_t l = i, r = i;
    while (l > 0 && sign * s[l - 1] > half) --l;
    while (r + 1 < n && sign * s[r + 1] > half) ++r;
    // k is about three-eighths of the lobe width: a lobe 7 samples wide gives lround(2.625) = 3,
    // so 7 raw samples are fitted. The clamp keeps the fit between 3 and 17 samples.
    const int k = std::clamp(static_cast<int>(std::lround(0.75 * double(r - l + 1) / 2)), 1, 8);
    if (i - k < 0 || i + k >= static_cast<std::ptrdiff_t>(raw.size())) return false;
    double sy = 0, sxy = 0, sxxy = 0, sxx = 0, sx4 = 0;
    for (int x = -k; x <= k; ++x) {
        const double y = sign * raw[i + x];
        sy += y, sxy += x * y, sxxy += double(x) * x * y, sxx += double(x) * x,
            sx4 += double(x) * x * x * x;
    }
    const double m = 2 * k + 1;
    // With x symmetric about 0 the odd sums vanish, so the normal equations split: b comes from
    // sxy alone, while a and c come from the even sums.
    const double a = (sxxy - sxx / m * sy) / (sx4 - sxx * sxx / m);
    const double b = sxy / sxx;
    // Only a downward parabola has a top; the negated test also rejects NaN.
    if (!(a < 0)) return false;
    const double x = -b / (2 * a);
    // A vertex farther than k/2 + 0.5 samples from i lies outside the fitted top. On any false
    // return, position and top keep the caller's three-point values, which the caller then uses.
    if (!(std::fabs(x) <= 0.5 * k + 0.5)) return false;
    const double c = (sy - a * sxx) / m;
    position = double(i) + x;
    top = sign * (c + b * x + a * x * x);
    return true;
}

}  // namespace

std::vector<TraceEvent> findTraceEvents(std::span<const float> s, TrackEvent event, double from,
                                        double to, std::span<const float> raw) {
    std::vector<TraceEvent> out;
    const auto n = static_cast<std::ptrdiff_t>(s.size());
    // Fewer than two samples, from beyond to, or a NaN bound give no events.
    if (n < 2 || !(from <= to)) return out;
    // The scan reaches one sample beyond from and to, because a sample just outside the range may
    // refine to a position inside it; keep then filters on the refined position.
    const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(0, std::ptrdiff_t(std::floor(from)) - 1);
    const std::ptrdiff_t hi = std::min<std::ptrdiff_t>(n - 1, std::ptrdiff_t(std::ceil(to)) + 1);
    const auto keep = [&](double position, float amplitude) {
        if (position >= from && position <= to) out.push_back({position, amplitude});
    };
    if (event == TrackEvent::Peak || event == TrackEvent::Trough) {
        const double sign = event == TrackEvent::Peak ? 1.0 : -1.0;
        for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(lo, 1); i <= std::min(hi, n - 2); ++i) {
            const double a = sign * s[i - 1], b = sign * s[i], c = sign * s[i + 1];
            // b >= c together with b > a counts a flat top once: on the next sample of the
            // plateau, b equals a and fails.
            if (!(b > 0 && b > a && b >= c)) continue;
            const double denom = a - 2 * b + c;
            // Vertex of the three-point parabola, clamped to half a sample; a flat or convex
            // triple keeps the sample itself. Example: 1, 3, 2 give denom -3, offset 0.167 and top
            // 3.042.
            const double offset = denom < 0 ? std::clamp(0.5 * (a - c) / denom, -0.5, 0.5) : 0.0;
            double position = double(i) + offset, top = sign * (b - 0.25 * (a - c) * offset);
            if (!raw.empty()) fitTop(s, raw, i, sign, position, top);
            keep(position, static_cast<float>(top));
        }
    } else {
        const bool up = event == TrackEvent::ZeroUp;
        for (std::ptrdiff_t i = lo; i + 1 <= hi; ++i) {
            const bool crosses = up ? (s[i] < 0 && s[i + 1] >= 0) : (s[i] > 0 && s[i + 1] <= 0);
            if (crosses) keep(crossing(s, i), 0.0f);
        }
    }
    return out;
}

double normalisedCorrelation(std::span<const float> a, std::ptrdiff_t ca, std::span<const float> b,
                             std::ptrdiff_t cb, int half) {
    const auto na = static_cast<std::ptrdiff_t>(a.size());
    const auto nb = static_cast<std::ptrdiff_t>(b.size());
    // The window narrows to offsets where both indices stay inside their spans, so near an end
    // fewer samples count: ca = 1 with half = 5 starts at offset -1.
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>({-half, -ca, -cb});
    const std::ptrdiff_t last = std::min<std::ptrdiff_t>({half, na - 1 - ca, nb - 1 - cb});
    if (last - first < 2) return 0;
    double ma = 0, mb = 0;
    for (std::ptrdiff_t o = first; o <= last; ++o) ma += a[ca + o], mb += b[cb + o];
    const double count = double(last - first + 1);
    ma /= count, mb /= count;
    double ab = 0, aa = 0, bb = 0;
    for (std::ptrdiff_t o = first; o <= last; ++o) {
        const double x = a[ca + o] - ma, y = b[cb + o] - mb;
        ab += x * y, aa += x * x, bb += y * y;
    }
    if (aa <= 0 || bb <= 0) return 0;
    return ab / std::sqrt(aa * bb);
}

double normalisedCorrelationAt(std::span<const float> a, double pa, std::span<const float> b,
                               double pb, int half) {
    // Linear reading between samples; false outside the span.
    const auto read = [](std::span<const float> s, double x, double& v) {
        const double f = std::floor(x);
        const auto i = static_cast<std::ptrdiff_t>(f);
        const auto n = static_cast<std::ptrdiff_t>(s.size());
        // A position exactly on the last sample is read; any fraction beyond it, and anything
        // below index 0, is not.
        if (i < 0 || i >= n || (i + 1 == n && x != f)) return false;
        v = x == f ? s[i] : s[i] + (x - f) * (double(s[i + 1]) - s[i]);
        return true;
    };
    int n = 0;
    double mu = 0, mv = 0;
    for (int o = -half; o <= half; ++o) {
        double u, v;
        // Offsets where either side falls outside are dropped from both sums, so the means and
        // energies are taken over the same offsets.
        if (read(a, pa + o, u) && read(b, pb + o, v)) mu += u, mv += v, ++n;
    }
    if (n < 3) return 0;
    mu /= n, mv /= n;
    double uv = 0, uu = 0, vv = 0;
    for (int o = -half; o <= half; ++o) {
        double u, v;
        if (!read(a, pa + o, u) || !read(b, pb + o, v)) continue;
        u -= mu, v -= mv;
        uv += u * v, uu += u * u, vv += v * v;
    }
    if (uu <= 0 || vv <= 0) return 0;
    return uv / std::sqrt(uu * vv);
}

void smoothAlongTrace(std::span<const float> s, int order, std::vector<float>& out) {
    // Odd orders round down to the even order below (5 becomes 4); a negative order becomes 0,
    // which copies the samples unchanged.
    order = std::max(0, order / 2 * 2);
    std::vector<double> w(static_cast<std::size_t>(order) + 1, 1.0);
    // Binomial coefficients by the multiplicative rule: order 4 gives 1, 4, 6, 4, 1.
    for (int k = 1; k <= order; ++k) w[k] = w[k - 1] * (order - k + 1) / k;
    const int half = order / 2;
    const auto n = static_cast<std::ptrdiff_t>(s.size());
    out.resize(s.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        double sum = 0, weight = 0;
        for (int o = -half; o <= half; ++o) {
            // Taps past an end are skipped and the sum is divided by the weights actually used, so
            // the output stays a weighted mean near the edges. The centre tap is always inside, so
            // weight is never 0.
            if (i + o < 0 || i + o >= n) continue;
            sum += w[o + half] * s[i + o];
            weight += w[o + half];
        }
        out[i] = static_cast<float>(sum / weight);
    }
}

double rmsAround(std::span<const float> s, std::ptrdiff_t c, int half) {
    const auto n = static_cast<std::ptrdiff_t>(s.size());
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(c - half, 0);
    const std::ptrdiff_t last = std::min<std::ptrdiff_t>(c + half, n - 1);
    if (last < first) return 0;
    double sum = 0;
    for (std::ptrdiff_t i = first; i <= last; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(last - first + 1));
}

}  // namespace ov
