#pragma once
#include "display/colour_map.h"

namespace ov {

// The palette window's two thresholds: image indices from which the saved ramp starts and at
// which it ends. The lower one runs 0..254, the upper one 1..255.
struct Thresholds {
    int min = 0;
    int max = 255;
    friend bool operator==(const Thresholds&, const Thresholds&) = default;
};

// The sliders' rule: each kept in its range, and a lower threshold at or above the upper one is
// pushed back to one below it.
Thresholds normaliseThresholds(int min, int max);

// The saved ramp squeezed between the thresholds: entries below min take the ramp's first
// colour, entries above max its last, and entries min..max the ramp at (k * 255) / (max - min)
// for k = 0 .. max - min (integer division). Thresholds are normalised first.
PaletteTable stretchPalette(const PaletteTable& saved, Thresholds thresholds);

}  // namespace ov
