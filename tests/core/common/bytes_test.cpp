/*
 * Tests the byte-order helpers: reading signed and unsigned words in big- or little-endian order,
 * writing them back, and appending big-endian words to a string.
 */
#include "common/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ov {
namespace {

TEST(Bytes, WordsReadInEitherOrderWithTheirSign) {
    // Big-endian FF FE as int16 is 0xFFFE, which is -2; little-endian reads 0xFEFF, which is -257.
    const unsigned char b[4] = {0xFF, 0xFE, 0x01, 0x80};
    EXPECT_EQ(readBigEndian<std::int16_t>(b), -2);
    EXPECT_EQ(readLittleEndian<std::int16_t>(b), -257);
    EXPECT_EQ(readBigEndian<std::uint16_t>(b), 0xFFFEu);
    EXPECT_EQ(readBigEndian<std::uint32_t>(b), 0xFFFE0180u);
    EXPECT_EQ(readLittleEndian<std::uint32_t>(b), 0x8001FEFFu);
    EXPECT_EQ(readWord<std::int32_t>(b, false), std::int32_t(0x8001FEFFu));
    // An 8-bit read takes only the first byte, 0xFF, which is -1.
    EXPECT_EQ(readBigEndian<std::int8_t>(b), -1);
}

TEST(Bytes, WordsWrittenReadBackInTheSameOrder) {
    for (const bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        char b[8] = {};
        writeWord(b, std::int64_t{-1234567890123}, big);
        EXPECT_EQ(readWord<std::int64_t>(b, big), -1234567890123);
        writeWord(b, std::uint16_t{0xABCD}, big);
        // The first byte written shows which order was used.
        EXPECT_EQ(static_cast<unsigned char>(b[0]), big ? 0xAB : 0xCD);
    }
    std::string out;
    appendBigEndian(out, std::uint32_t{0x0102030A});
    EXPECT_EQ(out, std::string("\x01\x02\x03\x0A", 4));
}

}  // namespace
}  // namespace ov
