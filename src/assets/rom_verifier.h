// ROMVerifier: accepts the player's ROM image by its digest. The digest functions are
// class-level so that start-up can test the stored image without the screen.
#pragma once

#include <string>

#include "engine/core/node.h"

namespace kestrin {

class ROMVerifier : public eng::Node {
    ENG_CLASS(ROMVerifier, eng::Node)
public:
    // Bytes of an accepted image that the digest covers: the 16-byte header and 40,960 more.
    static constexpr size_t DIGEST_READ_BYTES = 16 + 40960;
    // SHA-256 (lowercase hex) of the Base64 text of the bytes after the header, at most
    // 40,960 of them; "" when the file cannot be opened.
    static std::string get_hash(const std::string& path);
    static bool is_valid_rom(const std::string& path);
};

}  // namespace kestrin
