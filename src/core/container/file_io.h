#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ov {

// Unbuffered positioned reads and writes on a file descriptor, for the writes that must be on
// disk in a known order (the rollback journal and the saves it protects). Each answers 0 or
// the errno of the failure.
int writeAllAt(int fd, std::uint64_t offset, std::string_view bytes);
// Reads up to `length` bytes at `offset` into `out` (fewer at the end of the file).
int readAllAt(int fd, std::uint64_t offset, std::uint64_t length, std::string& out);
// fsync of the folder that holds `path`, so that a file created, renamed or removed in it stays
// so after a crash.
int syncFolderOf(const std::string& path);

// The reason of a failed write in the words a user needs ("the disk is full", ...).
std::string writeErrorText(int error);

}  // namespace ov
