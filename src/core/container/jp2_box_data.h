#pragma once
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
};

}  // namespace ov
