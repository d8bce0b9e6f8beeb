/*
 * Turns the bytes of a ROM image into painted sheets. set_rom cuts out the tile bank that
 * load_tile and draw_tile read, so it has to run before anything is painted. paste_sprite hands a
 * tile map to visit_tiles, which checks the map, reads the palette files it names and calls back
 * once for each tile in each palette block; the callback paints with draw_tile. The map walk, the
 * path helpers and the JSON readers are static and need no ROM. Bad input is mostly logged and
 * left out rather than ending the run.
 */
#include "assets/asset_ripper.h"

#include <cmath>

#include "core/global.h"
#include "engine/core/scene_tree.h"
#include "engine/io/config_file.h"
#include "engine/io/files.h"
#include "engine/io/json.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(AssetRipper)

void AssetRipper::bind(ClassBuilder<AssetRipper>& b) {
    b.property("prg_rom_size", &AssetRipper::prg_rom_size).storage = false;
}

// Replaces the previous image even when it returns false, so a caller must check the result before
// painting.
bool AssetRipper::set_rom(std::string bytes) {
    rom = std::move(bytes);
    // The header's PRG size byte is not covered by the digest, so a crafted header could point
    // anywhere; every accepted image has the same layout, and that layout is what we read.
    prg_rom_size = int64_t(ACCEPTED_PRG_SIZE);
    // The bank starts at 16 + 32768 = 32784, so an image needs at least 40976 bytes to hold all of
    // it. The size test on the next line also keeps substr from throwing on a shorter string.
    size_t start = HEADER_SIZE + ACCEPTED_PRG_SIZE;
    chr_rom = rom.size() > start ? rom.substr(start, CHR_SIZE) : std::string();
    return chr_rom.size() == CHR_SIZE;
}

std::array<AssetRipper::TileRow, 8> AssetRipper::load_tile(int n) const {
    std::array<TileRow, 8> rows{};
    // Without a full bank, tiles past its end decode as zero rows, which draw_tile still paints as
    // pixel value 0.
    if (n < 0 || size_t(n) * 16 + 16 > chr_rom.size()) return rows;
    // A tile takes 16 bytes: eight rows of plane 0, then the same eight rows of plane 1. Tile 3
    // starts at byte 48, with plane 0 in 48-55 and plane 1 in 56-63.
    const size_t at = size_t(n) * 16;
    for (size_t y = 0; y < 8; ++y) rows[y] = {uint8_t(chr_rom[at + y]), uint8_t(chr_rom[at + 8 + y])};
    return rows;
}

std::array<uint8_t, 8> AssetRipper::combine_bytes(uint8_t plane0, uint8_t plane1) {
    std::array<uint8_t, 8> px{};
    for (int x = 0; x < 8; ++x) {
        int bit = 7 - x;  // the most significant bit is the leftmost pixel
        // Plane 0 gives the low bit and plane 1 the high bit. Bytes 0x80 and 0xC0 give 3 for the
        // first pixel, 2 for the second and 0 for the rest.
        px[size_t(x)] = uint8_t(((plane0 >> bit) & 1) | (((plane1 >> bit) & 1) << 1));
    }
    return px;
}

uint8_t AssetRipper::reverse_bits(uint8_t byte) {
    uint8_t out = 0;
    // Bit i counted from the right moves to place i counted from the left, so 0x06 becomes 0x60.
    for (int i = 0; i < 8; ++i)
        if (byte & (1 << i)) out = uint8_t(out | (0x80 >> i));
    return out;
}

