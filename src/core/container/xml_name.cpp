/*
 * Turns declared names into XML names and back. Each character an XML name may not hold at its
 * place becomes an escape `_xHHHH_` (or `_xHHHHHHHH_` beyond U+FFFF), and an underscore that would
 * start something read as an escape is escaped itself, so unescaping gives back the declared name.
 * `decodeUtf8` splits the name into characters, `isNameStart` or `isNameChar` judges each, and
 * `unescapeXmlName` turns each escape into its character as UTF-8.
 */
#include "container/xml_name.h"

#include <cstdint>
#include <cstdio>

#include "common/utf8.h"

namespace ov {
namespace {

// Decodes one UTF-8 sequence at s[i]; malformed bytes come back as themselves (one byte).
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the number of continuation bytes; a stray continuation byte
    // or a sequence cut off by the end of the text is taken as one byte.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (b < 0x80 || (b & 0xC0) == 0x80 || i + extra >= s.size()) {
        ++i;
        return b;
    }
    // Keeps the lead byte's payload bits: 0x1F for two-byte, 0x0F for three-byte and 0x07 for
    // four-byte sequences.
    char32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto n = static_cast<unsigned char>(s[i + k]);
        if ((n & 0xC0) != 0x80) {
            ++i;
            return b;
        }
        c = (c << 6) | (n & 0x3F);
    }
    i += extra + 1;
    return c;
}

// XML 1.0 (fifth edition) name characters; the colon is left out because it means a prefix.
bool isNameStart(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c) {
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Length of an escape (_xHHHH_ or _xHHHHHHHH_) starting at s[i], or 0.
std::size_t escapeAt(std::string_view s, std::size_t i) {
    for (std::size_t digits : {4u, 8u}) {
        // Four digits are tried before eight; a candidate running past the end of the text is no
        // escape.
        if (i + digits + 3 > s.size() || s[i] != '_' || s[i + 1] != 'x') continue;
        bool ok = s[i + digits + 2] == '_';
        for (std::size_t k = 0; ok && k < digits; ++k) ok = isHex(s[i + 2 + k]);
        if (ok) return digits + 3;
    }
    return 0;
}

void appendEscape(std::string& out, char32_t c) {
    char buf[16];
    // A space (0x20) gives `_x0020_`; only characters above U+FFFF need eight digits.
    if (c > 0xFFFF) std::snprintf(buf, sizeof buf, "_x%08X_", static_cast<unsigned>(c));
    else std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(c));
    out += buf;
}

}  // namespace

std::string escapeXmlName(std::string_view declared) {
    std::string out;
    out.reserve(declared.size());
    std::size_t i = 0;
    bool first = true;
    while (i < declared.size()) {
        std::size_t start = i;
        // Without this, `a_x0041_` would come back as `aA`; the underscore becomes `_x005F_` and
        // the rest stays literal.
        if (declared[i] == '_' && escapeAt(declared, i)) {
            appendEscape(out, '_');
            ++i;
            first = false;
            continue;
        }
        char32_t c = decodeUtf8(declared, i);
        if (first ? isNameStart(c) : isNameChar(c)) out.append(declared.substr(start, i - start));
        else appendEscape(out, c);
        first = false;
    }
    return out;
}

std::string unescapeXmlName(std::string_view inFile) {
    std::string out;
    out.reserve(inFile.size());
    for (std::size_t i = 0; i < inFile.size();) {
        if (std::size_t n = escapeAt(inFile, i)) {
            char32_t c = 0;
            for (std::size_t k = 2; k < n - 1; ++k) {
                char h = inFile[i + k];
                // `| 0x20` lowercases a hex letter, so `A`–`F` and `a`–`f` both give 10–15.
                c = c * 16 + static_cast<char32_t>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
            }
            appendUtf8(out, c);
            i += n;
        } else {
            out += inFile[i++];
        }
    }
    return out;
}

}  // namespace ov
