#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interpretation/interpretation_document.h"
#include "interpretation/list_splice.h"
#include "model/horizon_records.h"
#include "navigation/navigation_store.h"

namespace ov {

// The markers window's logic over the document's point markers (the first group's
// `pointmarkers`, which are the window's working list): the edits of its screen and list
// operations as splices, and the texts of its list, its chart labels and its value labels.

using MarkerRecords = std::vector<horizongroupPointmarkers>;
using MarkerSplice = ListSplice<horizongroupPointmarkers>;

// What the viewer hands the markers window on every left click inside the trace range.
struct MarkerClick {
    double lat = 0;                // Y of the clicked trace (latitude or northing), as the readout
    double lon = 0;                // X likewise
    double time_x = 0;             // chart position of the click: trace axis
    double time_y = 0;             // and vertical value
    std::int32_t tracenumber = 0;  // time_x rounded, halves to even
};

// time_x rounded to the nearest trace (halves to even), held within the 32-bit range the
// record stores.
std::int32_t traceNumberAt(double time_x);

// The chart label of marker i: its index, ":" and its comment.
std::string markerChartLabel(std::size_t i, const horizongroupPointmarkers& m);
// The list entry of marker i: its index, " : " and its comment.
std::string markerListEntry(std::size_t i, const horizongroupPointmarkers& m);

// The marker "Add" makes at a click: symbol of size 0 and colour 0 without type, the click's
// position and trace, the description, and lat/lon marked present so that they are stored.
horizongroupPointmarkers newMarker(const MarkerClick& click, const std::string& comment);
MarkerSplice addMarker(const MarkerRecords& markers, const MarkerClick& click,
                       const std::string& comment);

// "Move": the first marker whose point on the chart (xs[i], ys[i]) differs from its record
// takes that point and the clicked trace. Nothing when none differs.
std::optional<std::size_t> firstMovedMarker(const MarkerRecords& markers,
                                            const std::vector<double>& xs,
                                            const std::vector<double>& ys);
std::optional<MarkerSplice> moveMarker(const MarkerRecords& markers, const std::vector<double>& xs,
                                       const std::vector<double>& ys, std::int32_t tracenumber);

// "Delete" (the marker nearest the click) and "Delete Selected" (the selected entries): the
// rest keep their order and are numbered again from 0. Nothing when no index names a marker.
std::optional<MarkerSplice> deleteMarkers(const MarkerRecords& markers,
                                          const std::vector<std::size_t>& indices);

// Edits of the document's markers; each counts as an unsaved edit.
void applyMarkerSplice(InterpretationDocument& document, const MarkerSplice& splice);
void revertMarkerSplice(InterpretationDocument& document, const MarkerSplice& splice);

// What the value labels show for a trace (after a click, or of a selected marker). A label
// without value stays as it was: the time without time reference, the distance without
// navigation, and every navigation value of a trace the store does not have.
struct MarkerLabelTexts {
    std::string traceNumber;
    std::string timeDownTrace;
    std::optional<std::string> latEasting;          // nav_y of the trace
    std::optional<std::string> lonNorthing;         // nav_x of the trace
    std::optional<DateTime> timeAlongTrack;         // shown in the locale's date and time form
    std::optional<std::string> distanceAlongTrack;  // "<metres> m"
};
MarkerLabelTexts markerLabelTexts(const NavigationStore& store, std::int64_t trace,
                                  double timeDownTrace);

}  // namespace ov
