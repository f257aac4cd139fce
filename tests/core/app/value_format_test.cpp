/*
 * Tests ValueFormat, which writes doubles, integers, booleans and DateTime values as text, and the
 * fromCivil/toCivil pair that converts between calendar fields and a tick count. general() is
 * checked against a table of values and digit limits, and again under a locale whose decimal point
 * is a comma. Dates must come out in a fixed month/day/year form, and calendar fields must
 * round-trip through ticks.
 */
#include <gtest/gtest.h>

#include <locale>

#include "app/value_format.h"

namespace ov {
namespace {

// A numpunct facet with a comma decimal point and a period grouping every three digits; only the
// decimal point may show up in the output.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(ValueFormat, WritesDoublesInGeneralFormWithUpTo15Digits) {
    struct Case {
        double v;
        int digits;
        const char* text;
    };
    // Exponent form starts when the exponent is below -4 or reaches the digit limit: 0.0001 stays
    // fixed but 0.00001 becomes 1E-05, and a 16-digit integer rounds to 1.23456789012346E+15. -0.0
    // loses its sign, and the float cases use 7 digits so that 0.1f shows as 0.1.
    const std::vector<Case> cases = {
        {0, 15, "0"},
        {-0.0, 15, "0"},
        {1, 15, "1"},
        {-2.5, 15, "-2.5"},
        {0.1, 15, "0.1"},
        {1.0 / 3, 15, "0.333333333333333"},
        {0.0001, 15, "0.0001"},
        {0.00001, 15, "1E-05"},
        {1.5e20, 15, "1.5E+20"},
        {123456789012345.0, 15, "123456789012345"},
        {1234567890123456.0, 15, "1.23456789012346E+15"},
        {32767, 15, "32767"},
        {16.0f, 7, "16"},
        {static_cast<double>(0.1f), 7, "0.1"},
        {static_cast<double>(12.345678f), 7, "12.34568"},
    };
    const ValueFormat f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f.general(c.v, c.digits), c.text);
    }
}

TEST(ValueFormat, UsesTheLocalesDecimalSeparatorButNeverGroupsDigits) {
    // The locale takes ownership of the facet created with new.
    const ValueFormat f(std::locale(std::locale::classic(), new CommaDecimal));
    EXPECT_EQ(f.general(-17.25), "-17,25");
    EXPECT_EQ(f.general(1.5e20), "1,5E+20");
    // No thousands separator appears, even though the facet's grouping asks for one.
    EXPECT_EQ(f.integer(std::int64_t{1234567}), "1234567");
    EXPECT_EQ(f.integer(std::uint64_t{4000000000u}), "4000000000");
    EXPECT_EQ(f.boolean(true), "True");
    EXPECT_EQ(f.boolean(false), "False");
}

TEST(ValueFormat, ShowsDatesInTheNeutralFormWithoutRegionalSettings) {
    const ValueFormat f;
    // The 5'000'000 subsecond ticks (half a second) are dropped, not rounded up.
    EXPECT_EQ(f.dateTime(fromCivil({2018, 3, 12, 13, 56, 40, 5'000'000})), "03/12/2018 13:56:40");
    // A default DateTime is tick 0, midnight on 1 January of year 1.
    EXPECT_EQ(f.dateTime(DateTime{}), "01/01/0001 00:00:00");
}

TEST(ValueFormat, CivilFieldsRoundTripThroughTicks) {
    // Edge cases: year 1, a leap day, the last second of 9999 and the largest subsecond count,
    // 9,999,999, just under the 10^7 ticks in one second.
    const std::vector<CivilTime> cases = {
        {1, 1, 1, 0, 0, 0, 0},        {1899, 12, 30, 0, 0, 0, 0},
        {1970, 1, 1, 0, 0, 0, 1},     {2000, 2, 29, 23, 59, 59, 9'999'999},
        {2018, 3, 13, 16, 58, 38, 0}, {9999, 12, 31, 23, 59, 59, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        const CivilTime back = toCivil(fromCivil(c));
        EXPECT_EQ(back.year, c.year);
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.day, c.day);
        EXPECT_EQ(back.hour, c.hour);
        EXPECT_EQ(back.minute, c.minute);
        EXPECT_EQ(back.second, c.second);
        EXPECT_EQ(back.subsecondTicks, c.subsecondTicks);
    }
    // Tick counts as .NET and the XML documents count them.
    EXPECT_EQ(fromCivil({1970, 1, 1}).ticks, 621355968000000000LL);
}

}  // namespace
}  // namespace ov
