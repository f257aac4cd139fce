#pragma once
// The fuzz targets read their input the way users' files arrive: as a file. One scratch file
// per process is rewritten for every input and removed at exit.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ov::fuzz {

// `name` tells the targets' files apart; in memory where there is a tmpfs.
inline const std::string& scratchFile(const char* name) {
    static const std::string path = [name] {
        const std::string dir = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string templ = dir + "/ordovik-fuzz-" + name + "-XXXXXX";
        const int fd = mkstemp(templ.data());
        if (fd < 0) std::abort();
        close(fd);
        return templ;
    }();
    static const bool removeAtExit = (std::atexit([] { unlink(path.c_str()); }), true);
    (void)removeAtExit;
    return path;
}

// Writes the input to the scratch file and returns its path.
inline const std::string& writeScratchFile(const char* name, const std::uint8_t* data,
                                           std::size_t size) {
    const std::string& path = scratchFile(name);
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += std::size_t(n);
    }
    close(fd);
    return path;
}

}  // namespace ov::fuzz
