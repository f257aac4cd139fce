#pragma once
#include "common/result.h"
#include "export/export_context.h"
#include "export/layer.h"

namespace ov {

// The "_nav" layer (`export_nav`): the track cut into segments of the segment setting (minutes,
// or traces for a file without times), every skip+1-th trace a vertex, rejected positions
// (X equal to Y) left out, longitudes wrapped into -180..180 unless the output is UTM.
// A segment setting of 0 or less is refused: such a segment never ends.
Result<Layer> buildNavigationLayer(const ExportContext& context);

}  // namespace ov
