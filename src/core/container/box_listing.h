#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "container/jp2_box_data.h"

namespace ov {

// The top-level boxes of a file as the walker lists them, checked for what makes a file
// unreadable as JP2: no signature box, a damaged signature, a box running past the end, a header
// that cannot be read. `ordovik boxes` prints it; tests and the fuzzer drive it directly.
class BoxListing {
public:
    // Fails only when the file cannot be opened; a damaged file gives a listing with problems.
    static Result<BoxListing> read(const std::string& path);

    std::uint64_t file_length = 0;
    // The boxes whose headers could be read, in file order (none for a file that is not JP2).
    std::vector<jp2_box_data> boxes;
    // Why the file is not a JP2 file or cannot be walked to its end; empty when all is well.
    std::vector<std::string> problems;

    bool ok() const { return problems.empty(); }
    // One line per box: offset, length, quoted type, flags (see `ordovik boxes --help`).
    std::string toText() const;
    static std::string columnHeader();
    static std::string formatBox(const jp2_box_data& box);
    // The type in double quotes; bytes outside printable ASCII, '"' and '\' become \xHH.
    static std::string quoteType(const std::array<unsigned char, 4>& type);
};

}  // namespace ov
