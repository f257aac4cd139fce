#include "container/header_box_rewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ext/stdio_filebuf.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <istream>
#include <sstream>
#include <vector>

#include "container/jpeg2000_manage.h"

namespace ov {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUnchanged = "; the file was not changed";

std::string systemError() { return std::strerror(errno); }

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes a rename in the folder durable.
void flushFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename has happened either way; this only hastens it to the disk
    ::close(fd);
}

// Temporary files of rewrites killed before their rename. Their writers held their locks, so a
// file whose lock can be taken is left over; while the old file's lock is held no other rewrite
// of it can be under way anyway.
void removeLeftOvers(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(it->path());
    }
    for (const fs::path& p : found) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(p.c_str());
        ::close(fd);
    }
}

// The new file beside the old one; removed unless it has been renamed over the old one.
struct TempFile {
    int fd = -1;
    std::string path;
    bool renamed = false;

    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!path.empty() && !renamed) ::unlink(path.c_str());
    }
    // Created in the old file's folder with its permissions and room for `size` bytes; false
    // with errno set when it cannot be.
    bool create(const fs::path& old, std::uint64_t size, std::string& problem) {
        const fs::path folder = old.parent_path();
        const std::string prefix = rewriteTempPrefix(old.filename().string());
        removeLeftOvers(folder, prefix);
        std::string name = (folder / (prefix + "XXXXXX")).string();
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            problem = "cannot create a new file beside it: " + systemError();
            return false;
        }
        path = name;
        // Held until the end, so that the next rewrite tells this file from a left-over one.
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::stat(old.c_str(), &st) != 0 ||
            ::fchmod(fd, st.st_mode & 07777) != 0) {
            problem = "cannot give the new file the old one's permissions: " + systemError();
            return false;
        }
        // Only a privileged user can give the file to another owner; others stay its owner.
        [[maybe_unused]] const int owned = ::fchown(fd, st.st_uid, st.st_gid);
        // The space is claimed first, so that a full disk is found before a gigabyte is copied.
        if (::fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP &&
            errno != ENOSYS && errno != EINVAL) {
            problem = "cannot write the new file beside it (" + std::to_string(size) +
                      " bytes): " + systemError();
            return false;
        }
        return true;
    }
};

// Where the old file's header box lies, found under the walker's exclusive lock.
struct HeaderBoxSpan {
    std::uint64_t start = 0, end = 0, fileLength = 0;
};

