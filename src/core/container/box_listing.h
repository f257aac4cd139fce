#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "container/jp2_box_data.h"

namespace ov {

class JPEG2000_Manage;

// The top-level boxes of a file as the walker lists them, checked for what makes a file
// unreadable as JP2: no signature box, a damaged signature, a box running past the end, a header
// that cannot be read. `ordovik boxes` prints it; tests and the fuzzer drive it directly.
class BoxListing {
public:
    // Fails only when the file cannot be opened; a damaged file gives a listing with problems.
    static Result<BoxListing> read(const std::string& path);
    // The listing of a file open in a walker (whose stream it moves).
    static BoxListing of(JPEG2000_Manage& walker);

    std::uint64_t file_length = 0;
    // The boxes whose headers could be read, in file order (none for a file that is not JP2).
    std::vector<jp2_box_data> boxes;
    // Why the file is not a JP2 file or cannot be walked to its end; empty when all is well.
    std::vector<std::string> problems;

    bool ok() const { return problems.empty(); }
    // Position of the first box of that type; none when the listing has none.
    std::optional<std::uint32_t> firstBox(std::string_view type) const;
    // For a file with more than one box of the type, which the program's readers take and
    // which they leave: "the file has two sxml boxes (at offsets 6592 and 9100); the first is
    // used". None for one box or none.
    std::optional<std::string> repeatedBoxWarning(std::string_view type) const;
    // One line per box: offset, length, quoted type, flags (see `ordovik boxes --help`).
    std::string toText() const;
    static std::string columnHeader();
    static std::string formatBox(const jp2_box_data& box);
    // The type in double quotes; bytes outside printable ASCII, '"' and '\' become \xHH.
    static std::string quoteType(const std::array<unsigned char, 4>& type);
};

}  // namespace ov
