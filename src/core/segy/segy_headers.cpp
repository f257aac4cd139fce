/*
 * Converts SEG-Y binary file headers and trace headers between raw bytes and their model structs,
 * one word per entry of the offset tables in segy_headers.h. The bytes that have no field travel
 * as raw arrays. Encoding zeroes the whole buffer first, so absent trace fields and short arrays
 * come out as zeros.
 */
#include "segy/segy_headers.h"

#include <algorithm>
#include <cstring>

namespace ov {

namespace {

// Writes at most size bytes of from and pads the rest with zeros; a longer vector is cut at size.
void copyInto(const std::vector<std::uint8_t>& from, std::uint8_t* to, std::size_t size) {
    std::memset(to, 0, size);
    // An empty vector's data() may be null, which memcpy may not be given even for no bytes.
    std::copy_n(from.begin(), std::min(size, from.size()), to);
}

}  // namespace

// Binary header bytes 61-300 and 307-400 (offsets 60 and 306) have no field and are carried raw.
constexpr std::size_t unassignedOffset = 60, unassignedSize = 240;
constexpr std::size_t reserveredOffset = 306, reserveredSize = 94;

BinaryFileHeader decodeBinaryFileHeader(const std::uint8_t* p, bool be) {
    BinaryFileHeader h;
#define OV_READ(off, name) h.name = readWord<decltype(h.name)>(p + (off), be);
    OV_SEGY_BINARY_HEADER_FIELDS(OV_READ)
#undef OV_READ
    h.unassigned_3261_3500.assign(p + unassignedOffset, p + unassignedOffset + unassignedSize);
    h.reservered.assign(p + reserveredOffset, p + reserveredOffset + reserveredSize);
    return h;
}

void encodeBinaryFileHeader(const BinaryFileHeader& h, bool be, std::uint8_t* p) {
    std::memset(p, 0, segyBinaryHeaderSize);
#define OV_WRITE(off, name) writeWord(p + (off), h.name, be);
    OV_SEGY_BINARY_HEADER_FIELDS(OV_WRITE)
#undef OV_WRITE
    copyInto(h.unassigned_3261_3500, p + unassignedOffset, unassignedSize);
    copyInto(h.reservered, p + reserveredOffset, reserveredSize);
}

// Every field in the table is flagged present; fields outside it keep their default presence.
BinaryTrace decodeTraceHeader(const std::uint8_t* p, bool be) {
    BinaryTrace t;
#define OV_READ(off, name)                              \
    t.name = readWord<decltype(t.name)>(p + (off), be); \
    t.name##Specified = true;
    OV_SEGY_TRACE_HEADER_FIELDS(OV_READ)
#undef OV_READ
    t.reserved.assign(p + segyTimeBasisOffset, p + segyTimeBasisOffset + 2);
    // The last 60 bytes, 181-240, are copied as they lie, in the file's byte order.
    t.trace_data.assign(p + segyTraceExtensionOffset, p + segyTraceHeaderSize);
    return t;
}

void encodeTraceHeader(const BinaryTrace& t, bool be, std::uint8_t* p) {
    std::memset(p, 0, segyTraceHeaderSize);
#define OV_WRITE(off, name) \
    if (t.name##Specified) writeWord(p + (off), t.name, be);
    OV_SEGY_TRACE_HEADER_FIELDS(OV_WRITE)
#undef OV_WRITE
    copyInto(t.reserved, p + segyTimeBasisOffset, 2);
    copyInto(t.trace_data, p + segyTraceExtensionOffset,
             segyTraceHeaderSize - segyTraceExtensionOffset);
}

}  // namespace ov
