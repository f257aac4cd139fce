// gzip members for the XML boxes (zlib).
#include <zlib.h>

#include <algorithm>
#include <string>

#include "common/bytes.h"
#include "container/xml_codec.h"

namespace ov {
namespace {

// Level 6 is zlib's default balance; the header record of a long line compresses about 20:1.
constexpr int compressionLevel = 6;
constexpr int gzipWindowBits = 15 + 16;  // deflate window 32 KiB, gzip wrapper
// The document of a 100,000-trace line is about 80 MB; far beyond this is a damaged or
// hostile payload, refused before it exhausts memory.
constexpr std::size_t maxDocumentSize = std::size_t(2) << 30;

}  // namespace

std::string gzipCompress(std::string_view data) {
    z_stream z{};
    if (deflateInit2(&z, compressionLevel, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::bad_alloc();
    std::string out;
    out.resize(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);  // deflateBound guarantees one call suffices
    std::size_t produced = z.total_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::bad_alloc();
    out.resize(produced);
    return out;
}

Result<std::string> gzipDecompress(std::string_view data) {
    if (data.size() < 18 || static_cast<unsigned char>(data[0]) != 0x1F ||
        static_cast<unsigned char>(data[1]) != 0x8B)
        return Result<std::string>::failure("the compressed data is not gzip");
    std::string out;
    // The last member's trailer holds its size modulo 4 GiB: a good first guess, trusted only
    // as far as deflate can expand (about 1032:1).
    const auto isize = readLittleEndian<std::uint32_t>(data.data() + data.size() - 4);
    out.resize(std::max<std::size_t>(
                   std::min({std::size_t(isize), data.size() * 1032, maxDocumentSize}), 64) +
               1);

    z_stream z{};
    if (inflateInit2(&z, gzipWindowBits) != Z_OK)
        return Result<std::string>::failure("the gzip decompressor could not start");
    std::size_t inPos = 0, outPos = 0;
    for (;;) {
        // zlib counts in 32 bits: hand it the data in pieces below 1 GiB.
        constexpr std::size_t piece = std::size_t(1) << 30;
        if (outPos == out.size()) {
            if (out.size() >= maxDocumentSize) {
                inflateEnd(&z);
                return Result<std::string>::failure("the compressed document is larger than 2 GiB");
            }
            out.resize(std::min(out.size() * 2, maxDocumentSize));
        }
        std::size_t inChunk = std::min(piece, data.size() - inPos);
        std::size_t outChunk = std::min(piece, out.size() - outPos);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + inPos));
        z.avail_in = static_cast<uInt>(inChunk);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + outPos);
        z.avail_out = static_cast<uInt>(outChunk);
        int rc = inflate(&z, Z_NO_FLUSH);
        inPos += inChunk - z.avail_in;
        outPos += outChunk - z.avail_out;
        if (rc == Z_STREAM_END) {
            std::string_view rest = data.substr(inPos);
            if (rest.size() >= 2 && static_cast<unsigned char>(rest[0]) == 0x1F &&
                static_cast<unsigned char>(rest[1]) == 0x8B) {
                inflateReset(&z);  // another member follows
                continue;
            }
            inflateEnd(&z);
            if (std::any_of(rest.begin(), rest.end(), [](char c) { return c != 0; }))
                return Result<std::string>::failure("the gzip data is followed by foreign bytes");
            out.resize(outPos);
            return out;
        }
        if (rc == Z_OK || rc == Z_BUF_ERROR) {
            if (z.avail_out == 0) continue;   // wants more room
            if (inPos == data.size()) break;  // input ended inside the member
            if (rc == Z_OK) continue;
        }
        std::string why = z.msg ? z.msg : "damaged data";
        inflateEnd(&z);
        return Result<std::string>::failure("the gzip data is damaged (" + why + ")");
    }
    inflateEnd(&z);
    return Result<std::string>::failure("the gzip data is cut short");
}

}  // namespace ov
