/*
 * Splits lines of an ASCII navigation file into fields and walks a text line by line. Both hand
 * out views into the text they were given, so that text must outlive the fields and lines.
 */
#include "navigation/navigation_line.h"

#include "common/parse_number.h"

namespace ov {

namespace {

// A carriage return is also a separator, so one left inside a line gives no field.
bool isSeparator(char c) { return c == ' ' || c == ',' || c == ':' || c == '\t' || c == '\r'; }

}  // namespace

std::vector<std::string_view> splitNavigationLine(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isSeparator(line[i])) ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool isHeaderLine(const std::vector<std::string_view>& fields) {
    // A line without fields is not a header.
    if (fields.empty()) return false;
    for (const std::string_view f : fields)
        if (parseNumber<double>(f)) return false;
    return true;
}

TextLines::TextLines(std::string_view text) : rest_(text) {
    if (rest_.substr(0, 3) == "\xEF\xBB\xBF") rest_.remove_prefix(3);
}

std::optional<std::string_view> TextLines::next() {
    if (done_) return std::nullopt;
    const std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    if (end == std::string_view::npos) {
        // The last piece, the one without a line feed, ends the walk.
        done_ = true;
        // A text that ends with a line feed has no further (empty) line.
        if (line.empty()) return std::nullopt;
    } else {
        rest_.remove_prefix(end + 1);
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    return line;
}

}  // namespace ov
