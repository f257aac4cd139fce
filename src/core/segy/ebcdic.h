#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ov {

// EBCDIC code page 037, the usual coding of SEG-Y textual headers. It maps the 256 byte values
// one to one onto Latin-1, so a header survives the way there and back.
char32_t ebcdicToLatin1(std::uint8_t byte);
std::uint8_t latin1ToEbcdic(char32_t latin1);

// How likely a block of bytes is EBCDIC text rather than ASCII text: positive for EBCDIC.
int ebcdicLikelihood(std::string_view bytes);

}  // namespace ov
