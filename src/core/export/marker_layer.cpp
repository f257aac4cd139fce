/*
 * Builds the point layer of markers: each marker inside the line becomes one point at its trace's
 * navigation position. For side-scan files with a track, the point is instead an across-track
 * position converted back to the store's coordinates. Markers outside the line are counted into
 * one message instead of failing the layer.
 */
#include "export/marker_layer.h"

#include "export/attribute_text.h"
#include "export/datum_values.h"

namespace ov {

Result<MarkerLayer> buildMarkerLayer(const ExportContext& context) {
    MarkerLayer out;
    const std::vector<horizongroupPointmarkers>& markers = context.group.pointmarkers;
    // No markers gives neither a layer nor a message.
    if (markers.empty()) return out;
    const NavigationStore& nav = context.nav;
    const std::size_t n = context.traceCount();

    Layer layer;
    layer.suffix = "_mark";
    layer.baseName = context.root + layer.suffix;
    layer.geometry = LayerGeometry::Point;
    layer.fields = {{"recID", 'N', 10, 0},    {"JD", 'C', 5, 0},        {"Time", 'C', 25, 0},
                    {"TraceNum", 'C', 10, 0}, {"TWT_msec", 'C', 15, 0}, {"Descrip", 'C', 255, 0},
                    {"Hyperl", 'C', 255, 0},  {"XCoor", 'N', 20, 8},    {"YCoor", 'N', 20, 8}};

    std::size_t skipped = 0;
    for (std::size_t m = 0; m < markers.size(); ++m) {
        const horizongroupPointmarkers& marker = markers[m];
        const auto trace = static_cast<std::int64_t>(marker.tracenumber);
        const double placed = roundHalfEven(marker.xtime);
        const bool traceInside = trace >= 0 && static_cast<std::size_t>(trace) < n;
        const bool placedInside = placed >= 0 && placed < static_cast<double>(n);
        // A side-scan marker must also have its rounded xtime inside the line, since that trace
        // places it; e.g. with 10 traces, xtime 9.5 rounds to 10 and is skipped.
        if (!traceInside || (context.sideScan && !placedInside)) {
            ++skipped;
            continue;
        }
        const auto k = static_cast<std::size_t>(trace);

        Feature f;
        double x = nav.nav_x[k], y = nav.nav_y[k];
        if (context.sideScan && context.track) {
            // The position uses the placed trace, while the day and time fields below use the
            // marker's trace number.
            const auto at = static_cast<std::size_t>(placed);
            const TrackPoint p = NavigationStore::acrossTrackPosition(
                NavigationStore::exportGeodesic(), at, marker.ytime, context.datum[at],
                context.settings.soundSpeed, context.track->heading, context.track->lats,
                context.track->lons);
            std::vector<double> px{p.x}, py{p.y};
            const Status back = nav.ConvertBackToUTMifNeeded(px, py, 1);
            if (!back) return Result<MarkerLayer>::failure(back.error());
            x = px[0];
            y = py[0];
        }
        f.x = {x};
        f.y = {y};
        // recID is ten times the marker's index among all markers, skipped ones included, so the
        // third marker gets 20.
        f.attributes = {static_cast<double>(10 * m),
                        context.dayField(k, ExportContext::Clock::DayNumber),
                        context.timeField(k, ExportContext::Clock::DayNumber,
                                          std::to_string(marker.tracenumber)),
                        std::to_string(marker.tracenumber),
                        generalNumber(marker.ytime),
                        marker.comment.value_or(""),
                        context.hyperlink,
                        x,
                        y};
        layer.features.push_back(std::move(f));
    }
    if (skipped > 0)
        out.messages.push_back(std::to_string(skipped) + " of " + std::to_string(markers.size()) +
                               " markers lie outside the line's traces 0 to " +
                               std::to_string(n == 0 ? 0 : n - 1) + " and were not exported");
    // If every marker was skipped, only the message is returned.
    if (!layer.features.empty()) out.layer = std::move(layer);
    return out;
}

}  // namespace ov
