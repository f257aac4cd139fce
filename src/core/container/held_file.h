#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"
#include "common/status.h"

namespace ov {

// A file held open by a reader for as long as it reads it (a viewer's life, a batch): every
// read goes through the one descriptor, so a file renamed over or removed meanwhile is still
// read whole and alike, never half one line and half another. What happened at the path since
// is told apart, so that the reader can stop or reload with a message.
class HeldFile {
public:
    // Opens the file for reading. Texts as every reader's: "PATH: no such file",
    // "PATH: cannot be opened: REASON".
    static Result<std::unique_ptr<HeldFile>> open(const std::string& path);
    // The same file as this one (even when another has since been renamed over its path), open
    // a second time: its own locks, for reads on another thread. Identity and size as this
    // one's, so that unchanged() tells the same.
    Result<std::unique_ptr<HeldFile>> reopen() const;
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Size when opened (or last accepted).
    std::uint64_t size() const { return size_; }

    // The shared lock for a read: writers wait, readers do not. A writer that holds the file is
    // waited for a moment; then "PATH: cannot be read now: the file is being written by another process".
    // Nested calls are counted; the lock goes with the last unlock.
    Status lockShared();
    void unlock();

    // Whether the file at the path is still the one held, as it was:
    //   "PATH: the file is gone"
    //   "PATH: the file was replaced by another file"
    //   "PATH: the file was changed by another program"   (its size or time of modification)
    Status unchanged() const;
    // Takes the file as it now is (after a write of our own to it).
    void accept();

private:
    HeldFile() = default;
    int fd_ = -1;
    std::string path_;
    std::uint64_t size_ = 0;
    std::uint64_t device_ = 0, inode_ = 0;
    std::int64_t modifiedSeconds_ = 0, modifiedNanoseconds_ = 0;
    int locks_ = 0;
};

}  // namespace ov
