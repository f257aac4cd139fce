/*
 * Builds the "_nav" polyline layer by cutting the navigation track into features, each spanning
 * one segment period. Settings are checked first. The trace times, positions and skip step then
 * drive one cursor through the store, and each pass of the outer loop closes one feature. A
 * feature's attributes give its start and end as day and clock text. When the file has no time
 * reference they give the raw tick count with a day of "-1". The context's hyperlink is added to
 * every feature.
 */
#include "export/navigation_layer.h"

#include <cmath>
#include <cstdint>

#include "export/attribute_text.h"

namespace ov {

namespace {

// Moves a longitude by one turn when it lies past ±180: 190 becomes -170 and -200 becomes 160. A
// value more than a full turn out is still moved by only 360.
double wrapLongitude(double x) {
    if (x > 180) return x - 360;
    if (x < -180) return x + 360;
    return x;
}

}  // namespace

Result<Layer> buildNavigationLayer(const ExportContext& context) {
    const ExportSettings& settings = context.settings;
    const NavigationStore& nav = context.nav;
    // The test is written as a negation so that NaN is refused along with zero and negatives.
    if (!(settings.segment > 0))
        return Result<Layer>::failure("The navigation segment length must be above 0 (it is " +
                                      generalNumber(settings.segment) + ")");
    if (settings.skip < 0) return Result<Layer>::failure("Skip Nav Points must be 0 or more");

    Layer layer;
    layer.suffix = "_nav";
    layer.baseName = context.root + layer.suffix;
    layer.geometry = LayerGeometry::PolyLine;
    layer.fields = {{"Start_JD", 'C', 5, 0},
                    {"Start_Time", 'C', 15, 0},
                    {"End_JD", 'C', 5, 0},
                    {"End_Time", 'C', 15, 0},
                    {"Hyperlink", 'C', 255, 0}};

    const std::size_t count = nav.nav_t.size();
    // An empty store still yields the layer, with its fields and no features.
    if (count == 0) return layer;
    // Minutes for a time-referenced file, else ticks: one trace each for an untimed file.
    const double period = nav.time_referenced ? settings.segment * 60.0 *
                                                    static_cast<double>(DateTime::ticksPerSecond)
                                              : settings.segment;
    const bool wrap = settings.projection != ExportProjection::Utm;
    // Skip 0 gives step 1, so every trace is read. Skip 2 gives step 3, so every third trace is
    // read.
    const std::size_t step = static_cast<std::size_t>(settings.skip) + 1;
    const std::int64_t tEnd = nav.nav_t[count - 1].ticks;
    const std::size_t last = count - 1;

    auto timeText = [&](std::int64_t ticks) {
        return nav.time_referenced ? clockText(ticks) : std::to_string(ticks);
    };
    auto dayText = [&](std::int64_t ticks) {
        return nav.time_referenced ? dayOfYearText(ticks) : std::string("-1");
    };

    std::int64_t t = nav.nav_t[0].ticks;
    std::size_t i = 0;
    // Each pass starts a feature at the time the cursor has reached and collects vertices until
    // the period has elapsed.
    while (t <= tEnd) {
        const std::int64_t s = t;
        Feature f;
        // Each pass reads at least one trace and moves the cursor on by at least one, so the
        // loop ends even when the trace times run backwards.
        while (static_cast<double>(t - s) < period && t <= tEnd && i < last) {
            t = nav.nav_t[i].ticks;
            const double x = wrap ? wrapLongitude(nav.nav_x[i]) : nav.nav_x[i];
            const double y = nav.nav_y[i];
            i += step;
            if (x == y) continue;  // a zeroed, rejected position
            f.x.push_back(x);
            f.y.push_back(y);
        }
        // Steps back so that the next segment starts at the trace after the last one read. With
        // step 3 and the last read at trace 6, i went on to 9 and comes back to 7.
        if (i < last) i -= step - 1;
        if (!f.x.empty()) {
            // The end time is that of the last trace read, the one whose time reached or passed
            // the period.
            f.attributes = {dayText(s), timeText(s), dayText(t), timeText(t), context.hyperlink};
            layer.features.push_back(std::move(f));
        }
        // Stops once the cursor has reached the last index or the time has run past the final
        // trace.
        if (i >= last || t > tEnd) break;
    }
    return layer;
}

}  // namespace ov
