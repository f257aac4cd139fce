#pragma once
#include <cstddef>
#include <vector>

namespace ov {

// Amplitudes of a decoded window: column = trace, row = time sample (row 0 at the top).
// Stored row by row, as the decoder delivers them.
struct WindowSamples {
    int width = 0;
    int height = 0;
    std::vector<float> values;  // width * height, values[row * width + column]

    bool empty() const { return width <= 0 || height <= 0; }
    float operator()(int column, int row) const {
        return values[static_cast<std::size_t>(row) * width + column];
    }
    float& operator()(int column, int row) {
        return values[static_cast<std::size_t>(row) * width + column];
    }
};

}  // namespace ov
