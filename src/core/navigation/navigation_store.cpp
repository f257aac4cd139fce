/*
 * Reads positions and times out of a record's trace headers, and derives distances, headings and
 * across-track positions from them. RefreshNav points the store at the record, which is held as a
 * pointer and must stay alive, then runs Extract_Nav. Extract_Nav calls
 * Convert_Trace_Data_to_Normal_Units for each trace in order; each call leaves its result in
 * trace_time, trace_lat, trace_lon, IsUtm, HasTime and HasNav, and the loop copies these into
 * nav_x, nav_y, nav_t and nav_t_oa. CalculateHeadings and acrossTrackPosition work from those
 * arrays, and ConvertBackToUTMifNeeded projects results into the zone set by setZone.
 */
#include "navigation/navigation_store.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include "navigation/timestamp.h"
#include "navigation/trace_position.h"

namespace ov {

namespace {

// Steps between neighbouring traces longer than this are left out of the distance along track.
constexpr double maxStepMetres = 2000.0;
// Added to the northing of southern UTM positions, as the UTM standard does.
constexpr double falseNorthingSouth = 10'000'000.0;

// Eastings may be exactly -10,000,000 but northings may not; latitudes exclude both poles, and
// longitudes run from -360 to 360.
bool outOfBounds(bool utm, double x, double y) {
    if (utm)
        return x < -10'000'000.0 || x >= 10'000'000.0 || y <= -10'000'000.0 || y >= 10'000'000.0;
    return x < -360.0 || x > 360.0 || y <= -90.0 || y >= 90.0;
}

}  // namespace

const GeographicLib::Geodesic& NavigationStore::exportGeodesic() {
    // Built once, on the first call, and shared by every caller.
    static const GeographicLib::Geodesic g(equatorialRadius, 1.0 / inverseFlattening);
    return g;
}

bool NavigationStore::setZone(int z) {
    // An out-of-range zone leaves the current one in place.
    if (z < -60 || z > 60) return false;
    zone_ = z;
    return true;
}

const std::vector<BinaryTrace>* NavigationStore::traces() const {
    if (!jp2_ || !jp2_->FileInfo || !jp2_->FileInfo->input_file_contents ||
        !jp2_->FileInfo->input_file_contents->segy_contents)
        return nullptr;
    return &jp2_->FileInfo->input_file_contents->segy_contents->binary_trace;
}

std::vector<BinaryTrace>* NavigationStore::traces() {
    return const_cast<std::vector<BinaryTrace>*>(std::as_const(*this).traces());
}

Status NavigationStore::RefreshNav(JPEG2000_SEGY& jp2, const std::string& ordovikPath) {
    jp2_ = &jp2;
    HasTime = false;
    HasNav = false;
    Status extracted = Extract_Nav();
    input_segy_name = std::filesystem::path(ordovikPath).stem().string();
    time_referenced = false;
    if (jp2.FileInfo && jp2.FileInfo->bounding_box) {
        const BoundingBox& box = *jp2.FileInfo->bounding_box;
        // The line counts as time-referenced when the bounding box's start and end times differ.
        time_referenced = box.starttime.ticks != box.endtime.ticks;
        // A header record whose trace count disagrees with its trace headers would send
        // readers that index by the count past the end of the store; say so.
        if (box.number_of_traces != size()) {
            const std::string countMessage =
                "The header record lists " + std::to_string(box.number_of_traces) +
                " traces but holds " + std::to_string(size()) + " trace headers";
            // The count message is returned even when extraction succeeded, and is appended to its
            // error when extraction failed; the arrays stay filled either way.
            return Status::failure(extracted ? countMessage
                                             : extracted.error() + "\n" + countMessage);
        }
    }
    return extracted;
}

// Reads trace i's time and position into trace_time, trace_lat, trace_lon and IsUtm, and may set
// HasTime and HasNav. It also writes into the headers, turning two-digit years into four-digit
// ones. An out-of-range i leaves everything as it was.
void NavigationStore::Convert_Trace_Data_to_Normal_Units(std::size_t i) {
    std::vector<BinaryTrace>* traceList = traces();
    if (!traceList || i >= traceList->size()) return;
    std::vector<BinaryTrace>& list = *traceList;
    BinaryTrace& first = list.front();
    // A logger that stops early leaves the last header without position: take the one before.
    std::size_t ri = i;
    // The last trace counts as without position when its tx_x is unspecified or zero.
    if (i + 1 == list.size() && i > 0 && !(list[i].tx_xSpecified && list[i].tx_x != 0)) ri = i - 1;
    BinaryTrace& r = list[ri];

    // Years 41 to 119 gain 1900: 95 becomes 1995 and 105 becomes 2005. The first header is changed
    // in place, so later calls see the full year.
    if (first.year_data_recorded > 40 && first.year_data_recorded < 120)
        first.year_data_recorded += 1900;
    const int firstYear = first.year_data_recorded;
    // Only the first header's year decides whether the line is timed. HasTime is never cleared
    // here, only by the callers.
    if (firstYear > 40 && firstYear < 2050) {
        HasTime = true;
        std::int64_t year = firstYear;
        if (r.year_data_recordedSpecified) {
            if (r.year_data_recorded > 40 && r.year_data_recorded < 120)
                r.year_data_recorded += 1900;
            // Year 0 marks an untimed trace: its time is oaEpochTicks and its position 0, 0, and
            // IsUtm and HasNav are left untouched.
            if (r.year_data_recorded == 0) {
                trace_time = DateTime{oaEpochTicks};
                trace_lat = 0;
                trace_lon = 0;
                return;
            }
            // Years past 9999 have no date; such a trace keeps the year of the first trace.
            if (r.year_data_recorded <= 9999) year = r.year_data_recorded;
        }
        constexpr std::int64_t tps = DateTime::ticksPerSecond;
        const std::int64_t day = OV_TRACE_FIELD(r, first, day);
        // Example: day 45 at 12:30:05 and 250 ms gives January 1 plus 44 days, plus 45,005
        // seconds, plus 250 milliseconds, all in ticks.
        trace_time = DateTime{ticksFromDate(year, 1, 1) + (day - 1) * DateTime::ticksPerDay +
                              std::int64_t{OV_TRACE_FIELD(r, first, hr)} * 3600 * tps +
                              std::int64_t{OV_TRACE_FIELD(r, first, min)} * 60 * tps +
                              std::int64_t{OV_TRACE_FIELD(r, first, sec)} * tps +
                              std::int64_t{OV_TRACE_FIELD(r, first, msec)} * (tps / 1000)};
    } else {
        // Untimed: i ticks, so that order and differences of times count traces.
        trace_time = DateTime{static_cast<std::int64_t>(i)};
    }

    // HasNav turns true at the first trace with a nonzero tx_x and stays true for the rest of the
    // pass.
    if (!HasNav && r.tx_xSpecified && r.tx_x != 0) HasNav = true;
    const TracePosition p = tracePosition(r, first);
    // IsUtm follows each trace, so after Extract_Nav it holds the last trace's kind.
    IsUtm = p.projected();
    trace_lat = p.y;
    trace_lon = p.x;
}

Status NavigationStore::Extract_Nav() {
    HasTime = false;
    HasNav = false;
    std::vector<BinaryTrace>* list = traces();
    const std::size_t n = list ? list->size() : 0;
    // Every array is resized to the trace count and zeroed, so a rejected position stays 0, 0.
    nav_x.assign(n, 0.0);
    nav_y.assign(n, 0.0);
    nav_t.assign(n, DateTime{});
    nav_t_oa.assign(n, 0.0);

    std::size_t rejected = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Convert_Trace_Data_to_Normal_Units(i);
        nav_t[i] = trace_time;
        if (outOfBounds(IsUtm, trace_lon, trace_lat)) {
            ++rejected;
        } else {
            nav_x[i] = trace_lon;
            nav_y[i] = trace_lat;
        }
        nav_t_oa[i] = HasTime ? toOaDate(trace_time.ticks) : syntheticOaDate(trace_time.ticks);
    }

