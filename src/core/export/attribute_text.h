#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/rounding.h"

namespace ov {

// How the layers write values into their attribute tables.

// General decimal form: up to 15 significant digits, no trailing zeros ("100", "12.5").
std::string generalNumber(double v);
// Day of the year (1 to 366) of an instant given in ticks, as decimal text.
std::string dayOfYearText(std::int64_t ticks);
// "HH:mm:ss" of an instant given in ticks (24-hour clock).
std::string clockText(std::int64_t ticks);
// The longest start of UTF-8 text that fits in `maxBytes` without splitting a character.
std::string cutUtf8(const std::string& text, std::size_t maxBytes);

}  // namespace ov
