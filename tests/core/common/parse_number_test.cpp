/*
 * Tests parseNumber, which reads a whole string as the requested type and returns an empty
 * optional when the text is not accepted. A NumberForms value states what else a reader allows:
 * leading or trailing space characters, hexadecimal floats, special names for infinity and NaN,
 * underflow to zero, overflow to infinity, and another decimal point. The tables check that each
 * form is taken only where it is switched on and rejected elsewhere.
 */
#include "common/parse_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ov {
namespace {

using Specials = NumberForms::Specials;

// Default forms: a bare decimal number with an optional sign, with no spaces, hex or special
// names.
constexpr NumberForms plain{};
constexpr NumberForms cArgument{.leadingSpace = cSpace, .hexFloat = true};
// The C forms plus case-insensitive special names, with out-of-range values turned into zero or
// infinity instead of being refused.
constexpr NumberForms cAnything{.leadingSpace = cSpace,
                                .specials = Specials::C,
                                .hexFloat = true,
                                .underflowToZero = true,
                                .overflowToInfinity = true};
// A comma may stand for the decimal point; "1.500,5" is still refused, so no digit grouping is
// read.
constexpr NumberForms regional{
    .leadingSpace = " \t", .trailingSpace = " \t", .otherDecimalPoint = ','};

// Each form a reader states is accepted exactly where it says so, and nowhere else.
TEST(ParseNumber, EachFormIsAcceptedOnlyWhereItIsStated) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        NumberForms forms;
        std::optional<double> expected;
    } cases[] = {
        {"1.5", plain, 1.5},
        {"-.5", plain, -0.5},
        {"+2", plain, 2},
        {"+-2", plain, std::nullopt},
        {" 2", plain, std::nullopt},
        {" \t2", cArgument, 2},
        {"2 ", cArgument, std::nullopt},
        {" 2 ", xmlNumberForms, 2},
        {"0x1p3", plain, std::nullopt},
        {"0x1p3", cArgument, 8},
        {"-0X10", cArgument, -16},
        {"inf", cArgument, std::nullopt},
        {"INF", xmlNumberForms, inf},
        {"-Infinity", xmlNumberForms, -inf},
        {"inf", xmlNumberForms, std::nullopt},
        {"-InFiNiTy", cAnything, -inf},
        {"1e400", plain, std::nullopt},
        {"1e400", xmlNumberForms, std::nullopt},
        {"-1e400", cAnything, -inf},
        {"1e-400", plain, std::nullopt},
        {"1e-400", xmlNumberForms, 0},
        {"1,5", plain, std::nullopt},
        {" 1,5 ", regional, 1.5},
        {"1.5", regional, 1.5},
        {"1.500,5", regional, std::nullopt},
        {"", plain, std::nullopt},
        {"1e", plain, std::nullopt},
        {"abc", plain, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = parseNumber<double>(c.text, c.forms);
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) {
            // Exact comparison: each expected value is exactly representable, or is the same
            // literal parsed by the same rules.
            EXPECT_EQ(*v, *c.expected);
        }
    }
    for (const char* nan : {"NaN", "nan", "-NAN(x_1)"}) {
        SCOPED_TRACE(nan);
        // Only the exact spelling "NaN" is tried under the XML forms; the lower-case and payload
        // forms need the C specials.
        const NumberForms forms = std::string(nan) == "NaN" ? xmlNumberForms : cAnything;
        const auto v = parseNumber<double>(nan, forms);
        ASSERT_TRUE(v);
        EXPECT_TRUE(std::isnan(*v));
        EXPECT_FALSE(parseNumber<double>(nan, plain));
    }
    // Underflow keeps the sign: -1e-400 becomes -0.0, which compares equal to 0, so only signbit
    // can tell.
    EXPECT_TRUE(std::signbit(*parseNumber<double>("-1e-400", xmlNumberForms)));
}

TEST(ParseNumber, IntegersMustFitTheirType) {
    EXPECT_EQ(parseNumber<std::int16_t>("-32768"), std::int16_t(-32768));
    EXPECT_FALSE(parseNumber<std::int16_t>("32768"));
    EXPECT_EQ(parseNumber<std::uint8_t>("+255"), std::uint8_t(255));
    EXPECT_FALSE(parseNumber<std::uint8_t>("-1"));
    // "-0" is zero, so it fits an unsigned type even though it carries a minus sign.
    EXPECT_EQ(parseNumber<std::uint32_t>("-0"), 0u);
    EXPECT_FALSE(parseNumber<int>("1.0"));
    EXPECT_FALSE(parseNumber<int>("0x10", cArgument)) << "hexadecimal is for floating point only";
    EXPECT_EQ(parseNumber<long long>(" -7", cArgument), -7);
    // The XML forms allow tab and newline around the number.
    EXPECT_EQ(parseNumber<int>("\t42\n", xmlNumberForms), 42);
}

}  // namespace
}  // namespace ov
