#pragma once
#include <string>

#include "common/result.h"
#include "display/colour_map.h"
#include "display/palette_stretch.h"
#include "image/grey_bitmap.h"
#include "image/window_samples.h"

namespace ov {

// How a viewer turns decoded amplitudes into pixels: the colour map, the palette window's
// thresholds, and the display gain. The defaults draw exactly the decoder's grey bitmap.
struct DisplaySettings {
    ColourMap colourMap = ColourMap::Grey;
    Thresholds stretch;
    double agcWindowMs = 0;  // automatic gain window in ms; 0 = off
    friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};

// Longest gain window the windows and commands accept, in ms.
inline constexpr double maxAgcWindowMs = 10000;

// Image indices of a decoded window: the automatic gain first (when on; msPerRow is the time one
// row covers), then the decoder's grey mapping over the window's smallest and largest amplitude,
// or, for a polarity map on a signed image, amplitudes placed symmetrically about index 128
// (127.5 + 255 v / A rounded, A the largest magnitude, so ±A/2 reach the ends as the grey
// mapping reaches black at half the largest amplitude).
GreyBitmap displayIndices(WindowSamples window, bool isSigned, const DisplaySettings& settings,
                          double msPerRow);

// The palette those indices are drawn with: the colour map's ramp stretched between the
// thresholds.
PaletteTable displayPalette(const DisplaySettings& settings);

// The polarity index of amplitude v in a window whose largest magnitude is peak.
std::uint8_t polarityIndex(float v, float peak);

// Checks a gain window as the user gives it: 0 (off) or above 0 up to maxAgcWindowMs.
Result<double> checkAgcWindow(double ms);

}  // namespace ov
