/*
 * Plans an insert of navigation into a record's trace headers, then writes it.
 * planNavigationInsert checks the record, the fixes and the zone, and gives every trace a matching
 * key: its index, or its recording time. It interpolates a position for each trace that has a key,
 * turns it into the header's whole-number form, and keeps only the headers whose fields change,
 * along with the extent of the new positions. InsertChangesIntoJp2 swaps those changes into the
 * record and rewrites the header box, swapping them back if the rewrite fails or throws.
 */
#include "navigation/navigation_insert.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <GeographicLib/UTMUPS.hpp>

#include "navigation/timestamp.h"

namespace ov {

namespace {

// How each kind of navigation is stored: X and Y times `perUnit`, cut towards zero.
struct StoredForm {
    // The value written to coordinate_units for this kind of position.
    std::uint16_t units;
    std::int16_t scalar;
    // Stored units per degree or per metre. The bounds in storable keep the result within the
    // int32 header fields: 360 degrees is 1,296,000,000 units and 10,000,000 m is 1,000,000,000,
    // both below 2,147,483,647.
    double perUnit;
};
// Example: a longitude of 12.5 degrees is stored as 45,000,000.
constexpr StoredForm kArcSeconds{2, -1000, 3'600'000.0};  // thousandths of a second of arc
constexpr StoredForm kCentimetres{1, -100, 100.0};

// Within the bounds the navigation store accepts, so that what is written is read back.
bool storable(const NavPoint& p, bool projected) {
    // Easting may be exactly -10,000,000 while northing may not; latitude excludes both poles.
    if (projected) return p.x >= -1e7 && p.x < 1e7 && p.y > -1e7 && p.y < 1e7;
    return p.x >= -360 && p.x <= 360 && p.y > -90 && p.y < 90;
}

std::string fixCount(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " usable fix" : " usable fixes");
}

std::string skippedNote(const NavigationFile& nav) {
    if (!nav.firstSkipped) return {};
    return " (" + std::to_string(nav.skippedLines) + " lines skipped, the first: line " +
           std::to_string(nav.firstSkipped->line) + ": " + nav.firstSkipped->reason + ")";
}

// Skips NaN positions, which are the traces left unwritten. Projected positions are turned back
// into latitude and longitude in the given zone, whose sign gives the hemisphere.
std::optional<GeographicExtent> extentOf(const std::vector<NavPoint>& positions, bool projected,
                                         int zone) {
    double south = std::numeric_limits<double>::infinity(), north = -south, west = south,
           east = -south;
    for (const NavPoint& p : positions) {
        if (std::isnan(p.x)) continue;
        double lat = p.y, lon = p.x;
        if (projected) {
            try {
                GeographicLib::UTMUPS::Reverse(std::abs(zone), zone > 0, p.x, p.y, lat, lon);
            } catch (const std::exception&) {
                continue;  // not a position of that zone
            }
        }
        south = std::min(south, lat), north = std::max(north, lat);
        west = std::min(west, lon), east = std::max(east, lon);
    }
    // South stays at +infinity when no position was counted, so there is no extent.
    if (!(south <= north)) return std::nullopt;
    return GeographicExtent{south, north, west, east};
}

}  // namespace

