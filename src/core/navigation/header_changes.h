#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "model/jpeg2000_segy.h"

namespace ov {

// The fields of one trace header that a navigation insert writes, with their presence flags.
struct TraceNavigationFields {
    std::int32_t tx_x = 0;
    std::int32_t tx_y = 0;
    std::uint16_t msec = 0;
    std::uint16_t coordinate_units = 0;
    std::int16_t scalar_multiplier_7172 = 0;
    bool tx_xSpecified = false;
    bool tx_ySpecified = false;
    bool msecSpecified = false;
    bool coordinate_unitsSpecified = false;
    bool scalar_multiplier_7172Specified = false;

    static TraceNavigationFields of(const BinaryTrace& t);
    void storeIn(BinaryTrace& t) const;
    friend bool operator==(const TraceNavigationFields&, const TraceNavigationFields&) = default;
};

// The line's geographic extent as the bounding box holds it.
struct GeographicExtent {
    double southern_latititude = 0;
    double northern_latititude = 0;
    double western_longitude = 0;
    double eastern_longitude = 0;
};

// New values for trace headers and the bounding box. Applying them swaps them with the
// record's, so the changes then hold the old values and a second application restores them.
struct HeaderChanges {
    std::vector<std::pair<std::size_t, TraceNavigationFields>> traces;  // trace index, fields
    std::optional<GeographicExtent> extent;

    // False (and the record untouched) when a trace index lies beyond the record's headers.
    bool swapWith(JPEG2000_SEGY& record);
};

}  // namespace ov
