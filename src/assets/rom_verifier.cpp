#include "assets/rom_verifier.h"

#include <algorithm>

#include "assets/rom_hashes.h"
#include "engine/io/codecs.h"
#include "engine/io/files.h"

namespace kestrin {

ENG_REGISTER(ROMVerifier)

std::string ROMVerifier::get_hash(const std::string& path) {
    auto head = eng::fs::read_file_head(path, DIGEST_READ_BYTES);
    if (!head) return "";
    std::string body = head->size() > 16 ? head->substr(16) : std::string();
    return eng::sha256_hex(eng::base64_encode(body));
}

bool ROMVerifier::is_valid_rom(const std::string& path) {
    std::string h = get_hash(path);
    return !h.empty() && std::find(VALID_HASHES.begin(), VALID_HASHES.end(), h) != VALID_HASHES.end();
}

}  // namespace kestrin
