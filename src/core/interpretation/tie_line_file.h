#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// What the tie-line search reads of another Ordovik file: its header record and, from the
// boxes after it, its interpretation document.
struct TieLineFile {
    JPEG2000_SEGY header;
    // None when the file has no hxml box after its sxml box.
    std::optional<horizontoplevel> document;
    // Set when an hxml box is there but cannot be read; the crossings are still good.
    std::optional<std::string> documentProblem;
    // What the user should know although both were read (a second sxml or hxml box).
    std::vector<std::string> warnings;
};

// The header record through readHeaderRecord, so a file that cannot be used is described as
// everywhere else (no such file, cannot be opened, not a JP2 file, a plain JP2 file without
// header record, a header record that cannot be read); then the hxml box after it.
Result<TieLineFile> readTieLineFile(const std::string& path);

}  // namespace ov
