#include "container/jpeg2000_manage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ext/stdio_filebuf.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <stdexcept>

#include "common/bytes.h"
#include "container/journal_overlay_buffer.h"
#include "container/rollback_journal.h"

namespace ov {

namespace {

void writeBigEndian32(std::ostream& out, std::uint32_t v) {
    char b[4];
    writeBigEndian(b, v);
    out.write(b, 4);
}

// Length of any seekable stream; the read position is kept. -1 when the stream cannot seek.
std::int64_t lengthOf(std::istream& s) {
    s.clear();
    const auto here = s.tellg();
    if (here == std::streampos(-1)) return -1;
    s.seekg(0, std::ios::end);
    const auto end = s.tellg();
    s.seekg(here);
    return end == std::streampos(-1) ? -1 : std::int64_t(end);
}

std::string cannotOpen(const std::string& path, const std::string& reason) {
    return path + ": cannot be opened: " + reason;
}

constexpr const char* kBeingWritten = "the file is being written by another process";

std::string errnoText(const std::string& path) { return cannotOpen(path, std::strerror(errno)); }

// True when the open file is the one the path names now (or the path names nothing).
bool isFileAtPath(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return true;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Puts back the old bytes of an interrupted save, when the exclusive lock can be had at once.
void restoreUnderExclusiveLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && isFileAtPath(fd, path)) {
        const auto journal = findJournal(path, fd);
        if (journal.state == JournalFinding::State::Valid && journal.journal->restore(fd) == 0)
            (void)removeJournalFile(RollbackJournal::pathFor(path));
    }
    ::close(fd);
}

}  // namespace

struct JPEG2000_Manage::Impl {
    int fd = -1;
    // Owns the descriptor, except in place of an overlay (then fd is closed by close()).
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer;
    std::unique_ptr<JournalOverlayBuffer> overlay;
    std::unique_ptr<std::iostream> stream;
};

JPEG2000_Manage::JPEG2000_Manage() : impl_(std::make_unique<Impl>()) {}

JPEG2000_Manage::~JPEG2000_Manage() { close(); }

std::iostream& JPEG2000_Manage::filestream() {
    if (!input_file_is_open) throw std::logic_error("the box walker is not open");
    return *impl_->stream;
}

std::array<unsigned char, 4> JPEG2000_Manage::last_box_type() const {
    return {type_bytes_[0], type_bytes_[1], type_bytes_[2], type_bytes_[3]};
}

bool JPEG2000_Manage::open(const std::string& path) { return openFile(path, true); }

bool JPEG2000_Manage::openForReading(const std::string& path) { return openFile(path, false); }

bool JPEG2000_Manage::openFile(const std::string& path, bool forWriting) {
    close();
    last_error_.clear();
    box_length_ = 0xFFFFFFFFu;  // no header read yet
    xl_box_ = false;
    zero_length_box_ = false;
    if (path.empty()) return false;
    filename_ = path;

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        last_error_ = errnoText(path);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        last_error_ = cannotOpen(path, "not a regular file");
        return false;
    }

    // A file without write permission is the read-only attribute's counterpart; the mode bits
    // count too, so that a privileged user does not write a file marked read-only.
    int fd = -1;
    int attempts = 0;
    bool restoreTried = false;
retry:
    const bool writable =
        ::access(path.c_str(), W_OK) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    read_only_ = !forWriting || !writable;
    if (!read_only_) {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
        // Held by another walker (or not writable after all): read it shared, as the
        // exclusive open's fallback.
        read_only_ = fd < 0;
    }
    if (read_only_) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            last_error_ = errnoText(path);
            return false;
        }
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            last_error_ = busy ? cannotOpen(path, kBeingWritten) : errnoText(path);
            ::close(fd);
            return false;
        }
    }
    // A rewrite of the header box renames a new file over the path while it holds the old
    // file's lock: a lock won on a file replaced meanwhile guards nothing, so the file now at
    // the path is opened instead.
    if (!isFileAtPath(fd, path) && ++attempts < 8) {
        ::close(fd);
        if (::stat(path.c_str(), &st) == 0) goto retry;
        last_error_ = errnoText(path);
        return false;
    }

    // A save that stopped half way left its journal: the old bytes go back before anyone reads.
    const auto journal = findJournal(path, fd);
    if (journal.state == JournalFinding::State::Unreadable) {
        last_error_ = cannotOpen(
            path, "a save was interrupted and its journal cannot be read: " + journal.message);
        ::close(fd);
        return false;
    }
    std::unique_ptr<JournalOverlayBuffer> overlay;
    if (journal.state == JournalFinding::State::Valid && !forWriting && writable && !restoreTried) {
        // A reader mends the file as a writer would when nobody else has it open; otherwise
        // (other readers hold it) it reads it as if mended, below.
        restoreTried = true;
        ::close(fd);
        restoreUnderExclusiveLock(path);
        if (::stat(path.c_str(), &st) == 0) goto retry;
        last_error_ = errnoText(path);
        return false;
    }
    if (journal.state == JournalFinding::State::Valid) {
        if (read_only_ || journal.journal->restore(fd) != 0) {
            // The file cannot be mended now: it reads as if it were.
            overlay = std::make_unique<JournalOverlayBuffer>(fd, *journal.journal);
            if (!read_only_) (void)::flock(fd, LOCK_SH);
            read_only_ = true;
        } else {
            (void)removeJournalFile(RollbackJournal::pathFor(path));
        }
    }

    if (::fstat(fd, &st) != 0) {
        last_error_ = errnoText(path);
        ::close(fd);
        return false;
    }
    if (overlay) st.st_size = off_t(overlay->length());
    if (std::uint64_t(st.st_size) >= maxOrdovikFileBytes) {
        last_error_ = cannotOpen(path,
                                 "the file is 4 GiB or larger; box positions and lengths are "
                                 "32-bit, so it cannot be read as an Ordovik file");
        ::close(fd);
        return false;
    }

    if (overlay) {
        impl_->overlay = std::move(overlay);
        impl_->stream = std::make_unique<std::iostream>(impl_->overlay.get());
    } else {
        const auto mode = read_only_ ? std::ios::in | std::ios::binary
                                     : std::ios::in | std::ios::out | std::ios::binary;
        auto buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, mode, 1 << 16);
        if (!buffer->is_open()) {
            last_error_ = cannotOpen(path, "no stream can be made over the file");
            ::close(fd);  // the buffer did not take the descriptor
            return false;
        }
        impl_->buffer = std::move(buffer);
        impl_->stream = std::make_unique<std::iostream>(impl_->buffer.get());
    }
    impl_->fd = fd;
    input_file_is_open = true;
    return true;
}

