#pragma once
#include <cstddef>
#include <string>
#include <type_traits>

namespace ov {

// Integers stored in a fixed byte order, whatever the machine's: JP2 box headers, codestream
// markers and PNG chunks are big-endian, gzip trailers little-endian, SEG-Y words either. T is
// any integer type and its width the number of bytes; Byte is char, signed or unsigned.

template <class T, class Byte>
T readWord(const Byte* bytes, bool bigEndian) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(Byte) == 1);
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t shift = bigEndian ? 8 * (sizeof(T) - 1 - i) : 8 * i;
        v = static_cast<U>(
            v | static_cast<U>(static_cast<U>(static_cast<unsigned char>(bytes[i])) << shift));
    }
    return static_cast<T>(v);
}

template <class T, class Byte>
T readBigEndian(const Byte* bytes) {
    return readWord<T>(bytes, true);
}

template <class T, class Byte>
T readLittleEndian(const Byte* bytes) {
    return readWord<T>(bytes, false);
}

template <class T, class Byte>
void writeWord(Byte* bytes, T value, bool bigEndian) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(Byte) == 1);
    using U = std::make_unsigned_t<T>;
    const U v = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t shift = bigEndian ? 8 * (sizeof(T) - 1 - i) : 8 * i;
        bytes[i] = static_cast<Byte>(v >> shift);
    }
}

template <class T, class Byte>
void writeBigEndian(Byte* bytes, T value) {
    writeWord(bytes, value, true);
}

// Appends the value's bytes, most significant first.
template <class T>
void appendBigEndian(std::string& out, T value) {
    char bytes[sizeof(T)];
    writeBigEndian(bytes, value);
    out.append(bytes, sizeof(T));
}

}  // namespace ov
