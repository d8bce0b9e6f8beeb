// The build's classic image and packaged tree: the image is the one the ROM verifier accepts, and
// every listed sheet has a template, a tile map that names only drawn tiles, and known palettes.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "assets/rom_hashes.h"
#include "painter.h"
#include "typed_value.h"

using namespace kestrin::gfx;

namespace {
// Checks the classic image and the generated resource tree straight from disk, without the engine.
// The image has to hash to the first entry of VALID_HASHES; its tile data then serves to paint
// each listed sheet, after the sheet's map has been checked for known palettes and drawn tiles.
// slurp() returns an empty string for a file it cannot open, which the size and emptiness checks
// turn into a test failure.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The verifier's digest, computed here with the library directly: SHA-256 over the Base64 text of
// at most 40,960 bytes after the 16-byte header.
std::string verifier_digest(const std::string& rom) {
    // substr throws if the image is shorter than 16 bytes, so the caller asserts the size first; a
    // body shorter than 40960 bytes is taken as it is.
    std::string body = rom.substr(16, 40960);
    // Base64 turns each started group of 3 bytes into 4 characters: 40960 bytes make 13654 groups
    // and 54616 characters. The extra byte holds the terminator that EVP_EncodeBlock writes.
    std::string b64(4 * ((body.size() + 2) / 3) + 1, '\0');
    // The returned length leaves out the terminator, so the resize keeps that zero byte out of the
    // hash.
    b64.resize(
        size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                               reinterpret_cast<const unsigned char*>(body.data()), int(body.size()))));
    unsigned char md[32];
    unsigned len = 0;
    EVP_Digest(b64.data(), b64.size(), md, &len, EVP_sha256(), nullptr);
    // 64 digits and a terminator. Each snprintf ends with a zero that the next pair overwrites.
    char hex[65];
    for (unsigned k = 0; k < 32; ++k) std::snprintf(hex + 2 * k, 3, "%02x", md[k]);
    return std::string(hex, 64);
}

const std::string GEN = KESTRIN_TEST_GEN_DIR;
}  // namespace

TEST(ContentClassicRom, ImageIsTheAcceptedOne) {
    std::string rom = slurp(KESTRIN_CLASSIC_ROM_PATH);
    ASSERT_EQ(rom.size(), 40976u) << KESTRIN_CLASSIC_ROM_PATH;
    EXPECT_EQ(rom.substr(0, 4), std::string("NES\x1a"));
    // In the iNES header these bytes count 16 KiB program banks and 8 KiB tile banks: 16 + 2 *
    // 16384 + 8192 = 40976, the size asserted above.
    EXPECT_EQ(rom[4], 2);
    EXPECT_EQ(rom[5], 1);
    std::string digest = verifier_digest(rom);
    auto& hashes = kestrin::VALID_HASHES;
    EXPECT_NE(std::find(hashes.begin(), hashes.end(), digest), hashes.end())
        << "kestrin-classic.nes has digest " << digest
        << ": the tile set changed, so update src/assets/rom_hashes.h";
    EXPECT_EQ(hashes[0], digest) << "the first accepted digest is the build's own image";
    // Digests are compared as text, so an entry in upper case or of another length could never
    // match.
    for (auto h : hashes) {
        EXPECT_EQ(h.size(), 64u);
        EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string_view::npos);
    }
}

