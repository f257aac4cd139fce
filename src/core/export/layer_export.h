#pragma once
#include <string>
#include <vector>

#include "export/export_settings.h"
#include "export/layer.h"
#include "model/horizon_records.h"
#include "navigation/navigation_store.h"

namespace ov {

// What an export did: every file written, and what the user should be told (layers refused,
// markers left out). `failed` when a layer that was asked for could not be written.
struct ExportReport {
    std::vector<std::string> written;
    std::vector<std::string> messages;
    bool failed = false;
    // For a side-scan file the first horizon is the datum; the window shows that choice.
    std::string sideScanDatum;
};

// The layers an export would write, built in memory, with what to tell the user so far.
struct PreparedLayers {
    std::vector<Layer> layers;
    ExportReport report;
};
PreparedLayers prepareLayers(const NavigationStore& nav, const horizongroup& group,
                             const std::string& ordovikPath, const ExportSettings& settings);

// `ExportAll`: the checked layers of one line (sections, markers, navigation, horizons, in that
// order) into settings.directory, in the chosen format. `group` is the first group of the
// file's interpretation, `ordovikPath` the file (its full path goes into the Hyperlink fields).
// The zone is the store's. Each layer's files are written only once its input is known good;
// a layer that is refused leaves the others to be written. Nothing changes the working
// directory.
ExportReport exportLayers(const NavigationStore& nav, const horizongroup& group,
                          const std::string& ordovikPath, const ExportSettings& settings);

}  // namespace ov
