#pragma once
#include <string>

#include "container/xml_value.h"

namespace ov::cli {

// A CSV field (RFC 4180): quoted when it holds a comma, a double quote or a line break, with
// its double quotes doubled.
inline std::string csvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// A number as the documents store it: the shortest text that reads back to the same value.
inline std::string csvNumber(double v) { return doubleText(v); }

}  // namespace ov::cli
