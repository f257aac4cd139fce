#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"
#include "export/layer.h"

namespace ov {

// Writes a layer as an ESRI Shapefile set in `directory`: .shp, .shx and .dbf through shapelib,
// .cpg saying the attribute text is UTF-8, and .prj with `projection` (empty when the
// coordinate system is unknown). Text is cut to its field width on a character boundary.
// Answers the files written.
Result<std::vector<std::string>> writeShapefile(const Layer& layer,
                                                const std::filesystem::path& directory,
                                                const std::string& projection);

}  // namespace ov
