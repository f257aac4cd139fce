#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "export/export_context.h"
#include "export/layer.h"

namespace ov {

struct MarkerLayer {
    std::optional<Layer> layer;  // none when the group has no markers to write
    // Markers whose trace lies outside the line are left out and counted here, so the user
    // learns what is missing.
    std::vector<std::string> messages;
};

// The "_mark" layer (`export_markers`): one point per marker at its trace's position, or for a
// side-scan file beside the track at the marker's range. A failure (a side-scan position that
// cannot be projected back) refuses the layer.
Result<MarkerLayer> buildMarkerLayer(const ExportContext& context);

}  // namespace ov
