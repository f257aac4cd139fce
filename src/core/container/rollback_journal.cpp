/*
 * Keeps the rollback journal of an in-place save in a file beside the protected one. encode and
 * decode turn it into a checksummed byte record, setGuardFrom fingerprints an untouched stretch of
 * the file, and restore writes the old bytes back. A saver fills regions, calls setGuardFrom while
 * the file still holds the old bytes, then writeJournalFile before touching the file, and
 * removeJournalFile once the new bytes are synced. An opener calls findJournal, which reads the
 * journal, decodes it, checks its guard and sorts what it found into a state, so that a caller
 * restores only a Valid journal.
 */
#include "container/rollback_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "common/bytes.h"
#include "container/file_io.h"

namespace ov {

namespace {

constexpr char kMagic[4] = {'O', 'V', 'R', 'J'};
constexpr std::uint32_t kVersion = 1;
// Upper bound on the guard's length: the guard ends where the last region starts and reaches back
// at most this far.
constexpr std::uint64_t kGuardBytes = 65536;

std::uint32_t crcOf(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (!bytes.empty()) {
        // zlib takes lengths as uInt, so a longer view is fed in pieces; the running CRC equals
        // that of the whole view.
        const auto n = std::min<std::size_t>(bytes.size(), std::numeric_limits<uInt>::max());
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), uInt(n));
        bytes.remove_prefix(n);
    }
    return std::uint32_t(crc);
}

// Reads big-endian numbers and byte runs; false once the input runs out.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    template <class T>
    bool get(T& v) {
        if (in_.size() < sizeof(T)) return false;
        v = readBigEndian<T>(in_.data());
        in_.remove_prefix(sizeof(T));
        return true;
    }
    bool take(std::uint64_t n, std::string& out) {
        if (in_.size() < n) return false;
        out.assign(in_.substr(0, std::size_t(n)));
        in_.remove_prefix(std::size_t(n));
        return true;
    }
    std::size_t left() const { return in_.size(); }

private:
    std::string_view in_;
};

}  // namespace

// canonical fails when the file or a path part cannot be resolved; the path as given is then used,
// so a journal can still be named.
std::string RollbackJournal::pathFor(const std::string& file) {
    std::error_code ec;
    auto real = std::filesystem::canonical(file, ec);
    return (ec ? file : real.string()) + std::string(suffix);
}

std::string RollbackJournal::encode() const {
    std::string out(kMagic, 4);
    appendBigEndian(out, kVersion);
    appendBigEndian(out, fileLength);
    appendBigEndian(out, guardOffset);
    appendBigEndian(out, guardLength);
    appendBigEndian(out, guardCrc);
    appendBigEndian(out, std::uint32_t(regions.size()));
    for (const auto& r : regions) {
        appendBigEndian(out, r.offset);
        appendBigEndian(out, std::uint64_t(r.bytes.size()));
        out += r.bytes;
    }
    // The CRC covers the magic, the header and all regions, so decode rejects a journal cut short
    // or changed anywhere.
    appendBigEndian(out, crcOf(out));
    return out;
}

std::optional<RollbackJournal> RollbackJournal::decode(std::string_view bytes) {
    // Eight bytes is the smallest input holding the magic and the trailing CRC; an empty journal,
    // as removeJournalFile may leave, fails here.
    if (bytes.size() < 4 + 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) return std::nullopt;
    const auto body = bytes.substr(0, bytes.size() - 4);
    if (readBigEndian<std::uint32_t>(bytes.data() + body.size()) != crcOf(body))
        return std::nullopt;
    Reader in(body.substr(4));
    RollbackJournal j;
    std::uint32_t version = 0, count = 0;
    // Fields are read in encode's order; any short read or any other version makes the whole
    // result none.
    if (!in.get(version) || version != kVersion || !in.get(j.fileLength) ||
        !in.get(j.guardOffset) || !in.get(j.guardLength) || !in.get(j.guardCrc) || !in.get(count))
        return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
        JournalRegion r;
        std::uint64_t length = 0;
        if (!in.get(r.offset) || !in.get(length) || !in.take(length, r.bytes)) return std::nullopt;
        // Old bytes lie inside the old file.
        if (r.offset > j.fileLength || length > j.fileLength - r.offset) return std::nullopt;
        j.regions.push_back(std::move(r));
    }
    // Bytes left after the last region, or a guard reaching outside the old file, also reject it;
    // the subtraction form cannot overflow.
    if (in.left() != 0 || j.guardOffset > j.fileLength ||
        j.guardLength > j.fileLength - j.guardOffset)
        return std::nullopt;
    return j;
}