bool AssetRipper::draw_tile(bool chroma_key, Image& image, int n, const Vector2i& position,
                            const Palette& palette, bool flip_h, bool flip_v) const {
    if (n < 0 || n >= TILE_COUNT) {
        push_warning("tile " + std::to_string(n) + " is outside the tile bank (0-511); skipped");
        return false;
    }
    auto rows = load_tile(n);
    // Reversing both planes of a row mirrors its pixels, because combine_bytes pairs the planes
    // bit by bit. The vertical flip needs no copy; it only changes which row is picked below.
    if (flip_h)
        for (auto& r : rows) r = {reverse_bits(r.first), reverse_bits(r.second)};
    for (int y = 0; y < 8; ++y) {
        // The sum is 64-bit so that a position near the int limit cannot overflow before it is
        // clipped.
        int64_t iy = int64_t(position.y) + y;
        if (iy < 0 || iy >= image.height) continue;
        const TileRow& r = rows[size_t(flip_v ? 7 - y : y)];
        auto px = combine_bytes(r.first, r.second);
        for (int x = 0; x < 8; ++x) {
            int64_t ix = int64_t(position.x) + x;
            if (ix < 0 || ix >= image.width) continue;
            uint32_t& dst = image.pixels[size_t(iy) * size_t(image.width) + size_t(ix)];
            // A painted pixel is no longer green unless its colour is that same green, so where
            // keyed tiles overlap the first one stays. Without the key the last one wins.
            if (chroma_key && dst != CHROMA_KEY) continue;
            // The colour is stored, not blended: a transparent palette entry clears the pixel and
            // so removes the green as well.
            dst = palette[px[size_t(x)]];
        }
    }
    return true;
}

// With 32 columns, index 37 gives (5, 1).
Vector2i AssetRipper::index_to_coords(int index, int columns) {
    if (columns < 1) columns = 1;
    return Vector2i(index % columns, index / columns);
}

std::string AssetRipper::png_path_to_json(const std::string& sheet_path) {
    static const std::string prefix = "Assets/Sprites/";
    if (sheet_path.rfind(prefix, 0) != 0) return "";
    std::string rel = sheet_path.substr(prefix.size());
    // The suffix test is case-sensitive, and a path with another ending keeps it.
    if (rel.size() >= 4 && rel.compare(rel.size() - 4, 4, ".png") == 0)
        rel.replace(rel.size() - 4, 4, ".json");
    return SPRITES_PATH + rel;
}

std::string AssetRipper::palette_path(const std::string& name, const std::string& group) {
    return std::string(PALETTES_ROOT) + group + "/" + name + ".json";
}

AssetRipper::PaletteSet AssetRipper::read_palettes(const std::string& name, const std::string& group) {
    PaletteSet out;
    const std::string path = palette_path(name, group);
    auto text = fs::read_packaged(path);
    // A palette file that is not there gives an empty set without a warning; visit_tiles then
    // falls back to the preview colours.
    if (!text) return out;
    JsonParse doc = json_parse(*text);
    if (!doc.ok()) {
        push_warning("palette file " + path + " is not valid JSON: " + doc.error);
        return out;
    }
    const Variant& palettes = doc.value.as_dictionary().get("palettes");
    const Dictionary& dict = palettes.as_dictionary();
    for (size_t i = 0; i < dict.size(); ++i) {
        const std::string id = dict.key_at(i).to_string();
        const Array& colours = dict.value_at(i).as_array();
        Palette p{};
        bool ok = colours.size() == 4;
        // The loop stops at the first bad colour. The half-filled palette is then dropped, because
        // ok is false.
        for (size_t k = 0; ok && k < 4; ++k) {
            Color c;
            ok = colours[k].is(VariantType::STRING) && Color::from_html(colours[k].as_string(), c);
            p[k] = c.to_rgba8();
        }
        if (ok)
            out[id] = p;
        else
            push_warning("palette '" + id + "' of " + path + " is not a list of four colours; left out");
    }
    return out;
}

// Either node may be absent. The property checks let a node without the expected switch be passed
// over.
void set_hud_and_touch_controls_visible(SceneTree* tree, bool visible) {
    if (Global* g = Global::get())
        if (Node* hud = g->get_node_or_null(NodePath("GameHUD")); hud && hud->has_property("visible"))
            hud->set("visible", visible);
    if (tree)
        if (Node* osc = tree->get_root()->get_node_or_null(NodePath("OnScreenControls"));
            osc && osc->has_property("should_show"))
            osc->set("should_show", visible);
}

