#pragma once
#include <cmath>
#include <cstdint>

namespace ov::bench {

// A section with layered reflectors under a sea floor, and noise: about as hard to code as a real
// sub-bottom line (pure patterns would flatter the coders). The sea floor lies near sample
// `floorMean`, swinging by `floorSwing` along the line; reflections fade over `decay` samples.
inline double syntheticAmplitude(int t, int s, double floorMean, double floorSwing, double decay) {
    std::uint32_t h =
        static_cast<std::uint32_t>(t) * 2654435761u ^ static_cast<std::uint32_t>(s) * 2246822519u;
    h ^= h >> 15, h *= 2246822519u, h ^= h >> 13;
    const double noise = (h & 0xFFFF) / 65536.0 - 0.5;
    const double floor = floorMean + floorSwing * std::sin(t * 0.0007);
    double v = 0;
    if (s > floor) {
        const double depth = s - floor;
        v = 9000 * std::exp(-depth / decay) *
            std::sin(depth * 0.21 + 3 * std::sin(t * 0.002 + depth * 0.004));
    }
    return v + 700 * noise;
}

}  // namespace ov::bench