bool JPEG2000_Manage::close() {
    if (impl_->stream) impl_->stream->flush();
    impl_->stream.reset();
    impl_->buffer.reset();  // closes the descriptor and with it the lock
    if (impl_->overlay) {
        impl_->overlay.reset();
        ::close(impl_->fd);
    }
    impl_->fd = -1;
    input_file_is_open = false;
    return true;
}

bool JPEG2000_Manage::is_valid_jp2() {
    if (!input_file_is_open) return false;
    go_to_top_of_file();
    const auto label = get_next_box_header(filestream());
    if (!label || *label != "jP  ") return false;
    go_to_top_of_file();
    return true;
}

std::optional<std::string> JPEG2000_Manage::get_next_box_header(std::iostream& stream) {
    stream.clear();
    const std::int64_t start = stream.tellg();
    const std::int64_t length = lengthOf(stream);
    if (start < 0 || length < 0 || start >= length) return std::nullopt;

    // A header cut short by the end of the stream is no header; the stream is left at the end and
    // box_length tells how many bytes were left over.
    auto cutShort = [&]() -> std::optional<std::string> {
        stream.clear();
        stream.seekg(length);
        box_length_ = std::uint32_t(std::min<std::int64_t>(length - start, 0xFFFFFFFF));
        xl_box_ = false;
        zero_length_box_ = false;
        return std::nullopt;
    };

    unsigned char header[8];
    if (!stream.read(reinterpret_cast<char*>(header), 8)) return cutShort();
    box_length_ = readBigEndian<std::uint32_t>(header);
    zero_length_box_ = false;
    if (box_length_ == 0) {
        zero_length_box_ = true;
        box_length_ = std::uint32_t(std::min<std::int64_t>(length - start, 0xFFFFFFFF));
    }
    std::memcpy(type_bytes_, header + 4, 4);
    xl_box_ = false;
    if (!zero_length_box_ && box_length_ == 1) {
        xl_box_ = true;
        if (!stream.read(reinterpret_cast<char*>(xl_bytes_), 8)) return cutShort();
        if (xl_bytes_[0] | xl_bytes_[1] | xl_bytes_[2] | xl_bytes_[3]) return std::nullopt;
        box_length_ = readBigEndian<std::uint32_t>(xl_bytes_ + 4);
    }
    const auto* end = static_cast<const unsigned char*>(std::memchr(type_bytes_, 0, 4));
    return std::string(reinterpret_cast<const char*>(type_bytes_),
                       end ? std::size_t(end - type_bytes_) : 4);
}

bool JPEG2000_Manage::skip_box_contents(std::iostream& stream) {
    stream.clear();
    const std::int64_t here = stream.tellg();
    const std::int64_t length = lengthOf(stream);
    if (here < 0 || length < 0) return false;
    const std::uint32_t headerSize = xl_box_ ? 16 : 8;
    // In 64 bits: a length that would wrap around 32 bits, or one shorter than its own header,
    // must not move the stream backwards (a walk would never end).
    const std::int64_t end = here + std::int64_t(box_length_) - headerSize;
    if (box_length_ < headerSize || end >= length) {
        stream.seekg(length);
        return false;
    }
    stream.seekg(end);
    return true;
}

void JPEG2000_Manage::go_to_top_of_file() {
    if (!input_file_is_open) return;
    filestream().clear();
    filestream().seekg(0);
}

