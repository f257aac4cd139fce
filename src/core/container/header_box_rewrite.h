#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/status.h"
#include "model/jpeg2000_segy.h"

namespace ov {

// Told the bytes written so far and the new file's length; answering false cancels the rewrite.
using RewriteProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

struct RewriteOptions {
    RewriteProgress progress;
    // Bytes copied at a time, and so between two progress reports.
    std::size_t chunkBytes = 5'000'000;
    // The kernel copies the unchanged bytes (copy_file_range, as cp does); without it, or where
    // it cannot, they pass through one buffer of chunkBytes.
    bool kernelCopy = true;
};

// Replaces the first sxml box of an Ordovik file with `record`, so that a crash, a full disk or
// any failure at any moment leaves either the old file or the new one. The new file is written
// beside the old one under a temporary name: the bytes before the sxml box copied unchanged,
// the new sxml box, then every byte after the old box (codestream, hxml and any other box, in
// order) streamed through one bounded buffer; it is flushed to disk, takes the old file's
// permissions, is renamed over it, and the folder is flushed. The box walker's exclusive lock
// is held on the old file throughout, so no hxml save or other rewrite runs at the same time.
// On failure the temporary file is removed, the old file is as it was and the message says
// why. A symbolic link is followed: the file it names is rewritten and the link stays.
// Temporary files left behind by a rewrite that was killed are removed by the next one.
Status rewriteHeaderBox(const std::string& path, const JPEG2000_SEGY& record,
                        const RewriteOptions& options = {});

// The prefix of the temporary file names a rewrite of `fileName` uses in its folder.
std::string rewriteTempPrefix(const std::string& fileName);

}  // namespace ov
