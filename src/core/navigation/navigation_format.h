#pragma once
#include <optional>
#include <string_view>

namespace ov {

// How the lines of a navigation file are read and how its fixes are matched to traces.
enum class NavigationFormat {
    Time,                  // year jday hr min sec lat lon: matched by time
    Trace,                 // trace_number lat lon: matched by trace number
    Nmea,                  // NMEA 0183 log (GGA positions, ZDA or RMC dates): matched by time
    TimeEastingNorthing,   // year jday hr min sec easting northing (projected)
    TraceEastingNorthing,  // trace_number easting northing (projected)
};

// The short name used on the command line: time, trace, nmea, time-en, trace-en.
std::string_view formatName(NavigationFormat format);
// The choice as the import window lists it.
std::string_view formatLabel(NavigationFormat format);
std::optional<NavigationFormat> formatFromName(std::string_view name);

bool matchedByTraceNumber(NavigationFormat format);
// Easting/northing in metres rather than latitude/longitude in degrees.
bool isProjected(NavigationFormat format);
// The trace-number counterpart of a date-time format (a file whose lines have three fields).
NavigationFormat traceNumberCounterpart(NavigationFormat format);

// The format of a navigation file told from its first lines: NMEA when they hold GGA, RMC or
// ZDA sentences; otherwise three fields mean trace numbers and seven a date and time; values
// beyond any latitude or longitude mean easting and northing.
NavigationFormat detectNavigationFormat(std::string_view text);

}  // namespace ov
