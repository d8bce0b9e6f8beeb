/*
 * Packs a record run into text and unpacks it again; each step of the packing is undone by the
 * unpacking in reverse order.
 */
#include "editor/packed_string.h"

#include <algorithm>

namespace kestrin {

std::string compress_string(std::string_view run) {
    if (run.empty()) return "";
    std::string text = eng::base64_encode(eng::zlib_compress(run));
    // '%' is not in the Base64 alphabet, so the swap can be reversed without ambiguity.
    std::replace(text.begin(), text.end(), '=', '%');
    return text;
}

eng::BytesResult decompress_string(std::string_view packed, size_t max_size) {
    if (packed.empty()) return {};
    std::string text(packed);
    std::replace(text.begin(), text.end(), '%', '=');
    eng::BytesResult stream = eng::base64_decode(text);
    if (!stream.ok()) return {"", "not Base64: " + stream.error};
    eng::BytesResult run = eng::zlib_inflate(stream.bytes, max_size);
    if (!run.ok()) return {"", "does not inflate: " + run.error};
    return run;
}

}  // namespace kestrin
