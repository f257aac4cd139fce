/*
 * Builds zero-filled grey bitmaps with rows padded to four bytes, and a grey palette made once on
 * first use.
 */
#include "image/grey_bitmap.h"

namespace ov {

// Width 5 gives stride 8.
GreyBitmap::GreyBitmap(int w, int h)
    : width(w > 0 ? w : 0),
      height(h > 0 ? h : 0),
      stride((width + 3) / 4 * 4),
      pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)) {}

const std::array<std::uint32_t, 256>& GreyBitmap::palette() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) t[i] = 0xFF000000u | (i * 0x010101u);
        return t;
    }();
    return table;
}

}  // namespace ov
