/*
 * Writes and reads the text forms of booleans, floating point numbers, dateTime values and base64
 * bytes, and escapes element text. Each writer appends to the caller's string. Each parser trims
 * or skips XML whitespace where the form allows it, and leaves its output argument unchanged when
 * it returns false. Floating point output takes the shortest scientific digits from std::to_chars
 * and lays them out from the decimal exponent. dateTime converts between 100 ns ticks counted from
 * 0001-01-01 and civil dates through the civil date day counts.
 */
#include "container/xml_value.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/civil_date.h"
#include "common/utf8.h"

namespace ov {

// Only the four XML whitespace characters are removed; a vertical tab or form feed stays in the
// view.
std::string_view trimXmlSpace(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

bool parseBool(std::string_view text, bool& v) {
    text = trimXmlSpace(text);
    // The match is exact and case-sensitive after trimming, so "TRUE" or "yes" is refused and v
    // keeps its old value.
    if (text == "true" || text == "1") return v = true, true;
    if (text == "false" || text == "0") return v = false, true;
    return false;
}

namespace {

// minPrecision is the digit count up to which the decimal point may sit and still give fixed
// notation: 15 for double, 7 for float.
template <class F>
void appendFloating(std::string& out, F v, int minPrecision) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-INF" : "INF";
        return;
    }
    if (v == 0) {
        out += std::signbit(v) ? "-0" : "0";
        return;
    }
    // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]xx
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char* p = buf;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    char digits[32];
    int n = 0;
    // Collects the mantissa digits without the point: "1.2345e+03" gives digits 12345 and n = 5,
    // and leaves p on the 'e'.
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    // The text after 'e' is the signed decimal exponent, 3 in that example, so scale is 4.
    const int exponent =
        parseNumber<int>(std::string_view(p + 1, static_cast<std::size_t>(r.ptr - p - 1)))
            .value_or(0);
    const int scale = exponent + 1;  // digits before the decimal point
    const int maxDigits = std::max(n, minPrecision);
    // Exponent form is used when the point would fall beyond the shown precision or more than
    // three zeros follow it. As a double, 1e20 has scale 21 > 15 and gives 1E+20, and 1e-5 has
    // scale -4 and gives 1E-05, while 0.0001 (scale -3) stays fixed.
    if (scale > maxDigits || scale < -3) {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits + 1, n - 1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        int a = exponent < 0 ? -exponent : exponent;
        if (a < 10) out += '0';
        appendInt(out, a);
    } else if (scale <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-scale), '0');
        out.append(digits, n);
    } else if (scale >= n) {
        out.append(digits, n);
        out.append(static_cast<std::size_t>(scale - n), '0');
    } else {
        out.append(digits, scale);
        out += '.';
        out.append(digits + scale, n - scale);
    }
}

// v is assigned only on success, so a failed parse leaves the caller's value as it was.
template <class F>
bool parseFloating(std::string_view text, F& v) {
    const auto parsed = parseNumber<F>(text, xmlNumberForms);
    if (parsed) v = *parsed;
    return parsed.has_value();
}

// The day count of 0001-01-01; subtracting it makes tick 0 that date.
constexpr std::int64_t dayOfYearOne = daysFromCivil(1, 1, 1);
// The last tick before 10000-01-01, the latest instant whose year fits four digits. The writer
// clamps to it and the parser refuses anything above it.
constexpr std::int64_t maxTicks =
    (daysFromCivil(10000, 1, 1) - dayOfYearOne) * DateTime::ticksPerDay - 1;

// Writes exactly width digits with leading zeros and drops any higher digits. buf caps width at 8.
void appendDigits(std::string& out, unsigned v, int width) {
    char buf[8];
    for (int i = width - 1; i >= 0; --i) buf[i] = static_cast<char>('0' + v % 10), v /= 10;
    out.append(buf, width);
}

