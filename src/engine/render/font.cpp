/*
 * Registers the font base class and forwards code point decoding to utf8_next.
 */
#include "engine/render/font.h"

#include "engine/core/utf8.h"

namespace eng {

ENG_REGISTER(Font)

uint32_t next_codepoint(std::string_view s, size_t& i) { return utf8_next(s, i); }

}  // namespace eng
