/*
 * Implements `nav`: it reads the header record of one file and lets a NavigationStore derive
 * per-trace navigation from it. It prints the store's flags as comment lines, then one CSV row per
 * trace with time, OLE day number, x, y and distance along the track. Output goes to stdout in
 * chunks. A problem reported by RefreshNav is printed on stderr after the rows and leaves the exit
 * status at 0.
 */
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "container/header_record_reader.h"
#include "navigation/navigation_store.h"
#include "navigation/timestamp.h"

namespace {

const char* const kHelp =
    "Usage: ordovik nav [--] FILE\n"
    "\n"
    "Prints the navigation the viewer derives from the trace headers of an Ordovik file:\n"
    "first the flags as comment lines, then one CSV row per trace:\n"
    "\n"
    "    # file: TZI_L1_EW_20180312135640\n"
    "    # HasNav=true HasTime=true IsUtm=false time_referenced=true traces=177\n"
    "    index,time,day_number,x,y,distance_m\n"
    "    0,2018-03-12T19:56:48,43171.83111111111,-91.63483833333333,17.126536666666667,0\n"
    "\n"
    "  index       trace index from 0 (the image column)\n"
    "  time        trace time, ISO 8601 without zone (the header's clock); for a file\n"
    "              without usable dates the synthetic time of 'index' ticks of 100 ns\n"
    "              after 0001-01-01\n"
    "  day_number  the same instant as an OLE Automation date (days since 1899-12-30)\n"
    "  x, y        longitude and latitude in degrees, or easting and northing in metres\n"
    "              when IsUtm; 0,0 for a position outside the expected bounds\n"
    "  distance_m  distance along the track from trace 0 in metres; empty without\n"
    "              navigation\n"
    "\n"
    "A warning about the navigation (more than 90 % of the positions out of bounds) goes\n"
    "to stderr; the rows are still printed.\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be read, 2 on wrong usage.\n";

// Formats a double with std::to_chars and no precision, which gives the shortest text that reads
// back to the same value; the 64-byte buffer holds any double in that form.
std::string number(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

const char* flag(bool b) { return b ? "true" : "false"; }

int runNav(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    if (auto stop = ov::cli::readArgs("nav", kHelp, args, files)) return *stop;
    if (files.size() != 1) return ov::cli::usageError("nav", "give exactly one file");
    std::vector<std::string> warnings;
    auto record = ov::readHeaderRecord(files[0], warnings);
    ov::cli::printWarnings("nav", warnings);
    if (!record) {
        std::fprintf(stderr, "ordovik nav: %s\n", record.error().c_str());
        return 1;
    }
    ov::NavigationStore store;
    // The status is kept rather than acted on here: the rows are printed from whatever the store
    // holds, and the problem is reported only after them.
    const ov::Status refreshed = store.RefreshNav(*record, files[0]);

    std::string out;
    out += "# file: " + store.input_segy_name + "\n";
    out += std::string("# HasNav=") + flag(store.HasNav) + " HasTime=" + flag(store.HasTime) +
           " IsUtm=" + flag(store.IsUtm) + " time_referenced=" + flag(store.time_referenced) +
           " traces=" + std::to_string(store.size()) + "\n";
    out += "index,time,day_number,x,y,distance_m\n";
    // Distances are printed only when the store has navigation and holds a distance vector;
    // otherwise the last field of every row is empty.
    const std::vector<double>* distance =
        store.HasNav && store.nav_distance_along_track ? &*store.nav_distance_along_track : nullptr;
    for (std::size_t i = 0; i < store.size(); ++i) {
        out += std::to_string(i) + "," + ov::isoText(store.nav_t[i].ticks) + "," +
               number(store.nav_t_oa[i]) + "," + number(store.nav_x[i]) + "," +
               number(store.nav_y[i]) + "," + (distance ? number((*distance)[i]) : std::string()) +
               "\n";
        // The buffer is written out whenever it passes 65536 bytes, so memory stays bounded for
        // lines with many traces.
        if (out.size() > (1 << 16)) {
            std::fputs(out.c_str(), stdout);
            out.clear();
        }
    }
    std::fputs(out.c_str(), stdout);
    // stdout is flushed before the navigation problem goes to stderr, so the rows come first when
    // both streams share a terminal.
    std::fflush(stdout);
    if (!refreshed)
        std::fprintf(stderr, "ordovik nav: %s: %s\n", files[0].c_str(), refreshed.error().c_str());
    return 0;
}

ov::cli::Registration reg(
    {"nav", "print the per-trace navigation (time, day number, X, Y, distance) as CSV", &runNav});

}  // namespace
