// Digests of the classic images the ROM verifier accepts: SHA-256, as 64 lowercase hexadecimal
// characters, of the standard Base64 text of the first 40,960 bytes after the 16-byte header.
// The first is the image the build makes from content/classic (kestrin-classic.nes); the second
// is kept for a later revision of the tile set and equals the first until there is one.
// After changing the tile set, print the new digest with
//   build/tools/chr/kestrin_chr --print-digest 1 content/classic/*.chr
// (the test content_classic_rom_test fails until it is entered here).
#pragma once

#include <array>
#include <string_view>

namespace kestrin {

inline constexpr std::array<std::string_view, 2> VALID_HASHES = {
    "5ab4ca87de9ef386dc82fa6e9af23ade7174702fdd026e3f5784ef48ecc74fb8",
    "5ab4ca87de9ef386dc82fa6e9af23ade7174702fdd026e3f5784ef48ecc74fb8",
};

}  // namespace kestrin
