/*
 * Plans the markers window's edits as ListSplice values over the first group's pointmarkers and
 * formats its texts. The planning functions only read the list and answer a splice or nothing.
 * applyMarkerSplice and revertMarkerSplice change the document and count an edit. markerLabelTexts
 * reads one trace's values from the navigation store.
 */
#include "interpretation/marker_list.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "container/xml_value.h"

namespace ov {

std::int32_t traceNumberAt(double time_x) {
    // NaN compares false against both bounds, so it is handled first and gives trace 0.
    if (std::isnan(time_x)) return 0;
    const double r = std::nearbyint(time_x);  // halves to even under the default rounding mode
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // Clamping comes before the cast because converting a double outside the int32 range is
    // undefined: 3.5 gives 4, 2.5 gives 2, 1e12 gives 2147483647.
    return static_cast<std::int32_t>(r < lo ? lo : r > hi ? hi : r);
}

std::string markerChartLabel(std::size_t i, const horizongroupPointmarkers& m) {
    return std::to_string(i) + ":" + m.comment.value_or("");
}

std::string markerListEntry(std::size_t i, const horizongroupPointmarkers& m) {
    return std::to_string(i) + " : " + m.comment.value_or("");
}

horizongroupPointmarkers newMarker(const MarkerClick& click, const std::string& comment) {
    horizongroupPointmarkers m;
    m.marker = horizongroupPointmarkersMarker{};
    m.xtime = click.time_x;
    m.ytime = click.time_y;
    m.comment = comment;
    m.lat = click.lat;
    m.latSpecified = true;
    m.lon = click.lon;
    m.lonSpecified = true;
    m.tracenumber = click.tracenumber;
    return m;
}

MarkerSplice addMarker(const MarkerRecords& markers, const MarkerClick& click,
                       const std::string& comment) {
    return appendSplice(markers, newMarker(click, comment));
}

std::optional<std::size_t> firstMovedMarker(const MarkerRecords& markers,
                                            const std::vector<double>& xs,
                                            const std::vector<double>& ys) {
    const std::size_t n = std::min({markers.size(), xs.size(), ys.size()});
    for (std::size_t i = 0; i < n; ++i)
        if (xs[i] != markers[i].xtime || ys[i] != markers[i].ytime) return i;
    return std::nullopt;
}

std::optional<MarkerSplice> moveMarker(const MarkerRecords& markers, const std::vector<double>& xs,
                                       const std::vector<double>& ys, std::int32_t tracenumber) {
    const auto i = firstMovedMarker(markers, xs, ys);
    if (!i) return std::nullopt;
    auto moved = markers[*i];
    moved.xtime = xs[*i];
    moved.ytime = ys[*i];
    moved.tracenumber = tracenumber;
    // The moved record keeps its comment, symbol and lat/lon; only its position and trace change.
    return replaceSplice(markers, *i, moved);
}

std::optional<MarkerSplice> deleteMarkers(const MarkerRecords& markers,
                                          const std::vector<std::size_t>& indices) {
    return removeSplice(markers, indices);
}

// The splice must have been planned on the current pointmarkers, since it erases by position and
// count.
void applyMarkerSplice(InterpretationDocument& document, const MarkerSplice& splice) {
    applySplice(document.group().pointmarkers, splice);
    document.touch();
}

void revertMarkerSplice(InterpretationDocument& document, const MarkerSplice& splice) {
    revertSplice(document.group().pointmarkers, splice);
    document.touch();
}

MarkerLabelTexts markerLabelTexts(const NavigationStore& store, std::int64_t trace,
                                  double timeDownTrace) {
    MarkerLabelTexts t;
    t.traceNumber = std::to_string(trace);
    t.timeDownTrace = doubleText(timeDownTrace);
    // A click at the right edge of the last trace rounds to one past it; a marker of another
    // line's document may name any trace. Such traces have no navigation to show.
    if (trace < 0 || static_cast<std::uint64_t>(trace) >= store.size()) return t;
    const auto i = static_cast<std::size_t>(trace);
    t.latEasting = doubleText(store.nav_y[i]);
    t.lonNorthing = doubleText(store.nav_x[i]);
    // The size check keeps a nav_t shorter than the store from being indexed past its end; the
    // distance below is guarded the same way.
    if (store.time_referenced && i < store.nav_t.size()) t.timeAlongTrack = store.nav_t[i];
    if (store.HasNav && store.nav_distance_along_track &&
        i < store.nav_distance_along_track->size())
        t.distanceAlongTrack = doubleText((*store.nav_distance_along_track)[i]) + " m";
    return t;
}

}  // namespace ov
