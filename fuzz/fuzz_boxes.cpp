// Arbitrary bytes as a file: the box listing and the walker's searches must end, never crash,
// and agree with each other.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "container/box_listing.h"
#include "container/jpeg2000_manage.h"
#include "fuzz_file.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ov::fuzz::writeScratchFile("boxes", data, size);

    const auto listing = ov::BoxListing::read(path);
    check(bool(listing));
    const std::string text = listing->toText();
    check(!text.empty());
    for (size_t i = 1; i < listing->boxes.size(); ++i)
        check(listing->boxes[i].position > listing->boxes[i - 1].position);

    // A reader walks the same boxes the writer below does, without the writer's lock.
    ov::JPEG2000_Manage reader;
    check(reader.openForReading(path) && reader.read_only());
    const std::size_t readBoxes = reader.get_box_data().size();
    reader.close();

    ov::JPEG2000_Manage w;
    check(w.open(path));
    const auto boxes = w.get_box_data();
    check(boxes.size() == readBoxes);
    check(w.filestream().tellg() == std::streampos(size));
    const bool valid = w.is_valid_jp2();
    for (const char* label : {"sxml", "hxml", "jp2c"}) {
        const bool listed = std::any_of(boxes.begin(), boxes.end(),
                                        [&](const auto& b) { return b.box_label == label; });
        const bool found = w.find_box(label);
        check(found == (valid && listed));
        if (found) check(w.filestream().tellg() == 0);
    }

    // Copy every readable box out through a small buffer; a copy never exceeds the box.
    w.copy_buffer_size = 64;
    for (const auto& b : boxes) {
        if (!b.box_label) break;
        w.filestream().clear();
        w.filestream().seekg(b.position);
        std::ostringstream out;
        const bool whole = w.copy_box(w.filestream(), out);
        check(out.str().size() <= b.box_length);
        if (whole) check(out.str().size() == b.box_length);
    }

    // The repair must leave a listing whose last box no longer has the open form.
    if (w.fix_zero_length_box() && !boxes.empty() && boxes.back().zero_length_box) {
        const auto after = w.get_box_data();
        check(!after.empty() && !after.back().zero_length_box &&
              after.back().box_length == boxes.back().box_length);
    }
    w.close();
    return 0;
}
