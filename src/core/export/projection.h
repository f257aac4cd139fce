#pragma once
#include <string>

#include "export/export_settings.h"

namespace ov {

// The text of a layer's .prj file: WGS 84 or NAD27 geographic, or WGS 84 UTM in the zone
// (positive north, negative south). Zone 0 under UTM gives an empty text: the zone is unknown.
std::string projectionText(ExportProjection projection, int zone);
// The EPSG code of the same coordinate system (4326, 4267, 326zz, 327zz); 0 when unknown.
int epsgCode(ExportProjection projection, int zone);

}  // namespace ov