    Status outcome;
    // Example: 19 rejected of 20 gives 190 > 180, a failure; 9 of 10 gives 90 > 90, which is not.
    if (rejected * 10 > n * 9) {  // more than 90 %, in integers so that exactly 90 % is not
        outcome = Status::failure(boundsMessage);
        HasNav = false;
    }
    if (HasNav) {
        // d holds the cumulative distance from the first trace, with d[0] = 0. Eastings and
        // northings use a straight-line step; degrees use the haversine one.
        std::vector<double> d(n, 0.0);
        for (std::size_t i = 1; i < n; ++i) {
            double step;
            if (IsUtm) {
                const double dx = nav_x[i] - nav_x[i - 1];
                const double dy = nav_y[i] - nav_y[i - 1];
                step = std::sqrt(dx * dx + dy * dy);
            } else {
                step = Modified_Haversine(nav_y[i], nav_x[i], nav_y[i - 1], nav_x[i - 1]);
            }
            if (step > maxStepMetres) step = 0;  // a jump to or from a rejected position
            d[i] = d[i - 1] + step;
        }
        nav_distance_along_track = std::move(d);
    } else if (nav_distance_along_track && nav_distance_along_track->size() != n) {
        // The previous distances stay for the same traces only; for another count they would
        // be read past their end.
        nav_distance_along_track.reset();
    }
    return outcome;
}

