/*
 * Turns minimum, maximum and precision into a step, and converts between amplitudes and image
 * samples using only precision_ and step_.
 */
#include "segy/amplitude_scaling.h"

#include <cmath>

namespace ov {

AmplitudeScaling AmplitudeScaling::choose(double minimum, double maximum, bool allIntegers,
                                          int precision) {
    AmplitudeScaling s;
    s.precision_ = precision;
    const double largest = std::ldexp(1.0, precision - 1) - 1;  // 32767 at 16 bits
    const double maxAbs = std::fmax(std::fabs(minimum), std::fabs(maximum));
    // A zero, NaN or infinite largest magnitude falls back to step 1. Otherwise, floats reaching
    // 3.2767 at 16 bits get step 3.2767 / 32767 = 0.0001.
    if (!(maxAbs > 0) || std::isinf(maxAbs) ||
        (allIntegers && minimum >= -largest - 1 && maximum <= largest))
        s.step_ = 1;
    else s.step_ = maxAbs / largest;
    return s;
}

double AmplitudeScaling::transformGain() const {
    const double full = std::ldexp(1.0, precision_);
    // At 16 bits and step 1 the gain is 65534 / 65536, so the decoder's formula returns s itself.
    return (full - 2) / (full * step_);
}

std::int32_t AmplitudeScaling::toSample(double amplitude) const {
    if (std::isnan(amplitude)) return 0;
    // At 16 bits lo is -32768 and hi is 32767, the signed sample range.
    const double lo = -std::ldexp(1.0, precision_ - 1), hi = -lo - 1;
    const double v = std::nearbyint(amplitude / step_);
    return static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v);
}

double AmplitudeScaling::toAmplitude(std::int32_t sample) const {
    const double full = std::ldexp(1.0, significantBits());
    return sample * (full - 2) / (full * transformGain());
}

}  // namespace ov
