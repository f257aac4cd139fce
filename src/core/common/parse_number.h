#pragma once
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace ov {

// How a number may be written where it is read. Each reader of numbers states its forms here
// and parses through parseNumber; the defaults are a plain decimal: an optional sign, digits,
// an optional fraction and exponent, nothing around them, finite and within the type's range.
struct NumberForms {
    enum class Specials {
        None,  // no infinity or not-a-number
        Xml,   // INF, +INF, -INF, NaN, Infinity, +Infinity, -Infinity, exactly so
        C,     // what C's strtod takes: [+-]inf, infinity, nan, nan(chars), in any case
    };
    std::string_view leadingSpace;   // characters skipped before the number
    std::string_view trailingSpace;  // characters skipped after it
    bool plusSign = true;            // a leading '+' (never "+-")
    Specials specials = Specials::None;
    bool hexFloat = false;  // floating point also as 0x1.8p3, as C's strtod reads it
    // A floating-point value too small for the type reads as zero of its sign instead of being
    // refused; a value too large reads as infinity of its sign.
    bool underflowToZero = false;
    bool overflowToInfinity = false;
    // Accepted in place of '.', though not together with it in one number: the user's regional
    // decimal separator.
    char otherDecimalPoint = 0;
};

// C's white space, which strtod and strtol skip before a number.
inline constexpr std::string_view cSpace = " \t\n\v\f\r";
// The XML documents' value forms (white space around values, INF/-INF/NaN, a value below the
// smallest magnitude as 0).
inline constexpr NumberForms xmlNumberForms{.leadingSpace = " \t\r\n",
                                            .trailingSpace = " \t\r\n",
                                            .specials = NumberForms::Specials::Xml,
                                            .underflowToZero = true};

namespace detail {

inline std::string_view trimNumberText(std::string_view s, const NumberForms& forms) {
    while (!s.empty() && forms.leadingSpace.find(s.front()) != std::string_view::npos)
        s.remove_prefix(1);
    while (!s.empty() && forms.trailingSpace.find(s.back()) != std::string_view::npos)
        s.remove_suffix(1);
    return s;
}

// The text without a permitted leading '+'; nothing when the sign is not permitted or a '-'
// follows it.
inline std::optional<std::string_view> dropPlusSign(std::string_view s, const NumberForms& forms) {
    if (s.empty() || s.front() != '+') return s;
    if (!forms.plusSign) return std::nullopt;
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
    return s;
}

// Defined for float and double.
template <class F>
std::optional<F> parseFloating(std::string_view text, const NumberForms& forms);

}  // namespace detail

// The number the whole text holds in the given forms, or nothing. Integers are decimal and
// must fit T ("-0" fits an unsigned type); T is any integer type (not bool), float or double.
template <class T>
std::optional<T> parseNumber(std::string_view text, const NumberForms& forms = {}) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    if constexpr (std::is_floating_point_v<T>) {
        return detail::parseFloating<T>(text, forms);
    } else {
        const auto digits = detail::dropPlusSign(detail::trimNumberText(text, forms), forms);
        if (!digits || digits->empty()) return std::nullopt;
        // from_chars refuses "-0" for unsigned types; accept it as 0 like any other reader would.
        if (std::is_unsigned_v<T> && *digits == "-0") return T{0};
        T parsed{};
        const auto r = std::from_chars(digits->data(), digits->data() + digits->size(), parsed);
        if (r.ec != std::errc() || r.ptr != digits->data() + digits->size()) return std::nullopt;
        return parsed;
    }
}

}  // namespace ov
