/*
 * Implements the export subcommand: readArgs is given a callback that fills one ExportSettings
 * plus the optional coordinate system and zone, and then each file is processed on its own. For
 * every file the header record is read and a NavigationStore is refreshed from it. A per-file copy
 * of the settings then gets its projection and, for untimed lines, its segment length. The
 * interpretation is opened, and exportLayers writes the layers and reports what it wrote. A
 * failure in one file or layer sets the exit status to 1 but does not stop the remaining files.
 */
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "common/parse_number.h"
#include "container/header_record_reader.h"
#include "export/layer_export.h"
#include "interpretation/horizon_loading.h"
#include "navigation/navigation_store.h"

namespace {

const char* const kHelp =
    "Usage: ordovik export FILE... [--dir DIR] [--layers nav,markers,sections,horizons]\n"
    "       [--horizons picks|interpolated] [--horizon-format poly|multipoint|point]\n"
    "       [--datum NAME] [--crs wgs84|nad27|utm] [--zone Z] [--skip N] [--segment N]\n"
    "       [--sound-speed V] [--format shp|gpkg|kml]\n"
    "\n"
    "Writes the navigation, markers, sections and horizons of each Ordovik file as GIS\n"
    "layers, as the viewer's \"Export to Shape\" window does, and prints every file written.\n"
    "\n"
    "  --dir DIR             folder to write into (default: the current folder)\n"
    "  --layers LIST         the layers to write, comma-separated (default: all four)\n"
    "  --horizons MODE       picks: the picks only; interpolated (default): every trace\n"
    "                        between neighbouring picks\n"
    "  --horizon-format F    poly (default): a polyline XYZM per run of picks;\n"
    "                        multipoint: a multipoint XYZM per run; point: a point XYM each\n"
    "  --datum NAME          subtract the two-way time of horizon NAME from the horizons' Z\n"
    "  --crs C               coordinate system of the positions: wgs84 (WGS84/NAD83 lat/lon),\n"
    "                        nad27 (lat/lon) or utm (WGS84 UTM); default: utm when the file's\n"
    "                        positions are projected, else wgs84\n"
    "  --zone Z              UTM zone, 1..60 north, -1..-60 south (needed for utm)\n"
    "  --skip N              use every N+1-th trace of the navigation (default 0)\n"
    "  --segment N           navigation segment length in minutes, or in traces for a line\n"
    "                        without times (default 5)\n"
    "  --sound-speed V       m/s, for side-scan ranges (default 1500)\n"
    "  --format F            shp (default): Shapefile sets FILE_nav.shp, FILE_mark.shp,\n"
    "                        FILE_sections.shp, FILE_hor.shp with .shx, .dbf, .cpg, .prj;\n"
    "                        gpkg: one GeoPackage FILE.gpkg with a table per layer;\n"
    "                        kml: one KML file FILE.kml for Google Earth (WGS 84)\n"
    "\n"
    "Example:\n"
    "    $ ordovik export line.jp2 --dir out --layers nav\n"
    "    out/line_nav.shp\n"
    "    out/line_nav.shx\n"
    "    ...\n"
    "\n"
    "Messages (a layer refused, markers outside the line) go to stderr.\n"
    "Exit status: 0 when every file was exported, 1 when a file or a layer could not be\n"
    "(the others are still written), 2 on wrong usage.\n";

// Any text parseNumber accepts as a double; callers apply their own ranges and whole-number
// checks.
std::optional<double> number(const std::string& s) { return ov::parseNumber<double>(s); }

int usage(const std::string& why) { return ov::cli::usageError("export", why); }

// All four layers are cleared first, so --layers replaces the default set and a repeated --layers
// keeps only the last list. Returns false on an unknown or empty item ("nav,,markers"), or when
// the list gives no item at all, as the empty string does. A trailing comma as in "nav," yields
// just "nav" and is accepted.
bool setLayers(const std::string& list, ov::ExportSettings& s) {
    s.navigation = s.markers = s.sections = s.horizons = false;
    std::stringstream in(list);
    std::string item;
    bool any = false;
    while (std::getline(in, item, ',')) {
        if (item == "nav") s.navigation = true;
        else if (item == "markers") s.markers = true;
        else if (item == "sections") s.sections = true;
        else if (item == "horizons") s.horizons = true;
        else return false;
        any = true;
    }
    return any;
}

int runExport(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    ov::ExportSettings settings;
    settings.directory = ".";
    std::optional<ov::ExportProjection> crs;
    std::optional<int> zone;
    bool segmentGiven = false;
    // Called with i on an option; every option here takes a value, which is consumed with ++i
    // before the name is matched. A returned value is an exit status (from usage or
    // unknownOption); nullopt means the option was taken.
    auto option = [&](const std::vector<std::string>& all, std::size_t& i) -> std::optional<int> {
        const std::string& name = all[i];
        // Checked before the name is matched, so even an unknown last argument such as "--bogus"
        // is reported as needing a value.
        if (i + 1 >= all.size()) return usage(name + " needs a value");
        const std::string& v = all[++i];
        if (name == "--dir") {
            settings.directory = v;
        } else if (name == "--layers") {
            if (!setLayers(v, settings))
                return usage("--layers takes nav, markers, sections, horizons, comma-separated");
        } else if (name == "--horizons") {
            if (v == "picks") settings.horizonPoints = ov::HorizonPoints::PicksOnly;
            else if (v == "interpolated")
                settings.horizonPoints = ov::HorizonPoints::TraceInterpolated;
            else return usage("--horizons takes picks or interpolated");
        } else if (name == "--horizon-format") {
            if (v == "poly") settings.horizonFormat = ov::HorizonFormat::PolyXYZM;
            else if (v == "multipoint") settings.horizonFormat = ov::HorizonFormat::MultipointXYZM;
            else if (v == "point") settings.horizonFormat = ov::HorizonFormat::Point;
            else return usage("--horizon-format takes poly, multipoint or point");
        } else if (name == "--datum") {
            settings.horizonDatum = true;
            settings.datumName = v;
        } else if (name == "--crs") {
            if (v == "wgs84") crs = ov::ExportProjection::Wgs84;
            else if (v == "nad27") crs = ov::ExportProjection::Nad27;
            else if (v == "utm") crs = ov::ExportProjection::Utm;
            else return usage("--crs takes wgs84, nad27 or utm");
        } else if (name == "--zone") {
            const auto z = number(v);
            // Requires a whole number in [-60, 60], parsed as a double: 33.5 fails the floor test,
            // while -33 passes.
            if (!z || *z != std::floor(*z) || *z < -60 || *z > 60)
                return usage("--zone needs a whole number from -60 to 60");
            zone = static_cast<int>(*z);
        } else if (name == "--skip") {
            const auto n = number(v);
            if (!n || *n != std::floor(*n) || *n < 0 || *n > 1000)
                return usage("--skip needs a whole number from 0 to 1000");
            settings.skip = static_cast<int>(*n);
        } else if (name == "--segment") {
            const auto n = number(v);
            // Written as !(n > 0) so that a NaN, for which every comparison is false, is refused
            // along with 0 and negative values.
            if (!n || !(*n > 0) || *n > 1'000'000)
                return usage("--segment needs a length above 0 and at most 1000000");
            settings.segment = *n;
            // Remembered so that the per-file default for untimed lines does not override an
            // explicit --segment.
            segmentGiven = true;
        } else if (name == "--sound-speed") {
            const auto n = number(v);
            if (!n || !(*n > 0) || *n > 2000)
                return usage("--sound-speed needs a speed above 0 and at most 2000 m/s");
            settings.soundSpeed = *n;
        } else if (name == "--format") {
            if (v == "shp") settings.format = ov::ExportFormat::Shapefile;
            else if (v == "gpkg") settings.format = ov::ExportFormat::GeoPackage;
            else if (v == "kml") settings.format = ov::ExportFormat::Kml;
            else return usage("--format takes shp, gpkg or kml");
        } else {
            // Steps back to the option itself, undoing the ++i above, before the unknown option is
            // reported.
            --i;
            return ov::cli::unknownOption("export", name);
        }
        return std::nullopt;
    };
    if (auto stop = ov::cli::readArgs("export", kHelp, args, files, option)) return *stop;
    if (files.empty()) return usage("give at least one file");

    int status = 0;
    for (const std::string& file : files) {
        // A file whose header record cannot be read is skipped entirely; later files are still
        // exported.
        auto record = ov::readHeaderRecord(file);
        if (!record) {
            std::fprintf(stderr, "ordovik export: %s\n", record.error().c_str());
            status = 1;
            continue;
        }
        ov::NavigationStore store;
        const ov::Status refreshed = store.RefreshNav(*record, file);
        // A failed navigation refresh is only reported; the export still runs with whatever the
        // store holds.
        if (!refreshed)
            std::fprintf(stderr, "ordovik export: %s: %s\n", file.c_str(),
                         refreshed.error().c_str());
        // setZone's status is discarded; the zone is applied to this file's store.
        if (zone) (void)store.setZone(*zone);
        // Copied per file so the projection and segment chosen below never carry over to the next
        // file.
        ov::ExportSettings fileSettings = settings;
        // An explicit --crs wins. Otherwise UTM is chosen when the store prefers it or reports its
        // coordinates as projected, and WGS84 is used in every other case.
        fileSettings.projection =
            crs.value_or(store.preferUtmProjection() || store.checkCoordinateSystem().projected
                             ? ov::ExportProjection::Utm
                             : ov::ExportProjection::Wgs84);
        if (!store.HasTime && !segmentGiven) {
            // Untimed lines count the segment in traces; the window's defaults follow the size.
            const std::size_t n = store.size();
            // Traces per segment grow with line length: 50 traces give 10, 500 give 100, and 5000
            // give 500.
            fileSettings.segment = n < 100 ? 10 : n < 1000 ? 100 : 500;
        }
        // A load problem marks the file as failed, but exportLayers is still called with
        // document.group().
        const ov::InterpretationDocument document = ov::OpenHorizonData(file, *record);
        if (document.loadProblem) {
            std::fprintf(stderr,
                         "ordovik export: %s: the interpretation cannot be read (%s); only the "
                         "navigation is exported\n",
                         file.c_str(), document.loadProblem->c_str());
            status = 1;
        }
        const ov::ExportReport report =
            ov::exportLayers(store, document.group(), file, fileSettings);
        for (const std::string& w : report.written) std::printf("%s\n", w.c_str());
        // The written names are flushed before the layer messages go to stderr, so the two keep
        // their order in shared output.
        std::fflush(stdout);
        for (const std::string& m : report.messages)
            std::fprintf(stderr, "ordovik export: %s: %s\n", file.c_str(), m.c_str());
        if (report.failed) status = 1;
    }
    return status;
}

ov::cli::Registration reg(
    {"export", "write navigation, markers, sections and horizons as Shapefile, GeoPackage or KML",
     &runExport});

}  // namespace
