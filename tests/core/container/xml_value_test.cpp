/*
 * Checks the text forms that container values take in XML: shortest round-trip doubles and floats
 * with a switch to exponent form, range-checked integers, flags, date-times with zone and
 * seven-digit fraction, padded base64, escaped text, and _xHHHH_ escaping of names. Most cases
 * write a value with an append function and read the text back with the matching parse function,
 * so each pair is checked against the other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "container/xml_name.h"
#include "container/xml_value.h"

namespace ov {
namespace {

std::string formatDouble(double v) {
    std::string s;
    appendDouble(s, v);
    return s;
}
std::string formatFloat(float v) {
    std::string s;
    appendFloat(s, v);
    return s;
}

struct FloatCase {
    double value;
    const char* text;
};

// The rows pin the switch-over points. Below 1, 0.0001 stays fixed and 0.00001 takes an exponent.
// Above 1, 15 integer digits stay fixed, 16 with one significant digit do not, 17 significant
// digits stay fixed and 18 do not. Exponents carry a sign and at least two digits.
TEST(XmlValue, DoublesAreWrittenInTheShortestFormWithExponentsOutsideTheFixedRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const FloatCase cases[] = {
        {0, "0"},
        {-0.0, "-0"},
        {1, "1"},
        {-60, "-60"},
        {0.1, "0.1"},
        {1.5, "1.5"},
        {123.456, "123.456"},
        {0.0001, "0.0001"},  // last fixed form below 1
        {0.00001, "1E-05"},  // first exponent form below 1
        {0.000123, "0.000123"},
        {0.0000123, "1.23E-05"},
        {1e14, "100000000000000"},  // 15 digits before the point: still fixed
        {1e15, "1E+15"},            // 16: exponent form
        {123456789012345680.0, "1.2345678901234568E+17"},
        {12345678901234567.0, "12345678901234568"},  // 17 significant digits: fixed up to 17
        {1.7976931348623157e308, "1.7976931348623157E+308"},
        {5e-324, "5E-324"},
        {-2.5e-10, "-2.5E-10"},
        {inf, "INF"},
        {-inf, "-INF"},
        {std::nan(""), "NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatDouble(c.value), c.text);
        double back = 0;
        ASSERT_TRUE(parseDouble(c.text, back));
        // NaN never compares equal, even to itself, so it is checked by kind only.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(back));
        } else {
            EXPECT_EQ(back, c.value);
            // Needed because -0 == 0 holds, so the equality above cannot tell -0 from 0.
            EXPECT_EQ(std::signbit(back), std::signbit(c.value));
        }
    }
}

// Floats get the shortest digits that read back as the same float, not those of the double they
// widen to. The fixed form ends at seven integer digits: 1e6f is written out and 1e7f is not.
TEST(XmlValue, SinglesUseTheirOwnShortestDigitsAndSevenDigitSwitchOver) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"},
        {16.5f, "16.5"},
        {1e6f, "1000000"},
        {1e7f, "1E+07"},
        {3.4028235e38f, "3.4028235E+38"},
        {1e-5f, "1E-05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatFloat(c.value), c.text);
        float back = 0;
        ASSERT_TRUE(parseFloat(c.text, back));
        EXPECT_EQ(back, c.value);
    }
}

// Random 64-bit patterns read as doubles give values across the whole exponent range, huge, tiny
// and negative. The fixed seed makes each run test the same values.
TEST(XmlValue, EveryDoubleReadsBackExactly) {
    std::uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        double v;
        // memcpy moves the bits unchanged, reinterpreting them without breaking aliasing rules.
        std::memcpy(&v, &state, sizeof v);
        // NaN is skipped because ASSERT_EQ can never hold for it.
        if (std::isnan(v)) continue;
        double back;
        ASSERT_TRUE(parseDouble(formatDouble(v), back)) << formatDouble(v);
        ASSERT_EQ(back, v) << formatDouble(v);
    }
}

// Reading is looser than writing: it accepts surrounding whitespace, a plus sign, a lowercase e, a
// bare leading point and Infinity. It refuses lowercase inf and nan, commas, hex, doubled signs,
// inner spaces and overflow. Underflow gives 0.
TEST(XmlValue, NumberReadersAcceptOtherSpellingsAndRefuseGarbage) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {" 12.5\n", true, 12.5}, {"+3", true, 3},
        {"1e3", true, 1000},     {"1E-3", true, 0.001},
        {".5", true, 0.5},       {"Infinity", true, std::numeric_limits<double>::infinity()},
        {"1e-400", true, 0},     {"", false, 0},
        {"abc", false, 0},       {"1,5", false, 0},
        {"inf", false, 0},       {"nan", false, 0},
        {"1e400", false, 0},     {"12 3", false, 0},
        {"--1", false, 0},       {"+-1", false, 0},
        {"0x10", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // -1 differs from every expected value, so a parser that reports success without storing
        // anything is caught.
        double v = -1;
        EXPECT_EQ(parseDouble(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    float f;
    // 1e39 fits a double but not a float; the largest float itself still reads.
    EXPECT_FALSE(parseFloat("1e39", f));
    EXPECT_TRUE(parseFloat("3.4028235E+38", f));
}

// Each width is checked at both of its limits. "-0" fits an unsigned type because its value is 0,
// but "-1" does not.
TEST(XmlValue, IntegersAreRangeCheckedForTheirWidthAndSign) {
    std::int16_t i16;
    std::uint16_t u16;
    std::uint8_t u8;
    std::int32_t i32;
    std::uint32_t u32;
    EXPECT_TRUE(parseInt("-32768", i16) && i16 == -32768);
    EXPECT_FALSE(parseInt("-32769", i16));
    EXPECT_FALSE(parseInt("32768", i16));
    EXPECT_TRUE(parseInt("65535", u16) && u16 == 65535);
    EXPECT_FALSE(parseInt("65536", u16));
    EXPECT_FALSE(parseInt("-1", u16));
    EXPECT_TRUE(parseInt("-0", u16) && u16 == 0);
    EXPECT_TRUE(parseInt("255", u8) && u8 == 255);
    EXPECT_FALSE(parseInt("256", u8));
    EXPECT_TRUE(parseInt(" +2147483647 ", i32) && i32 == 2147483647);
    EXPECT_FALSE(parseInt("2147483648", i32));
    EXPECT_TRUE(parseInt("4294967295", u32) && u32 == 4294967295u);
    EXPECT_FALSE(parseInt("4294967296", u32));
    EXPECT_FALSE(parseInt("1.0", i32));
    EXPECT_FALSE(parseInt("", i32));
    EXPECT_FALSE(parseInt("1 2", i32));
    EXPECT_FALSE(parseInt("+-2", i32));
}

// Only the lowercase words and the digits 1 and 0 are read, after trimming spaces.
TEST(XmlValue, FlagsAreTrueOrFalseAndReadAlsoAsOneOrZero) {
    bool b = false;
    EXPECT_TRUE(parseBool("true", b) && b);
    EXPECT_TRUE(parseBool("0", b) && !b);
    EXPECT_TRUE(parseBool("1", b) && b);
    EXPECT_TRUE(parseBool(" false ", b) && !b);
    EXPECT_FALSE(parseBool("True", b));
    EXPECT_FALSE(parseBool("yes", b));
    EXPECT_FALSE(parseBool("", b));
}

// The first table must come back character for character. A missing zone, Z and +00:00 stay three
// different forms.
TEST(XmlValue, DateTimesKeepTheirZoneAndFractionThroughAReadAndAWrite) {
    const char* same[] = {
        "0001-01-01T00:00:00",
        "2023-06-30T12:34:56",
        "2023-06-30T12:34:56Z",
        "2023-06-30T12:34:56+02:00",
        "2023-06-30T12:34:56-09:30",
        "2023-06-30T12:34:56+00:00",
        "2024-02-29T23:59:59.9999999Z",
        "2023-06-30T12:34:56.5",
        "2023-06-30T12:34:56.0000001-05:00",
        "9999-12-31T23:59:59.9999999",
    };
    for (const char* text : same) {
        SCOPED_TRACE(text);
        DateTime v;
        ASSERT_TRUE(parseDateTime(text, v));
        std::string out;
        appendDateTime(out, v);
        EXPECT_EQ(out, text);
    }
    // These read fine but are written differently. Trailing zeros and an all-zero fraction are
    // dropped. A longer fraction is rounded to seven digits, so .123456789 becomes .1234568, and
    // the rounding can carry into the next day.
    const struct {
        const char* in;
        const char* out;
    } normalised[] = {
        {"2023-06-30T12:34:56.500", "2023-06-30T12:34:56.5"},
        {"2023-06-30T12:34:56.0000000Z", "2023-06-30T12:34:56Z"},
        {"2023-06-30T12:34:56.123456789", "2023-06-30T12:34:56.1234568"},
        {"2023-06-30T23:59:59.99999999", "2023-07-01T00:00:00"},
        {" 2023-06-30T12:00:00 ", "2023-06-30T12:00:00"},
    };
    for (const auto& c : normalised) {
        SCOPED_TRACE(c.in);
        DateTime v;
        ASSERT_TRUE(parseDateTime(c.in, v));
        std::string out;
        appendDateTime(out, v);
        EXPECT_EQ(out, c.out);
    }
    // A default-constructed DateTime reports itself unset and writes the first date the reader
    // accepts.
    DateTime unset;
    std::string out;
    appendDateTime(out, unset);
    EXPECT_EQ(out, "0001-01-01T00:00:00");
    EXPECT_TRUE(unset.isUnset());
}

// Refused here are 29 February of the non-leap years 2023 and 1900, year 0, hour 24, minute or
// second 60, a point with no digits, a one-digit zone hour, a lowercase z, and a fraction whose
// rounding would carry past 9999-12-31.
TEST(XmlValue, DateTimesRefuseImpossibleDatesAndForms) {
    const char* bad[] = {
        "",
        "2023-06-30",
        "2023-06-30T12:34",
        "2023-13-01T00:00:00",
        "2023-02-29T00:00:00",
        "1900-02-29T00:00:00",
        "0000-01-01T00:00:00",
        "2023-06-30T24:00:00",
        "2023-06-30T12:60:00",
        "2023-06-30T12:00:60",
        "2023-06-30 12:00:00",
        "2023-06-30T12:00:00.",
        "2023-06-30T12:00:00+2:00",
        "2023-06-30T12:00:00+15:00",
        "2023-06-30T12:00:00z",
        "2023-06-30T12:00:00Zjunk",
        "23-06-30T12:00:00",
        "9999-12-31T23:59:59.99999999",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        DateTime v;
        EXPECT_FALSE(parseDateTime(text, v));
    }
}

TEST(XmlValue, ByteArraysAreStandardBase64WithPadding) {
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{0}, "AA=="},
        {{0xFF, 0xFE}, "//4="},
        {{'a', 'b', 'c'}, "YWJj"},
        {{0xFB, 0xEF, 0xBE, 0x00}, "++++AA=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        appendBase64(out, c.bytes);
        EXPECT_EQ(out, c.text);
        // back starts with one element, so the check also shows that reading replaces the content
        // instead of appending.
        std::vector<std::uint8_t> back{9};
        ASSERT_TRUE(parseBase64(c.text, back));
        EXPECT_EQ(back, c.bytes);
    }
    std::vector<std::uint8_t> v;
    // Line breaks are skipped. A length that is not a multiple of four is refused, as are padding
    // before data, three padding characters, a character outside the alphabet and padding after a
    // full group.
    EXPECT_TRUE(parseBase64("YW\nJj\r\n", v));
    EXPECT_FALSE(parseBase64("YWJ", v));
    EXPECT_FALSE(parseBase64("YW=j", v));
    EXPECT_FALSE(parseBase64("Y===", v));
    EXPECT_FALSE(parseBase64("YW*j", v));
    EXPECT_FALSE(parseBase64("YWJj=", v));
}

// Only &, < and > are escaped; quotes, tab and newline pass through. The carriage return becomes
// &#xD; because XML readers turn a literal one into a newline.
TEST(XmlValue, TextsEscapeTheReservedCharactersAndKeepTheCarriageReturn) {
    std::string out;
    appendEscapedText(out, "a&b<c>d \"q\" 'x'\tT\nN\rR \xC3\xA9 \xF0\x9F\x8C\x8A");
    EXPECT_EQ(out, "a&amp;b&lt;c&gt;d \"q\" 'x'\tT\nN&#xD;R \xC3\xA9 \xF0\x9F\x8C\x8A");
}

TEST(XmlValue, WhatNoXmlDocumentCanHoldIsWrittenAsTheReplacementCharacter) {
    // Each would make a document that every XML reader refuses.
    const std::string fffd = "\xEF\xBF\xBD";
    // The split literals stop a following letter from being read as more hex digits of the escape
    // before it. A malformed sequence gives one replacement per byte, while a well-formed
    // noncharacter gives one in all.
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"a\x01"
         "b",
         "a" + fffd + "b"},                                // control character
        {"a\x1F\x0B", "a" + fffd + fffd},                  // more of them
        {"x\xFFy", "x" + fffd + "y"},                      // not UTF-8
        {"\xC3", fffd},                                    // a sequence cut short
        {"\xC0\xAF", fffd + fffd},                         // an overlong form
        {"\xED\xA0\x80", fffd + fffd + fffd},              // a surrogate
        {"\xEF\xBF\xBE|\xEF\xBF\xBF", fffd + "|" + fffd},  // U+FFFE, U+FFFF
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},   // beyond U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        appendEscapedText(out, c.text);
        EXPECT_EQ(out, c.written);
    }
}

// Characters a name cannot hold become _x, four uppercase hex digits and _, or eight digits beyond
// U+FFFF. A leading digit is escaped, and so is an underscore that starts an escape-shaped text,
// as _x005F_. That way unescaping gives the declared name back.
TEST(XmlName, DeclaredNamesAreEscapedAsTheDocumentsSpellThem) {
    const struct {
        const char* declared;
        const char* inFile;
    } cases[] = {
        {"end time", "end_x0020_time"},
        {"maximum_trace_time ", "maximum_trace_time_x0020_"},
        {"URI _to_digital_file", "URI_x0020__to_digital_file"},
        {"minimum_trace_delay (msec)", "minimum_trace_delay_x0020__x0028_msec_x0029_"},
        {"sweep_frequency_at_start_(Hz)", "sweep_frequency_at_start__x0028_Hz_x0029_"},
        {"horizon top level", "horizon_x0020_top_x0020_level"},
        {"twt ", "twt_x0020_"},
        {"low-cut_freq", "low-cut_freq"},
        {"scalar_multiplier_69-70", "scalar_multiplier_69-70"},
        {"rx_elevation_", "rx_elevation_"},
        {"1st", "_x0031_st"},
        {"a:b", "a_x003A_b"},
        {"_x0020_", "_x005F_x0020_"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xE2\x80\x80"
         "b",
         "a_x2000_b"},                        // U+2000 is not a name character
        {"\xF3\xB0\x80\x80", "_x000F0000_"},  // nor is U+F0000, beyond the 16-bit range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        EXPECT_EQ(escapeXmlName(c.declared), c.inFile);
        EXPECT_EQ(unescapeXmlName(c.inFile), c.declared);
    }
    EXPECT_EQ(unescapeXmlName("a_x0020b"), "a_x0020b");  // not an escape: no closing underscore
    // Unescaping also accepts lowercase hex digits.
    EXPECT_EQ(unescapeXmlName("a_x00e9_"), "a\xC3\xA9");
}

}  // namespace
}  // namespace ov
