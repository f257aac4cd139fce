/*
 * Implements `markers`: it loads a file's line annotations, which hold the interpretation document
 * and the navigation store. It then writes one RFC 4180 CSV row per point marker of the document's
 * first group. Missing positions and times are filled from the navigation of the marker's trace.
 * The whole output is built in one string and written at once, and a failed flush of stdout makes
 * the exit status 1.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "csv.h"
#include "line_annotations.h"
#include "navigation/timestamp.h"

namespace {

const char* const kHelp =
    "Usage: ordovik markers [--] FILE\n"
    "\n"
    "Prints the point markers of an Ordovik file as the markers window loads them (the first\n"
    "group of the interpretation, an old document's day numbers turned into trace positions)\n"
    "as CSV (RFC 4180: CR LF line ends, fields with a comma, a double quote or a line break in\n"
    "double quotes, double quotes doubled; text in UTF-8) with the header row\n"
    "\n"
    "    index,trace_number,x,y,lat_or_northing,lon_or_easting,time,comment\n"
    "\n"
    "and one row per marker:\n"
    "  index             from 0, as the markers window numbers them\n"
    "  trace_number      the trace index the marker stores\n"
    "  x, y              trace position and vertical value (negated two-way time in ms) as\n"
    "                    stored, in the shortest text that reads back to the same number\n"
    "  lat_or_northing,  the marker's own position when it carries one, else the navigation\n"
    "  lon_or_easting    of its trace (latitude/longitude in degrees, or northing/easting for\n"
    "                    projected navigation); empty when the line has no such trace\n"
    "  time              the time of its trace, ISO 8601 (yyyy-mm-ddThh:mm:ss[.fffffff], no\n"
    "                    zone: recorders store none); empty for a line without times\n"
    "  comment           the marker's description\n"
    "\n"
    "The file is only read.\n"
    "\n"
    "Exit status: 0 on success; 1 when the file, its header record or its hxml box cannot be\n"
    "read (message on stderr); 2 on wrong usage.\n";

int runMarkers(const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    // A value from readArgs ends the command with that exit status; otherwise operands holds the
    // arguments that are not options.
    if (auto stop = ov::cli::readArgs("markers", kHelp, args, operands)) return *stop;
    if (operands.size() != 1) return ov::cli::usageError("markers", "give exactly one file");
    auto line = ov::cli::loadLineAnnotations(operands[0]);
    if (!line) {
        std::fprintf(stderr, "ordovik markers: %s\n", line.error().c_str());
        return 1;
    }
    const ov::NavigationStore& nav = (*line)->store;
    using ov::cli::csvNumber;

    std::string out = "index,trace_number,x,y,lat_or_northing,lon_or_easting,time,comment\r\n";
    const auto& markers = (*line)->document.group().pointmarkers;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const auto& m = markers[i];
        // A marker's trace is used only when it indexes an existing navigation entry, so a
        // negative trace number, or 250 on a 177-trace line, leaves the navigation-derived fields
        // empty. t falls back to 0 only to stay defined; it is read only when onLine is true.
        const bool onLine = m.tracenumber >= 0 && std::size_t(m.tracenumber) < nav.size();
        const std::size_t t = onLine ? std::size_t(m.tracenumber) : 0;
        // The marker's own coordinate is used when its Specified flag is set; otherwise the value
        // comes from the navigation column at its trace, or is an empty field off the line.
        // Latitude pairs with nav_y and longitude with nav_x.
        auto position = [&](bool own, double value, const std::vector<double>& fromNav) {
            if (own) return csvNumber(value);
            return onLine ? csvNumber(fromNav[t]) : std::string();
        };
        // The time field needs both a trace on the line and a navigation with times. The comment
        // is the only field passed through csvField, because every other field is a number.
        out += std::to_string(i) + "," + std::to_string(m.tracenumber) + "," + csvNumber(m.xtime) +
               "," + csvNumber(m.ytime) + "," + position(m.latSpecified, m.lat, nav.nav_y) + "," +
               position(m.lonSpecified, m.lon, nav.nav_x) + "," +
               (onLine && nav.HasTime ? ov::isoText(nav.nav_t[t].ticks) : std::string()) + "," +
               ov::cli::csvField(m.comment.value_or("")) + "\r\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Output is buffered, so a write error may only show at the flush; checking it turns such a
    // failure into exit status 1.
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "ordovik markers: cannot write to standard output\n");
        return 1;
    }
    return 0;
}

ov::cli::Registration reg({"markers", "list the point markers of an Ordovik file as CSV",
                           &runMarkers});

}  // namespace
