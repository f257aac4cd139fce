/*
 * Runs the autotrack subcommand. It reads its options, opens the file with the decoder and builds
 * the section's time scale from the header record and the static correction stored with the
 * interpretation. It then tracks from the seed with autoTrack, prints the picks as CSV on stdout
 * and each side's end on stderr. With --save it merges the picks into a named or new horizon and
 * saves the interpretation, but only after the output was written without error.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "common/parse_number.h"
#include "container/box_listing.h"
#include "container/jpeg2000_manage.h"
#include "image/ordovik.h"
#include "interpretation/auto_tracker.h"
#include "interpretation/horizon_loading.h"
#include "interpretation/horizon_saving.h"
#include "interpretation/tracked_picks.h"
#include "viewer/section_extent.h"

namespace {

const char* const kHelp =
    "Usage: ordovik autotrack FILE --seed TRACE TWT [--event peak|trough|zero-up|zero-down]\n"
    "                         [--window MS] [--threshold C] [--length MS] [--max-traces N]\n"
    "                         [--save [--horizon NAME]]\n"
    "\n"
    "Follows a reflector from one seed left and right along an Ordovik file's section, trace\n"
    "by trace, on the full-resolution amplitudes, as the horizon digitizer's \"apick\" mode\n"
    "does, and prints the picks.\n"
    "\n"
    "  --seed TRACE TWT  where to start: TRACE a 0-based trace index, TWT the two-way time\n"
    "                    in positive milliseconds as the viewer's readout shows it (static\n"
    "                    correction included); the seed snaps to the nearest event within\n"
    "                    half the correlation window\n"
    "  --event E         the event followed: peak (default), trough, zero-up (amplitude\n"
    "                    crossing zero upwards going down the trace) or zero-down\n"
    "  --window MS       W: on each next trace the event is looked for within +-W ms of\n"
    "                    the last pick (default: 4 samples of the line)\n"
    "  --threshold C     the least normalised cross-correlation, -1 to 1, of a window\n"
    "                    around the event with the last accepted trace's (default 0.5)\n"
    "  --length MS       length of that correlation window (default: 21 samples)\n"
    "  --max-traces N    at most N traces on each side of the seed (default 1000000)\n"
    "  --save            also store the picks in FILE as the digitizer's \"apick\" mode\n"
    "                    does: they replace the horizon's picks in the tracked range and\n"
    "                    the interpretation is saved (journaled: a kill at any moment\n"
    "                    leaves the old file or the new one)\n"
    "  --horizon NAME    the horizon --save stores into, made when the file has none of\n"
    "                    that name (default: a new horizon \"horizon N\")\n"
    "\n"
    "A side stops at the first trace where no event qualifies, and says why: a fault (the\n"
    "reflector moved further than W, or stepped off its dip), a gap (no signal), noise (no\n"
    "event correlates well enough), the edge of the line, or the maximum of traces.\n"
    "\n"
    "Output: CSV on stdout, the header row \"trace,twt\" then one row per trace in trace\n"
    "order: the trace index and the pick's two-way time in ms (sub-sample, by parabolic\n"
    "interpolation). Where and why each side stopped goes to stderr:\n"
    "    seed: trace 120 at 18.25 ms\n"
    "    left: trace 0, edge of the line: reached the end of the line\n"
    "    right: trace 903, fault: fault at trace 904: the reflector moved by 0.528 ms, ...\n"
    "\n"
    "With --save, \"saved N picks into horizon NAME of FILE\" follows on stderr.\n"
    "\n"
    "Exit status: 0 when the seed was tracked (and saved), 1 when the file cannot be read or\n"
    "no event lies near the seed or the save fails (the file is then unchanged), 2 on wrong\n"
    "usage.\n";

int usage(const std::string& why) { return ov::cli::usageError("autotrack", why); }

// std::to_chars with no precision writes the shortest text that reads back to the same double, so
// 18.25 prints as "18.25", not "18.250000".
std::string shortest(double v) {
    char b[32];
    auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

// The viewer draws the section shifted by the static correction kept with the
// interpretation; picks and the readout's times include it.
double staticCorrection(const std::string& path) {
    // c stays 0 when the file does not open, has no hxml box or its hxml does not read. A repeated
    // hxml box only draws a warning.
    ov::JPEG2000_Manage walker;
    double c = 0;
    if (walker.openForReading(path) && walker.is_valid_jp2()) {
        if (auto repeated = ov::BoxListing::of(walker).repeatedBoxWarning("hxml"))
            ov::cli::printWarnings("autotrack", {path + ": " + *repeated});
    }
    if (walker.is_open() && walker.find_box("hxml")) {
        auto doc = walker.read_xml_box<ov::horizontoplevel>("hxml", walker.filestream());
        if (doc) c = ov::storedStaticCorrection(*doc);
    }
    walker.close();
    return c;
}

void printEnd(const char* side, const ov::TrackSideEnd& end) {
    std::fprintf(stderr, "%s: trace %d, %s: %s\n", side, end.lastTrace,
                 ov::trackStopName(end.reason), end.message.c_str());
}

// Stores the tracked picks into the named horizon (made when absent) and saves the file.
ov::Result<std::string> saveTrackedPicks(const std::string& file, const ov::JPEG2000_SEGY& header,
                                         const std::optional<std::string>& name,
                                         const std::vector<ov::TrackedPick>& picks) {
    auto document = ov::OpenHorizonData(file, header);
    // Never replace an interpretation that could not be read: the user's picks may be in it.
    if (document.loadProblem) return ov::Result<std::string>::failure(*document.loadProblem);
    auto& horizons = document.horizons();
    // Without a name, found is end, so a new horizon is always added. With one, the first horizon
    // of that name is used; unnamed horizons compare as "", which a given name never is.
    auto found = name ? std::find_if(horizons.begin(), horizons.end(),
                                     [&](const ov::horizon& h) {
                                         return h.horizon_name.value_or("") == *name;
                                     })
                      : horizons.end();
    // The index, not the iterator, is kept, and the horizon is fetched again after AddHorizon.
    std::size_t index = std::size_t(found - horizons.begin());
    if (found == horizons.end())
        index = document.AddHorizon(ov::NewHorizon{name.value_or(""), "", "", 0xFFFF0000},
                                    ov::utcNow());
    auto& h = document.horizons()[index];
    h.picks = ov::mergeTrackedPicks(h.picks, ov::toHorizonPicks(picks));
    document.touch();
    auto saved = ov::SaveHorizons(document);
    if (!saved) return ov::Result<std::string>::failure(saved.error());
    if (saved->warning) std::fprintf(stderr, "ordovik autotrack: %s\n", saved->warning->c_str());
    // Reports the name the stored horizon carries, so a horizon added without a name reports the
    // name AddHorizon gave it.
    return document.horizons()[index].horizon_name.value_or("");
}

int runAutotrack(const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    std::optional<ov::AutoTrackSeed> seed;
    ov::AutoTrackParams params;
    std::optional<double> window, length;
    std::optional<std::string> horizonName;
    bool save = false;
    // Each branch advances i past the values it took and answers nullopt; a bad or missing value
    // answers the usage status at once.
    auto option = [&](const std::vector<std::string>& all, std::size_t& i) -> std::optional<int> {
        const std::string& a = all[i];
        // The k-th word after the option, or null past the end, so a trailing "--seed 3" fails
        // with a usage message instead of reading beyond args.
        const auto value = [&](std::size_t k) -> const std::string* {
            return i + k < all.size() ? &all[i + k] : nullptr;
        };
        const auto number = [&](std::size_t k) {
            return value(k) ? ov::parseNumber<double>(*value(k)) : std::nullopt;
        };
        const auto whole = [&](std::size_t k) {
            const auto n = value(k) ? ov::parseNumber<int>(*value(k)) : std::nullopt;
            // "-1" parses but is refused, so trace indices and --max-traces start at 0.
            return n && *n >= 0 ? n : std::nullopt;
        };
        if (a == "--seed") {
            const auto trace = whole(1);
            const auto twt = number(2);
            if (!trace || !twt)
                return usage("--seed needs a trace index (0 or more) and a time in ms");
            seed = ov::AutoTrackSeed{*trace, *twt};
            // Both values are consumed here, so a TWT written with a minus sign never reaches
            // readArgs as an option.
            i += 2;
        } else if (a == "--event") {
            const auto e = value(1) ? ov::trackEventFromName(*value(1)) : std::nullopt;
            if (!e) return usage("--event needs peak, trough, zero-up or zero-down");
            params.event = *e;
            ++i;
        } else if (a == "--window" || a == "--length") {
            const auto v = number(1);
            if (!v || *v <= 0) return usage(a + " needs a time in ms above 0");
            (a == "--window" ? window : length) = *v;
            ++i;
        } else if (a == "--threshold") {
            const auto v = number(1);
            if (!v || *v < -1 || *v > 1) return usage("--threshold needs a number from -1 to 1");
            params.threshold = *v;
            ++i;
        } else if (a == "--max-traces") {
            const auto n = whole(1);
            if (!n) return usage("--max-traces needs a whole number from 0");
            params.maxTracesPerSide = *n;
            ++i;
        } else if (a == "--save") {
            save = true;
        } else if (a == "--horizon") {
            if (!value(1) || value(1)->empty()) return usage("--horizon needs a name");
            horizonName = *value(1);
            ++i;
        } else {
            return ov::cli::unknownOption("autotrack", a);
        }
        return std::nullopt;
    };
    if (auto stop = ov::cli::readArgs("autotrack", kHelp, args, operands, option)) return *stop;
    if (operands.size() != 1) return usage(operands.empty() ? "no file given" : "give one FILE");
    if (!seed) return usage("--seed TRACE TWT is required");
    // --horizon alone is refused rather than silently ignored.
    if (horizonName && !save) return usage("--horizon names where --save stores: give --save");
    const std::string& file = operands[0];

    ov::ordovik decoder;
    if (!decoder.open(file)) {
        std::fprintf(stderr, "ordovik autotrack: %s\n", decoder.last_error().c_str());
        return 1;
    }
    // A file that opens but has a damaged header record is still refused.
    if (decoder.header_record_damaged()) {
        std::fprintf(stderr, "ordovik autotrack: %s\n", decoder.header_record_error().c_str());
        return 1;
    }
    ov::cli::printWarnings("autotrack", decoder.header_warnings());
    // Without a header record, fromHeader gets null and only the decoder's height.
    const auto scale =
        ov::SectionTimeScale::fromHeader(decoder.ordovik_hdr ? &*decoder.ordovik_hdr : nullptr,
                                         decoder.height(), staticCorrection(file));
    // Defaults follow the line's sample interval; a --window or --length given by the user wins.
    const auto defaults = ov::AutoTrackParams::defaultsFor(scale.intervalMs);
    params.searchWindowMs = window.value_or(defaults.searchWindowMs);
    params.correlationWindowMs = length.value_or(defaults.correlationWindowMs);
    params.seedWindowMs = 0;  // half the correlation window

    auto result = ov::autoTrack(decoder, scale, *seed, params);
    if (!result) {
        std::fprintf(stderr, "ordovik autotrack: %s: %s\n", file.c_str(), result.error().c_str());
        return 1;
    }
    // The CSV is built whole and written in one call; 24 bytes per row is only a reserve estimate.
    std::string out = "trace,twt\n";
    out.reserve(out.size() + result->picks.size() * 24);
    for (const auto& p : result->picks)
        out += std::to_string(p.trace) + "," + shortest(p.timeMs) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Flushed before anything goes to stderr so that, on a shared terminal, the picks precede the
    // seed and end reports.
    std::fflush(stdout);
    std::fprintf(stderr, "seed: trace %d at %s ms\n", result->seed.trace,
                 shortest(result->seed.timeMs).c_str());
    printEnd("left", result->left);
    printEnd("right", result->right);
    // A failed write to stdout answers 1 before any save is attempted.
    if (std::ferror(stdout)) return 1;
    if (save) {
        // Tracking can succeed without a header record, but saving needs one.
        if (!decoder.ordovik_hdr) {
            std::fprintf(stderr, "ordovik autotrack: %s: no header record to save against\n",
                         file.c_str());
            return 1;
        }
        auto saved = saveTrackedPicks(file, *decoder.ordovik_hdr, horizonName, result->picks);
        if (!saved) {
            std::fprintf(stderr, "ordovik autotrack: %s: not saved: %s\n", file.c_str(),
                         saved.error().c_str());
            return 1;
        }
        std::fprintf(stderr, "saved %zu picks into horizon %s of %s\n", result->picks.size(),
                     saved->c_str(), file.c_str());
    }
    return 0;
}

// A namespace-scope object, so its constructor runs before main, given the command's name, summary
// and runner.
ov::cli::Registration reg({"autotrack", "follow a reflector from one seed and print its picks",
                           &runAutotrack});

}  // namespace
