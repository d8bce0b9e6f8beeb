// UTF-8 text by code points: decoding, encoding and the upper case of the Latin letters the
// game's fonts carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

// Decodes the code point of text at i and advances i past it; invalid bytes give U+FFFD.
uint32_t utf8_next(std::string_view text, size_t& i);
// Appends the UTF-8 bytes of a code point.
void utf8_append(std::string& out, uint32_t cp);
// Upper case of ASCII, Latin-1 and Latin Extended-A letters; other code points unchanged.
uint32_t unicode_to_upper(uint32_t cp);
std::string utf8_to_upper(std::string_view text);

}  // namespace eng
