// Packed text of a level file's record runs: the run's bytes as a zlib stream, in standard
// Base64 with every '=' written as '%'. The empty run packs to the empty text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/io/codecs.h"

namespace kestrin {

// Largest run a chunk may unpack to. Level files come from other people; a real chunk of 32
// columns holds a few kilobytes, so anything near this is not a level.
inline constexpr size_t kMaxUnpackedRun = size_t(4) << 20;

// Packs a record run (zlib at the default level, Base64, '=' as '%'); "" for "".
std::string compress_string(std::string_view run);
// Unpacks a packed text: "" gives ""; otherwise '%' back to '=', Base64-decoded and inflated.
// Bad Base64, a bad or truncated stream, or an output over max_size is an error.
eng::BytesResult decompress_string(std::string_view packed, size_t max_size = kMaxUnpackedRun);

}  // namespace kestrin
