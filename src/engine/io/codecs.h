// Byte codecs shared by level files, ghost recordings and the ROM check: Base64 (standard
// alphabet with '=' padding), zlib streams (RFC 1950) and SHA-256.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

// Bytes or the reason there are none; error names what is wrong with the input.
struct BytesResult {
    std::string bytes;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Standard Base64 of the bytes, padded with '=', no line breaks.
std::string base64_encode(std::string_view bytes);
// Decodes standard padded Base64. A length that is not a multiple of 4, a character outside
// the alphabet or misplaced padding is an error.
BytesResult base64_decode(std::string_view text);

// A zlib stream of the bytes; level 0 (stored) to 9 (smallest), -1 for zlib's default.
std::string zlib_compress(std::string_view bytes, int level = -1);
// Inflates one zlib stream. An output longer than max_size, a truncated or corrupt stream, or
// bytes after its end are errors; memory use never exceeds max_size plus a small buffer.
BytesResult zlib_inflate(std::string_view stream, size_t max_size);

// SHA-256 of the bytes as 64 lowercase hexadecimal characters.
std::string sha256_hex(std::string_view bytes);

}  // namespace eng
