#include "export/attribute_text.h"

#include <cmath>
#include <cstdio>

#include "navigation/timestamp.h"

namespace ov {

std::string generalNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s = buf;
    return s == "-0" ? "0" : s;
}

std::string dayOfYearText(std::int64_t ticks) { return std::to_string(dayOfYear(ticks)); }

std::string clockText(std::int64_t ticks) {
    const CivilTime c = civilFromTicks(ticks);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", c.hour, c.minute, c.second);
    return buf;
}

std::string cutUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the character that does
    // not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace ov
