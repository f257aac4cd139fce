#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/layer_export.h"
#include "navigation/navigation_store.h"

namespace ov::test {

// A navigation store of n traces filled directly: positions from `x` and `y` (or a straight
// track), times one second apart from 2018-03-12 12:00 (day 71) when `timed`, else the
// synthetic tick count of untimed lines.
inline NavigationStore storeOf(std::size_t n, bool timed = false) {
    NavigationStore s;
    s.nav_x.resize(n);
    s.nav_y.resize(n);
    s.nav_t.resize(n);
    s.nav_t_oa.resize(n);
    constexpr std::int64_t noon = 636'564'528'000'000'000;  // 2018-03-12 12:00
    for (std::size_t i = 0; i < n; ++i) {
        s.nav_x[i] = -91.6 + 1e-5 * static_cast<double>(i);
        s.nav_y[i] = 17.1 + 1e-5 * static_cast<double>(i);
        s.nav_t[i].ticks = timed ? noon + static_cast<std::int64_t>(i) * DateTime::ticksPerSecond
                                 : static_cast<std::int64_t>(i);
    }
    s.HasTime = timed;
    s.time_referenced = timed;
    s.HasNav = true;
    s.input_segy_name = "line.2011";
    return s;
}

inline horizon horizonOf(const std::string& name, std::vector<horizonpick> picks,
                         const std::string& description = "") {
    horizon h;
    h.horizon_name = name;
    h.description = description;
    h.picks = std::move(picks);
    return h;
}

inline horizonpick pick(double x, double y, bool lineBreak = false) { return {lineBreak, y, x}; }

// A copy of the layer of that suffix among the prepared ones (so that a temporary may be asked).
inline std::optional<Layer> layerOf(const PreparedLayers& p, const std::string& suffix) {
    for (const Layer& l : p.layers)
        if (l.suffix == suffix) return l;
    return std::nullopt;
}

inline ExportSettings only(bool nav, bool markers, bool sections, bool horizons) {
    ExportSettings s;
    s.navigation = nav;
    s.markers = markers;
    s.sections = sections;
    s.horizons = horizons;
    return s;
}

}  // namespace ov::test
