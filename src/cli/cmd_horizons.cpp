/*
 * Implements the horizons subcommand: it reads one file's header record and interpretation, and
 * lets addAutomaticBottomPick add a horizon in memory when it applies. It then prints the horizons
 * either as a fixed-column table or as one CSV row per pick. colourText and dateText produce
 * single cells, table and csv build the whole text as one string, and runHorizons writes that
 * string with one fwrite. Nothing is written back to the file.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "container/header_record_reader.h"
#include "container/xml_value.h"
#include "csv.h"
#include "interpretation/bottom_picks.h"
#include "interpretation/horizon_loading.h"

namespace {

const char* const kHelp =
    "Usage: ordovik horizons [--csv] [--] FILE\n"
    "\n"
    "Prints the horizons of an Ordovik file as the digitizer loads them: the first group of\n"
    "the interpretation (hxml box) with the load's upgrades applied (an old document gets a\n"
    "tie-line record; its x values stored as day numbers become trace positions). When the\n"
    "file has no horizon and its trace headers give a bottom pick, the digitizer makes that\n"
    "horizon; it is shown here, marked as such, but nothing is written to the file.\n"
    "\n"
    "Default output, one line per horizon after a header line:\n"
    "\n"
    "    horizon   picks  colour     created               modified              name\n"
    "          0     214  #FFFF0000  2024-05-01T10:00:00Z  2024-05-02T11:00:00Z  Bottom\n"
    "\n"
    "  horizon   index from 0          picks     number of picks, breaks included\n"
    "  colour    ARGB in hex ('-' when the horizon has none)\n"
    "  created   creation date as stored ('-' when it has none)\n"
    "  modified  date of the last save as stored\n"
    "  name      the horizon's name, as the rest of the line\n"
    "\n"
    "  --csv  CSV (RFC 4180: CR LF line ends, fields with a comma, a double quote or a\n"
    "         line break in double quotes) with the header row\n"
    "             horizon,name,pick,x,y,break\n"
    "         and one row per pick: horizon and pick index from 0, x and y as the document\n"
    "         stores them (the shortest text that reads back to the same number), break\n"
    "         true or false. A note on an automatic bottom pick goes to stderr.\n"
    "\n"
    "The file is only read.\n"
    "\n"
    "Exit status: 0 on success; 1 when the file or its header record or its hxml box\n"
    "cannot be read (message on stderr); 2 on wrong usage.\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "ordovik horizons: %s\n", message.c_str());
    return 1;
}

// The presence test is on h.color, but the printed value comes from horizonColor(h), as eight
// upper-case hex digits: 0xFFFF0000 gives "#FFFF0000". The 16-byte buffer holds those 10
// characters including the terminator.
std::string colourText(const ov::horizon& h) {
    if (!h.color) return "-";
    char hex[16];
    std::snprintf(hex, sizeof hex, "#%08X", unsigned(ov::horizonColor(h)));
    return hex;
}

// present defaults to true because the modified date is printed in every case; only the creation
// date passes its Specified flag.
std::string dateText(const ov::DateTime& d, bool present = true) {
    if (!present) return "-";
    std::string out;
    ov::appendDateTime(out, d);
    return out;
}

std::string table(const std::vector<ov::horizon>& horizons) {
    // The date columns are as wide as their longest date (fractions of a second vary).
    std::size_t width = 20;
    for (const auto& h : horizons)
        width = std::max({width, dateText(h.datecreated, h.datecreatedSpecified).size(),
                          dateText(h.datemodified).size()});
    // Each cell takes width characters plus two separating spaces; "created" with width 20 gets 15
    // spaces.
    auto pad = [&](std::string s) { return s + std::string(width - s.size() + 2, ' '); };
    std::string out = "horizon   picks  colour     " + pad("created") + pad("modified") + "name\n";
    char line[64];
    for (std::size_t i = 0; i < horizons.size(); ++i) {
        const auto& h = horizons[i];
        // Index and pick count are right-aligned in seven columns and the colour left-aligned in
        // nine, which "#FFFF0000" fills exactly.
        std::snprintf(line, sizeof line, "%7zu %7zu  %-9s  ", i, h.picks.size(),
                      colourText(h).c_str());
        out += line + pad(dateText(h.datecreated, h.datecreatedSpecified)) +
               pad(dateText(h.datemodified)) + h.horizon_name.value_or("") + "\n";
    }
    return out;
}

std::string csv(const std::vector<ov::horizon>& horizons) {
    // Rows end in CR LF, and the name field goes through csvField for quoting.
    std::string out = "horizon,name,pick,x,y,break\r\n";
    for (std::size_t i = 0; i < horizons.size(); ++i) {
        // The horizon index and quoted name are built once per horizon; a horizon without picks
        // produces no row at all.
        const std::string prefix = std::to_string(i) + "," +
                                   ov::cli::csvField(horizons[i].horizon_name.value_or("")) + ",";
        const auto& picks = horizons[i].picks;
        for (std::size_t k = 0; k < picks.size(); ++k) {
            out += prefix + std::to_string(k) + ",";
            ov::appendDouble(out, picks[k].x);
            out += ",";
            ov::appendDouble(out, picks[k].y);
            out += picks[k].line_break ? ",true\r\n" : ",false\r\n";
        }
    }
    return out;
}

int runHorizons(const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    bool asCsv = false;
    auto option = [&](const std::vector<std::string>& all, std::size_t& i) -> std::optional<int> {
        if (all[i] == "--csv") asCsv = true;
        else return ov::cli::unknownOption("horizons", all[i]);
        return std::nullopt;
    };
    if (auto stop = ov::cli::readArgs("horizons", kHelp, args, operands, option)) return *stop;
    if (operands.size() != 1) return ov::cli::usageError("horizons", "give exactly one file");
    const std::string& path = operands[0];

    auto header = ov::readHeaderRecord(path);
    if (!header) return fail(header.error());
    auto document = ov::OpenHorizonData(path, *header);
    if (document.loadProblem) return fail(*document.loadProblem);
    // Passed the current UTC time; the return value says whether a bottom-pick horizon was added
    // to the in-memory document, which decides the note below.
    const bool automatic = ov::addAutomaticBottomPick(document, *header, ov::utcNow());

    const std::string out = asCsv ? csv(document.horizons()) : table(document.horizons());
    std::fwrite(out.data(), 1, out.size(), stdout);
    const char* const note =
        "horizon 0 is the automatic bottom pick the digitizer makes from the trace headers "
        "of a file without horizons; it is not stored in the file";
    // With the table, the note follows on stdout. With CSV, it goes to stderr after the flush, so
    // the CSV stream holds only the header row and pick rows.
    if (automatic && !asCsv) std::printf("(%s)\n", note);
    // The flush is where a failed write to stdout shows up, for example on a full disk; the
    // command then returns 1 before any note reaches stderr.
    if (std::fflush(stdout) != 0) return fail("cannot write to standard output");
    if (automatic && asCsv) std::fprintf(stderr, "ordovik horizons: %s\n", note);
    return 0;
}

ov::cli::Registration reg({"horizons",
                           "list the horizons of an Ordovik file (or their picks as CSV)",
                           &runHorizons});

}  // namespace
