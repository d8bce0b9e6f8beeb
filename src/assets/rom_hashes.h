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
    "7828eb07ac2984001d39eaf1dd3f4cd7450aa96d1762e4e7b35a0858fa9379ee",
    "7828eb07ac2984001d39eaf1dd3f4cd7450aa96d1762e4e7b35a0858fa9379ee",
};

}  // namespace kestrin
