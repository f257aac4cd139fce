/*
 * Tests the two byte codes of SEG-Y samples and text. IBM hexadecimal floats, with a sign bit, a
 * 7-bit base-16 exponent biased by 64 and a 24-bit fraction, are checked against fixed bit
 * patterns and by round trip. The EBCDIC to Latin-1 byte mapping is checked for all bytes,
 * together with the score ebcdicLikelihood gives to tell the two encodings of a textual header
 * apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "segy/ebcdic.h"
#include "segy/ibm_float.h"

namespace ov {

TEST(IbmFloat, DecodesReferenceBitPatterns) {
    struct Case {
        std::uint32_t bits;
        double value;
    };
    // 0x7FFFFFFF is the largest magnitude, a full fraction times 16^63, and 0x00100000 the
    // smallest normalised one, 16^-65.
    const Case cases[] = {
        {0x00000000u, 0.0},
        {0x41100000u, 1.0},
        {0xC1100000u, -1.0},
        {0x42640000u, 100.0},
        {0xC276A000u, -118.625},
        {0x40800000u, 0.5},
        {0x3F100000u, 1.0 / 256},
        {0x7FFFFFFFu, 0x0.FFFFFFp0 * std::pow(16.0, 63)},
        {0x00100000u, std::pow(16.0, -65)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(ibmToDouble(c.bits), c.value);
    }
}

TEST(IbmFloat, EncodesToTheNearestValueAndBack) {
    const double exact[] = {1.0, -1.0, 100.0, -118.625, 0.5, 3.0e5, 1.0 / 4096, 15.0, 16.0, 255.5};
    for (double v : exact) {
        SCOPED_TRACE(v);
        EXPECT_EQ(ibmToDouble(doubleToIbm(v)), v);
    }
    EXPECT_EQ(doubleToIbm(-118.625), 0xC276A000u);
    // Inexact values land within half a unit of the 24-bit fraction (hex normalisation can
    // leave only 21 significant bits).
    const double inexact[] = {0.1, -3.14159265358979, 1.0e-7, 6.02e23, 0.999999999};
    for (double v : inexact) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(ibmToDouble(doubleToIbm(v)), v, std::fabs(v) * std::ldexp(1.0, -21));
    }
    EXPECT_EQ(doubleToIbm(1e300), 0x7FFFFFFFu);  // beyond the IBM range: saturates
    EXPECT_EQ(doubleToIbm(1e-300), 0u);          // below it: zero
}

TEST(Ebcdic, MapsEveryByteOneToOneOntoLatin1) {
    // A round trip for all 256 bytes shows the mapping is one to one; the four spot checks pin
    // letters, a digit and the blank.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(latin1ToEbcdic(ebcdicToLatin1(static_cast<std::uint8_t>(b))), b);
    }
    EXPECT_EQ(ebcdicToLatin1(0xC3), U'C');
    EXPECT_EQ(ebcdicToLatin1(0x40), U' ');
    EXPECT_EQ(ebcdicToLatin1(0xF1), U'1');
    EXPECT_EQ(ebcdicToLatin1(0x81), U'a');
}

TEST(Ebcdic, TellsEbcdicTextFromAsciiText) {
    const std::string ascii = "C 1 CLIENT ACME SEISMIC   LINE 12   REEL 3        C 2 ";
    std::string ebcdic;
    for (char c : ascii) ebcdic += static_cast<char>(latin1ToEbcdic(static_cast<unsigned char>(c)));
    // A positive score reads as EBCDIC and a negative one as ASCII; zero counts as ASCII, which is
    // where an all-zero header must land.
    EXPECT_LT(ebcdicLikelihood(ascii), 0);
    EXPECT_GT(ebcdicLikelihood(ebcdic), 0);
    EXPECT_LE(ebcdicLikelihood(std::string(3200, '\0')), 0);    // empty headers read as ASCII
    EXPECT_GT(ebcdicLikelihood(std::string(3200, '\x40')), 0);  // EBCDIC blanks only
    EXPECT_LT(ebcdicLikelihood(std::string(3200, ' ')), 0);     // ASCII blanks only
}

}  // namespace ov
