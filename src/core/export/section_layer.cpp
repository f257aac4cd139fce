/*
 * Builds the optional "_sections" polyline layer from the group's section descriptions, one
 * feature per section. Every section's trace positions are checked against the navigation length
 * before anything is built. The field names depend on whether the navigation is time-referenced.
 * Time-referenced attributes come from the context's day and time fields at the rounded end
 * traces. Otherwise they are the raw positions with "-1" placeholders.
 */
#include "export/section_layer.h"

#include <cmath>

#include "export/attribute_text.h"

namespace ov {

Result<std::optional<Layer>> buildSectionLayer(const ExportContext& context) {
    const std::vector<horizongroupFramedescription>& sections = context.group.framedescription;
    if (sections.empty()) return std::optional<Layer>();
    const NavigationStore& nav = context.nav;
    const auto n = static_cast<double>(nav.nav_x.size());
    for (const horizongroupFramedescription& s : sections) {
        // Both ends are fractional trace positions and must lie in [0, n). A NaN fails these
        // comparisons and is refused too.
        const bool inside = s.xtimemin >= 0 && s.xtimemin < n && s.xtimemax >= 0 && s.xtimemax < n;
        if (!inside) return Result<std::optional<Layer>>::failure(obsoleteSectionMessage);
    }

    Layer layer;
    layer.suffix = "_sections";
    layer.baseName = context.root + layer.suffix;
    layer.geometry = LayerGeometry::PolyLine;
    if (nav.time_referenced)
        layer.fields = {{"StartJD", 'C', 25, 0},   {"StartTime", 'C', 25, 0},
                        {"EndJD", 'C', 25, 0},     {"EndTime", 'C', 25, 0},
                        {"Descript", 'C', 255, 0}, {"Hyperli", 'C', 255, 0}};
    else
        layer.fields = {{"Unused", 'C', 25, 0},    {"StartTrace", 'C', 25, 0},
                        {"Unused", 'C', 25, 0},    {"EndTrace", 'C', 25, 0},
                        {"Descript", 'C', 255, 0}, {"Hyperli", 'C', 255, 0}};

    // This cannot underflow: passing the check above needs a position below n, so n is at least 1.
    const std::size_t last = nav.nav_x.size() - 1;
    constexpr auto clock = ExportContext::Clock::TraceTime;
    for (const horizongroupFramedescription& s : sections) {
        Feature f;
        // A position like 99.6 on a line of 100 traces rounds to 100: the last trace is meant.
        const auto first = std::min(static_cast<std::size_t>(roundHalfEven(s.xtimemin)), last);
        // Rounding to even and then clamping keeps the index inside nav: 4.5 rounds to 4 and 5.5
        // rounds to 6.
        const auto end = std::min(static_cast<std::size_t>(roundHalfEven(s.xtimemax)), last);
        if (nav.time_referenced)
            f.attributes = {context.dayField(first, clock), context.timeField(first, clock, ""),
                            context.dayField(end, clock), context.timeField(end, clock, "")};
        else
            f.attributes = {std::string("-1"), generalNumber(s.xtimemin), std::string("-1"),
                            generalNumber(s.xtimemax)};
        f.attributes.push_back(s.description.value_or(""));
        f.attributes.push_back(context.hyperlink);
        // Vertices run from the truncated start through every whole trace up to xtimemax.
        // Positions 2.7 to 5.2 take traces 2 to 5. Every k stays below n because xtimemax < n.
        for (auto k = static_cast<std::size_t>(std::trunc(s.xtimemin));
             static_cast<double>(k) <= s.xtimemax; ++k) {
            if (nav.nav_x[k] == nav.nav_y[k]) continue;
            f.x.push_back(nav.nav_x[k]);
            f.y.push_back(nav.nav_y[k]);
        }
        // A section whose positions are all rejected still adds a feature. It has no vertices, and
        // the Shapefile writer turns it into a null shape.
        layer.features.push_back(std::move(f));
    }
    return std::optional<Layer>(std::move(layer));
}

}  // namespace ov
