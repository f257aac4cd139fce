/*
 * Builds the requested layers of one line in memory and writes them out. prepareLayers derives
 * shared inputs once (hyperlink path, file root, side-scan flag, datum values, side-scan track)
 * into an ExportContext. It then builds sections, markers, navigation and horizons in that order,
 * recording each refusal in the report without stopping the rest. exportLayers calls it and writes
 * either one Shapefile set per layer or one GeoPackage or KML dataset holding all layers.
 */
#include "export/layer_export.h"

#include <filesystem>

#include "export/datum_values.h"
#include "export/export_context.h"
#include "export/horizon_layer.h"
#include "export/marker_layer.h"
#include "export/navigation_layer.h"
#include "export/ogr_writer.h"
#include "export/projection.h"
#include "export/section_layer.h"
#include "export/shapefile_writer.h"
#include "model/trace_headers.h"

namespace ov {

namespace {

bool isSideScan(const NavigationStore& nav) {
    const JPEG2000_SEGY* record = nav.record();
    const std::vector<BinaryTrace>* traces = record ? traceHeaders(*record) : nullptr;
    return traces && !traces->empty() && traces->front().trace_id_code == 25;
}

// If the path cannot be made absolute, the given path is used unchanged.
std::string absolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

}  // namespace

PreparedLayers prepareLayers(const NavigationStore& nav, const horizongroup& group,
                             const std::string& ordovikPath, const ExportSettings& requested) {
    PreparedLayers prepared;
    ExportReport& report = prepared.report;
    ExportSettings settings = requested;
    // The zone always comes from the store, whatever the caller requested.
    settings.zone = nav.zone();
    auto refuse = [&](const std::string& message) {
        report.messages.push_back(message);
        report.failed = true;
    };

    ExportContext context{nav, group, settings};
    context.hyperlink = absolutePath(ordovikPath);
    context.root = exportRoot(nav.input_segy_name);
    context.sideScan = isSideScan(nav);
    // Every trace starts unset, so layers read unsetDatum unless datum values are found below.
    context.datum.assign(nav.size(), unsetDatum);

    // Datum values matter for horizon Z and for placing side-scan markers and horizons beside the
    // track.
    const bool needDatum = settings.horizons || (context.sideScan && settings.markers);
    bool datumUsable = true;
    if (context.sideScan && needDatum) {
        if (group.horizons.empty()) {
            report.messages.push_back(
                "This side-scan line has no horizon to serve as the datum: markers are placed "
                "on the track");
        } else {
            // For side-scan, the first horizon is forced as the datum, overriding any chosen name.
            settings.horizonDatum = true;
            settings.datumName = group.horizons.front().horizon_name.value_or("");
            report.sideScanDatum = settings.datumName;
        }
        SideScanTrack track;
        const Status headings = nav.CalculateHeadings(NavigationStore::exportGeodesic(),
                                                      track.heading, track.lats, track.lons);
        if (headings) context.track = std::move(track);
        else refuse(headings.error());
    }
    // E.g. a non-side-scan export with horizons off and horizonDatum set computes no datum, since
    // needDatum is false.
    if (settings.horizonDatum && needDatum) {
        auto datum = GetDatumValues(group.horizons, settings.datumName, nav.size());
        if (datum) {
            context.datum = std::move(*datum);
        } else {
            datumUsable = false;
            refuse(datum.error());
        }
    }

    std::vector<Layer>& layers = prepared.layers;
    if (settings.sections) {
        auto built = buildSectionLayer(context);
        if (!built) refuse(built.error());
        else if (*built) layers.push_back(std::move(**built));
    }
    // Side-scan markers need both the track and a usable datum; when either is missing its refusal
    // has already been recorded, so the layer is skipped without a further message.
    if (settings.markers && !(context.sideScan && (!context.track || !datumUsable))) {
        auto built = buildMarkerLayer(context);
        if (!built) {
            refuse(built.error());
        } else {
            for (auto& m : built->messages) report.messages.push_back(m);
            if (built->layer) layers.push_back(std::move(*built->layer));
        }
    }
    if (settings.navigation) {
        auto built = buildNavigationLayer(context);
        if (!built) refuse(built.error());
        else layers.push_back(std::move(*built));
    }
    // Horizons are skipped whenever the datum could not be computed, even for a file that is not
    // side-scan.
    if (settings.horizons && datumUsable && !(context.sideScan && !context.track)) {
        auto built = buildHorizonLayer(context);
        if (!built) refuse(built.error());
        else if (*built) layers.push_back(std::move(**built));
    }

    return prepared;
}

ExportReport exportLayers(const NavigationStore& nav, const horizongroup& group,
                          const std::string& ordovikPath, const ExportSettings& settings) {
    PreparedLayers prepared = prepareLayers(nav, group, ordovikPath, settings);
    ExportReport& report = prepared.report;
    const std::vector<Layer>& layers = prepared.layers;
    auto refuse = [&](const std::string& message) {
        report.messages.push_back(message);
        report.failed = true;
    };
    const std::string root = exportRoot(nav.input_segy_name);
    const int zone = nav.zone();
    const std::filesystem::path directory = settings.directory.empty() ? "." : settings.directory;
    // With no layer built nothing is written; earlier refusals stay in the report.
    if (layers.empty()) return report;
    if (settings.projection == ExportProjection::Utm && zone == 0)
        report.messages.push_back(
            "No UTM zone is set: the coordinate system of the files is left unknown");
    if (settings.format == ExportFormat::Shapefile) {
        const std::string prj = projectionText(settings.projection, zone);
        for (const Layer& layer : layers) {
            // A failed layer is reported and the loop moves on, so the other layers' files are
            // still written.
            auto files = writeShapefile(layer, directory, prj);
            if (!files) {
                refuse(files.error());
                continue;
            }
            report.written.insert(report.written.end(), files->begin(), files->end());
        }
        return report;
    }
    const bool kml = settings.format == ExportFormat::Kml;
    // Both single-file formats are named from the root alone, e.g. root "line_2011" gives
    // "line_2011.gpkg".
    const std::filesystem::path file = directory / (root + (kml ? ".kml" : ".gpkg"));
    auto written =
        writeOgrDataset(layers, file, settings.format, epsgCode(settings.projection, zone));
    if (written) report.written.push_back(*written);
    else refuse(written.error());
    return report;
}

}  // namespace ov
