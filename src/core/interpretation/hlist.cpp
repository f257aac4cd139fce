/*
 * Reads and writes horizon name lists. decode picks the encoding from a byte-order mark and turns
 * the bytes into code points. parseHList splits those at line endings and encodes each name back
 * to UTF-8, replacing code points that have no UTF-8 form. hlistText, readHList and writeHList
 * move the names to and from a file, and mergeHListNames builds the list that a save writes.
 */
#include "interpretation/hlist.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/utf8.h"

namespace ov {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Surrogates and values beyond U+10FFFF have no UTF-8 form.
void appendCodePoint(std::string& out, char32_t c) {
    appendUtf8(out, c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? kReplacement : c);
}

// The code points of UTF-8 text; a byte that starts no valid sequence is one U+FFFD.
std::u32string fromUtf8(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte sets how many continuation bytes follow. A continuation byte, or any byte
        // from 0xF8 up, gets -1 and becomes U+FFFD at once.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
        bool valid = extra >= 0 && i + std::size_t(extra) < s.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + std::size_t(k)]);
            valid = (cb & 0xC0) == 0x80;
            c = (c << 6) | (cb & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8 either.
        static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (valid && extra > 0 &&
            (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        out += valid ? c : kReplacement;
        // An invalid sequence advances one byte only, so its other bytes are read again and each
        // stray continuation byte becomes its own U+FFFD. Example: the overlong C0 80 gives two.
        i += valid ? std::size_t(extra) + 1 : 1;
    }
    return out;
}

// Code units of `width` bytes (2 or 4) in either byte order; UTF-16 pairs surrogates.
std::u32string fromWide(std::string_view s, int width, bool bigEndian) {
    std::u32string out;
    const std::size_t units = s.size() / std::size_t(width);
    auto unit = [&](std::size_t i) {
        char32_t v = 0;
        for (int k = 0; k < width; ++k) {
            const auto b = static_cast<unsigned char>(s[i * std::size_t(width) + std::size_t(k)]);
            v |= char32_t(b) << (8 * (bigEndian ? width - 1 - k : k));
        }
        return v;
    };
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = unit(i);
        // Only UTF-16 pairs surrogates. A lone high or low surrogate is kept as it is, and
        // appendCodePoint later turns it into U+FFFD, as it does UTF-32 values beyond U+10FFFF.
        if (width == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        out += c;
    }
    if (s.size() % std::size_t(width)) out += kReplacement;  // a unit cut short
    return out;
}

std::u32string decode(std::string_view b) {
    auto starts = [&](std::string_view bom) { return b.substr(0, bom.size()) == bom; };
    using namespace std::string_view_literals;
    if (starts("\xEF\xBB\xBF"sv)) return fromUtf8(b.substr(3));
    // The UTF-32 little-endian mark is tested before the UTF-16 one, whose two bytes it begins
    // with. In the other order, UTF-32 text would be read as UTF-16.
    if (starts("\xFF\xFE\x00\x00"sv)) return fromWide(b.substr(4), 4, false);
    if (starts("\x00\x00\xFE\xFF"sv)) return fromWide(b.substr(4), 4, true);
    if (starts("\xFF\xFE"sv)) return fromWide(b.substr(2), 2, false);
    if (starts("\xFE\xFF"sv)) return fromWide(b.substr(2), 2, true);
    return fromUtf8(b);
}

}  // namespace

std::vector<std::string> parseHList(std::string_view bytes) {
    const std::u32string text = decode(bytes);
    std::vector<std::string> names;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\r' || c == U'\n') {
            names.push_back(std::move(line));
            line.clear();
            // Skips the LF of a CR LF pair, so the pair does not end a second, empty line.
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        } else {
            appendCodePoint(line, c);
        }
    }
    // A text that ends with a line ending adds no empty name after it. Parsing hlistText's output
    // therefore gives back names that hold no CR or LF.
    if (!line.empty()) names.push_back(std::move(line));
    return names;
}

std::string hlistText(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += n + "\r\n";
    return out;
}

Result<std::vector<std::string>> readHList(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Result<std::vector<std::string>>::failure(path + ": " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only badbit counts as a read failure; reaching the end of the file is expected.
    if (in.bad())
        return Result<std::vector<std::string>>::failure(path + ": the file cannot be read");
    return parseHList(bytes);
}

Status writeHList(const std::string& path, const std::vector<std::string>& names) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Status::failure(path + ": " + std::strerror(errno));
    const std::string text = hlistText(names);
    out.write(text.data(), std::streamsize(text.size()));
    // Closing flushes the buffer, so a write that fails only on that flush is still reported.
    out.close();
    if (!out) return Status::failure(path + ": the file cannot be written");
    return {};
}

std::vector<std::string> mergeHListNames(std::vector<std::string> entries,
                                         const std::vector<std::string>& horizonNames) {
    // Each appended name joins entries before the next name is searched for, so a name repeated in
    // horizonNames is added once. Duplicates already in entries stay.
    for (const auto& name : horizonNames)
        if (std::find(entries.begin(), entries.end(), name) == entries.end())
            entries.push_back(name);
    return entries;
}

}  // namespace ov