// Reads exactly width ASCII digits at i and advances i only on success; a short or non-digit field
// fails with i unchanged.
bool readDigits(std::string_view s, std::size_t& i, int width, unsigned& v) {
    if (i + width > s.size()) return false;
    v = 0;
    for (int k = 0; k < width; ++k) {
        char c = s[i + k];
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    i += width;
    return true;
}

bool expect(std::string_view s, std::size_t& i, char c) {
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
}

constexpr char base64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

void appendDouble(std::string& out, double v) { appendFloating(out, v, 15); }
std::string doubleText(double v) {
    std::string out;
    appendDouble(out, v);
    return out;
}
void appendFloat(std::string& out, float v) { appendFloating(out, v, 7); }
bool parseDouble(std::string_view text, double& v) { return parseFloating(text, v); }
bool parseFloat(std::string_view text, float& v) { return parseFloating(text, v); }

// Ticks outside 0 .. maxTicks are clamped, so the written year always lies in 0001-9999 and fills
// four digits.
void appendDateTime(std::string& out, const DateTime& v) {
    std::int64_t ticks = std::clamp<std::int64_t>(v.ticks, 0, maxTicks);
    std::int64_t days = ticks / DateTime::ticksPerDay;
    std::int64_t rest = ticks % DateTime::ticksPerDay;
    const auto [y, m, d] = civilFromDays(days + dayOfYearOne);
    std::int64_t seconds = rest / DateTime::ticksPerSecond;
    unsigned fraction = static_cast<unsigned>(rest % DateTime::ticksPerSecond);
    appendDigits(out, static_cast<unsigned>(y), 4);
    out += '-';
    appendDigits(out, m, 2);
    out += '-';
    appendDigits(out, d, 2);
    out += 'T';
    appendDigits(out, static_cast<unsigned>(seconds / 3600), 2);
    out += ':';
    appendDigits(out, static_cast<unsigned>(seconds / 60 % 60), 2);
    out += ':';
    appendDigits(out, static_cast<unsigned>(seconds % 60), 2);
    // Trailing zeros are stripped: 1500000 ticks (0.15 s) divide down to 15 with width 2, which
    // gives ".15".
    if (fraction) {
        int width = 7;
        while (fraction % 10 == 0) fraction /= 10, --width;
        out += '.';
        appendDigits(out, fraction, width);
    }
    // Any other zone writes no suffix.
    if (v.zone == DateTime::Zone::Utc) {
        out += 'Z';
    } else if (v.zone == DateTime::Zone::Offset) {
        int off = v.offsetMinutes;
        out += off < 0 ? '-' : '+';
        unsigned a = static_cast<unsigned>(off < 0 ? -off : off);
        // The hours are cut to two digits; the parser accepts offsets of at most 14:00.
        appendDigits(out, a / 60 % 100, 2);
        out += ':';
        appendDigits(out, a % 60, 2);
    }
}

// Builds the result in a local DateTime, so v changes only when the fields, fraction, zone and
// range all pass.
bool parseDateTime(std::string_view text, DateTime& v) {
    std::string_view s = trimXmlSpace(text);
    std::size_t i = 0;
    unsigned y, mo, d, h, mi, sec;
    if (!readDigits(s, i, 4, y) || !expect(s, i, '-') || !readDigits(s, i, 2, mo) ||
        !expect(s, i, '-') || !readDigits(s, i, 2, d) || !expect(s, i, 'T') ||
        !readDigits(s, i, 2, h) || !expect(s, i, ':') || !readDigits(s, i, 2, mi) ||
        !expect(s, i, ':') || !readDigits(s, i, 2, sec))
        return false;
    static constexpr unsigned monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // February 29 is allowed only in Gregorian leap years, so 1900 fails and 2000 passes. Hour 24
    // and second 60 are refused.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] + (mo == 2 && leap) ||
        h > 23 || mi > 59 || sec > 59)
        return false;
    std::int64_t fraction = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        int n = 0;
        bool roundUp = false;
        // The first seven digits build the fraction in ticks, the eighth decides the rounding, and
        // any further digits are read but ignored.
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++n) {
            if (n < 7) fraction = fraction * 10 + (s[i] - '0');
            else if (n == 7) roundUp = s[i] >= '5';
        }
        if (n == 0) return false;
        // A short fraction is scaled up to ticks, so ".5" becomes 5000000; ".12345678" gives
        // 1234567 plus one for the 8.
        for (int k = n; k < 7; ++k) fraction *= 10;
        // Rounding 9999999 up gives a full second, which the tick sum below carries into the
        // seconds.
        fraction += roundUp;
    }
    DateTime out;
    if (i < s.size()) {
        if (s[i] == 'Z') {
            ++i;
            out.zone = DateTime::Zone::Utc;
        } else if (s[i] == '+' || s[i] == '-') {
            int sign = s[i++] == '-' ? -1 : 1;
            unsigned oh, om;
            // An offset must read hh:mm with minutes below 60 and a total of at most 14 hours.
            if (!readDigits(s, i, 2, oh) || !expect(s, i, ':') || !readDigits(s, i, 2, om) ||
                om > 59 || oh * 60 + om > 14 * 60)
                return false;
            out.zone = DateTime::Zone::Offset;
            out.offsetMinutes = static_cast<std::int16_t>(sign * static_cast<int>(oh * 60 + om));
        }
    }
    // Anything left after the time or the zone fails the parse, including a zone letter other than
    // Z.
    if (i != s.size()) return false;
    std::int64_t days = daysFromCivil(y, mo, d) - dayOfYearOne;
    out.ticks = days * DateTime::ticksPerDay +
                static_cast<std::int64_t>(h * 3600 + mi * 60 + sec) * DateTime::ticksPerSecond +
                fraction;
    // A rounded-up fraction on the last second of 9999 passes the field checks but exceeds
    // maxTicks.
    if (out.ticks > maxTicks) return false;
    v = out;
    return true;
}

