#pragma once
#include <optional>

#include "common/result.h"
#include "export/export_context.h"
#include "export/layer.h"

namespace ov {

inline constexpr const char* obsoleteSectionMessage =
    "Obsolete Section Input - Open section window and delete erroneous values ";

// The "_sections" layer (`export_sections`): one polyline per section over its traces. None
// when the group has no sections; refused with obsoleteSectionMessage when any section reaches
// outside the navigation.
Result<std::optional<Layer>> buildSectionLayer(const ExportContext& context);

}  // namespace ov