// ---------------------------------------------------------------------------------------------
// Painting one sheet


std::vector<std::string> AssetRipper::read_sprite_list() {
    std::vector<std::string> out;
    auto text = fs::read_packaged(SPRITE_LIST_PATH);
    // A list file that is not there gives an empty result silently; only invalid JSON is warned
    // about.
    if (!text) return out;
    JsonParse doc = json_parse(*text);
    if (!doc.ok()) {
        push_warning(std::string(SPRITE_LIST_PATH) + " is not valid JSON: " + doc.error);
        return out;
    }
    for (const Variant& v : doc.value.as_dictionary().get("sprites").as_array()) out.push_back(v.to_string());
    return out;
}

// A JSON string is always parsed as typed notation, so this cannot read a member that is plain
// text. On failure out holds def.
bool AssetRipper::read_map_member(const Dictionary& map, const char* key, const Variant& def, Variant& out,
                                  const std::string& file) {
    out = def;
    if (!map.has(key)) return true;
    const Variant& raw = map.get(key);
    if (!raw.is(VariantType::STRING)) {
        out = raw;
        return true;
    }
    VariantParse p = text_to_variant(raw.as_string());
    if (!p.ok()) {
        push_warning("sheet tile map " + file + ": member \"" + key + "\" cannot be read: " + p.error);
        return false;
    }
    out = p.value;
    return true;
}

namespace {

// Accepts a float such as 4.0 but not 4.5. The 1e9 limit keeps the cast from float in range. On
// failure out is left untouched, so the caller decides what the value becomes.
bool whole_number(const Variant& v, int64_t& out) {
    if (v.is(VariantType::INT)) {
        out = v.as_int();
        return true;
    }
    if (v.is(VariantType::FLOAT) && std::isfinite(v.as_float()) && std::floor(v.as_float()) == v.as_float() &&
        std::fabs(v.as_float()) < 1e9) {
        out = int64_t(v.as_float());
        return true;
    }
    return false;
}

// One tile of the map after its checks: index is within the bank and palette is filled in, from
// the base name if need be.
struct TileEntry {
    Vector2i pos;
    int64_t index = 0;
    std::string palette;
    bool flip_h = false, flip_v = false;
};

}  // namespace

// The image size serves as the bounds. The result of draw_tile can be ignored because visit_tiles
// has already dropped tile numbers outside the bank.
bool AssetRipper::paste_sprite(Image& image, const Dictionary& tile_map, const std::string& map_path,
                               bool chroma_key) const {
    return visit_tiles(tile_map, map_path, Vector2i(image.width, image.height),
                       [&](int index, const Vector2i& at, const Palette& palette, bool fh, bool fv) {
                           draw_tile(chroma_key, image, index, at, palette, fh, fv);
                       });
}

