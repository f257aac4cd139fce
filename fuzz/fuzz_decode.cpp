// Arbitrary bytes as an Ordovik file: opening and decoding must answer a value or a message,
// never crash or hang. The input's last bytes choose the level and a region, so regions and
// levels get explored along with the file's contents.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_file.h"
#include "image/ordovik.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ov::fuzz::writeScratchFile("decode", data, size);
    ov::ordovik d;
    d.setThreads(1);
    d.setMemoryLimit(64u << 20);  // refuse windows that would only test the allocator
    if (!d.open(path)) {
        check(!d.last_error().empty());
        check(!d.valid_ordovik());
        return 0;
    }
    check(d.width() > 0 && d.height() > 0);
    const uint8_t a = size ? data[size - 1] : 0, b = size > 1 ? data[size - 2] : 0;

    d.setROI();
    d.discard_levels(d.number_of_dwt_levels() - (a & 3));
    auto whole = d.bitmap();
    if (whole) {
        check(whole->empty() || (whole->width == d.roi.width && whole->height == d.roi.height));
        if (!whole->empty()) check(d.xmin <= d.xmax);
    } else {
        check(!whole.error().empty());
    }

    // A region at odd offsets, partly outside the image.
    d.roi = {d.width() * (b & 15) / 16 - 1, d.height() * (b >> 4) / 16 + 1, d.width() / 3 + 2,
             d.height() / 2 + 3};
    d.discard_levels(a >> 6);
    auto window = d.get_current_window_data();
    if (window) check(window->values.size() == static_cast<size_t>(window->width) * window->height);
    return 0;
}
