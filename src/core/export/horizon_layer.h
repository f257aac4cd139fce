#pragma once
#include <optional>

#include "common/result.h"
#include "export/export_context.h"
#include "export/layer.h"

namespace ov {

// The "_hor" layer (`export_horizons`): every run of a horizon's picks between line breaks as
// one polyline or multipoint with X, Y, Z (two-way time, less the datum when one is chosen) and
// M (trace), or as single points; "Picks Only" takes the picks, "Trace Interpolated" every trace
// between neighbouring picks. For a side-scan file the points lie beside the track. None when
// the group has no horizons. A run that ends without a point writes neither shape nor record.
Result<std::optional<Layer>> buildHorizonLayer(const ExportContext& context);

}  // namespace ov
