#pragma once
#include <cmath>

namespace ov {

// Rounds to the nearest integer, halves to the even neighbour, whatever the FPU mode.
inline double roundHalfEven(double value) {
    const double r = std::round(value);  // halves away from zero
    if (std::fabs(value - std::trunc(value)) == 0.5) return 2.0 * std::round(value / 2.0);
    return r;
}

}  // namespace ov