Result<HeaderBoxSpan> findHeaderBox(JPEG2000_Manage& walker, const fs::path& target) {
    using R = Result<HeaderBoxSpan>;
    if (Status opened = openJp2File(walker, target.string(), OpenFor::Writing); !opened) {
        // The walker names the file; the caller names it as the user gave it.
        std::string why = opened.error();
        if (why.rfind(target.string() + ": ", 0) == 0) why.erase(0, target.string().size() + 2);
        return R::failure(why);
    }
    if (walker.read_only()) {
        struct stat st {};
        const bool writable = ::stat(target.c_str(), &st) == 0 &&
                              (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
                              ::access(target.c_str(), W_OK) == 0;
        return R::failure(writable ? "the file is being used by another program"
                                   : "the file is read-only");
    }
    const auto boxes = walker.get_box_data();
    const auto sxml = std::find_if(boxes.begin(), boxes.end(),
                                   [](const jp2_box_data& b) { return b.box_label == "sxml"; });
    if (sxml == boxes.end())
        return R::failure("a plain JP2 file without header record (no sxml box)");
    HeaderBoxSpan span{sxml->position, std::uint64_t{sxml->position} + sxml->box_length,
                       walker.stream_length()};
    if (sxml->box_length < (sxml->xl_box ? 16u : 8u) || span.end > span.fileLength)
        return R::failure("the sxml box runs past the end of the file");
    return span;
}

// Moves bytes into the new file: the kernel copies them (as cp does) where it can, otherwise
// they pass through one bounded buffer; progress is told after every piece.
struct ByteCopier {
    JPEG2000_Manage& walker;
    int out;
    const RewriteOptions& options;
    std::uint64_t total;
    int source = -1;
    std::uint64_t done = 0;
    std::vector<char> buffer;
    std::string problem;

    ByteCopier(JPEG2000_Manage& w, int o, const RewriteOptions& opts, std::uint64_t t)
        : walker(w), out(o), options(opts), total(t) {
        auto* file = dynamic_cast<__gnu_cxx::stdio_filebuf<char>*>(walker.filestream().rdbuf());
        if (options.kernelCopy && file) source = file->fd();
    }

    bool advance(std::uint64_t n) {
        done += n;
        if (options.progress && !options.progress(done, total)) problem = "cancelled";
        return problem.empty();
    }
    bool write(const std::string& bytes) {
        if (writeAll(out, bytes.data(), bytes.size())) return advance(bytes.size());
        problem = "cannot write the new file beside it: " + systemError();
        return false;
    }
    // Bytes [from, to) of the old file.
    bool copy(std::uint64_t from, std::uint64_t to) {
        const std::size_t piece = std::max<std::size_t>(1, options.chunkBytes);
        while (from < to) {
            const std::uint64_t n = std::min<std::uint64_t>(piece, to - from);
            std::uint64_t moved = 0;
            if (source >= 0) {
                off_t at = static_cast<off_t>(from);
                const ssize_t got =
                    ::copy_file_range(source, &at, out, nullptr, static_cast<std::size_t>(n), 0);
                if (got < 0 &&
                    (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                    source = -1;  // not between these files: through the buffer instead
                    continue;
                }
                if (got <= 0) {
                    problem = got == 0 ? std::string("cannot read it")
                                       : "cannot write the new file beside it: " + systemError();
                    return false;
                }
                moved = static_cast<std::uint64_t>(got);
            } else if (!throughBuffer(from, static_cast<std::size_t>(n))) {
                return false;
            } else {
                moved = n;
            }
            from += moved;
            if (!advance(moved)) return false;
        }
        return true;
    }
    bool throughBuffer(std::uint64_t from, std::size_t n) {
        if (buffer.size() < n) buffer.resize(n);
        std::istream& in = walker.filestream();
        in.clear();
        in.seekg(static_cast<std::streamoff>(from));
        if (!in.read(buffer.data(), static_cast<std::streamsize>(n))) {
            problem = "cannot read it";
            return false;
        }
        if (!writeAll(out, buffer.data(), n)) {
            problem = "cannot write the new file beside it: " + systemError();
            return false;
        }
        return true;
    }
};

}  // namespace

std::string rewriteTempPrefix(const std::string& fileName) {
    return "." + fileName + ".ordovik-rewrite-";
}

Status rewriteHeaderBox(const std::string& path, const JPEG2000_SEGY& record,
                        const RewriteOptions& options) {
    auto fail = [&](const std::string& why) {
        return Status::failure(path + ": " + why + kUnchanged);
    };
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    if (ec == std::errc::no_such_file_or_directory) return Status::failure(path + ": no such file");
    if (ec) return fail("cannot be opened: " + ec.message());

    // The walker's exclusive lock keeps every other writer of the file out until the end.
    JPEG2000_Manage walker;
    const auto span = findHeaderBox(walker, target);
    if (!span) return fail(span.error());
    std::ostringstream box;
    if (!walker.write_compressed_xml_box(record, "sxml", box))
        return fail("the header record is too large for a box");
    const std::string newBox = std::move(box).str();
    const std::uint64_t total = span->start + newBox.size() + (span->fileLength - span->end);
    if (total >= maxOrdovikFileBytes) return fail("the new file would be 4 GiB or larger");

    TempFile temp;
    std::string problem;
    if (!temp.create(target, total, problem)) return fail(problem);
    ByteCopier bytes(walker, temp.fd, options, total);
    if (!bytes.copy(0, span->start) || !bytes.write(newBox) ||
        !bytes.copy(span->end, span->fileLength))
        return fail(bytes.problem);
    if (::fsync(temp.fd) != 0) return fail("cannot flush the new file to disk: " + systemError());
    if (::rename(temp.path.c_str(), target.c_str()) != 0)
        return fail("cannot put the new file in place: " + systemError());
    temp.renamed = true;
    flushFolder(target.parent_path());
    return Status();
}

}  // namespace ov