// All members are checked before the first visit, so false means that visit was not called and an
// image being painted is unchanged.
bool AssetRipper::visit_tiles(const Dictionary& tile_map, const std::string& map_path, const Vector2i& bounds,
                              const TileVisitor& visit) {
    const std::string& file = map_path.empty() ? std::string("(unnamed)") : map_path;
    Variant columns_v, size_v, palettes_v, tiles_v;
    if (!read_map_member(tile_map, "columns", int64_t(4), columns_v, file) ||
        !read_map_member(tile_map, "sheet_size", Vector2i(16, 16), size_v, file) ||
        !read_map_member(tile_map, "palettes", Dictionary{}, palettes_v, file) ||
        !read_map_member(tile_map, "tiles", Dictionary{}, tiles_v, file))
        return false;
    std::string base = "Tile";
    // Read directly instead of through read_map_member, since this member is a plain name and not
    // typed notation.
    if (tile_map.has("palette_base")) base = tile_map.get("palette_base").to_string();

    int64_t columns = 4;
    if (!whole_number(columns_v, columns)) {
        push_warning("sheet tile map " + file + ": \"columns\" is not a whole number");
        return false;
    }
    if (columns < 1) columns = 1;
    if (!size_v.is(VariantType::VECTOR2I) && !size_v.is(VariantType::VECTOR2)) {
        push_warning("sheet tile map " + file + ": \"sheet_size\" is not a 2D size");
        return false;
    }
    const Vector2i block = size_v.as_vector2i();

    Dictionary palettes;
    // A bare list is shorthand for a map with one entry under the base name.
    if (palettes_v.is(VariantType::ARRAY))
        palettes.set(base, palettes_v);
    else if (palettes_v.is(VariantType::DICTIONARY))
        palettes = palettes_v.as_dictionary();
    else {
        push_warning("sheet tile map " + file + ": \"palettes\" is neither a list nor a map");
        return false;
    }
    if (!tiles_v.is(VariantType::DICTIONARY)) {
        push_warning("sheet tile map " + file + ": \"tiles\" is not a map");
        return false;
    }

    // Tiles are checked once here and then reused for every block, so a bad tile is warned about
    // once and not once per palette id.
    std::vector<TileEntry> tiles;
    const Dictionary& tile_dict = tiles_v.as_dictionary();
    for (size_t i = 0; i < tile_dict.size(); ++i) {
        const Variant& key = tile_dict.key_at(i);
        const Dictionary& entry = tile_dict.value_at(i).as_dictionary();
        if (!key.is(VariantType::VECTOR2I) && !key.is(VariantType::VECTOR2)) {
            push_warning("sheet tile map " + file + ": tile position " + key.to_string() +
                         " is not a 2D position");
            continue;
        }
        TileEntry t;
        t.pos = key.as_vector2i();
        // An index that is not whole must become -1; otherwise the field would keep 0 and tile 0
        // would be painted. A missing index does mean tile 0.
        if (entry.has("index") && !whole_number(entry.get("index"), t.index)) t.index = -1;
        if (t.index < 0 || t.index >= TILE_COUNT) {
            push_warning("sheet tile map " + file + ": tile at " + key.to_string() + " has index " +
                         entry.get("index").to_string() + ", outside 0-511; skipped");
            continue;
        }
        t.palette = entry.has("palette") ? entry.get("palette").to_string() : base;
        t.flip_h = entry.get("flip_h").as_bool();
        t.flip_v = entry.get("flip_v").as_bool();
        tiles.push_back(std::move(t));
    }

    // Each palette name starts again at the sheet's corner, so the blocks of different names share
    // one grid. A tile whose palette name is not in this map is not visited.
    for (size_t p = 0; p < palettes.size(); ++p) {
        const std::string name = palettes.key_at(p).to_string();
        const PaletteSet file_palettes = read_palettes(name);
        // 64-bit sums: positions and block sizes come from a file and may be anything.
        int64_t ox = 0, oy = 0;
        int64_t column = 0;
        for (const Variant& id_v : palettes.value_at(p).as_array()) {
            auto it = file_palettes.find(id_v.to_string());
            // An unknown id still takes up its block, so the blocks after it keep their places.
            const Palette& palette = it == file_palettes.end() ? PREVIEW_PALETTE : it->second;
            for (const TileEntry& t : tiles) {
                if (t.palette != name) continue;
                int64_t x = int64_t(t.pos.x) + ox, y = int64_t(t.pos.y) + oy;
                // Only the top-left corner is tested. A tile that crosses the right or bottom edge
                // is still visited, and draw_tile clips it. The test also makes the casts to int
                // below lossless.
                if (x < 0 || y < 0 || x >= bounds.x || y >= bounds.y) continue;
                visit(int(t.index), Vector2i(int(x), int(y)), palette, t.flip_h, t.flip_v);
            }
            // The offset moves on after a block's tiles are done. With 16x16 blocks and 4 columns,
            // the sixth id has offset (16, 16), so a tile at (8, 8) lands at (24, 24).
            if (++column >= columns) {
                column = 0;
                ox = 0;
                oy += block.y;
            } else {
                ox += block.x;
            }
        }
    }
    return true;
}

}  // namespace kestrin
