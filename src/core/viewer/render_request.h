#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace ov {

// One view of a section to render as the viewer shows it:
// FILE OUT.png [--traces A B] [--twt T0 T1] [--size WxH] [--best-quality] [--reverse]
// Trace numbers are the viewer's axis values; two-way times are positive milliseconds, T0 above
// T1. Left out: the whole section on a chart of 1600 × 600 pixels.
struct RenderRequest {
    std::string input;
    std::string output;
    std::optional<std::pair<double, double>> traces;
    std::optional<std::pair<double, double>> twt;
    int width = 1600;
    int height = 600;
    bool bestQuality = false;
    bool reverse = false;
};

Result<RenderRequest> parseRenderRequest(const std::vector<std::string>& args);

extern const char* const renderUsage;

}  // namespace ov