int RollbackJournal::setGuardFrom(int fd) {
    guardOffset = guardLength = 0;
    guardCrc = crcOf({});
    // With no regions the guard is empty, and guardMatches then holds for any file.
    if (regions.empty()) return 0;
    // Example: regions at 100 (50 bytes) and at 1000 (20 bytes) give end 1000. Only the first ends
    // at or before it, so start is 150 and the guard is bytes 150 to 1000. When end exceeds 64
    // KiB, start is raised to at least end minus 64 KiB.
    std::uint64_t end = regions.front().offset, start = 0;
    for (const auto& r : regions) {
        if (r.offset >= end) end = r.offset;
    }
    for (const auto& r : regions) {
        const std::uint64_t rEnd = r.offset + r.bytes.size();
        if (rEnd <= end) start = std::max(start, rEnd);
    }
    start = std::max(start, end > kGuardBytes ? end - kGuardBytes : 0);
    std::string bytes;
    // guardLength records the bytes actually read, so a short read near the end of the file still
    // gives a guard that matches later.
    if (const int err = readAllAt(fd, start, end - start, bytes)) return err;
    guardOffset = start;
    guardLength = bytes.size();
    guardCrc = crcOf(bytes);
    return 0;
}

bool RollbackJournal::guardMatches(int fd) const {
    std::string bytes;
    return readAllAt(fd, guardOffset, guardLength, bytes) == 0 && bytes.size() == guardLength &&
           crcOf(bytes) == guardCrc;
}

int RollbackJournal::restore(int fd) const {
    // Regions go back before the length is set, so old bytes beyond the current end are written
    // first, and the truncate then removes anything the save appended.
    for (const auto& r : regions)
        if (const int err = writeAllAt(fd, r.offset, r.bytes)) return err;
    if (::ftruncate(fd, off_t(fileLength)) != 0) return errno;
    return ::fsync(fd) == 0 ? 0 : errno;
}

JournalFinding findJournal(const std::string& path, int fd) {
    JournalFinding f;
    const std::string journalPath = RollbackJournal::pathFor(path);
    const int jfd = ::open(journalPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (jfd < 0) {
        // No journal at all is state None, with no message.
        if (errno == ENOENT) return f;
        f.state = JournalFinding::State::Unreadable;
        f.message = journalPath + ": " + std::strerror(errno);
        return f;
    }
    struct stat st {};
    std::string bytes;
    int err = ::fstat(jfd, &st) != 0 ? errno : readAllAt(jfd, 0, std::uint64_t(st.st_size), bytes);
    ::close(jfd);
    if (err) {
        f.state = JournalFinding::State::Unreadable;
        f.message = journalPath + ": " + std::strerror(err);
        return f;
    }
    f.journal = RollbackJournal::decode(bytes);
    if (!f.journal) {
        f.state = JournalFinding::State::Incomplete;
        // Best effort: a journal left cut short is harmless, only untidy.
        if (::unlink(journalPath.c_str()) == 0) (void)syncFolderOf(journalPath);
        return f;
    }
    // The guard is read through the opener's descriptor, so a journal copied or left beside a
    // different file is never applied to this one.
    if (!f.journal->guardMatches(fd)) {
        f.state = JournalFinding::State::Foreign;
        f.message = journalPath + " does not belong to this file";
        f.journal.reset();
        return f;
    }
    f.state = JournalFinding::State::Valid;
    return f;
}

int writeJournalFile(const std::string& journalPath, const RollbackJournal& journal,
                     unsigned mode) {
    const int fd =
        ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode & 0666));
    if (fd < 0) return errno;
    int err = writeAllAt(fd, 0, journal.encode());
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err) err = syncFolderOf(journalPath);
    // Every failure removes the file, so a nonzero result means that no journal is left behind.
    if (err) ::unlink(journalPath.c_str());
    return err;
}

int removeJournalFile(const std::string& journalPath) {
    if (::unlink(journalPath.c_str()) != 0) {
        const int err = errno;
        // A journal that is already gone counts as removed.
        if (err == ENOENT) return 0;
        // An empty journal is ignored by every opener, and emptying needs no right on the folder.
        const int fd = ::open(journalPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return err;
        const int rc = ::fsync(fd) == 0 ? 0 : errno;
        ::close(fd);
        return rc;
    }
    // The save is on disk already; a removal lost in a crash brings the old file back, which
    // is one of the two outcomes a save allows.
    (void)syncFolderOf(journalPath);
    return 0;
}

}  // namespace ov
