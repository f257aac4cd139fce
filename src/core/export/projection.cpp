/*
 * Turns an export projection and a signed UTM zone into .prj text and an EPSG code. The two
 * geographic choices answer fixed WKT. UTM fills three placeholders in a single template: the zone
 * number with its hemisphere letter, the false northing, and the central meridian.
 */
#include "export/projection.h"

#include <cstdlib>

namespace ov {

namespace {

const char* const wgs84Geographic =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
const char* const nad27Geographic =
    "GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_American_1927\",SPHEROID[\"Clarke_1866\","
    "6378206.4,294.9786982]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
const char* const utmTemplate =
    "PROJCS[\"WGS_1984_UTM_Zone_XXH\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID["
    "\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
    "0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\","
    "500000.0],PARAMETER[\"False_Northing\",FFF],PARAMETER[\"Central_Meridian\",ccc.c],"
    "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\","
    "1.0]]";

// Replaces only the first match and leaves the text unchanged when there is none. Each placeholder
// occurs once in the template.
void replaceFirst(std::string& text, const std::string& what, const std::string& with) {
    const auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
}

}  // namespace

std::string projectionText(ExportProjection projection, int zone) {
    switch (projection) {
    case ExportProjection::Wgs84:
        return wgs84Geographic;
    case ExportProjection::Nad27:
        return nad27Geographic;
    case ExportProjection::Utm:
        break;
    }
    // Only zone 0 is turned away here. Any other zone fills the template.
    if (zone == 0) return {};
    const int number = std::abs(zone);
    std::string text = utmTemplate;
    // The sign picks the hemisphere: zone 33 gives "33N" and zone -33 gives "33S". The south also
    // gets a false northing of 10000000.
    replaceFirst(text, "XXH", std::to_string(number) + (zone > 0 ? "N" : "S"));
    replaceFirst(text, "FFF", zone > 0 ? "0.0" : "10000000.0");
    // The central meridian for zone 33 is 6*33-183 = 15, and for zone 1 it is -177. It is written
    // as an integer.
    replaceFirst(text, "ccc.c", std::to_string(6 * number - 183));
    return text;
}

int epsgCode(ExportProjection projection, int zone) {
    switch (projection) {
    case ExportProjection::Wgs84:
        return 4326;
    case ExportProjection::Nad27:
        return 4267;
    case ExportProjection::Utm:
        break;
    }
    if (zone == 0 || zone < -60 || zone > 60) return 0;
    // Zone 33 gives 32633 and zone -33 gives 32733. Zones beyond ±60 were answered 0 above.
    return (zone > 0 ? 32600 : 32700) + std::abs(zone);
}

}  // namespace ov
