/*
 * Implements the import-nav subcommand: it reads the navigation file, then the Ordovik file's
 * header record, plans which trace headers get which positions, and passes the plan's changes to
 * InsertChangesIntoJp2. Fix and skip counts are printed once both inputs have been read. The
 * traces-written count and track length follow only after the insert succeeded. Every refusal
 * returns 1 with the reason on stderr, and usage mistakes go through usageError.
 */
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "container/header_record_reader.h"
#include "navigation/navigation_file_reader.h"
#include "navigation/navigation_insert.h"
#include "navigation/navigation_store.h"

namespace {

const char* const kHelp =
    "Usage: ordovik import-nav FILE NAVFILE [--format time|trace|nmea|time-en|trace-en]\n"
    "                          [--zone Z]\n"
    "\n"
    "Writes positions interpolated from a navigation file into every trace header of an\n"
    "Ordovik file (its sxml box), as the viewer's \"Import Navigation\" window does. The\n"
    "file is rewritten beside itself and renamed over the old one: it is always either the\n"
    "old file or the new one, and the image, the interpretation and every other box stay\n"
    "byte for byte as they were.\n"
    "\n"
    "  --format F  how NAVFILE is read; without it, the format its first lines show:\n"
    "      time      year jday hr min sec lat lon       (matched by time)\n"
    "      trace     trace_number lat lon              (matched by trace number from 0)\n"
    "      nmea      NMEA 0183 log: $GPGGA/$GNGGA with $..ZDA or $..RMC for the date\n"
    "      time-en   year jday hr min sec easting northing\n"
    "      trace-en  trace_number easting northing\n"
    "    Fields are separated by blanks, commas, colons or tabs (12:30:05 is three fields);\n"
    "    latitude and longitude in decimal degrees, easting and northing in metres. A\n"
    "    date-time file whose lines have three fields is read by trace number.\n"
    "  --zone Z    UTM zone of easting/northing navigation: 1 to 60 north, -1 to -60 south\n"
    "              (needed for time-en and trace-en)\n"
    "\n"
    "Lines that give no fix (not numbers, times that do not exist, wrong field counts,\n"
    "fixes out of order, damaged NMEA sentences) are skipped and counted; blank lines and a\n"
    "header line at the top are not. Lines repeating the time of the line before become one\n"
    "fix at their mean position.\n"
    "\n"
    "Prints one fact per line:\n"
    "    fixes: 45\n"
    "    skipped: 2 (first: line 7: hour \"25\" does not exist)\n"
    "    traces written: 177\n"
    "    track length: 53.2 m\n"
    "\n"
    "Exit status: 0 when the positions were written; 1 when the import is refused (too few\n"
    "fixes, a line without times for a file by time, navigation beside the line, an\n"
    "unreadable, read-only or busy file, a full disk), with the reason on stderr and the file\n"
    "unchanged; 2 on wrong usage.\n";

int usage(const std::string& why) { return ov::cli::usageError("import-nav", why); }

int refuse(const std::string& why) {
    std::fprintf(stderr, "ordovik import-nav: %s\n", why.c_str());
    return 1;
}

// Parses with from_chars, so the whole string must be the number: no spaces, no '+' sign and no
// suffix such as "33N". Zone 0 and anything beyond ±60 are refused, and "-33" gives -33.
std::optional<int> parseZone(const std::string& s) {
    int z = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), z);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || z < -60 || z > 60 || z == 0)
        return std::nullopt;
    return z;
}

// Only the first skipped line is described; skippedLines gives the count. stdout is flushed so
// these lines come before any refusal that follows on stderr.
void printReading(const ov::NavigationFile& nav) {
    std::printf("fixes: %zu\n", nav.size());
    if (nav.firstSkipped)
        std::printf("skipped: %zu (first: line %zu: %s)\n", nav.skippedLines,
                    nav.firstSkipped->line, nav.firstSkipped->reason.c_str());
    else std::printf("skipped: 0\n");
    std::fflush(stdout);
}

int runImportNav(const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    std::optional<ov::NavigationFormat> format;
    ov::InsertOptions options;
    auto option = [&](const std::vector<std::string>& a, std::size_t& i) -> std::optional<int> {
        // The name is checked before the value, so an unknown option is reported as such even when
        // it is the last argument.
        if (a[i] != "--format" && a[i] != "--zone")
            return ov::cli::unknownOption("import-nav", a[i]);
        if (i + 1 >= a.size()) return usage(a[i] + " needs a value");
        const std::string& value = a[++i];
        // After ++i, the option name sits at a[i - 1].
        if (a[i - 1] == "--format") {
            // Without --format, format stays empty and readNavigationFile receives nullopt.
            format = ov::formatFromName(value);
            if (!format)
                return usage("unknown format '" + value +
                             "' (time, trace, nmea, time-en or trace-en)");
        } else {
            const auto zone = parseZone(value);
            if (!zone)
                return usage("--zone needs a zone from 1 to 60 or -1 to -60, got '" + value + "'");
            options.zone = *zone;
        }
        return std::nullopt;
    };
    if (auto stop = ov::cli::readArgs("import-nav", kHelp, args, operands, option)) return *stop;
    if (operands.size() != 2) return usage("give the Ordovik file and the navigation file");
    const std::string& file = operands[0];

    // The navigation file is read first, so a broken NAVFILE is refused before the Ordovik file is
    // opened.
    auto nav = ov::readNavigationFile(operands[1], format);
    if (!nav) return refuse(nav.error());
    std::vector<std::string> warnings;
    auto record = ov::readHeaderRecord(file, warnings);
    // Warnings from the header read are printed even when the read then fails.
    ov::cli::printWarnings("import-nav", warnings);
    if (!record) return refuse(record.error());
    printReading(*nav);

    auto plan = ov::planNavigationInsert(*record, *nav, options);
    if (!plan) return refuse(file + ": " + plan.error() + "; the file was not changed");
    // The insert is reached only with a plan. A failed plan's refusal adds that the file was not
    // changed, while an insert error is passed on as it stands.
    if (const ov::Status written = ov::InsertChangesIntoJp2(file, *record, plan->changes); !written)
        return refuse(written.error());

    ov::NavigationStore store;
    (void)store.RefreshNav(*record, file);  // its messages concern the viewer, not the import
    // Taken as the last cumulative along-track distance; with no navigation or no distances it is
    // reported as 0.0 m.
    const double length =
        store.HasNav && store.nav_distance_along_track && !store.nav_distance_along_track->empty()
            ? store.nav_distance_along_track->back()
            : 0.0;
    std::printf("traces written: %zu\n", plan->tracesWritten);
    std::printf("track length: %.1f m\n", length);
    return 0;
}

ov::cli::Registration reg({"import-nav",
                           "write positions from a navigation file into the trace headers",
                           &runImportNav});

}  // namespace