// Each group of three bytes becomes four characters. One leftover byte gives two characters and
// "==", two give three characters and "=". Four bytes make 8 characters, the size reserved here.
void appendBase64(std::string& out, const std::vector<std::uint8_t>& b) {
    std::size_t i = 0, n = b.size();
    out.reserve(out.size() + (n + 2) / 3 * 4);
    for (; i + 3 <= n; i += 3) {
        unsigned v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        out += base64Alphabet[v >> 18];
        out += base64Alphabet[(v >> 12) & 63];
        out += base64Alphabet[(v >> 6) & 63];
        out += base64Alphabet[v & 63];
    }
    if (n - i == 1) {
        unsigned v = b[i] << 16;
        out += base64Alphabet[v >> 18];
        out += base64Alphabet[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        unsigned v = (b[i] << 16) | (b[i + 1] << 8);
        out += base64Alphabet[v >> 18];
        out += base64Alphabet[(v >> 12) & 63];
        out += base64Alphabet[(v >> 6) & 63];
        out += '=';
    }
}

bool parseBase64(std::string_view text, std::vector<std::uint8_t>& bytes) {
    // Maps each alphabet character to its 6-bit value and every other byte to -1; the table is
    // built on the first call.
    static const auto table = [] {
        std::array<signed char, 256> t{};
        t.fill(-1);
        for (int k = 0; k < 64; ++k)
            t[static_cast<unsigned char>(base64Alphabet[k])] = static_cast<signed char>(k);
        return t;
    }();
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    // acc gathers 6 bits per character, and after four characters it holds three bytes. Output
    // goes to a local vector, so bytes is replaced only on success.
    unsigned acc = 0;
    int have = 0, padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int x = table[static_cast<unsigned char>(c)];
        if (x < 0 || padding) return false;  // foreign character, or data after the padding
        acc = (acc << 6) | static_cast<unsigned>(x);
        if (++have == 4) {
            out.push_back(static_cast<std::uint8_t>(acc >> 16));
            out.push_back(static_cast<std::uint8_t>(acc >> 8));
            out.push_back(static_cast<std::uint8_t>(acc));
            acc = 0;
            have = 0;
        }
    }
    // The accepted endings are no leftover and no padding, two leftover characters with two '=',
    // or three with one '='. A single leftover character cannot make a byte, and padding after a
    // complete group fails.
    if (have == 1 || (have && have + padding != 4) || (!have && padding)) return false;
    // Two characters give 12 bits, whose top 8 are the byte; three characters give 18 bits and two
    // bytes.
    if (have == 2) out.push_back(static_cast<std::uint8_t>(acc >> 4));
    if (have == 3) {
        out.push_back(static_cast<std::uint8_t>(acc >> 10));
        out.push_back(static_cast<std::uint8_t>(acc >> 2));
    }
    bytes = std::move(out);
    return true;
}

// Unchanged runs are copied in one append from start to i. Only an escape or replacement flushes
// the run and moves start past the bytes it replaces.
void appendEscapedText(std::string& out, std::string_view text) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        std::string_view rep;
        std::size_t len = 1;
        // Printable ASCII other than & < > passes through unchanged, quotes included.
        if (c >= 0x20 && c < 0x80) {
            if (c == '&') rep = "&amp;";
            else if (c == '<') rep = "&lt;";
            else if (c == '>') rep = "&gt;";
            else {
                ++i;
                continue;
            }
        } else if (c < 0x20) {
            if (c == '\t' || c == '\n') {
                ++i;
                continue;
            }
            // A carriage return as a reference survives the parser's line-end normalisation;
            // the other control characters are not characters an XML document may hold.
            rep = c == '\r' ? std::string_view("&#xD;") : replacement;
        } else {
            len = validUtf8Length(p + i, n - i);
            // validUtf8Length gives 0 at a byte that starts no valid sequence. A valid three-byte
            // sequence EF BF BE or EF BF BF still goes to replacement.
            if (len != 0 && !(len == 3 && c == 0xEF && p[i + 1] == 0xBF && p[i + 2] >= 0xBE)) {
                i += len;
                continue;
            }
            // Not UTF-8, or U+FFFE / U+FFFF, which XML does not allow: one replacement per
            // byte that does not start a sequence.
            rep = replacement;
            // A refused valid sequence is replaced as a whole. An invalid byte is replaced alone,
            // so the next byte is tried as a new start.
            len = len ? len : 1;
        }
        out.append(text.data() + start, i - start);
        out += rep;
        i += len;
        start = i;
    }
    out.append(text.data() + start, n - start);
}

}  // namespace ov
