/*
 * Maps each NavigationFormat to its command-line name and import-window label through the one
 * kFormats table, and tells a text's format from its first lines. Detection reads at most
 * kLinesToDetect lines through TextLines. An NMEA position or date sentence on any of them decides
 * at once. Otherwise the first line of three, or of seven or more, fields that starts with a
 * number picks trace numbers or date and time. Any later line of that shape whose position exceeds
 * latitude or longitude bounds makes the result projected.
 */
#include "navigation/navigation_format.h"

#include <cmath>
#include <string>

#include "common/parse_number.h"
#include "navigation/navigation_line.h"
#include "navigation/nmea_log.h"

namespace ov {

namespace {

struct FormatNames {
    NavigationFormat format;
    std::string_view name;
    std::string_view label;
};

constexpr FormatNames kFormats[] = {
    {NavigationFormat::Time, "time", "year,jday,hr,min,sec,lat,lon"},
    {NavigationFormat::TimeEastingNorthing, "time-en", "year jday hr min sec easting northing"},
    {NavigationFormat::Trace, "trace", "trace_number,lat,lon"},
    {NavigationFormat::TraceEastingNorthing, "trace-en", "trace_number easting northing "},
    {NavigationFormat::Nmea, "nmea", "NMEA 0183 ($GPGGA with $GPZDA or $GPRMC)"},
};

const FormatNames& namesOf(NavigationFormat format) {
    for (const auto& f : kFormats)
        if (f.format == format) return f;
    // A value not in the table reads as the first entry, time.
    return kFormats[0];
}

// Lines looked at to tell the format; a header, comments or a few bad lines may come first.
constexpr std::size_t kLinesToDetect = 200;

}  // namespace

std::string_view formatName(NavigationFormat format) { return namesOf(format).name; }

std::string_view formatLabel(NavigationFormat format) { return namesOf(format).label; }

// Exact, case-sensitive match on the short name; any other text gives none.
std::optional<NavigationFormat> formatFromName(std::string_view name) {
    for (const auto& f : kFormats)
        if (f.name == name) return f.format;
    return std::nullopt;
}

bool matchedByTraceNumber(NavigationFormat format) {
    return format == NavigationFormat::Trace || format == NavigationFormat::TraceEastingNorthing;
}

bool isProjected(NavigationFormat format) {
    return format == NavigationFormat::TimeEastingNorthing ||
           format == NavigationFormat::TraceEastingNorthing;
}

NavigationFormat traceNumberCounterpart(NavigationFormat format) {
    if (format == NavigationFormat::Time) return NavigationFormat::Trace;
    if (format == NavigationFormat::TimeEastingNorthing)
        return NavigationFormat::TraceEastingNorthing;
    return format;
}

NavigationFormat detectNavigationFormat(std::string_view text) {
    TextLines lines(text);
    std::optional<bool> byTrace;  // decided by the first line of three or of seven fields
    bool projected = false;
    for (std::size_t n = 0; n < kLinesToDetect; ++n) {
        const auto line = lines.next();
        if (!line) break;
        // Checked before the fields are split, so an NMEA sentence wins even after numeric lines
        // have been seen.
        if (isNmeaPositionOrDateSentence(*line)) return NavigationFormat::Nmea;
        const auto fields = splitNavigationLine(*line);
        // The first line of fixes decides, as it does for the reader.
        if (!byTrace && (fields.size() == 3 || fields.size() >= 7) &&
            parseNumber<double>(fields[0]))
            byTrace = fields.size() == 3;
        if (!byTrace) continue;
        // A position beyond any latitude or longitude can only be easting and northing.
        const std::size_t yField = *byTrace ? 1 : 5;
        if (fields.size() != (*byTrace ? 3u : fields.size()) || fields.size() <= yField + 1)
            continue;
        const auto y = parseNumber<double>(fields[yField]);
        const auto x = parseNumber<double>(fields[yField + 1]);
        // Longitude may reach 360, so 0-to-360 longitudes stay geographic; a single line beyond
        // the bounds makes the whole file projected.
        if (x && y && (std::fabs(*y) > 90 || std::fabs(*x) > 360)) projected = true;
    }
    // With no deciding line at all, the text is taken as date and time.
    if (byTrace.value_or(false))
        return projected ? NavigationFormat::TraceEastingNorthing : NavigationFormat::Trace;
    return projected ? NavigationFormat::TimeEastingNorthing : NavigationFormat::Time;
}

}  // namespace ov
