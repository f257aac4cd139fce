#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "interpretation/interpretation_document.h"

namespace ov {

struct SaveOptions {
    // The modification date every horizon gets; the UTC clock when unset.
    std::optional<DateTime> nowUtc;
    // The user agreed to replace an hxml box that could not be read when the file was opened
    // (InterpretationDocument::loadProblem).
    bool replaceUnreadableBox = false;
};

struct SaveReport {
    std::uint32_t position = 0;  // where the hxml box now starts
    std::uint32_t length = 0;    // its length, header included
    // Saved, but worth telling: "Last box is not a horizon file - consider cleaning ordovik
    // file " when an hxml box elsewhere in the file made the save append a new one (the old
    // one is then made a "free" box, so the file keeps one hxml box).
    std::optional<std::string> warning;
};

// Writes the document into its file as the hxml box (`SaveHorizons`): version "2.0", every
// horizon's datemodified stamped, the box written over the last box when that is an hxml box
// and appended otherwise, a last box of open length given its length first, the file cut at
// the new box's end; an hxml box the append leaves behind becomes a "free" box in the same
// write. The write is journaled (writeJournaled): a crash, a kill or a full disk
// leaves the old file or the new one.
//
// A save that cannot write (read-only file, file in use, gone, disk full, boxes that cannot be
// walked to the end of the file, a document of 4 GiB) says why and leaves the file and the
// document as they were. On success the document counts as saved (markSaved) and its
// loadProblem is cleared.
Result<SaveReport> SaveHorizons(InterpretationDocument& document, const SaveOptions& options = {});

// The message of a save that appended beside an hxml box that is not the last box.
inline constexpr const char* lastBoxIsNotHxmlMessage =
    "Last box is not a horizon file - consider cleaning ordovik file ";

}  // namespace ov
