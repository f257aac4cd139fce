/*
 * Encodes a grey bitmap as an 8-bit grey PNG or a binary PGM, or a window's float samples as raw
 * little-endian bytes, and passes the bytes to writeWhole. writeWhole writes them to PATH.part,
 * then renames that file over PATH. It removes the part file when the write or the rename fails,
 * and answers the byte count on success. PNG chunks are built by chunk, which frames each one with
 * its length and a CRC.
 */
#include "image/image_writer.h"

#include <zlib.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/bytes.h"

namespace ov {

namespace {

Result<std::uint64_t> writeWhole(const std::string& path, const std::string& bytes) {
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) return Result<std::uint64_t>::failure("cannot create " + part);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the stream, so a failed write shows up in the stream state checked next.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(part, ec);
            return Result<std::uint64_t>::failure("cannot write " + part);
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return Result<std::uint64_t>::failure("cannot rename " + part + " to " + path);
    }
    return static_cast<std::uint64_t>(bytes.size());
}

// The CRC covers the four type bytes and the data but not the length, so start is taken after the
// length is appended.
void chunk(std::string& png, const char* type, const std::string& data) {
    appendBigEndian<std::uint32_t>(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.append(type, 4);
    png += data;
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(png.data() + start),
                static_cast<uInt>(png.size() - start));
    appendBigEndian<std::uint32_t>(png, static_cast<std::uint32_t>(crc));
}

}  // namespace

Result<std::uint64_t> writePng(const std::string& path, const GreyBitmap& bm) {
    if (bm.empty())
        return Result<std::uint64_t>::failure("cannot write " + path + ": the image is empty");
    // Each row: filter type 0, then the pixels.
    std::vector<unsigned char> raw;
    // Each row is one filter byte plus width pixels, so 3 rows of 5 pixels give 18 bytes; the
    // stride padding is not copied.
    raw.reserve(static_cast<std::size_t>(bm.width + 1) * bm.height);
    for (int y = 0; y < bm.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), bm.row(y), bm.row(y) + bm.width);
    }
    // compressBound sizes a buffer large enough for any input; compress2 then sets packedSize to
    // the length it actually produced.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        return Result<std::uint64_t>::failure("cannot write " + path + ": compression failed");
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    appendBigEndian<std::uint32_t>(ihdr, static_cast<std::uint32_t>(bm.width));
    appendBigEndian<std::uint32_t>(ihdr, static_cast<std::uint32_t>(bm.height));
    ihdr +=
        std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, deflate, no filter, no interlace
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return writeWhole(path, png);
}

Result<std::uint64_t> writePgm(const std::string& path, const GreyBitmap& bm) {
    if (bm.empty())
        return Result<std::uint64_t>::failure("cannot write " + path + ": the image is empty");
    std::string pgm =
        "P5\n" + std::to_string(bm.width) + " " + std::to_string(bm.height) + "\n255\n";
    // Rows are appended without their padding, width bytes each.
    for (int y = 0; y < bm.height; ++y)
        pgm.append(reinterpret_cast<const char*>(bm.row(y)), bm.width);
    return writeWhole(path, pgm);
}

// An empty window writes an empty file.
Result<std::uint64_t> writeF32(const std::string& path, const WindowSamples& w) {
    std::string bytes(w.values.size() * 4, '\0');
    for (std::size_t i = 0; i < w.values.size(); ++i) {
        std::uint32_t v = std::bit_cast<std::uint32_t>(w.values[i]);
        // Big-endian hosts swap the bytes so the file is little-endian on every host.
        if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
        std::memcpy(bytes.data() + 4 * i, &v, 4);
    }
    return writeWhole(path, bytes);
}

}  // namespace ov
