/*
 * Implements `ties`: it reads the header record of the reference FILE and builds a TieLineSet from
 * it. It then adds each OTHER file in turn and prints a CSV row per crossing, with the other
 * line's horizons at that point. A coincident line gets one marker row, and a file given twice
 * gets a note on stderr. A file that cannot be added sets exit status 1 without stopping the rest,
 * while a bad reference stops the command at once.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "container/header_record_reader.h"
#include "container/xml_value.h"
#include "interpretation/tie_line_set.h"

namespace {

const char* const kHelp =
    "Usage: ordovik ties [--] FILE OTHER...\n"
    "\n"
    "Finds where the tracks of the OTHER Ordovik files cross the track of FILE, as the\n"
    "tie-lines window of the viewer does, and prints one CSV row per crossing (fields quoted as "
    "RFC 4180 asks):\n"
    "\n"
    "    other_file,other_trace,this_trace,x,y,horizon,time\n"
    "    b.jp2,1033,417,-91.6412,17.1331,sea floor,-27.5,reflector 2,-41.25\n"
    "    c.jp2,coincident,,,\n"
    "\n"
    "  other_file   the OTHER file as given\n"
    "  other_trace  trace on the other line at the crossing (index from 0, as the\n"
    "               interpretation record stores trace numbers)\n"
    "  this_trace   trace on FILE's line at the crossing (index from 0)\n"
    "  x, y         longitude and latitude of the crossing in degrees (easting and\n"
    "               northing for projected lines), on the other line's track\n"
    "  then, for each horizon of the other file's interpretation that passes the\n"
    "  crossing, its name and its vertical value as the record stores it (the negated\n"
    "  two-way time in ms for a seismic section), in pairs; a horizon that passes\n"
    "  several times appears several times.\n"
    "\n"
    "A line that runs along FILE's line rather than across it gets one row with\n"
    "'coincident' in place of its crossings. A line that neither crosses nor runs\n"
    "along gets no row. Tracks are simplified to within 3 m before they are\n"
    "intersected, so trace numbers are good to about that much of track.\n"
    "\n"
    "A file that cannot be used (not an Ordovik file, no usable positions, projected\n"
    "where FILE is geographic or the other way round) is named on stderr; the other\n"
    "files are still done.\n"
    "\n"
    "Exit status: 0 on success, 1 when FILE or any OTHER cannot be used (after the rest\n"
    "is printed), 2 on wrong usage.\n";

// A field quoted as RFC 4180 asks when it holds a comma, a quote or a line end.
std::string csvField(const std::string& text) {
    // Only a comma, a double quote or a line feed makes the field quoted. Inside the quotes each
    // double quote is doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Builds one row: other file, other trace, reference trace, x and y, then a name,value pair for
// each horizon intercept, with an empty name for a horizon without a label. Rows vary in length,
// while the header row names only one pair.
std::string crossingRow(const std::string& other,
                        const ov::TieLinesIntersectinglinesLineintercepts& c) {
    std::string row = csvField(other) + "," + std::to_string(c.tracenumberline) + "," +
                      std::to_string(c.tracenumberreference) + ",";
    // x, y and each horizon time go through appendDouble; std::to_string would keep only six
    // decimals.
    ov::appendDouble(row, c.x);
    row += ",";
    ov::appendDouble(row, c.y);
    for (const ov::markers0& h : c.horizonIntercepts) {
        row += "," + csvField(h.label.value_or("")) + ",";
        ov::appendDouble(row, h.twt);
    }
    return row + "\n";
}

int runTies(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    if (auto stop = ov::cli::readArgs("ties", kHelp, args, files)) return *stop;
    if (files.size() < 2) return ov::cli::usageError("ties", "give FILE and at least one OTHER");
    std::vector<std::string> warnings;
    auto reference = ov::readHeaderRecord(files[0], warnings);
    ov::cli::printWarnings("ties", warnings);
    if (!reference) {
        std::fprintf(stderr, "ordovik ties: %s\n", reference.error().c_str());
        return 1;
    }
    // The set is built from the reference record and path, and a reference problem ends the
    // command before the header row is printed.
    ov::TieLineSet set(*reference, files[0]);
    if (set.referenceProblem()) {
        std::fprintf(stderr, "ordovik ties: %s\n", set.referenceProblem()->c_str());
        return 1;
    }
    std::fputs("other_file,other_trace,this_trace,x,y,horizon,time\n", stdout);
    int status = 0;
    // Each OTHER is added in command-line order. added->index points into
    // store().intersectinglines, which the set keeps across calls, so a file given twice comes
    // back as AlreadyListed.
    for (std::size_t f = 1; f < files.size(); ++f) {
        const std::string& other = files[f];
        auto added = set.addLine(other);
        if (!added) {
            // stdout is flushed before each stderr message, so the message follows the rows
            // already printed when both streams share a terminal.
            std::fflush(stdout);
            std::fprintf(stderr, "ordovik ties: %s\n", added.error().c_str());
            status = 1;
            continue;
        }
        std::string rows;
        switch (added->status) {
        case ov::AddLineStatus::Intersecting:
            for (const auto& c : set.store().intersectinglines[added->index].lineintercepts)
                rows += crossingRow(other, c);
            break;
        case ov::AddLineStatus::Coincident:
            // The coincident row puts the word in other_trace and leaves this_trace, x and y
            // empty.
            rows = csvField(other) + ",coincident,,,\n";
            break;
        case ov::AddLineStatus::AlreadyListed:
            std::fflush(stdout);
            std::fprintf(stderr, "ordovik ties: %s: given already; its crossings are listed once\n",
                         other.c_str());
            break;
        // A line that neither crosses nor runs along leaves rows empty, so the fputs below writes
        // nothing for it.
        case ov::AddLineStatus::NoCrossing:
            break;
        }
        std::fputs(rows.c_str(), stdout);
        // A note from addLine is printed after the file's rows, whatever the status was.
        if (added->note) {
            std::fflush(stdout);
            std::fprintf(stderr, "ordovik ties: %s\n", added->note->c_str());
        }
    }
    std::fflush(stdout);
    return status;
}

ov::cli::Registration reg(
    {"ties", "print where other lines cross a line, with their horizons there, as CSV", &runTies});

}  // namespace
