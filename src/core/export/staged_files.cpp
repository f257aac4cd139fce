/*
 * Stages files under temporary names and removes any that are never committed. On commit it
 * flushes and renames each file that was written, then syncs the folder. Entries are kept in
 * staging order. Every present temporary is flushed before any is renamed, so a failed flush
 * leaves all final files untouched.
 */
#include "export/staged_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "container/file_io.h"

namespace ov {

namespace {

// Answers 0 on success, or the errno from the failed open or fsync.
int syncFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

}  // namespace

StagedFiles::StagedFiles(std::filesystem::path directory) : directory_(std::move(directory)) {}

StagedFiles::~StagedFiles() {
    std::error_code ec;
    // Errors are ignored. After a successful commit the list is empty, so nothing is removed.
    for (const Entry& e : entries_) std::filesystem::remove(e.temp, ec);
}

std::filesystem::path StagedFiles::stage(const std::string& finalName) {
    const std::size_t dot = finalName.rfind('.');
    const std::string stem = dot == std::string::npos ? finalName : finalName.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : finalName.substr(dot);
    // "line.shp" is staged as "line~partial.shp". A name without a dot gets the marker at its end.
    Entry e{directory_ / (stem + marker + ext), directory_ / finalName};
    // A temporary left by an export that was killed is simply written over.
    std::error_code ec;
    std::filesystem::remove(e.temp, ec);
    entries_.push_back(e);
    return e.temp;
}

Result<std::vector<std::string>> StagedFiles::commit() {
    using R = Result<std::vector<std::string>>;
    std::vector<const Entry*> present;
    for (const Entry& e : entries_) {
        std::error_code ec;
        // Temporaries that no writer produced are skipped rather than treated as errors.
        if (!std::filesystem::exists(e.temp, ec)) continue;
        if (const int err = syncFile(e.temp))
            return R::failure("Cannot write " + e.target.string() + ": " + writeErrorText(err));
        present.push_back(&e);
    }
    std::vector<std::string> written;
    for (const Entry* e : present) {
        std::error_code ec;
        // rename replaces an existing target in one step, so an earlier export stays whole until
        // this point.
        std::filesystem::rename(e->temp, e->target, ec);
        if (ec) return R::failure("Cannot replace " + e->target.string() + ": " + ec.message());
        written.push_back(e->target.string());
    }
    // The list is cleared only when every rename succeeded. After a failed rename, the destructor
    // removes the temporaries still waiting.
    entries_.clear();
    // The renames themselves must survive a crash too.
    (void)syncFolderOf((directory_ / "x").string());
    return written;
}

}  // namespace ov
