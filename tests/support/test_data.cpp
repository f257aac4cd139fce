/*
 * Test helpers that find the shared data folder, make a unique temporary folder and read a file
 * whole; the environment variable wins over the compiled-in path even when it names no folder.
 */
#include "support/test_data.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ov::test {

std::string sharedDataDir() {
    if (const char* env = std::getenv("ORDOVIK_SHARED_DATA")) return env;
    std::filesystem::path p = ORDOVIK_SHARED_DATA;
    return std::filesystem::is_directory(p) ? p.string() : std::string();
}

std::string makeTempDir(const std::string& prefix) {
    std::string templ = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp rewrites the trailing XXXXXX in place, hence the writable buffer.
    if (!mkdtemp(templ.data())) throw std::runtime_error("cannot create a temporary folder");
    return templ;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace ov::test
