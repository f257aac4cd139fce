#pragma once
#include <cstdint>
#include <string>

#include "common/result.h"
#include "image/grey_bitmap.h"
#include "image/window_samples.h"

namespace ov {

// Files of one decode, for comparing with other tools. Each is written beside its final name
// and renamed into place, so a failure leaves no partial file and an older file intact.

// 8-bit grey PNG (colour type 0), zlib-compressed, no filtering.
Result<std::uint64_t> writePng(const std::string& path, const GreyBitmap& bitmap);
// Binary PGM (P5, maxval 255).
Result<std::uint64_t> writePgm(const std::string& path, const GreyBitmap& bitmap);
// Raw little-endian 32-bit floats, one row per time sample from the top, each row the
// window's traces left to right; nothing else in the file.
Result<std::uint64_t> writeF32(const std::string& path, const WindowSamples& samples);

}  // namespace ov