Result<NavigationInsert> planNavigationInsert(const JPEG2000_SEGY& record,
                                              const NavigationFile& nav,
                                              const InsertOptions& options) {
    using R = Result<NavigationInsert>;
    const std::vector<BinaryTrace>* list = nullptr;
    // The chain of FileInfo pointers may stop anywhere, so each link is checked before the list is
    // taken.
    if (record.FileInfo && record.FileInfo->input_file_contents &&
        record.FileInfo->input_file_contents->segy_contents)
        list = &record.FileInfo->input_file_contents->segy_contents->binary_trace;
    if (!list || list->empty()) return R::failure("the file holds no trace headers");
    const std::vector<BinaryTrace>& headers = *list;
    const std::size_t n = headers.size();
    if (nav.size() < 2)
        return R::failure("the navigation file gives " + fixCount(nav.size()) +
                          "; at least two are needed" + skippedNote(nav));

    NavigationInsert plan;
    plan.byTraceNumber = nav.byTraceNumber();
    plan.projected = nav.projected();
    if (plan.projected) {
        // Zone 0 is refused, as it names no UTM zone.
        if (options.zone == 0 || options.zone < -60 || options.zone > 60)
            return R::failure(
                "easting/northing navigation needs its UTM zone (1 to 60 north, -1 to -60 "
                "south)");
        plan.zone = options.zone;
    }

    // The matching time of every trace: its recording time, or its index for trace numbers.
    std::vector<std::int64_t> times(n);
    if (plan.byTraceNumber) {
        // Trace number k matches the header at index k, counting from 0.
        for (std::size_t i = 0; i < n; ++i) times[i] = static_cast<std::int64_t>(i);
    } else {
        if (!hasTraceTimes(headers))
            return R::failure(
                "the line's trace headers carry no recording times (year " +
                std::to_string(headers.front().year_data_recorded) +
                "), so navigation cannot be matched by time; use a file by trace number");
        times = traceTimes(headers);
        // When the estimate ran, it is written into every header's msec field below.
        plan.millisecondEstimate = estimateMillisecondField(headers, times);
    }
    const auto timed = [&](std::size_t i) {
        // A time equal to oaEpochTicks counts as none; matched by trace number, every trace is
        // timed.
        return plan.byTraceNumber || times[i] != oaEpochTicks;
    };

    // Navigation that lies wholly beside the line would only be extrapolated: a wrong file.
    std::int64_t first = std::numeric_limits<std::int64_t>::max(), last = -first;
    for (std::size_t i = 0; i < n; ++i)
        if (timed(i)) first = std::min(first, times[i]), last = std::max(last, times[i]);
    // Overlap is judged on the first and last entries of nav.tt. first > last means no trace is
    // timed, which cannot happen by trace number because the list is not empty.
    if (first > last || last < nav.tt.front() || first > nav.tt.back()) {
        if (plan.byTraceNumber)
            return R::failure("the navigation's trace numbers (" + std::to_string(nav.tt.front()) +
                              " to " + std::to_string(nav.tt.back()) +
                              ") lie outside the line's traces (0 to " + std::to_string(n - 1) +
                              ")");
        if (first > last) return R::failure("no trace of the line has a recording time");
        return R::failure("the navigation's times (" + isoText(nav.tt.front()) + " to " +
                          isoText(nav.tt.back()) + ") do not overlap the line's trace times (" +
                          isoText(first) + " to " + isoText(last) + ")");
    }

    const StoredForm form = plan.projected ? kCentimetres : kArcSeconds;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN marks a trace left as it was; written holds the same fact for the header loop.
    plan.positions.assign(n, NavPoint{nan, nan});
    std::vector<char> written(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (!timed(i)) {
            ++plan.tracesWithoutTime;
            continue;
        }
        // Interpolation also gives positions outside the fixes; those are written, but counted in
        // tracesExtrapolated.
        const NavPoint p = nav.GetLinearInterpolatedPostion(times[i], plan.byTraceNumber);
        if (!storable(p, plan.projected)) {
            ++plan.tracesOutOfRange;
            continue;
        }
        plan.positions[i] = p;
        written[i] = 1;
        ++plan.tracesWritten;
        if (!nav.isBetweenFixes(times[i], plan.byTraceNumber)) ++plan.tracesExtrapolated;
    }
    if (plan.tracesWritten == 0)
        return R::failure(
            "no trace would get a position: " + std::to_string(plan.tracesOutOfRange) +
            " lie beyond what a trace header holds and " + std::to_string(plan.tracesWithoutTime) +
            " have no time");

    // Headers without their own units and scalar take the first header's; the first header
    // carries the new ones when it gets a position, else every written header carries them.
    const BinaryTrace& head = headers.front();
    // Tells whether later headers without their own units and scalar, which take the first
    // header's, will read the new ones.
    const bool shareViaFirst = written[0] != 0;
    const auto& estimate = plan.millisecondEstimate;
    for (std::size_t i = 0; i < n; ++i) {
        const BinaryTrace& t = headers[i];
        const TraceNavigationFields old = TraceNavigationFields::of(t);
        TraceNavigationFields f = old;
        if (written[i]) {
            // Cut towards zero: -1.2345678 degrees becomes -4,444,444.08 units and is stored as
            // -4,444,444.
            f.tx_x = static_cast<std::int32_t>(std::trunc(plan.positions[i].x * form.perUnit));
            f.tx_y = static_cast<std::int32_t>(std::trunc(plan.positions[i].y * form.perUnit));
            f.tx_xSpecified = f.tx_ySpecified = true;
            // The first header always gets the new units and scalar. So does any header that
            // already has its own, and, when the first header is not written, every written one.
            if (i == 0 || !shareViaFirst || t.coordinate_unitsSpecified ||
                t.scalar_multiplier_7172Specified) {
                f.coordinate_units = form.units;
                f.scalar_multiplier_7172 = form.scalar;
                f.coordinate_unitsSpecified = f.scalar_multiplier_7172Specified = true;
            }
        } else if (shareViaFirst && i > 0) {
            // Keeps reading its old position in its old units once the first header changes.
            if (!t.coordinate_unitsSpecified) {
                f.coordinate_units = head.coordinate_units;
                f.coordinate_unitsSpecified = true;
            }
            if (!t.scalar_multiplier_7172Specified) {
                f.scalar_multiplier_7172 = head.scalar_multiplier_7172;
                f.scalar_multiplier_7172Specified = true;
            }
        }
        // Every header gets its own milliseconds, as the first header's change would
        // otherwise reach those that take it from there.
        if (estimate.ran) {
            f.msec = estimate.msec[i];
            f.msecSpecified = true;
        }
        // Only headers with a changed field go into the change list, together with their index.
        if (!(f == old)) plan.changes.traces.emplace_back(i, f);
    }
    // The extent comes from the written positions only.
    plan.changes.extent = extentOf(plan.positions, plan.projected, plan.zone);
    return plan;
}

Status InsertChangesIntoJp2(const std::string& path, JPEG2000_SEGY& record, HeaderChanges& changes,
                            const RewriteProgress& progress) {
    // A failed swap is reported before the file is touched.
    if (!changes.swapWith(record))
        return Status::failure(path + ": the navigation does not fit this file's trace headers");
    try {
        Status written = rewriteHeaderBox(path, record, RewriteOptions{progress});
        if (!written) changes.swapWith(record);  // the record follows the file
        return written;
    } catch (...) {
        // The record is restored before the exception goes on, as it is after a failed rewrite.
        changes.swapWith(record);
        throw;
    }
}

}  // namespace ov
