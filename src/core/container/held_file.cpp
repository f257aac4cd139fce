/*
 * Keeps one read-only descriptor to a file, together with the device, inode, size and nanosecond
 * modification time taken from it. Reads can then go through the same open file, and unchanged()
 * can compare the path's present state with that record. reopen gives a second descriptor to the
 * same inode through /proc/self/fd and copies the recorded state instead of taking it again.
 * lockShared and unlock wrap flock with a nesting count and a bounded, polling wait while another
 * holder blocks the shared lock. accept retakes the record after the program's own write.
 */
#include "container/held_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace ov {

namespace {

// How long a read waits for a writer to let go of the file: saves take a fraction of this.
constexpr auto writerWait = std::chrono::seconds(3);

}  // namespace

Result<std::unique_ptr<HeldFile>> HeldFile::open(const std::string& path) {
    using R = Result<std::unique_ptr<HeldFile>>;
    // O_CLOEXEC keeps the descriptor from being inherited across an exec in child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing component and a component that is not a directory both count as no such file.
        if (errno == ENOENT || errno == ENOTDIR) return R::failure(path + ": no such file");
        return R::failure(path + ": cannot be opened: " + std::strerror(errno));
    }
    // Plain new because the constructor is private. From here on, an early return closes the
    // descriptor through the destructor.
    std::unique_ptr<HeldFile> f(new HeldFile);
    f->fd_ = fd;
    f->path_ = path;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return R::failure(path + ": cannot be opened: " + std::strerror(errno));
    // Directories, devices and pipes are refused, so size and modification time mean what
    // unchanged() assumes.
    if (!S_ISREG(st.st_mode)) return R::failure(path + ": cannot be opened: not a regular file");
    f->accept();
    return f;
}

Result<std::unique_ptr<HeldFile>> HeldFile::reopen() const {
    using R = Result<std::unique_ptr<HeldFile>>;
    // Through the descriptor, not the path: the path may name another file by now. A second
    // open file description, so that its shared lock is its own (flock counts per description).
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return R::failure(path_ + ": cannot be opened: " + std::strerror(errno));
    std::unique_ptr<HeldFile> f(new HeldFile);
    f->fd_ = fd;
    f->path_ = path_;
    struct stat st {};
    // The identity check refuses a second descriptor that reaches anything but the held inode.
    if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != device_ ||
        static_cast<std::uint64_t>(st.st_ino) != inode_)
        return R::failure(path_ + ": cannot be opened a second time");
    // The state is copied rather than read from the new descriptor; locks_ starts at zero, so the
    // new object's locks are its own.
    f->size_ = size_;
    f->device_ = device_;
    f->inode_ = inode_;
    f->modifiedSeconds_ = modifiedSeconds_;
    f->modifiedNanoseconds_ = modifiedNanoseconds_;
    return f;
}

HeldFile::~HeldFile() {
    if (fd_ >= 0) ::close(fd_);  // the lock goes with it
}

Status HeldFile::lockShared() {
    // Only the first of nested calls takes flock: after two lockShared calls, one unlock keeps the
    // lock and the second releases it.
    if (locks_++ > 0) return {};
    const auto until = std::chrono::steady_clock::now() + writerWait;
    for (;;) {
        // Non-blocking, so the wait can be bounded; polling every 20 ms gives about 150 tries
        // within writerWait.
        if (::flock(fd_, LOCK_SH | LOCK_NB) == 0) return {};
        // EINTR is retried like a held lock; any other error fails at once.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            // Reset because nothing is held, so an unlock after a failed lockShared does nothing.
            locks_ = 0;
            return Status::failure(path_ + ": cannot be read now: " + std::strerror(errno));
        }
        if (std::chrono::steady_clock::now() >= until) {
            locks_ = 0;
            return Status::failure(path_ +
                                   ": cannot be read now: the file is being written by another "
                                   "process");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void HeldFile::unlock() {
    // Calling unlock without a lock is a no-op; flock is released only when the count reaches
    // zero.
    if (locks_ > 0 && --locks_ == 0) ::flock(fd_, LOCK_UN);
}

Status HeldFile::unchanged() const {
    struct stat atPath {};
    // The path is checked with stat, so it sees what now lies there; the descriptor is checked
    // with fstat, so it sees the held file's own changes.
    if (::stat(path_.c_str(), &atPath) != 0) return Status::failure(path_ + ": the file is gone");
    if (static_cast<std::uint64_t>(atPath.st_dev) != device_ ||
        static_cast<std::uint64_t>(atPath.st_ino) != inode_)
        return Status::failure(path_ + ": the file was replaced by another file");
    struct stat held {};
    // Size and the full seconds and nanoseconds of the modification time must all match.
    if (::fstat(fd_, &held) != 0 || static_cast<std::uint64_t>(held.st_size) != size_ ||
        held.st_mtim.tv_sec != modifiedSeconds_ || held.st_mtim.tv_nsec != modifiedNanoseconds_)
        return Status::failure(path_ + ": the file was changed by another program");
    return {};
}

void HeldFile::accept() {
    struct stat st {};
    // If fstat fails, the old record is kept without a report.
    if (::fstat(fd_, &st) != 0) return;
    size_ = static_cast<std::uint64_t>(st.st_size);
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
    modifiedSeconds_ = st.st_mtim.tv_sec;
    modifiedNanoseconds_ = st.st_mtim.tv_nsec;
}

}  // namespace ov
