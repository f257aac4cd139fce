#pragma once
#include <string>

namespace ov {

enum class HorizonPoints { PicksOnly, TraceInterpolated };
enum class HorizonFormat { Point, MultipointXYZM, PolyXYZM };
// The projection choices: "WGS84/NAD83" and "NAD27" under Lat/Lon, "WGS84" under UTM.
enum class ExportProjection { Wgs84, Nad27, Utm };
enum class ExportFormat { Shapefile, GeoPackage, Kml };

// The settings of the "Export to Shape" window, with its defaults. The window fills one and the
// headless command fills another; both hand it to exportLayers.
struct ExportSettings {
    bool navigation = true;
    bool markers = true;
    bool horizons = true;
    bool sections = true;
    HorizonPoints horizonPoints = HorizonPoints::TraceInterpolated;
    HorizonFormat horizonFormat = HorizonFormat::PolyXYZM;
    bool horizonDatum = false;
    std::string datumName;
    double soundSpeed = 1500;
    int skip = 0;        // "Skip Nav Points"
    double segment = 5;  // "Nav Segment Frequency": minutes, or traces for untimed files
    ExportProjection projection = ExportProjection::Wgs84;
    int zone = 0;  // "Zone (N+/S-)"
    std::string directory = "./";
    ExportFormat format = ExportFormat::Shapefile;
};

}  // namespace ov
