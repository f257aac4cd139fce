#pragma once
#include <string>
#include <vector>

#include "common/status.h"
#include "export/export_settings.h"
#include "export/layer.h"

namespace ov {

// What the GDAL module (src/modules/ogr) offers the programs: it writes `layers` into the new
// file `temp` as a GeoPackage or KML dataset in the coordinate system `epsg` (0: none), naming
// the export's final `path` in its messages. The module is built by the same compiler from the
// same headers, so C++ types cross the boundary; only the entry point has C linkage, for dlsym.
using OgrLayersWriter = Status (*)(const std::vector<Layer>& layers, const std::string& temp,
                                   const std::string& path, ExportFormat format, int epsg);

extern "C" OgrLayersWriter ordovikOgrLayersWriter();

inline constexpr const char* kOgrModuleEntry = "ordovikOgrLayersWriter";
inline constexpr const char* kOgrModuleName = "ordovik-ogr.so";

}  // namespace ov
