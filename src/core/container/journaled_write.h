#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "container/jpeg2000_manage.h"

namespace ov {

// New bytes for one range of a file.
struct FilePatch {
    std::uint64_t offset = 0;
    std::string_view bytes;
};

// Changes the file open in `walker` (read-write) in place, so that a crash, a kill or a full
// disk at any moment leaves it exactly as it was or exactly as asked, never in between:
//   1. the old bytes of every range the patches overwrite, and of the tail a shorter file
//      loses, go to a rollback journal beside the file, synced with its folder entry;
//   2. the patches are written, the file is given `newLength`, and it is synced;
//   3. the journal is removed.
// When step 2 fails (the disk is full, ...) the old bytes are put back at once; when even that
// fails, the journal stays and the next open of the file puts them back. The failure says why
// and what became of the file. The walker's stream sees the new bytes after its next seek.
Status writeJournaled(JPEG2000_Manage& walker, const std::vector<FilePatch>& patches,
                      std::uint64_t newLength);

}  // namespace ov
