/*
 * Implements `readout`. It parses the options and FILE X Y, reads the header record and builds the
 * navigation with the given UTM zone. It then asks traceReadout for the text that a chart click at
 * (X, Y) would show, plus a GGA sentence when one can be made. Options are handled by a callback
 * given to readArgs, and an argument that reads as a number is never taken as an option. A click
 * outside the traces exits with 1 and names the valid range.
 */
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "common/parse_number.h"
#include "common/sound_speed.h"
#include "container/header_record_reader.h"
#include "navigation/navigation_store.h"
#include "navigation/trace_readout.h"

namespace {

const char* const kHelp =
    "Usage: ordovik readout [--zone Z] [--sound-speed V] [--] FILE X Y\n"
    "\n"
    "Prints what a click on the section chart of an Ordovik file would show: the readout\n"
    "line and, on a second line, the NMEA GGA sentence of the trace's position.\n"
    "\n"
    "  X  chart value on the trace axis; the trace is X rounded half to even and must lie\n"
    "     in 0 .. number of traces - 1\n"
    "  Y  chart value on the time axis: the negated two-way time in milliseconds\n"
    "     (e.g. -12.5 for 12.5 ms below the top)\n"
    "  --zone Z  UTM zone of projected positions (1..60 north, -1..-60 south); without it\n"
    "     a projected position gets no GGA sentence\n"
    "  --sound-speed V  sound speed in m/s for the depth (default 1500)\n"
    "\n"
    "Example:\n"
    "    $ ordovik readout line.jp2 3 -12.345\n"
    "    JD 71 Date : 12/03/2018 19:56:51  Trace : 3  TWT : -12.35 msec  Depth : -9.26 m  "
    "Position : 17.12653667 N 91.63483833 W\n"
    "    $GPGGA,195651,1707.5922,N,09138.0903,W,1,08,0.9,545.4,M,46.9,M,,*51\n"
    "\n"
    "When there is no sentence the reason goes to stderr.\n"
    "Exit status: 0 on success, 1 when the file cannot be read or the click misses the\n"
    "traces, 2 on wrong usage.\n";

// Numbers as C's strtod reads them, finite and within range.
std::optional<double> number(const std::string& s) {
    // C's leading-space rule and hex floats are enabled, so an argument such as 0x1p3 reads as 8,
    // as strtod would read it.
    return ov::parseNumber<double>(s, {.leadingSpace = ov::cSpace, .hexFloat = true});
}

int usage(const std::string& why) { return ov::cli::usageError("readout", why); }

int runReadout(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    int zone = 0;
    double soundSpeed = ov::defaultSoundSpeed;
    // Handles the option at all[i]: it consumes the option's value by advancing i and returns
    // nullopt to go on, or an exit status to stop. A missing value is treated like a value that is
    // not a number, so a trailing option gets the same message as a bad value.
    auto option = [&](const std::vector<std::string>& all, std::size_t& i) -> std::optional<int> {
        if (all[i] == "--sound-speed") {
            const auto v = i + 1 < all.size() ? number(all[i + 1]) : std::nullopt;
            if (!v || !(*v > 0)) return usage("--sound-speed needs a speed in m/s above 0");
            soundSpeed = *v;
            ++i;
            return std::nullopt;
        }
        if (all[i] != "--zone") return ov::cli::unknownOption("readout", all[i]);
        const auto z = i + 1 < all.size() ? number(all[i + 1]) : std::nullopt;
        // The zone must be a whole number: 33.0 passes and becomes 33, while 33.5 is refused. 0 is
        // accepted and is the same as leaving the option out, since zone starts at 0.
        if (!z || *z != std::floor(*z) || *z < -60 || *z > 60)
            return usage("--zone needs a whole number from -60 to 60");
        zone = static_cast<int>(*z);
        ++i;
        return std::nullopt;
    };
    // Chart times are negative: a number is a value, never an option.
    auto isNumber = [](const std::string& a) { return number(a).has_value(); };
    if (auto stop = ov::cli::readArgs("readout", kHelp, args, positional, option, isNumber))
        return *stop;
    if (positional.size() != 3) return usage("give FILE X Y");
    // X and Y are parsed by the same rule as the option values, and both are checked before the
    // file is opened, so a bad number is always exit status 2.
    const auto x = number(positional[1]);
    if (!x) return usage("X is not a number: '" + positional[1] + "'");
    const auto y = number(positional[2]);
    if (!y) return usage("Y is not a number: '" + positional[2] + "'");

    std::vector<std::string> warnings;
    auto record = ov::readHeaderRecord(positional[0], warnings);
    ov::cli::printWarnings("readout", warnings);
    if (!record) {
        std::fprintf(stderr, "ordovik readout: %s\n", record.error().c_str());
        return 1;
    }
    ov::NavigationStore store;
    // What the navigation lacks, the readout and its GGA problem say themselves.
    (void)store.RefreshNav(*record, positional[0]);
    (void)store.setZone(zone);  // checked above
    // The record pointer and the store, with its zone set, are passed in. An empty result is
    // reported as an X outside the traces.
    const auto readout = ov::traceReadout(&*record, store, *x, *y, soundSpeed);
    if (!readout) {
        // The trace count comes from the record's bounding box, or is 0 when there is none. The
        // subtraction is done as long long so that 0 prints 0 .. -1 instead of wrapping as an
        // unsigned value would; 177 traces print 0 .. 176.
        const auto n = record->FileInfo && record->FileInfo->bounding_box
                           ? record->FileInfo->bounding_box->number_of_traces
                           : 0u;
        std::fprintf(stderr,
                     "ordovik readout: no readout: X = %s is outside the traces 0 .. %lld\n",
                     positional[1].c_str(), static_cast<long long>(n) - 1);
        return 1;
    }
    std::printf("%s\n", readout->text.c_str());
    if (readout->gga) std::printf("%s\n", readout->gga->c_str());
    // stdout is flushed before the GGA problem goes to stderr, so the readout lines come first on
    // a shared terminal; a GGA problem leaves the exit status at 0.
    std::fflush(stdout);
    if (readout->ggaProblem)
        std::fprintf(stderr, "ordovik readout: %s\n", readout->ggaProblem->c_str());
    return 0;
}

ov::cli::Registration reg({"readout",
                           "print the click readout and GGA sentence of a chart position",
                           &runReadout});

}  // namespace
