#include "navigation/navigation_file.h"

#include <algorithm>
#include <cmath>

#include "model/date_time.h"

namespace ov {

NavPoint NavigationFile::GetLinearInterpolatedPostion(std::int64_t tm,
                                                      bool traceNumberReferenced) const {
    const std::size_t f = size();
    if (f == 0) return {};
    if (f == 1) return {xx[0], yy[0]};
    std::ptrdiff_t lo = 0, hi = static_cast<std::ptrdiff_t>(f) - 1;
    if (tm >= tt[0] && tm <= tt[f - 1]) {
        while (hi - lo > 1) {
            const std::ptrdiff_t mid = (lo + hi) / 2;
            if (tt[mid] > tm) hi = mid;
            else lo = mid;
        }
        // The gap test in whole milliseconds against T, the threshold that breaks the chart
        // line, so that a trace between two ordinary fixes is interpolated between them.
        if (!traceNumberReferenced &&
            (tt[hi] - tt[lo]) / DateTime::ticksPerMillisecond > lineBreakThresholdMs) {
            if (tm - tt[lo] < tt[hi] - tm) {
                hi = hi - 1;
                lo = hi - 1;
            } else {
                lo = hi;
                hi = hi + 1;
            }
            if (lo < 0) lo = 0, hi = 1;
        }
    } else if (tm < tt[0]) {
        lo = 0, hi = 1;
    } else {
        lo = static_cast<std::ptrdiff_t>(f) - 2, hi = lo + 1;
    }
    if (hi > static_cast<std::ptrdiff_t>(f) - 1)
        hi = static_cast<std::ptrdiff_t>(f) - 1, lo = hi - 1;

    // Times are strictly increasing, so the pair never has a zero span.
    const double fraction = static_cast<double>(tm - tt[lo]) / static_cast<double>(tt[hi] - tt[lo]);
    NavPoint p{xx[lo] + (xx[hi] - xx[lo]) * fraction, yy[lo] + (yy[hi] - yy[lo]) * fraction};
    // Longitudes are unwrapped across the antimeridian when read; bring them back in range.
    if (!projected() && (p.x > 360 || p.x < -180)) p.x -= 360 * std::floor((p.x + 180) / 360);
    return p;
}

bool NavigationFile::isBetweenFixes(std::int64_t tm, bool traceNumberReferenced) const {
    if (size() < 2 || tm < tt.front() || tm > tt.back()) return false;
    const auto hi = std::upper_bound(tt.begin(), tt.end(), tm);
    if (*(hi - 1) == tm) return true;  // a fix's own time
    const std::int64_t span = *hi - *(hi - 1);
    return traceNumberReferenced || span / DateTime::ticksPerMillisecond <= lineBreakThresholdMs;
}

}  // namespace ov
