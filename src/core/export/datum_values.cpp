/*
 * Turns the picks of every horizon bearing the datum name into one time per trace. Picks land on
 * their rounded, clamped traces, and a later pick overwrites an earlier one on the same trace.
 * Traces left unset are then filled linearly between set neighbours, and copied from the nearest
 * set value at either end.
 */
#include "export/datum_values.h"

#include <cmath>
#include <optional>

#include "export/attribute_text.h"

namespace ov {

std::size_t pickTrace(double x, std::size_t traceCount) {
    if (traceCount == 0) return 0;
    const double r = roundHalfEven(x);
    if (!(r > 0)) return 0;  // NaN as well
    // Zero traces returned above, so traceCount - 1 cannot wrap; e.g. x 7.5 with 5 traces rounds
    // to 8 and clamps to 4.
    if (r >= static_cast<double>(traceCount - 1)) return traceCount - 1;
    return static_cast<std::size_t>(r);
}

Result<std::vector<double>> GetDatumValues(const std::vector<horizon>& horizons,
                                           const std::string& datum, std::size_t n) {
    std::vector<double> values(n, unsetDatum);
    bool named = false;
    bool picked = false;
    for (const horizon& h : horizons) {
        if (h.horizon_name.value_or("") != datum) continue;
        named = true;
        for (const horizonpick& p : h.picks) {
            // With no traces nothing can be stored, so picked stays false and the call is refused
            // as having no picks.
            if (n == 0) break;
            values[pickTrace(p.x, n)] = p.y;
            picked = true;
        }
    }
    if (!named)
        return Result<std::vector<double>>::failure("No horizon is named \"" + datum +
                                                    "\"; choose another datum horizon");
    if (!picked)
        return Result<std::vector<double>>::failure(
            "The datum horizon \"" + datum + "\" has no picks; choose another datum horizon");

    std::optional<std::size_t> last;
    if (n > 0 && datumIsSet(values[0])) last = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (datumIsSet(values[i])) {
            if (!last) {
                for (std::size_t q = 0; q < i; ++q) values[q] = values[i];
            } else if (i - *last > 1) {
                const double a = values[*last];
                const double span = static_cast<double>(i - *last);
                for (std::size_t q = *last + 1; q < i; ++q)
                    values[q] = a + (values[i] - a) * static_cast<double>(q - *last) / span;
            }
            last = i;
        } else if (i == n - 1 && last) {
            for (std::size_t q = *last + 1; q < n; ++q) values[q] = values[*last];
        }
    }
    return values;
}

}  // namespace ov