// Returns 0 when a latitude lies outside -90 to 90 or a longitude outside -180 to 360. The radius
// comes from both semi-axes at lat1, giving a at the equator and b at a pole, and is scaled by the
// central angle found from the haversine.
double NavigationStore::Modified_Haversine(double lat1, double lon1, double lat2, double lon2) {
    auto latOk = [](double v) { return v >= -90.0 && v <= 90.0; };
    auto lonOk = [](double v) { return v >= -180.0 && v <= 360.0; };
    if (!latOk(lat1) || !latOk(lat2) || !lonOk(lon1) || !lonOk(lon2)) return 0;
    constexpr double a = 6378137.0;
    constexpr double b = 6356752.3142;
    constexpr double k = 0.017453292519943295;
    const double p1 = lat1 * k, p2 = lat2 * k;
    const double bs = b * std::sin(p1), ac = a * std::cos(p1);
    const double r = std::sqrt(bs * bs + ac * ac);
    const double sdLat = std::sin((p2 - p1) / 2), sdLon = std::sin((lon2 - lon1) * k / 2);
    // Rounding can push h a hair past 1 for antipodes; sqrt(1 - h) must stay real.
    const double h =
        std::clamp(sdLat * sdLat + std::cos(p1) * std::cos(p2) * sdLon * sdLon, 0.0, 1.0);
    return 2 * r * std::atan2(std::sqrt(h), std::sqrt(1 - h));
}

// Half-width of the smoothing window at i: the distance to the nearer end, cut to 2s + 1 when it
// exceeds 2s. With s = 2, i = 10 and n = 100, min(10, 89) = 10 > 4, so w = 5 and eleven traces are
// averaged. w never exceeds the distance to either end, and a negative s counts as 0.
std::size_t NavigationStore::smoothingHalfWidth(std::size_t i, std::size_t n, int s) {
    std::size_t w = std::min(i, n - 1 - i);
    const auto limit = static_cast<std::size_t>(2 * std::max(s, 0));
    if (w > limit) w = limit + 1;
    return w;
}

Status NavigationStore::CalculateHeadings(const GeographicLib::Geodesic& geodesic,
                                          std::vector<double>& heading, std::vector<double>& lats,
                                          std::vector<double>& lons) const {
    const std::size_t n = size();
    heading.assign(n, 0.0);
    lats.assign(n, 0.0);
    lons.assign(n, 0.0);
    // Zone 0 would be read by the library as the polar projection: refuse rather than guess.
    if (IsUtm && zone_ == 0) return Status::failure(noZoneMessage);
    const bool north = zone_ >= 0;
    const int zoneNumber = std::abs(zone_);

    std::vector<double> rawLat(n), rawLon(n);
    double lastLat = 0, lastLon = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsUtm) {
            rawLat[i] = nav_y[i];
            rawLon[i] = nav_x[i];
            continue;
        }
        // A zero easting or northing counts as missing: the last good latitude and longitude are
        // repeated, and 0, 0 is used before the first good one.
        if (nav_x[i] != 0 && nav_y[i] != 0) {
            // A position the zone cannot hold is treated like a missing one.
            try {
                double lat, lon;
                GeographicLib::UTMUPS::Reverse(zoneNumber, north, nav_x[i], nav_y[i], lat, lon);
                lastLat = lat;
                lastLon = lon;
            } catch (const GeographicLib::GeographicErr&) {}
        }
        rawLat[i] = lastLat;
        rawLon[i] = lastLon;
    }

    // A moving average of 2w + 1 raw positions centred on i; the end traces, where w is 0, keep
    // their raw values.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t w = smoothingHalfWidth(i, n, nav_smoothing);
        double sumLat = 0, sumLon = 0;
        for (std::size_t j = i - w; j <= i + w; ++j) {
            sumLat += rawLat[j];
            sumLon += rawLon[j];
        }
        const auto count = static_cast<double>(2 * w + 1);
        lats[i] = sumLat / count;
        lons[i] = sumLon / count;
    }

    headingsAlongTrack(geodesic, lats, lons, heading);
    return {};
}