bool JPEG2000_Manage::find_box(std::string_view box_label) {
    if (!input_file_is_open) return false;
    if (!is_valid_jp2()) return false;
    auto& s = filestream();
    const std::int64_t length = lengthOf(s);
    auto label = get_next_box_header(s);
    while (label) {
        if (*label == box_label) {
            go_to_top_of_file();
            return true;
        }
        if (!skip_box_contents(s)) break;  // at the end: no further header
        if (std::int64_t(s.tellg()) == length - 1) {
            go_to_top_of_file();
            return false;
        }
        label = get_next_box_header(s);
    }
    // An unreadable extended length leaves the stream inside the file; the search ends at the end.
    s.clear();
    s.seekg(length);
    return false;
}

std::vector<jp2_box_data> JPEG2000_Manage::get_box_data() {
    std::vector<jp2_box_data> boxes;
    if (!input_file_is_open) return boxes;
    auto& s = filestream();
    go_to_top_of_file();
    const std::int64_t length = lengthOf(s);
    for (std::int64_t at = s.tellg(); at >= 0 && at < length; at = s.tellg()) {
        jp2_box_data box;
        box.position = std::uint32_t(s.tellg());
        const auto label = get_next_box_header(s);
        box.box_label = label;
        box.box_length = box_length_;
        box.xl_box = xl_box_;
        box.zero_length_box = zero_length_box_;
        box.type_bytes = last_box_type();
        boxes.push_back(box);
        if (!label) {
            // Past an unreadable header the next box's start is unknown: the listing ends here.
            s.clear();
            s.seekg(length);
            break;
        }
        if (!skip_box_contents(s)) break;  // the box reaches the end of the file
    }
    return boxes;
}

bool JPEG2000_Manage::copy_box(std::iostream& input_stream, std::ostream& output_stream) {
    input_stream.clear();
    const auto start = input_stream.tellg();
    if (!get_next_box_header(input_stream)) {
        input_stream.clear();
        input_stream.seekg(start);
        return false;
    }
    input_stream.seekg(start);  // back over the header: the copy includes it
    std::uint64_t remaining = box_length_;
    const std::size_t bufferSize = std::max<std::size_t>(copy_buffer_size, 1);
    std::vector<char> buffer(std::size_t(std::min<std::uint64_t>(remaining, bufferSize)));
    while (remaining > 0) {
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(remaining, buffer.size()));
        input_stream.read(buffer.data(), std::streamsize(chunk));
        const auto got = std::size_t(input_stream.gcount());
        output_stream.write(buffer.data(), std::streamsize(got));
        if (got < chunk || !output_stream) return false;
        remaining -= chunk;
    }
    return true;
}

bool JPEG2000_Manage::fix_zero_length_box() {
    if (!input_file_is_open) return false;
    const auto boxes = get_box_data();
    if (boxes.empty()) return true;
    const auto& last = boxes.back();
    auto& s = filestream();
    s.clear();
    s.seekp(last.position);
    if (!last.zero_length_box) return true;
    if (read_only_) return false;
    writeBigEndian32(s, last.box_length);
    s.flush();
    return bool(s);
}

int JPEG2000_Manage::native_handle() const { return input_file_is_open ? impl_->fd : -1; }

std::uint64_t JPEG2000_Manage::stream_length() {
    if (!input_file_is_open) return 0;
    if (impl_->overlay) return impl_->overlay->length();
    filestream().flush();
    struct stat st {};
    if (::fstat(impl_->fd, &st) != 0) return 0;
    return std::uint64_t(st.st_size);
}

bool JPEG2000_Manage::truncate(std::uint64_t length) {
    if (!input_file_is_open || read_only_) return false;
    auto& s = filestream();
    s.clear();
    const std::int64_t here = s.tellp();
    s.flush();
    if (!s || ::ftruncate(impl_->fd, off_t(length)) != 0) return false;
    // Re-seek so the stream's buffer forgets bytes that are no longer in the file.
    s.seekp(std::min<std::int64_t>(here < 0 ? 0 : here, std::int64_t(length)));
    return bool(s);
}

void JPEG2000_Manage::Write_Box_Header_to_MemoryStream(std::string_view box_label, std::ostream& bw,
                                                       std::string_view ms) {
    if (ms.size() > 0xFFFFFFFFull - 8)
        throw std::length_error("box contents too long for a 32-bit box length");
    writeBigEndian32(bw, std::uint32_t(ms.size() + 8));
    // Types are four bytes; a shorter label is padded with zero bytes, which end the type text.
    char type[4] = {};
    std::memcpy(type, box_label.data(), std::min<std::size_t>(box_label.size(), 4));
    bw.write(type, 4);
}

Status openBoxFile(JPEG2000_Manage& walker, const std::string& path, OpenFor purpose) {
    if (purpose == OpenFor::Writing ? walker.open(path) : walker.openForReading(path)) return {};
    return Status::failure(walker.last_error().empty() ? path + ": no such file"
                                                       : walker.last_error());
}

Status openJp2File(JPEG2000_Manage& walker, const std::string& path, OpenFor purpose) {
    if (auto opened = openBoxFile(walker, path, purpose); !opened) return opened;
    if (walker.is_valid_jp2()) return {};
    walker.close();
    return Status::failure(path + ": not a JP2 file");
}

}  // namespace ov
