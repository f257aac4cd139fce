#include "segy/ibm_float.h"

#include <cmath>

namespace ov {

double ibmToDouble(std::uint32_t bits) {
    const std::uint32_t fraction = bits & 0x00FFFFFFu;
    if (fraction == 0) return (bits & 0x80000000u) ? -0.0 : 0.0;
    const int exponent = static_cast<int>((bits >> 24) & 0x7F) - 64;
    const double magnitude = std::ldexp(static_cast<double>(fraction), 4 * exponent - 24);
    return (bits & 0x80000000u) ? -magnitude : magnitude;
}

std::uint32_t doubleToIbm(double value) {
    if (value == 0 || std::isnan(value)) return 0;
    std::uint32_t sign = std::signbit(value) ? 0x80000000u : 0;
    double m = std::fabs(value);
    if (std::isinf(m)) return sign | 0x7FFFFFFFu;
    int e2 = 0;
    std::frexp(m, &e2);  // m = f * 2^e2, f in [0.5, 1)
    // Smallest base-16 exponent with m < 16^e16, i.e. ceil(e2 / 4), so the fraction lies in
    // [1/16, 1).
    int e16 = e2 >= 0 ? (e2 + 3) / 4 : -((-e2) / 4);
    double scaled = std::ldexp(m, 24 - 4 * e16);  // fraction * 2^24
    double fraction = std::nearbyint(scaled);
    if (fraction >= 16777216.0) {  // rounding carried into a new hex digit
        ++e16;
        fraction = std::nearbyint(std::ldexp(m, 24 - 4 * e16));
    }
    const int biased = e16 + 64;
    if (biased > 127) return sign | 0x7FFFFFFFu;
    if (biased < 0) return 0;
    return sign | (static_cast<std::uint32_t>(biased) << 24) | static_cast<std::uint32_t>(fraction);
}

}  // namespace ov
