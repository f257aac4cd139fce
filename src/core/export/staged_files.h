#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace ov {

// The files of one export step, written under temporary names beside their final ones and
// renamed over them only once complete and flushed. An export that is interrupted (killed,
// disk full, a writer that fails half-way) therefore leaves no part-written file under a final
// name, and files of an earlier export stay whole until their replacement is ready.
class StagedFiles {
public:
    explicit StagedFiles(std::filesystem::path directory);
    // Removes whatever was staged and not committed.
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // The temporary path to write `finalName` (a name in the directory) under: the same
    // extension, so that writers that go by it (shapelib's base names, GDAL's drivers) accept
    // it, and the same stem for every file of a set.
    std::filesystem::path stage(const std::string& finalName);
    // Flushes each staged file that was written and renames it into place, then flushes the
    // folder. Answers the final paths, in staging order.
    Result<std::vector<std::string>> commit();

    static constexpr const char* marker = "~partial";

private:
    struct Entry {
        std::filesystem::path temp, target;
    };
    std::filesystem::path directory_;
    std::vector<Entry> entries_;
};

}  // namespace ov