// Each interior heading is the azimuth from the trace before to the trace after; when those two
// coincide, the previous heading is kept. The end traces copy their neighbours' headings, and any
// segment touching 0, 0 gives 0. A single trace gets heading 0.
void NavigationStore::headingsAlongTrack(const GeographicLib::Geodesic& geodesic,
                                         const std::vector<double>& lats,
                                         const std::vector<double>& lons,
                                         std::vector<double>& heading) {
    const std::size_t n = std::min(lats.size(), lons.size());
    heading.assign(n, 0.0);
    auto azimuth = [&](std::size_t from, std::size_t to) {
        const bool zeroFrom = lats[from] == 0 && lons[from] == 0;
        const bool zeroTo = lats[to] == 0 && lons[to] == 0;
        if (zeroFrom || zeroTo) return 0.0;
        double s12, azi1, azi2;
        geodesic.Inverse(lats[from], lons[from], lats[to], lons[to], s12, azi1, azi2);
        return azi1;
    };
    auto coincide = [&](std::size_t a, std::size_t b) {
        return lats[a] == lats[b] && lons[a] == lons[b];
    };

    if (n == 2) {
        // No interior trace to take a heading from: both ends take the one segment's.
        heading[0] = heading[1] = coincide(0, 1) ? 0.0 : azimuth(0, 1);
        return;
    }
    if (n < 3) return;
    for (std::size_t j = 1; j + 1 < n; ++j) {
        const double azi = azimuth(j - 1, j + 1);
        heading[j] = coincide(j - 1, j + 1) ? heading[j - 1] : azi;
    }
    heading[0] = heading[1];
    heading[n - 1] = heading[n - 2];
}

// Half of sqrt(v² - d²) times c / 1000, or 0 when |v| < |d|. Example: v = 20, d = 12 and c = 1500
// give sqrt(256) = 16, then 24, then 12.
double NavigationStore::acrossTrackRange(double v, double d, double c) {
    if (std::fabs(v) < std::fabs(d)) return 0;
    return std::sqrt(v * v - d * d) * c / 1000.0 * 0.5;
}

// Moves from trace k by the across-track range at a right angle to its heading: heading + 90 when
// sideTime (or v, when sideTime is absent) is negative, heading - 90 otherwise. An index outside
// any of the vectors returns the point with only m set.
TrackPoint NavigationStore::acrossTrackPosition(const GeographicLib::Geodesic& geodesic,
                                                std::size_t k, double v, double d, double c,
                                                const std::vector<double>& heading,
                                                const std::vector<double>& lats,
                                                const std::vector<double>& lons,
                                                std::optional<double> sideTime) {
    TrackPoint p;
    p.m = static_cast<double>(k);
    if (k >= heading.size() || k >= lats.size() || k >= lons.size()) return p;
    const double range = acrossTrackRange(v, d, c);
    const double side = sideTime.value_or(v);
    const double azimuth = side < 0 ? heading[k] + 90.0 : heading[k] - 90.0;
    double lat2, lon2;
    geodesic.Direct(lats[k], lons[k], azimuth, range, lat2, lon2);
    p.x = lon2;
    p.y = lat2;
    return p;
}

// Replaces the first n longitudes in x and latitudes in y with eastings and northings in the set
// zone. Nothing changes for geographic navigation.
Status NavigationStore::ConvertBackToUTMifNeeded(std::vector<double>& x, std::vector<double>& y,
                                                 std::size_t n) const {
    if (!IsUtm) return {};
    if (zone_ == 0) return Status::failure(noZoneMessage);
    n = std::min({n, x.size(), y.size()});
    const bool southSetting = zone_ < 0;
    std::vector<double> east(n), northing(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Project into the zone of the setting, not the point's own zone, so that every point
        // matches the navigation it was derived from and the projection file written with it.
        try {
            int z;
            bool northp;
            GeographicLib::UTMUPS::Forward(y[i], x[i], z, northp, east[i], northing[i],
                                           std::abs(zone_));
            // Forward gives a point in the other hemisphere that hemisphere's false northing, and
            // shifting by 10,000,000 puts it into the setting's. A point at 1 degree south with a
            // northern setting goes from about 9,889,500 to about -110,500.
            if (southSetting && northp) northing[i] += falseNorthingSouth;
            if (!southSetting && !northp) northing[i] -= falseNorthingSouth;
        } catch (const GeographicLib::GeographicErr&) {
            // The first point that fails stops the loop. x and y are unchanged at that point,
            // because the results are copied only after every point succeeds.
            return Status::failure("Point " + std::to_string(i) + " (latitude " +
                                   std::to_string(y[i]) + ", longitude " + std::to_string(x[i]) +
                                   ") cannot be projected into UTM zone " + std::to_string(zone_));
        }
    }
    std::copy(east.begin(), east.end(), x.begin());
    std::copy(northing.begin(), northing.end(), y.begin());
    return {};
}

bool NavigationStore::preferUtmProjection() const {
    const std::vector<BinaryTrace>* list = traces();
    return list && !list->empty() && list->front().coordinate_units == 1;
}

NavigationStore::CoordinateCheck NavigationStore::checkCoordinateSystem() const {
    CoordinateCheck check;
    // Any stored latitude with magnitude above 90 counts as projected; the reminder is set only
    // when no zone is set.
    check.projected =
        std::any_of(nav_y.begin(), nav_y.end(), [](double v) { return std::fabs(v) > 90.0; });
    if (check.projected && zone_ == 0) check.reminder = utmReminderMessage;
    return check;
}

}  // namespace ov
