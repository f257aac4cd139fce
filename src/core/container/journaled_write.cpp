/*
 * Patches a file in place behind a rollback journal. touchedRanges works out which old bytes must
 * be saved, writeJournaled reads them and the old length into a RollbackJournal, and writes that
 * beside the file. applyPatches then writes, truncates and syncs the file. After a failure,
 * writeJournaled restores from the in-memory journal and removes the journal file, and the text it
 * returns says which of those worked.
 */
#include "container/journaled_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <istream>

#include "container/file_io.h"
#include "container/rollback_journal.h"

namespace ov {

namespace {

// Half-open: begin is included, end is not.
struct Range {
    std::uint64_t begin, end;
};

// The ranges of the old file that the change overwrites or cuts, sorted and merged.
std::vector<Range> touchedRanges(const std::vector<FilePatch>& patches, std::uint64_t oldLength,
                                 std::uint64_t newLength) {
    std::vector<Range> ranges;
    for (const auto& p : patches) {
        // Clipped to the old length, because bytes beyond it had no old content: with oldLength
        // 100, a 20-byte patch at 90 saves [90,100), and one at 120 saves nothing.
        const std::uint64_t end = std::min(p.offset + p.bytes.size(), oldLength);
        if (p.offset < end) ranges.push_back({p.offset, end});
    }
    // A shorter file loses its tail, so that tail is saved too.
    if (newLength < oldLength) ranges.push_back({newLength, oldLength});
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.begin < b.begin; });
    std::vector<Range> merged;
    for (const auto& r : ranges) {
        // Ranges that overlap or touch are joined: [0,10) and [10,20) become [0,20).
        if (!merged.empty() && r.begin <= merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else merged.push_back(r);
    }
    return merged;
}

int applyPatches(int fd, const std::vector<FilePatch>& patches, std::uint64_t newLength) {
    // Patches are written in their given order, so where two overlap the later one's bytes remain.
    for (const auto& p : patches)
        if (const int err = writeAllAt(fd, p.offset, p.bytes)) return err;
    // ftruncate also lengthens the file with zero bytes when newLength is larger.
    if (::ftruncate(fd, off_t(newLength)) != 0) return errno;
    return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

Status writeJournaled(JPEG2000_Manage& walker, const std::vector<FilePatch>& patches,
                      std::uint64_t newLength) {
    // The file name is needed to place the journal beside the file.
    if (!walker.is_open() || walker.read_only() || !walker.filename())
        return Status::failure("the file is not open for writing");
    const std::string& path = *walker.filename();
    const int fd = walker.native_handle();
    // Flushed first, so bytes still buffered in the stream reach the file before its old bytes are
    // read through the descriptor.
    walker.filestream().flush();
    const std::uint64_t oldLength = walker.stream_length();

    RollbackJournal journal;
    journal.fileLength = oldLength;
    for (const auto& r : touchedRanges(patches, oldLength, newLength)) {
        JournalRegion region{r.begin, {}};
        if (const int err = readAllAt(fd, r.begin, r.end - r.begin, region.bytes))
            return Status::failure("cannot read the file: " + writeErrorText(err));
        journal.regions.push_back(std::move(region));
    }
    if (const int err = journal.setGuardFrom(fd))
        return Status::failure("cannot read the file: " + writeErrorText(err));

    struct stat st {};
    // The journal gets the file's permissions, or 0600 when fstat fails.
    const unsigned mode = ::fstat(fd, &st) == 0 ? unsigned(st.st_mode) : 0600;
    const std::string journalPath = RollbackJournal::pathFor(path);
    if (const int err = writeJournalFile(journalPath, journal, mode)) {
        // The journal file is not overwritten when one already exists, so an earlier save's old
        // bytes are not lost.
        if (err == EEXIST)
            return Status::failure("the journal of an earlier save, " + journalPath +
                                   ", is still beside the file and cannot be removed; nothing "
                                   "was written");
        return Status::failure("cannot write the journal " + journalPath + ": " +
                               writeErrorText(err) + "; nothing was written");
    }

    const int err = applyPatches(fd, patches, newLength);
    // Done whether or not the write failed, because either way the file's bytes may now differ
    // from the stream's buffer.
    walker.go_to_top_of_file();  // the stream's buffer may hold bytes from before
    if (err) {
        const std::string why = writeErrorText(err);
        // The file is reported as left unchanged only when both the restore and the journal's
        // removal succeed.
        if (journal.restore(fd) == 0 && removeJournalFile(journalPath) == 0)
            return Status::failure(why + "; the file was left as it was");
        return Status::failure(why +
                               "; the file will be put back as it was when it is next "
                               "opened (from " +
                               journalPath + ")");
    }
    if (removeJournalFile(journalPath) != 0) {
        // A journal left behind would take this change back at the next open: take it back now,
        // so the file and the report agree.
        const bool restored = journal.restore(fd) == 0;
        return Status::failure("cannot remove the journal " + journalPath +
                               (restored ? "; the file was left as it was"
                                         : "; the file will be put back as it was when it is "
                                           "next opened"));
    }
    return {};
}

}  // namespace ov
