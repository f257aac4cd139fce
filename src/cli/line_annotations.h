#pragma once
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "interpretation/interpretation_document.h"
#include "model/jpeg2000_segy.h"
#include "navigation/navigation_store.h"

namespace ov::cli {

// What the markers and sections windows of a viewer work on, loaded as the viewer loads it: the
// header record (with the viewer's repair of a first trace without time), the interpretation
// as the digitizer loads it, and the navigation store of the traces.
struct LineAnnotations {
    JPEG2000_SEGY header;
    InterpretationDocument document;
    NavigationStore store;  // bound to `header`, so the whole stays where it was made
    std::optional<std::string> navigationProblem;  // the store's message, worth a note
};

// A file whose header record or interpretation cannot be read gives the message to show.
Result<std::unique_ptr<LineAnnotations>> loadLineAnnotations(const std::string& path);

}  // namespace ov::cli
