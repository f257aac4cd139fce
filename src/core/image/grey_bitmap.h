#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace ov {

// An 8-bit indexed image with the grey palette (entry i = opaque grey i,i,i), rows from the
// top. Rows are padded to a multiple of 4 bytes so the GUI can wrap `pixels` without copying
// (QImage(pixels.data(), width, height, stride, QImage::Format_Indexed8) + setColorTable).
struct GreyBitmap {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
    std::vector<std::uint8_t> pixels;

    GreyBitmap() = default;
    GreyBitmap(int w, int h);

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * stride + x]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * stride + x]; }
    std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * stride; }
    const std::uint8_t* row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * stride;
    }

    // 256 entries 0xAARRGGBB: 0xFF000000 | i * 0x010101 (QRgb order).
    static const std::array<std::uint32_t, 256>& palette();
};

}  // namespace ov
