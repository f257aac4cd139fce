/*
 * Moves navigation values between trace headers and TraceNavigationFields, and applies a
 * HeaderChanges by exchange. of copies the five values and their presence flags out of a
 * BinaryTrace, and storeIn writes them back. swapWith uses both, together with the bounding box's
 * four extent values, so that after a call the change holds what the record held before, and the
 * same call undoes it.
 */
#include "navigation/header_changes.h"

namespace ov {

TraceNavigationFields TraceNavigationFields::of(const BinaryTrace& t) {
    TraceNavigationFields f;
    f.tx_x = t.tx_x;
    f.tx_y = t.tx_y;
    f.msec = t.msec;
    f.coordinate_units = t.coordinate_units;
    f.scalar_multiplier_7172 = t.scalar_multiplier_7172;
    f.tx_xSpecified = t.tx_xSpecified;
    f.tx_ySpecified = t.tx_ySpecified;
    f.msecSpecified = t.msecSpecified;
    f.coordinate_unitsSpecified = t.coordinate_unitsSpecified;
    f.scalar_multiplier_7172Specified = t.scalar_multiplier_7172Specified;
    return f;
}

void TraceNavigationFields::storeIn(BinaryTrace& t) const {
    t.tx_x = tx_x;
    t.tx_y = tx_y;
    t.msec = msec;
    t.coordinate_units = coordinate_units;
    t.scalar_multiplier_7172 = scalar_multiplier_7172;
    t.tx_xSpecified = tx_xSpecified;
    t.tx_ySpecified = tx_ySpecified;
    t.msecSpecified = msecSpecified;
    t.coordinate_unitsSpecified = coordinate_unitsSpecified;
    t.scalar_multiplier_7172Specified = scalar_multiplier_7172Specified;
}

bool HeaderChanges::swapWith(JPEG2000_SEGY& record) {
    // With no SEG-Y contents, only a change with no traces and no extent succeeds, and nothing is
    // written.
    if (!record.FileInfo || !record.FileInfo->input_file_contents ||
        !record.FileInfo->input_file_contents->segy_contents)
        return traces.empty() && !extent;
    auto& headers = record.FileInfo->input_file_contents->segy_contents->binary_trace;
    // All indices are checked before any write, so a failure leaves every header as it was; for
    // example, index 10 against 10 headers fails.
    for (const auto& [index, fields] : traces)
        if (index >= headers.size()) return false;
    for (auto& [index, fields] : traces) {
        // The old values are taken before writing; when an index repeats, the later entry's fields
        // end in the header, and that entry then holds the earlier entry's values.
        const TraceNavigationFields old = TraceNavigationFields::of(headers[index]);
        fields.storeIn(headers[index]);
        fields = old;
    }
    // The extent is exchanged only when the record has a bounding box; without one, extent keeps
    // its new values and the result is still true.
    if (extent && record.FileInfo->bounding_box) {
        BoundingBox& box = *record.FileInfo->bounding_box;
        const GeographicExtent old{box.southern_latititude, box.northern_latititude,
                                   box.western_longitude, box.eastern_longitude};
        box.southern_latititude = extent->southern_latititude;
        box.northern_latititude = extent->northern_latititude;
        box.western_longitude = extent->western_longitude;
        box.eastern_longitude = extent->eastern_longitude;
        *extent = old;
    }
    return true;
}

}  // namespace ov
