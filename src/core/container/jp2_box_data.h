#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ov {

// One top-level box of a JP2 file as listed by the box walker.
struct jp2_box_data {
    std::uint32_t position = 0;    // offset of the box's first byte
    std::uint32_t box_length = 0;  // total length, header included (length-0 boxes: to the end)
    std::optional<std::string> box_label;  // none when no header was readable
    bool xl_box = false;
    bool zero_length_box = false;
    // The four type bytes as stored (box_label stops at the first zero byte; listings show all).
    std::array<unsigned char, 4> type_bytes{};
};

}  // namespace ov
