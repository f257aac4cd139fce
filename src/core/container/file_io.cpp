/*
 * Wraps pread and pwrite so that a whole range is read or written despite short transfers and
 * interrupted calls, fsyncs the folder holding a path, and turns write errnos into user wording;
 * each I/O call answers 0 or an errno.
 */
#include "container/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace ov {

int writeAllAt(int fd, std::uint64_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A zero-byte write would loop forever, so it is reported as EIO.
        if (n == 0) return EIO;
        bytes.remove_prefix(std::size_t(n));
        offset += std::uint64_t(n);
    }
    return 0;
}

int readAllAt(int fd, std::uint64_t offset, std::uint64_t length, std::string& out) {
    out.resize(std::size_t(length));
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + got, out.size() - got, off_t(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            out.resize(got);
            return errno;
        }
        // End of file stops the read without error: asking 100 bytes at offset 950 of a 1000-byte
        // file leaves 50 bytes in out and answers 0.
        if (n == 0) break;
        got += std::size_t(n);
    }
    out.resize(got);
    return 0;
}

int syncFolderOf(const std::string& path) {
    auto folder = std::filesystem::path(path).parent_path();
    // A bare name such as "a.jp2" has an empty parent, so the current folder is synced.
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot sync a folder; their entries are then as safe as they get.
    return rc == EINVAL ? 0 : rc;
}

std::string writeErrorText(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EROFS:
        return "the disk is mounted read-only";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EFBIG:
        return "the file would be larger than the file system allows";
    default:
        return std::strerror(error);
    }
}

}  // namespace ov
