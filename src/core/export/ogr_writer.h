#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"
#include "export/export_settings.h"
#include "export/layer.h"

namespace ov {

// Writes layers into one GeoPackage (a table per layer, named as the Shapefile base names) or
// one KML file (a folder per layer) through GDAL's OGR, with the same fields and geometry as the
// Shapefiles (Z and M kept where the format has them; KML has no M). `epsg` is the coordinate
// system of the coordinates (0: unknown, no CRS written); KML is refused without one, since
// Google Earth reads WGS 84 only and OGR converts into it from the given system.
// An existing file of the same name is replaced. Answers the file written.
Result<std::string> writeOgrDataset(const std::vector<Layer>& layers,
                                    const std::filesystem::path& file, ExportFormat format,
                                    int epsg);

}  // namespace ov
