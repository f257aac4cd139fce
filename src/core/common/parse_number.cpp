/*
 * Parses floating-point text in the forms a NumberForms allows. parseFloating trims the permitted
 * white space, tries the infinity and not-a-number spellings, drops an allowed '+', swaps a
 * regional decimal separator for '.', and gives the rest to std::from_chars in general or hex
 * form. An out-of-range report is sorted into overflow or underflow, by leadingExponent or a hex
 * exponent's sign, and the forms then choose refusal, infinity or zero.
 */
#include "common/parse_number.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace ov {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Infinity or not-a-number as the forms spell it; the text is whole and trimmed.
template <class F>
std::optional<F> special(std::string_view s, NumberForms::Specials specials) {
    constexpr F inf = std::numeric_limits<F>::infinity();
    // These spellings match case-sensitively; "+NaN" and "-NaN" are refused.
    if (specials == NumberForms::Specials::Xml) {
        if (s == "INF" || s == "+INF" || s == "Infinity" || s == "+Infinity") return inf;
        if (s == "-INF" || s == "-Infinity") return -inf;
        if (s == "NaN") return std::numeric_limits<F>::quiet_NaN();
        return std::nullopt;
    }
    // Specials::None ends here, and the digit check in parseFloating then refuses "inf" and "nan".
    if (specials != NumberForms::Specials::C) return std::nullopt;
    const bool negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    if (equalsIgnoringCase(s, "inf") || equalsIgnoringCase(s, "infinity"))
        return negative ? -inf : inf;
    // Any case of "nan" followed by nothing or a parenthesised tail: "NaN(0x1F)" passes, while
    // "nan(" and "nanx" do not.
    if (s.size() >= 3 && equalsIgnoringCase(s.substr(0, 3), "nan")) {
        std::string_view rest = s.substr(3);
        if (!rest.empty()) {
            // nan(n-char-sequence): letters, digits and '_' in parentheses.
            if (rest.front() != '(' || rest.back() != ')') return std::nullopt;
            for (char c : rest.substr(1, rest.size() - 2))
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return std::nullopt;
        }
        const F nan = std::numeric_limits<F>::quiet_NaN();
        return negative ? -nan : nan;
    }
    return std::nullopt;
}

// Decimal exponent of the leading significant digit of a decimal text (no sign), to tell an
// overflow from an underflow when from_chars reports the value out of range.
long leadingExponent(std::string_view t) {
    long intDigits = 0, leadingFractionZeros = 0;
    bool seenNonZero = false, inFraction = false;
    std::size_t i = 0;
    for (; i < t.size() && t[i] != 'e' && t[i] != 'E' && t[i] != 'p' && t[i] != 'P'; ++i) {
        char c = t[i];
        if (c == '.') {
            inFraction = true;
        } else if (!inFraction) {
            // Leading integer zeros are skipped and every digit after the first nonzero one
            // counts, so "0012.5" has two integer digits.
            if (c != '0' || seenNonZero) seenNonZero = true, ++intDigits;
        } else if (!seenNonZero) {
            if (c == '0') ++leadingFractionZeros;
            else seenNonZero = true;
        }
    }
    long e = 0;
    if (i < t.size()) {
        std::string_view ex = t.substr(i + 1);
        if (!ex.empty() && ex.front() == '+') ex.remove_prefix(1);
        auto r = std::from_chars(ex.data(), ex.data() + ex.size(), e);
        // An exponent too long for long is clamped far beyond any float range, keeping its sign.
        if (r.ec == std::errc::result_out_of_range) e = ex.front() == '-' ? -100000 : 100000;
    }
    // E.g. "123e5" gives 2 + 5 = 7, and "0.004e2" gives -(2 + 1) + 2 = -1, the exponent of 0.4.
    return intDigits > 0 ? intDigits - 1 + e : -(leadingFractionZeros + 1) + e;
}

}  // namespace

template <class F>
std::optional<F> detail::parseFloating(std::string_view text, const NumberForms& forms) {
    text = trimNumberText(text, forms);
    if (auto s = special<F>(text, forms.specials)) return s;
    auto unsigned_ = dropPlusSign(text, forms);
    if (!unsigned_) return std::nullopt;
    text = *unsigned_;
    const bool negative = !text.empty() && text.front() == '-';
    std::string_view body = negative ? text.substr(1) : text;
    // from_chars would also take inf/nan spellings; only digits or a point may start a number.
    if (body.empty() || !(body.front() == '.' || (body.front() >= '0' && body.front() <= '9')))
        return std::nullopt;

    std::string local;  // the body with the regional separator replaced
    if (forms.otherDecimalPoint && forms.otherDecimalPoint != '.' &&
        body.find(forms.otherDecimalPoint) != std::string_view::npos) {
        // A number holding both separators is refused, e.g. "1.234,5" when ',' is the other point.
        if (body.find('.') != std::string_view::npos) return std::nullopt;
        local.assign(body);
        for (char& c : local)
            if (c == forms.otherDecimalPoint) c = '.';
        body = local;
    }
    auto format = std::chars_format::general;
    // The length test keeps "0x" alone out of hex; from_chars' hex form takes no "0x" prefix but
    // does take a '-', so a sign after the prefix, as in "0x-1", is refused.
    if (forms.hexFloat && body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        body.remove_prefix(2);
        format = std::chars_format::hex;
        if (body.empty() || body.front() == '-' || body.front() == '+') return std::nullopt;
    }
    F parsed{};
    const auto r = std::from_chars(body.data(), body.data() + body.size(), parsed, format);
    if (r.ptr != body.data() + body.size()) return std::nullopt;
    if (r.ec == std::errc::result_out_of_range) {
        const auto p = body.find_first_of("pP");
        // A hex body overflowed unless a '-' follows its 'p', e.g. "1p-2000" is an underflow and
        // "1p2000" an overflow; a decimal body overflowed when its leading digit's exponent is 0
        // or more.
        const bool tooLarge = format == std::chars_format::hex
                                  ? p == std::string_view::npos || body[p + 1] != '-'
                                  : leadingExponent(body) >= 0;
        if (tooLarge && !forms.overflowToInfinity) return std::nullopt;
        if (!tooLarge && !forms.underflowToZero) return std::nullopt;
        // The value is still unsigned here and the sign is applied below, so "-1e999" with
        // overflowToInfinity gives minus infinity.
        parsed = tooLarge ? std::numeric_limits<F>::infinity() : F(0);
    } else if (r.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -parsed : parsed;
}

template std::optional<float> detail::parseFloating<float>(std::string_view, const NumberForms&);
template std::optional<double> detail::parseFloating<double>(std::string_view, const NumberForms&);

}  // namespace ov
