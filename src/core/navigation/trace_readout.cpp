/*
 * Builds the click readout for one trace: x picks the trace by rounding, and the store supplies
 * its time when the box spans a time range. tracePosition supplies the position. The text gathers
 * these with the two-way time, the depth and, for trace id code 25, the attitude. A GGA sentence
 * follows only for a geographic position, after a projected one is taken back through the store's
 * zone; otherwise ggaProblem says why.
 */
#include "navigation/trace_readout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <GeographicLib/UTMUPS.hpp>

#include "common/sound_speed.h"
#include "navigation/nmea.h"
#include "navigation/timestamp.h"
#include "navigation/trace_position.h"

namespace ov {

namespace {

std::string fixed(double v, int decimals) {
    if (v == 0) v = 0;  // no "-0.00"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

std::optional<TraceReadout> traceReadout(const JPEG2000_SEGY* jp2, const NavigationStore& store,
                                         double x, double y, double soundSpeed) {
    if (!jp2 || !jp2->FileInfo || !jp2->FileInfo->bounding_box ||
        !jp2->FileInfo->input_file_contents || !jp2->FileInfo->input_file_contents->segy_contents)
        return std::nullopt;
    const BoundingBox& box = *jp2->FileInfo->bounding_box;
    const auto& traces = jp2->FileInfo->input_file_contents->segy_contents->binary_trace;
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    // A click at -0.4 rounds to -0.0, which is not below 0, so it still reads as trace 0.
    const double rounded = std::nearbyint(x);  // halves to even under the default rounding mode
    if (rounded < 0 || rounded >= static_cast<double>(box.number_of_traces)) return std::nullopt;
    const auto trace = static_cast<std::size_t>(rounded);
    // A record whose count exceeds its headers (or a store of another file) has no such trace.
    if (trace >= traces.size()) return std::nullopt;

    TraceReadout r;
    r.trace = trace;
    // Equal start and end ticks mark a file without times: dateTicks stays 0 and the text gets no
    // JD or date.
    if (box.starttime.ticks != box.endtime.ticks && trace < store.nav_t.size()) {
        // The store's own ticks: reading the day number back could land a tick before the
        // whole second and show the second before.
        r.dateTicks = store.nav_t[trace].ticks;
        r.text = "JD " + std::to_string(dayOfYear(r.dateTicks)) +
                 " Date : " + dayMonthYearText(r.dateTicks) + " ";
    }
    r.text += " Trace : " + std::to_string(trace) + "  TWT : " + fixed(y, 2) +
              " msec  Depth : " + fixed(depthAt(y, soundSpeed), 2) + " m ";

    // The check above leaves traces non-empty, so front() has a header.
    const BinaryTrace& first = traces.front();
    const TracePosition p = tracePosition(traces[trace], first);
    r.latitude = p.y;
    r.longitude = p.x;
    // The latitude carries its own hemisphere letter: "-12.5 N" would read as the north.
    const std::string latText = fixed(std::fabs(r.latitude), 8) + (r.latitude < 0 ? " S " : " N ");
    // A negative longitude prints as its magnitude with W: -3.25 gives "3.25000000 W".
    if (r.longitude < 0) r.text += " Position : " + latText + fixed(-r.longitude, 8) + " W";
    else r.text += " Position : " + latText + fixed(r.longitude, 8) + "E";

    // Only the first header's trace id code decides whether attitude is shown. Each value is
    // divided by 10, so a heading of 125 reads as 12.5.
    if (first.trace_id_code == 25) {
        const float heading =
            static_cast<float>(OV_TRACE_FIELD(traces[trace], first, heading)) / 10.0f;
        const float roll = static_cast<float>(OV_TRACE_FIELD(traces[trace], first, roll)) / 10.0f;
        const float pitch = static_cast<float>(OV_TRACE_FIELD(traces[trace], first, pitch)) / 10.0f;
        r.text +=
            " H : " + fixed(heading, 1) + " R  :  " + fixed(roll, 1) + "  P  : " + fixed(pitch, 1);
    }

    double lat = r.latitude, lon = r.longitude;
    if (p.projected()) {
        if (store.zone() == 0) {
            r.ggaProblem =
                "The position is projected (UTM) and no UTM zone is set; no GGA sentence";
            return r;
        }
        try {
            // The zone's sign picks the hemisphere: a positive zone is northern, and -31 means
            // zone 31 south.
            GeographicLib::UTMUPS::Reverse(std::abs(store.zone()), store.zone() > 0, p.x, p.y, lat,
                                           lon);
        } catch (const GeographicLib::GeographicErr&) {
            r.ggaProblem = "The position lies outside UTM zone " + std::to_string(store.zone()) +
                           "; no GGA sentence";
            return r;
        }
    }
    // Longitudes above 180 up to 360 fold into the western half: 350 becomes -10.
    if (lon > 180.0 && lon <= 360.0) lon -= 360.0;
    // Negated so that NaN coordinates fail too and get a problem instead of a sentence.
    if (!(std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0)) {
        r.ggaProblem = "The position is not a latitude and longitude; no GGA sentence";
        return r;
    }
    r.gga = Nmea::GenerateGPGGA(lat, lon, r.dateTicks);
    return r;
}

}  // namespace ov
