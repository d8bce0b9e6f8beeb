/*
 * Paints 8x8 tiles of four pixel values into the green areas of a sheet picture. paste_sprite
 * reads the tile map, asks the PaletteSource for the colours of each palette name and calls
 * draw_tile for the matching tiles of each block; draw_tile takes pixel values from decode_tile
 * and looks them up in the palette. parse_palette_json builds maps of the kind a PaletteSource
 * returns. The picture itself carries state: once a key pixel is painted in another colour, later
 * tiles leave it alone.
 */
#include "painter.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "typed_value.h"

namespace kestrin::gfx {

const Palette4 PREVIEW_PALETTE = {Rgba{0, 0, 0, 0}, Rgba{0x69, 0x69, 0x69, 255}, Rgba{255, 255, 255, 255},
                                  Rgba{0xA9, 0xA9, 0xA9, 255}};

std::array<uint8_t, 64> decode_tile(const std::string& chr, int n) {
    std::array<uint8_t, 64> px{};
    // Tile n takes bytes n * 16 to n * 16 + 15, so tile 1 needs a bank of at least 32 bytes.
    if (n < 0 || size_t(n) * 16 + 16 > chr.size()) return px;
    for (int y = 0; y < 8; ++y) {
        uint8_t p0 = uint8_t(chr[size_t(n) * 16 + size_t(y)]),
                p1 = uint8_t(chr[size_t(n) * 16 + 8 + size_t(y)]);
        // The first 8 bytes hold the low bits and the next 8 the high bits, with bit 7 as the
        // leftmost pixel. If p0 and p1 are both 0x80, pixel 0 is 3 and the rest of the row is 0.
        for (int x = 0; x < 8; ++x)
            px[size_t(y * 8 + x)] = uint8_t(((p0 >> (7 - x)) & 1) | (((p1 >> (7 - x)) & 1) << 1));
    }
    return px;
}

void draw_tile(Image& img, const std::string& chr, int n, int x, int y, const Palette4& palette, bool flip_h,
               bool flip_v, bool chroma_key) {
    auto px = decode_tile(chr, n);
    for (int ty = 0; ty < 8; ++ty)
        for (int tx = 0; tx < 8; ++tx) {
            int sx = flip_h ? 7 - tx : tx, sy = flip_v ? 7 - ty : ty;
            int ix = x + tx, iy = y + ty;
            if (!img.contains(ix, iy)) continue;
            if (chroma_key && !(img.at(ix, iy) == GREEN_KEY)) continue;
            // Value 0 is written as well, so a transparent palette colour clears the green key.
            img.at(ix, iy) = palette[px[size_t(sy * 8 + sx)]];
        }
}

std::map<std::string, Palette4> parse_palette_json(const std::string& json_text) {
    std::map<std::string, Palette4> out;
    // With exceptions off, broken JSON gives a discarded value, which is not an object and so
    // yields an empty map.
    auto doc = nlohmann::json::parse(json_text, nullptr, false);
    if (!doc.is_object() || !doc.contains("palettes") || !doc["palettes"].is_object()) return out;
    for (auto& [id, list] : doc["palettes"].items()) {
        if (!list.is_array() || list.size() != 4) continue;
        Palette4 p{};
        bool ok = true;
        for (size_t k = 0; k < 4; ++k) {
            auto c = list[k].is_string() ? parse_hex_colour(list[k].get<std::string>()) : std::nullopt;
            if (!c)
                ok = false;
            else
                p[k] = *c;
        }
        // One bad colour drops the whole palette; a lookup of its id in paste_sprite then falls
        // back to PREVIEW_PALETTE.
        if (ok) out[id] = p;
    }
    return out;
}

namespace {
// Typed members are text inside JSON strings, so the string is parsed a second time by
// parse_typed.
TypedValue member(const nlohmann::json& doc, const char* name) {
    if (!doc.contains(name) || !doc[name].is_string()) return {};
    return parse_typed(doc[name].get<std::string>());
}
}  // namespace

void paste_sprite(Image& img, const std::string& chr, const std::string& tile_map_json,
                  const PaletteSource& palettes) {
    auto doc = nlohmann::json::parse(tile_map_json, nullptr, false);
    if (!doc.is_object()) throw std::runtime_error("tile map is not a JSON object");
    TypedValue cols_v = member(doc, "columns"), size_v = member(doc, "sheet_size"),
               pal_v = member(doc, "palettes"), tiles_v = member(doc, "tiles");
    long long columns = 4;
    if (auto* c = std::get_if<long long>(&cols_v.v)) columns = *c;
    if (columns < 1) columns = 1;
    Vec2i block{16, 16};
    if (auto* s = std::get_if<Vec2i>(&size_v.v)) block = *s;
    std::string base = doc.contains("palette_base") && doc["palette_base"].is_string()
                           ? doc["palette_base"].get<std::string>()
                           : "Tile";
    TypedMap pal_map;
    // A bare list of ids belongs to the base palette name.
    if (auto* l = std::get_if<TypedList>(&pal_v.v))
        pal_map.emplace_back(TypedValue(base), TypedValue(*l));
    else if (auto* m = std::get_if<TypedMap>(&pal_v.v))
        pal_map = *m;
    const TypedMap* tiles = std::get_if<TypedMap>(&tiles_v.v);

    for (auto& [name_v, ids_v] : pal_map) {
        auto* name = std::get_if<std::string>(&name_v.v);
        auto* ids = std::get_if<TypedList>(&ids_v.v);
        if (!name || !ids) continue;
        auto file = palettes(*name);
        // Each palette name starts again at block 0, so the k-th ids of all names share a block,
        // and a tile is painted only under its own palette name. With 4 columns of 16x16 blocks,
        // the fifth id lands at (0, 16).
        int ox = 0, oy = 0, column = 0;
        for (const TypedValue& id_v : *ids) {
            std::string id;
            if (auto* s = std::get_if<std::string>(&id_v.v))
                id = *s;
            else if (auto* n = std::get_if<long long>(&id_v.v))
                id = std::to_string(*n);
            auto it = file.find(id);
            const Palette4& p = it == file.end() ? PREVIEW_PALETTE : it->second;
            if (tiles)
                for (auto& [pos_v, entry] : *tiles) {
                    auto* pos = std::get_if<Vec2i>(&pos_v.v);
                    if (!pos) continue;
                    std::string tp = base;
                    if (auto* s = entry.get(TypedValue("palette")); s && std::get_if<std::string>(&s->v))
                        tp = std::get<std::string>(s->v);
                    if (tp != *name) continue;
                    int index = 0;
                    if (auto* n = entry.get(TypedValue("index")); n && std::get_if<long long>(&n->v))
                        index = int(std::get<long long>(n->v));
                    auto flag = [&](const char* k) {
                        auto* f = entry.get(TypedValue(k));
                        return f && std::get_if<bool>(&f->v) && std::get<bool>(f->v);
                    };
                    int x = pos->x + ox, y = pos->y + oy;
                    // A tile whose top-left corner is outside is skipped whole, while one crossing
                    // the right or bottom edge is clipped by draw_tile.
                    if (!img.contains(x, y)) continue;
                    draw_tile(img, chr, index, x, y, p, flag("flip_h"), flag("flip_v"), true);
                }
            ++column;
            if (column >= columns) {
                column = 0;
                ox = 0;
                oy += block.y;
            } else {
                ox += block.x;
            }
        }
    }
}

}  // namespace kestrin::gfx
