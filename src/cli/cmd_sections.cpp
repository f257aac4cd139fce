/*
 * Implements `sections`: it loads the line annotations of one file, optionally appends sections
 * generated every METRES along the track, and optionally saves the interpretation. It then prints
 * every section of the first group as RFC 4180 CSV, with the distance along the track at each end.
 * Generation, saving and printing happen in that order, so the listing shows the appended sections
 * and, with --save, what was stored. Usage errors exit with 2, and read or save failures exit with
 * 1.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "common/parse_number.h"
#include "csv.h"
#include "interpretation/horizon_saving.h"
#include "interpretation/section_list.h"
#include "line_annotations.h"
#include "viewer/section_extent.h"

namespace {

const char* const kHelp =
    "Usage: ordovik sections [--auto METRES [--save]] [--] FILE\n"
    "\n"
    "Prints the sections of an Ordovik file as the sections window loads them (the first\n"
    "group of the interpretation, an old document's day numbers turned into trace positions)\n"
    "as CSV (RFC 4180: CR LF line ends, fields with a comma, a double quote or a line break in\n"
    "double quotes, double quotes doubled; text in UTF-8) with the header row\n"
    "\n"
    "    index,xtimemin,xtimemax,ytimemin,ytimemax,distance_start_m,distance_end_m,description\n"
    "\n"
    "and one row per section:\n"
    "  index                 from 0, as the sections window lists them\n"
    "  xtimemin, xtimemax    first and last trace position, as stored\n"
    "  ytimemin, ytimemax    lower and upper vertical value (negated two-way time in ms)\n"
    "  distance_start_m,     distance along the track in metres at the trace each end rounds\n"
    "  distance_end_m        to (halves to even), unrounded; empty for a line without\n"
    "                        navigation or an end beyond the traces (an old document's dates)\n"
    "  description           the section's description\n"
    "Numbers are the shortest text that reads back to the same value.\n"
    "\n"
    "  --auto METRES  also list the sections \"Generate Auto Sections\" appends after the\n"
    "                 existing ones: METRES along the track each, from the first trace at or\n"
    "                 beyond a multiple of METRES to the first trace at or beyond the next\n"
    "                 multiple (the last trace at the end), so neighbours share a trace; their\n"
    "                 vertical range is the whole section as the left axis shows it, their\n"
    "                 description empty. METRES is taken as the window's number box takes it:\n"
    "                 0 to 100000, kept to one decimal, then whole metres, halves to even\n"
    "                 (137.5 gives 138). 0, or a line without navigation, generates nothing.\n"
    "  --save         store the list into FILE's interpretation (hxml box) through the same\n"
    "                 crash-safe save as the viewer's \"Save All\"; nothing is written when\n"
    "                 no section was generated\n"
    "\n"
    "Exit status: 0 on success; 1 when the file, its header record or its hxml box cannot be\n"
    "read, or the save fails (message on stderr; the file is then unchanged); 2 on wrong\n"
    "usage or a METRES that is not a number from 0 to 100000.\n";

// Prints the message on stderr under the command's name and returns exit status 1; it is used for
// failures after the arguments have been accepted.
int fail(const std::string& message) {
    std::fprintf(stderr, "ordovik sections: %s\n", message.c_str());
    return 1;
}

// The number box keeps one decimal, and the generation takes whole metres of it.
double boxStep(double metres) { return ov::autoSectionStep(std::nearbyint(metres * 10) / 10); }

// Gives the distance along the track at chart position x as a CSV number, or an empty field when
// distanceAtTrace returns no value.
std::string distanceText(const ov::NavigationStore& store, double x) {
    const auto d = ov::distanceAtTrace(store, x);
    return d ? ov::cli::csvNumber(*d) : std::string();
}

int runSections(const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    std::optional<double> metres;
    bool save = false;
    // Option callback for readArgs: --save only sets a flag, while --auto reads the next argument
    // as METRES and stops with status 2 when it is missing, not a number or out of range.
    auto option = [&](const std::vector<std::string>& all, std::size_t& i) -> std::optional<int> {
        if (all[i] == "--save") {
            save = true;
        } else if (all[i] == "--auto") {
            if (i + 1 >= all.size()) return ov::cli::usageError("sections", "--auto needs METRES");
            const std::string& text = all[++i];
            const auto v = ov::parseNumber<double>(text);
            // Both ends are accepted: 100000 passes, and so does 0, which later generates no
            // sections.
            if (!v || !(*v >= 0 && *v <= 100000))
                return ov::cli::usageError(
                    "sections",
                    "--auto takes a distance in metres from 0 to 100000, not '" + text + "'");
            metres = *v;
        } else {
            return ov::cli::unknownOption("sections", all[i]);
        }
        return std::nullopt;
    };
    // "--auto -5" must reach the option to be refused as a value, not as an unknown option.
    if (auto stop = ov::cli::readArgs("sections", kHelp, args, operands, option)) return *stop;
    if (operands.size() != 1) return ov::cli::usageError("sections", "give exactly one file");
    // --save without --auto is a usage error rather than a silent no-op, because only generated
    // sections trigger a save.
    if (save && !metres) return ov::cli::usageError("sections", "--save needs --auto METRES");
    const std::string& path = operands[0];

    auto line = ov::cli::loadLineAnnotations(path);
    if (!line) return fail(line.error());
    ov::InterpretationDocument& document = (*line)->document;
    const ov::NavigationStore& store = (*line)->store;

    std::size_t generated = 0;
    if (metres) {
        // The vertical range of the generated sections is the section extent with the horizon
        // master's stored static correction applied, ordered so that yMin <= yMax whichever way y0
        // and y1 run.
        const auto extent =
            ov::sectionExtent((*line)->header, ov::storedStaticCorrection(document.horizon_master));
        const double yMin = std::min(extent.y0, extent.y1), yMax = std::max(extent.y0, extent.y1);
        const std::vector<double> none;
        // Without navigation or a distance vector, autoSections gets an empty list; the check
        // below then reports on stderr that nothing was generated, naming the recorded navigation
        // problem when there is one.
        const auto& distances =
            store.HasNav && store.nav_distance_along_track ? *store.nav_distance_along_track : none;
        // boxStep first rounds METRES to one decimal, as the number box does (137.54 gives
        // nearbyint(1375.4) / 10 = 137.5), then autoSectionStep makes the step. The local time is
        // handed to the generator.
        auto made = ov::autoSections(distances, boxStep(*metres), yMin, yMax, ov::localNow());
        generated = made.sections.size();
        // generated is counted before the sections are moved into appendSplice. The splice places
        // them after the existing entries of framedescription, and when no splice comes back the
        // document is left as it is.
        if (auto splice =
                ov::appendSplice(document.group().framedescription, std::move(made.sections)))
            ov::applySectionSplice(document, *splice);
        if (distances.empty())
            std::fprintf(stderr,
                         "ordovik sections: %s: no distances along the track (%s); no "
                         "sections generated\n",
                         path.c_str(),
                         (*line)->navigationProblem.value_or("the line has no navigation").c_str());
    }

    // The document is saved only when sections were generated, so --save with 0 metres, or on a
    // line without navigation, leaves the file untouched. A save warning is printed, but the exit
    // status stays 0.
    if (save && generated > 0) {
        auto saved = ov::SaveHorizons(document);
        if (!saved) return fail(saved.error());
        if (saved->warning)
            std::fprintf(stderr, "ordovik sections: %s: %s\n", path.c_str(),
                         saved->warning->c_str());
    }

    std::string out =
        "index,xtimemin,xtimemax,ytimemin,ytimemax,distance_start_m,distance_end_m,description\r\n";
    const auto& sections = document.group().framedescription;
    using ov::cli::csvNumber;
    // Rows are listed from the document after any splice, so generated sections follow the stored
    // ones with continuing indices.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto& s = sections[i];
        out += std::to_string(i) + "," + csvNumber(s.xtimemin) + "," + csvNumber(s.xtimemax) + "," +
               csvNumber(s.ytimemin) + "," + csvNumber(s.ytimemax) + "," +
               distanceText(store, s.xtimemin) + "," + distanceText(store, s.xtimemax) + "," +
               ov::cli::csvField(s.description.value_or("")) + "\r\n";
        // Output goes out in pieces once the buffer passes 65536 bytes; a write error shows at the
        // final flush and makes the exit status 1.
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0) return fail("cannot write to standard output");
    return 0;
}

ov::cli::Registration reg({"sections",
                           "list the sections of an Ordovik file as CSV, or generate sections "
                           "along the track (--auto METRES [--save])",
                           &runSections});

}  // namespace
