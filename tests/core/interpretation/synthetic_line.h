#pragma once
// Synthetic lines with reflectors whose true times are known, for the horizon tracker's tests:
// Ricker wavelets along given paths, a fault that displaces everything past a trace, dead
// traces, and noise, encoded losslessly as an Ordovik file with 1 ms samples.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace ov::test {

struct SyntheticReflector {
    std::function<double(int trace)> row;  // the wavelet's centre (its peak), in rows
    double amplitude = 0.6;                // of full scale; negative flips the polarity
};

struct SyntheticLine {
    int traces = 400;
    int rows = 300;
    std::vector<SyntheticReflector> reflectors;
    double frequency = 0.06;  // cycles per sample: a period of about 17 samples
    double noise = 0;         // uniform noise amplitude, fraction of full scale
    int faultTrace = -1;      // from this trace on, everything lies faultThrow rows deeper
    double faultThrow = 0;
    int gapFirst = -1, gapEnd = -1;  // dead traces [gapFirst, gapEnd)
    std::uint32_t seed = 7;

    // True row of reflector k at a trace, fault included.
    double truth(std::size_t k, int trace) const {
        return reflectors[k].row(trace) +
               (faultTrace >= 0 && trace >= faultTrace ? faultThrow : 0.0);
    }
    // Offsets from the wavelet's centre of its troughs and zero crossings.
    double troughOffset() const { return std::sqrt(1.5) / (std::numbers::pi * frequency); }
    double zeroOffset() const { return 1 / (std::numbers::pi * frequency * std::sqrt(2.0)); }

    double ricker(double t) const {
        const double a = std::pow(std::numbers::pi * frequency * t, 2);
        return (1 - 2 * a) * std::exp(-a);
    }
    double noiseAt(int x, int y) const {
        std::uint64_t z = (std::uint64_t(seed) << 40) ^ (std::uint64_t(std::uint32_t(x)) << 20) ^
                          std::uint32_t(y);
        z += 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return double(z >> 11) / 4503599627370496.0 - 1.0;
    }
    std::int32_t sample(int x, int y) const {
        if (x >= gapFirst && x < gapEnd) return 0;
        double v = noise * noiseAt(x, y);
        for (std::size_t k = 0; k < reflectors.size(); ++k)
            v += reflectors[k].amplitude * ricker(y - truth(k, x));
        return static_cast<std::int32_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    }

    // Writes the line as an Ordovik file (16-bit signed, lossless, rows 1 ms apart from 0 ms).
    void write(const std::string& path) const {
        OrdovikFileParams p;
        p.image.width = traces;
        p.image.height = rows;
        p.image.levels = 3;
        p.image.sampleAt = [this](int x, int y) { return sample(x, y); };
        p.traces.sampleIntervalUs = 1000;
        p.transformGain = 2;
        buildOrdovikFile(path, p);
    }
};

}  // namespace ov::test
