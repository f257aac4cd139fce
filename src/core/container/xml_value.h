#pragma once
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/parse_number.h"
#include "model/date_time.h"

namespace ov {

// The value forms of the XML documents. Writers append to a string (no temporaries); parsers
// take the text as found in the document and answer false when it does not parse or does not
// fit the type. Values other than texts may carry surrounding XML whitespace.

// Leading and trailing XML whitespace (blank, tab, CR, LF) removed.
std::string_view trimXmlSpace(std::string_view s);

inline void appendBool(std::string& out, bool v) { out += v ? "true" : "false"; }
[[nodiscard]] bool parseBool(std::string_view text, bool& v);  // true/false, also 1/0

template <class Int>
void appendInt(std::string& out, Int v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Decimal digits with an optional sign; refuses text outside the type's range.
template <class Int>
[[nodiscard]] bool parseInt(std::string_view text, Int& v) {
    const auto parsed = parseNumber<Int>(text, xmlNumberForms);
    if (parsed) v = *parsed;
    return parsed.has_value();
}

// Floating point: the shortest digits that read back to exactly the same value. Fixed
// notation while the decimal exponent e (value = d.ddd x 10^e) satisfies -5 < e < P, where
// P = max(number of digits, 15) for double and max(number of digits, 7) for single; otherwise
// exponent form with a capital E, a sign and at least two exponent digits (1E-05, 1.5E+300).
// Specials: INF, -INF, NaN. Negative zero stays "-0".
void appendDouble(std::string& out, double v);
std::string doubleText(double v);  // the same text on its own
void appendFloat(std::string& out, float v);
// Accepts the forms above, any other decimal or exponent form, a leading '+', and the
// specials INF, +INF, -INF, NaN, Infinity, -Infinity. Refuses values beyond the type's range.
[[nodiscard]] bool parseDouble(std::string_view text, double& v);
[[nodiscard]] bool parseFloat(std::string_view text, float& v);

// XML Schema dateTime: yyyy-mm-ddThh:mm:ss[.fffffff][Z|+hh:mm|-hh:mm]; the fraction is written
// only when non-zero, without trailing zeros; the zone is written as it was read.
void appendDateTime(std::string& out, const DateTime& v);
// Up to 7 fraction digits are exact; more are rounded to the nearest 100 ns. Years 1-9999.
[[nodiscard]] bool parseDateTime(std::string_view text, DateTime& v);

// Standard base64 with '=' padding and no line breaks; the reader skips XML whitespace.
void appendBase64(std::string& out, const std::vector<std::uint8_t>& bytes);
[[nodiscard]] bool parseBase64(std::string_view text, std::vector<std::uint8_t>& bytes);

// Element text with the XML escapes: & < > always, CR as a character reference so that it
// survives the parser's line-end normalisation. What an XML document cannot hold (bytes that
// are not UTF-8, the other control characters, U+FFFE and U+FFFF) is written as U+FFFD, so that
// the writer never makes a document a reader refuses.
void appendEscapedText(std::string& out, std::string_view text);

}  // namespace ov