TEST(ContentClassicRom, EveryListedSheetPaintsFromDrawnTiles) {
    std::string rom = slurp(KESTRIN_CLASSIC_ROM_PATH);
    ASSERT_EQ(rom.size(), 40976u);
    // Skips the header and both program banks, which leaves the 8192 bytes of tile data.
    std::string chr = rom.substr(16 + 32768);
    auto list = nlohmann::json::parse(slurp(GEN + "/Resources/AssetRipper/SpriteList.json"));
    ASSERT_TRUE(list["sprites"].is_array());
    ASSERT_GE(list["sprites"].size(), 10u);
    auto palettes = [&](const std::string& name) {
        std::string p = GEN + "/Resources/AssetRipper/Palettes/Default/" + name + ".json";
        EXPECT_TRUE(std::filesystem::exists(p)) << "missing palette file " << p;
        return parse_palette_json(slurp(p));
    };
    for (const auto& entry : list["sprites"]) {
        std::string path = entry.get<std::string>();
        SCOPED_TRACE(path);
        ASSERT_EQ(path.rfind("Assets/Sprites/", 0), 0u);
        // Cuts the 15-character prefix and the 4-character extension: "Assets/Sprites/A/B.png" has
        // 22 characters, so 3 remain, "A/B".
        std::string rel = path.substr(15, path.size() - 15 - 4);
        std::string map_text = slurp(GEN + "/Resources/AssetRipper/Sprites/" + rel + ".json");
        ASSERT_FALSE(map_text.empty());
        auto map = nlohmann::json::parse(map_text);
        EXPECT_EQ(map["source_path"], path);
        // Every palette id the map lists exists in its palette file (no preview colours in a release).
        TypedValue pals = parse_typed(map["palettes"].get<std::string>());
        for (auto& [name, ids] : std::get<TypedMap>(pals.v)) {
            auto file = palettes(std::get<std::string>(name.v));
            for (auto& id : std::get<TypedList>(ids.v))
                EXPECT_TRUE(file.count(std::get<std::string>(id.v))) << std::get<std::string>(id.v);
        }
        // Every tile used has ink.
        TypedValue tiles = parse_typed(map["tiles"].get<std::string>());
        for (auto& [pos, t] : std::get<TypedMap>(tiles.v)) {
            int n = int(std::get<long long>(t.get(TypedValue("index"))->v));
            auto px = decode_tile(chr, n);
            EXPECT_TRUE(std::any_of(px.begin(), px.end(), [](uint8_t v) { return v != 0; }))
                << "blank tile " << n;
        }
        // Painting turns every green pixel into palette colours.
        Image img = decode_png(slurp(GEN + "/" + path), path);
        paste_sprite(img, chr, map_text, palettes);
        // A key-coloured pixel that survives was not painted over by any tile in the map.
        EXPECT_EQ(std::count(img.pixels.begin(), img.pixels.end(), GREEN_KEY), 0);
    }
}

TEST(ContentClassicRom, PackTemplateAndFontsArePackaged) {
    auto pack = nlohmann::json::parse(slurp(GEN + "/Resources/AssetRipper/ResourcePack/pack_info.json"));
    EXPECT_TRUE(pack["name"].is_string());
    EXPECT_TRUE(pack["description"].is_string());
    for (const char* fnt : {"/Assets/Sprites/UI/Font.fnt", "/Assets/Sprites/UI/ScoreFont.fnt"}) {
        std::string text = slurp(GEN + fnt);
        SCOPED_TRACE(fnt);
        ASSERT_FALSE(text.empty());
        // Upper case, digits, accented capitals of the Latin locales and the game's symbols.
        for (unsigned cp : {65u,     90u,     48u,     57u,     0xC9u,   0xD1u,   0xDCu,   0x141u,
                            0x15Eu,  0x130u,  0x25C4u, 0x25BAu, 0x253Cu, 0x251Cu, 0x2524u, 0x2715u,
                            0x25CBu, 0x25A1u, 0x25B3u, 0x2620u, 0x2655u, 0x221Eu, 0x23F2u})
            EXPECT_NE(text.find("char id=" + std::to_string(cp) + " "), std::string::npos)
                << "U+" << std::hex << cp;
        // Skips the 6 characters of file=" and cuts at the closing quote; the page name is
        // relative to the folder of the .fnt file.
        std::string page = text.substr(text.find("file=\"") + 6);
        page = page.substr(0, page.find('"'));
        std::string dir = std::filesystem::path(GEN + fnt).parent_path().string();
        EXPECT_TRUE(std::filesystem::exists(dir + "/" + page)) << page;
    }
}
