#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "display/display_settings.h"

namespace ov {

// One view of a section to render as the viewer shows it:
// FILE OUT.png [--traces A B] [--twt T0 T1] [--size WxH] [--best-quality] [--reverse]
//              [--stretch MIN MAX] [--colormap NAME] [--agc MS] [--shift MS]
// Trace numbers are the viewer's axis values; two-way times are milliseconds, T0 above T1
// (negative above the zero line, where a section shifted up reaches). Left out: the whole
// section on a chart of 1600 × 600 pixels, in grey, unshifted.
struct RenderRequest {
    std::string input;
    std::string output;
    std::optional<std::pair<double, double>> traces;
    std::optional<std::pair<double, double>> twt;
    int width = 1600;
    int height = 600;
    bool bestQuality = false;
    bool reverse = false;
    // The palette window's settings (thresholds, colour map, gain) and the relevel shift in ms.
    DisplaySettings display;
    std::optional<double> shift;
};

// Largest relevel shift either way, in ms (the relevel window's range).
inline constexpr double maxShiftMsec = 10000;

Result<RenderRequest> parseRenderRequest(const std::vector<std::string>& args);

extern const char* const renderUsage;

}  // namespace ov
