/*
 * Parses the render command's arguments into a RenderRequest, failing with a message at the first
 * bad option. Options and the two positional paths may come in any order; each option consumes the
 * arguments after it only once they check out, and a repeated option overwrites the earlier value.
 * Numbers are read with C's forms, so hex floats are accepted while infinities and unreadable text
 * fail. Orderings between paired values are checked only after the whole list has been read.
 */
#include "viewer/render_request.h"

#include <cmath>

#include "common/parse_number.h"

namespace ov {

const char* const renderUsage =
    "Usage: ordovik render FILE OUT.png [--traces A B] [--twt T0 T1] [--size WxH]\n"
    "                      [--best-quality] [--reverse] [--stretch MIN MAX]\n"
    "                      [--colormap NAME] [--agc MS] [--shift MS]\n\n"
    "Renders one view of an Ordovik file's section as the viewer shows it, scales included,\n"
    "without a display, and saves the chart as PNG.\n"
    "  --traces A B    trace numbers as on the viewer's axis (default: the whole line)\n"
    "  --twt T0 T1     two-way times in ms, T0 above T1 (default: the whole section)\n"
    "  --size WxH      chart size in pixels (default 1600x600)\n"
    "  --best-quality  resample the window image to the plot's pixels\n"
    "  --reverse       show the line in the opposite direction\n"
    "  --stretch MIN MAX  the palette window's thresholds, whole numbers 0-255, MIN below MAX:\n"
    "                  the colour map runs between them (default 0 255)\n"
    "  --colormap NAME grey (default), grey-reversed, red-white-blue (polarity), viridis\n"
    "  --agc MS        automatic gain over a window of MS ms (0 = off, the default; up to\n"
    "                  10000)\n"
    "  --shift MS      move the section up by MS ms (negative: down), as the relevel window's\n"
    "                  \"Apply Shift to Image\" does; from -10000 to 10000\n";

namespace {
// C's forms, as strtod reads them, finite only: a value below the smallest magnitude is 0.
constexpr NumberForms argumentForms{
    .leadingSpace = cSpace, .hexFloat = true, .underflowToZero = true};

// Leaves v untouched on failure, so callers test the returned flag before using v.
bool number(const std::string& s, double& v) {
    const auto parsed = parseNumber<double>(s, argumentForms);
    if (parsed) v = *parsed;
    return parsed.has_value();
}
}  // namespace

Result<RenderRequest> parseRenderRequest(const std::vector<std::string>& args) {
    using R = Result<RenderRequest>;
    RenderRequest r;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Shared by --traces and --twt: two more arguments must exist and parse, and only then
        // does i skip them; an empty string means success, any other text is the failure message.
        auto pair = [&](const char* what,
                        std::optional<std::pair<double, double>>& out) -> std::string {
            double x = 0, y = 0;
            if (i + 2 >= args.size()) return std::string(what) + " needs two numbers";
            if (!number(args[i + 1], x) || !number(args[i + 2], y))
                return std::string(what) + " needs two numbers";
            out = std::make_pair(x, y);
            i += 2;
            return {};
        };
        if (a == "--traces" || a == "--twt") {
            const std::string err = pair(a.c_str(), a == "--traces" ? r.traces : r.twt);
            if (!err.empty()) return R::failure(err);
        } else if (a == "--size") {
            if (i + 1 >= args.size()) return R::failure("--size needs WxH");
            const std::string& s = args[++i];
            const auto x = s.find('x');
            double w = 0, h = 0;
            // The text is split at its first 'x', so "1600x600" gives 1600 and 600, while
            // "800.5x600" fails as not whole and "40x600" as below 50.
            if (x == std::string::npos || !number(s.substr(0, x), w) ||
                !number(s.substr(x + 1), h) || w < 50 || h < 50 || w > 20000 || h > 20000 ||
                w != std::floor(w) || h != std::floor(h))
                return R::failure("--size needs WxH in whole pixels from 50 to 20000, not '" + s +
                                  "'");
            r.width = int(w);
            r.height = int(h);
        } else if (a == "--stretch") {
            double lo, hi;
            // !(lo < hi) also rejects equal thresholds, so "--stretch 10 10" fails just like
            // "--stretch 20 10".
            if (i + 2 >= args.size() || !number(args[i + 1], lo) || !number(args[i + 2], hi) ||
                lo != std::floor(lo) || hi != std::floor(hi) || lo < 0 || hi > 255 || !(lo < hi))
                return R::failure(
                    "--stretch needs MIN MAX, whole numbers from 0 to 255 with MIN "
                    "below MAX");
            r.display.stretch = {int(lo), int(hi)};
            i += 2;
        } else if (a == "--colormap") {
            if (i + 1 >= args.size()) return R::failure("--colormap needs a name");
            const auto map = colourMapByName(args[++i]);
            if (!map)
                return R::failure("unknown colour map '" + args[i] +
                                  "' (known: " + std::string(colourMapNames()) + ")");
            r.display.colourMap = *map;
        } else if (a == "--agc") {
            double ms;
            if (i + 1 >= args.size() || !number(args[i + 1], ms))
                return R::failure("--agc needs a window in ms");
            // The window's allowed range is decided by checkAgcWindow; its error text is passed on
            // after the option's name.
            const auto checked = checkAgcWindow(ms);
            if (!checked) return R::failure("--agc: " + checked.error());
            r.display.agcWindowMs = *checked;
            ++i;
        } else if (a == "--shift") {
            double ms;
            // The bound applies to the magnitude, so both -10000 and 10000 pass and 10000.5 fails.
            if (i + 1 >= args.size() || !number(args[i + 1], ms) || std::fabs(ms) > maxShiftMsec)
                return R::failure("--shift needs milliseconds from -10000 to 10000");
            r.shift = ms;
            ++i;
        } else if (a == "--best-quality") {
            r.bestQuality = true;
        } else if (a == "--reverse") {
            r.reverse = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return R::failure("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    // Anything but exactly two paths fails, whether the output name is missing or a stray third
    // word was given.
    if (positional.size() != 2) return R::failure("expected FILE and OUT.png");
    r.input = positional[0];
    r.output = positional[1];
    // Checked after the loop so the last of any repeated options is what gets compared; "--traces
    // 5 5" fails because A must be strictly below B.
    if (r.traces && !(r.traces->first < r.traces->second))
        return R::failure("--traces A B needs A below B");
    if (r.twt && !(r.twt->first < r.twt->second))
        return R::failure("--twt T0 T1 needs T0 above (smaller than) T1");
    return r;
}

}  // namespace ov
