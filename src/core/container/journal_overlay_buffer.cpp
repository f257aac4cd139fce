/*
 * Presents a file as its rollback journal records it: bytes inside journal regions come from the
 * journal, the rest from the descriptor through readAllAt, and the length is the journal's
 * fileLength. underflow refills a 64 KiB buffer at the current position and splits each fill at
 * region edges. A seek only records the new position and empties the buffer, so the next read
 * refills from there.
 */
#include "container/journal_overlay_buffer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "container/file_io.h"

namespace ov {

JournalOverlayBuffer::JournalOverlayBuffer(int fd, RollbackJournal journal)
    : fd_(fd), journal_(std::move(journal)), buffer_(1 << 16) {
    // Sorted by offset, so the scan in underflow can stop at the first region beyond the position.
    std::sort(journal_.regions.begin(), journal_.regions.end(),
              [](const auto& a, const auto& b) { return a.offset < b.offset; });
    // An empty get area, so the first read calls underflow at position 0.
    setg(buffer_.data(), buffer_.data(), buffer_.data());
}

std::uint64_t JournalOverlayBuffer::position() const {
    return bufferStart_ + std::uint64_t(gptr() - eback());
}

JournalOverlayBuffer::int_type JournalOverlayBuffer::underflow() {
    const std::uint64_t at = position();
    const std::uint64_t end = journal_.fileLength;
    // Past the journal's length reads as end of file, even where the file itself is longer.
    if (at >= end) return traits_type::eof();
    std::size_t filled = 0;
    // Capped by what is left: 100 bytes before the end, want is 100.
    const std::size_t want = std::size_t(std::min<std::uint64_t>(buffer_.size(), end - at));
    while (filled < want) {
        const std::uint64_t here = at + filled;
        // The region holding `here`, or the next one after it.
        const JournalRegion* inside = nullptr;
        std::uint64_t nextRegion = end;
        for (const auto& r : journal_.regions) {
            if (here >= r.offset && here < r.offset + r.bytes.size()) {
                inside = &r;
                break;
            }
            if (r.offset > here) {
                // Relies on the sort: the first region past `here` is the nearest one, and
                // nextRegion stays at `end` when there is none.
                nextRegion = std::min(nextRegion, r.offset);
                break;
            }
        }
        if (inside) {
            const std::size_t n = std::min<std::size_t>(
                want - filled, std::size_t(inside->offset + inside->bytes.size() - here));
            std::memcpy(buffer_.data() + filled, inside->bytes.data() + (here - inside->offset), n);
            filled += n;
            continue;
        }
        // File bytes are read only up to where the next region begins, so the journal's bytes win
        // there.
        const std::uint64_t n = std::min<std::uint64_t>(want - filled, nextRegion - here);
        std::string bytes;
        // On a read error or empty read, the fill stops and whatever was filled is still served.
        if (readAllAt(fd_, here, n, bytes) != 0 || bytes.empty()) break;
        std::memcpy(buffer_.data() + filled, bytes.data(), bytes.size());
        filled += bytes.size();
        if (bytes.size() < n) break;  // the file is shorter than it should be: stop there
    }
    bufferStart_ = at;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + filled);
    // to_int_type keeps a byte such as 0xFF from comparing equal to eof.
    return filled ? traits_type::to_int_type(buffer_[0]) : traits_type::eof();
}

JournalOverlayBuffer::pos_type JournalOverlayBuffer::seekoff(off_type off,
                                                             std::ios_base::seekdir dir,
                                                             std::ios_base::openmode which) {
    // Seeks on the output side are refused, since the buffer only reads.
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    std::int64_t base = 0;
    if (dir == std::ios_base::cur) base = std::int64_t(position());
    else if (dir == std::ios_base::end) base = std::int64_t(journal_.fileLength);
    // Positions past the end are accepted; underflow then returns eof.
    return seekpos(pos_type(base + off), which);
}

JournalOverlayBuffer::pos_type JournalOverlayBuffer::seekpos(pos_type pos,
                                                             std::ios_base::openmode which) {
    if (!(which & std::ios_base::in) || off_type(pos) < 0) return pos_type(off_type(-1));
    bufferStart_ = std::uint64_t(off_type(pos));
    // The buffer is emptied even when the target lies inside it, so the next read refills.
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    return pos;
}

}  // namespace ov
