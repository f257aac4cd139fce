#pragma once
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace ov {

// The fields of one line of an ASCII navigation file: split at every blank, comma, colon and
// tab, runs of separators giving no empty fields (a clock time 12:30:05 is three fields).
std::vector<std::string_view> splitNavigationLine(std::string_view line);

// True when no field of the line is a number: the header line a file may start with.
bool isHeaderLine(const std::vector<std::string_view>& fields);

// Walks the lines of a text: without the byte-order mark, the line feed and a carriage return
// before it. Line numbers count from 1.
class TextLines {
public:
    explicit TextLines(std::string_view text);
    // The next line, or none at the end.
    std::optional<std::string_view> next();
    std::size_t lineNumber() const { return number_; }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
    bool done_ = false;
};

}  // namespace ov
