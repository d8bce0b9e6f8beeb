// AssetRipper: the shared base of the base-pack generator and of the sheet tile-map editor.
// It holds the player's ROM image, decodes its 8x8 two-plane tiles and paints them into
// images, and knows where the pipeline's packaged data lives (sprite list, sheet tile maps,
// palette files under Resources/AssetRipper).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/io/image.h"

namespace eng {
class SceneTree;
}

namespace kestrin {

class AssetRipper : public eng::Node {
    ENG_CLASS(AssetRipper, eng::Node)
public:
    // Four packed RGBA8 colours (eng::Image pixels) for pixel values 0 to 3.
    using Palette = std::array<uint32_t, 4>;
    // Palettes of one palette file by id.
    using PaletteSet = std::map<std::string, Palette>;
    // One row of a tile: its plane-0 byte and its plane-1 byte.
    using TileRow = std::pair<uint8_t, uint8_t>;

    static constexpr const char* SPRITES_PATH = "Resources/AssetRipper/Sprites/";
    static constexpr const char* SPRITE_LIST_PATH = "Resources/AssetRipper/SpriteList.json";
    static constexpr const char* PALETTES_ROOT = "Resources/AssetRipper/Palettes/";
    static constexpr const char* PACK_INFO_TEMPLATE_PATH =
        "Resources/AssetRipper/ResourcePack/pack_info.json";
    static constexpr const char* DEFAULT_PALETTE_GROUP = "Default";
    // Transparent, dim grey, white, dark grey: used wherever a palette id is missing.
    static constexpr Palette PREVIEW_PALETTE = {
        eng::Image::rgba(0, 0, 0, 0), eng::Image::rgba(0x69, 0x69, 0x69), eng::Image::rgba(0xFF, 0xFF, 0xFF),
        eng::Image::rgba(0xA9, 0xA9, 0xA9)};
    // The only pixel chroma keying paints over: opaque pure green.
    static constexpr uint32_t CHROMA_KEY = eng::Image::rgba(0, 0xFF, 0);

    // Layout of an accepted image: header, PRG, then the CHR bank of 512 tiles.
    static constexpr size_t HEADER_SIZE = 16;
    static constexpr size_t ACCEPTED_PRG_SIZE = 32768;
    static constexpr size_t CHR_SIZE = 8192;
    static constexpr int TILE_COUNT = 512;

    static void bind(eng::ClassBuilder<AssetRipper>& b);

    // All bytes of the ROM file.
    std::string rom;
    // Size of the PRG part of the image in bytes.
    int64_t prg_rom_size = 0;
    // The CHR bank (8,192 bytes for an accepted image).
    std::string chr_rom;

    // Takes the bytes of an accepted image: the CHR bank is read from its fixed place (after the
    // header and 32 KiB of PRG), never from the header's size byte. False when the bytes are too
    // short to hold the whole bank; chr_rom then holds what there is.
    bool set_rom(std::string bytes);

    // The 8 rows of tile n as (plane-0 byte, plane-1 byte); zero rows past the end of the bank.
    std::array<TileRow, 8> load_tile(int n) const;
    // The 8 pixel values (0 to 3) of one row, leftmost first.
    static std::array<uint8_t, 8> combine_bytes(uint8_t plane0, uint8_t plane1);
    // The byte with its 8 bits in reverse order (a horizontal flip of one row of one plane).
    static uint8_t reverse_bits(uint8_t byte);
    // Paints tile n with its top-left corner at position, clipped to the image; with chroma_key
    // only opaque pure green pixels change. A tile number outside 0-511 paints nothing and logs a
    // warning; false then.
    bool draw_tile(bool chroma_key, eng::Image& image, int n, const eng::Vector2i& position,
                   const Palette& palette, bool flip_h = false, bool flip_v = false) const;
    // (index mod columns, index div columns); columns below 1 count as 1.
    static eng::Vector2i index_to_coords(int index, int columns);
    // The sheet tile map of a template sheet: Assets/Sprites/ becomes Resources/AssetRipper/Sprites/
    // and ".png" becomes ".json". A path outside Assets/Sprites/ gives "".
    static std::string png_path_to_json(const std::string& sheet_path);
    // Paints a sheet (8-bit RGBA) from its sheet tile map (the JSON object, member values in the
    // typed value notation): every tile in every palette block. With chroma_key only opaque pure
    // green pixels change. map_path names the map in warnings. False when a member cannot be
    // read; tiles numbered outside 0-511 are skipped with a warning.
    bool paste_sprite(eng::Image& image, const eng::Dictionary& tile_map, const std::string& map_path = "",
                      bool chroma_key = true) const;
    // Calls visit for every tile of a sheet tile map in every block of its palette, with the
    // block's palette and the tile's place in the sheet; places outside bounds are passed over.
    // False when a member cannot be read (warned, naming map_path).
    using TileVisitor = std::function<void(int index, const eng::Vector2i& at, const Palette& palette,
                                           bool flip_h, bool flip_v)>;
    static bool visit_tiles(const eng::Dictionary& tile_map, const std::string& map_path,
                            const eng::Vector2i& bounds, const TileVisitor& visit);
    // The sheet paths of the packaged sprite list (empty, warned, when it cannot be read).
    static std::vector<std::string> read_sprite_list();
    // One member of a sheet tile map: the typed value notation inside a JSON text, or (for
    // hand-made maps) the JSON value itself; def when absent. False, with a warning naming the
    // file, when the text cannot be read.
    static bool read_map_member(const eng::Dictionary& map, const char* key, const eng::Variant& def,
                                eng::Variant& out, const std::string& file);
    // Packaged path of a palette file: Resources/AssetRipper/Palettes/<group>/<name>.json.
    static std::string palette_path(const std::string& name,
                                    const std::string& group = DEFAULT_PALETTE_GROUP);
    // The "palettes" object of a palette file. Ids whose colours are not four colour texts are
    // left out with a warning; a missing or unreadable file gives an empty set (warned when it
    // is there but unreadable).
    static PaletteSet read_palettes(const std::string& name,
                                    const std::string& group = DEFAULT_PALETTE_GROUP);
};

// Shows or hides the game HUD of Global and the on-screen touch controls; the pipeline's
// screens hide both while they run.
void set_hud_and_touch_controls_visible(eng::SceneTree* tree, bool visible);

}  // namespace kestrin
