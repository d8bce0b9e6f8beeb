/*
 * Parses a sheet description and produces a template picture and a tile map from it. Sheet::parse
 * reads the lines once, in order, into one Sheet, then runs the checks that need the complete
 * source. template_image paints the tile places green in each block and lays the pixel art over
 * them; tile_map_json writes the same tiles, with palettes and block layout, in the members that
 * paste_sprite reads. Order matters in the source: tiles are checked against the block size in
 * force at their line, and pixel rows need their keys defined before them.
 */
#include "sheet.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "typed_value.h"

namespace kestrin::gfx {

namespace {
const std::string ASSET_PREFIX = "Assets/Sprites/";

bool read_pair(const std::vector<std::string>& w, size_t at, long long& a, long long& b) {
    return w.size() > at + 1 && parse_int(w[at], a) && parse_int(w[at + 1], b);
}
}  // namespace

Sheet Sheet::parse(const SourceText& src, const TileSet& tileset, const MasterPalette* master) {
    Sheet s;
    Legend legend;
    bool explicit_size = false;
    int sheet_line = 0;
    const auto& lines = src.lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        if (is_blank_or_comment(line.text)) continue;
        auto w = split_words(line.text);
        const std::string& kw = w[0];
        long long a = 0, b = 0;
        if (kw == "sheet") {
            if (w.size() != 2) src.fail(line.number, "expected \"sheet <path>\"");
            const std::string& p = w[1];
            // At least one character must remain between the prefix and ".png", because
            // tile_map_path cuts both off without checking again.
            if (p.rfind(ASSET_PREFIX, 0) != 0 || p.size() <= ASSET_PREFIX.size() + 4 ||
                p.substr(p.size() - 4) != ".png" || p.find("..") != std::string::npos)
                src.fail(line.number, "sheet path \"" + p + "\" must be a .png below " + ASSET_PREFIX);
            s.path = p;
            sheet_line = line.number;
        } else if (kw == "block") {
            if (w.size() != 3 || !read_pair(w, 1, a, b) || a < 8 || b < 8 || a > 4096 || b > 4096)
                src.fail(line.number, "expected \"block <w> <h>\" of 8 to 4096 pixels");
            s.block_w = int(a);
            s.block_h = int(b);
        } else if (kw == "columns") {
            if (w.size() != 2 || !parse_int(w[1], a) || a < 1 || a > 256)
                src.fail(line.number, "expected \"columns <1..256>\"");
            s.columns = int(a);
        } else if (kw == "palette_base") {
            if (w.size() != 2) src.fail(line.number, "expected \"palette_base <name>\"");
            s.palette_base = w[1];
        } else if (kw == "palettes") {
            if (w.size() < 3) src.fail(line.number, "expected \"palettes <name> <id>...\"");
            for (auto& g : s.palettes)
                if (g.name == w[1]) src.fail(line.number, "palette name \"" + w[1] + "\" listed twice");
            s.palettes.push_back({w[1], std::vector<std::string>(w.begin() + 2, w.end())});
        } else if (kw == "size") {
            if (w.size() != 3 || !read_pair(w, 1, a, b) || a < 1 || b < 1 || a > 8192 || b > 8192)
                src.fail(line.number, "expected \"size <w> <h>\" of 1 to 8192 pixels");
            s.width = int(a);
            s.height = int(b);
            explicit_size = true;
        } else if (kw == "tile" || kw == "sprite") {
            if (w.size() < 4 || !read_pair(w, 1, a, b))
                src.fail(line.number, "expected \"" + kw + " <x> <y> <" + (kw == "tile" ? "n" : "name") +
                                          "> [h] [v] [palette=<name>]\"");
            SheetTile base;
            base.x = int(a);
            base.y = int(b);
            for (size_t k = 4; k < w.size(); ++k) {
                if (w[k] == "h")
                    base.flip_h = true;
                else if (w[k] == "v")
                    base.flip_v = true;
                else if (w[k].rfind("palette=", 0) == 0 && w[k].size() > 8)
                    base.palette = w[k].substr(8);
                else
                    src.fail(line.number, "unknown tile option \"" + w[k] + "\"");
            }
            // Both kinds of line collect their tiles here, so they share the bounds and position
            // checks below. A tile given by number is placed even when it has no ink.
            std::vector<SheetTile> placed;
            if (kw == "tile") {
                long long n = 0;
                if (!parse_int(w[3], n)) src.fail(line.number, "bad tile number \"" + w[3] + "\"");
                if (n < 0 || n >= TILE_COUNT)
                    src.fail(line.number,
                             "tile index " + w[3] + " outside 0.." + std::to_string(TILE_COUNT - 1));
                base.index = int(n);
                placed.push_back(base);
            } else {
                const TileBlock* blk = tileset.find(w[3]);
                if (!blk) src.fail(line.number, "no tile block named \"" + w[3] + "\"");
                for (int r = 0; r < blk->rows; ++r)
                    for (int c = 0; c < blk->columns; ++c) {
                        // A tile with no ink paints nothing: leave it out of the mask and the map.
                        const Tile& px = tileset.tile(blk->tile_at(c, r));
                        if (std::all_of(px.begin(), px.end(), [](uint8_t v) { return v == 0; })) continue;
                        SheetTile t = base;
                        // A flip mirrors the order of the tiles as well as each tile. In a block 2
                        // columns wide, "h" puts column 0 at dc = 1, 8 pixels to the right, and
                        // column 1 at dc = 0.
                        int dc = base.flip_h ? blk->columns - 1 - c : c;
                        int dr = base.flip_v ? blk->rows - 1 - r : r;
                        t.x = base.x + dc * 8;
                        t.y = base.y + dr * 8;
                        t.index = blk->tile_at(c, r);
                        placed.push_back(t);
                    }
            }
            for (const SheetTile& t : placed) {
                if (t.x < 0 || t.y < 0 || t.x + 8 > s.block_w || t.y + 8 > s.block_h)
                    src.fail(line.number, "tile at (" + std::to_string(t.x) + ", " + std::to_string(t.y) +
                                              ") reaches outside the " + std::to_string(s.block_w) + "x" +
                                              std::to_string(s.block_h) + " block");
                // Positions become the keys of the tile map, so each may occur once, even with
                // different palettes. Tiles that overlap at different positions are accepted.
                for (const SheetTile& o : s.tiles)
                    if (o.x == t.x && o.y == t.y)
                        src.fail(line.number,
                                 "two tiles at (" + std::to_string(t.x) + ", " + std::to_string(t.y) + ")");
                s.tiles.push_back(t);
            }
        } else if (kw == "key") {
            legend.add_from_words(src, line.number, w, master);
            // Pixel art in this colour would be painted over by draw_tile in its chroma key mode.
            if (legend.get(w[1][0]) == GREEN_KEY)
                src.fail(line.number, "pure green #00FF00 is reserved for the classic areas");
        } else if (kw == "pixels") {
            if (w.size() != 3 || !read_pair(w, 1, a, b)) src.fail(line.number, "expected \"pixels <x> <y>\"");
            // read_pixel_rows leaves j one past "end" and the loop adds one to i, hence j - 1.
            // With "pixels" at index 10, two rows and "end" at 13, j ends as 14 and i as 13.
            size_t j = i + 1;
            Image img = read_pixel_rows(src, j, legend);
            s.overlays.push_back({int(a), int(b), std::move(img)});
            i = j - 1;
        } else {
            src.fail(line.number, "unknown line \"" + kw + "\"");
        }
    }
    // This comes first because later failures are reported at sheet_line, which is set together
    // with the path.
    if (s.path.empty()) src.fail(1, "missing \"sheet <path>\"");
    if (s.palettes.empty()) src.fail(sheet_line, "missing \"palettes <name> <id>...\"");
    // Palette names are checked after the loop, so "palettes" may follow the tiles that use it.
    for (const SheetTile& t : s.tiles) {
        const std::string& p = t.palette.empty() ? s.palette_base : t.palette;
        bool known = std::any_of(s.palettes.begin(), s.palettes.end(), [&](auto& g) { return g.name == p; });
        if (!known)
            src.fail(sheet_line, "a tile uses palette \"" + p + "\", which \"palettes\" does not list");
    }
    // Without a "size" line the sheet is just large enough for its blocks, with the rows rounded
    // up. 5 blocks in 4 columns of 16x16 give cols = 4, rows = (5 + 3) / 4 = 2 and a sheet of
    // 64x32. "palettes" demands an id, so there is at least one block.
    if (!explicit_size) {
        int blocks = s.block_count();
        int cols = std::min(blocks, s.columns);
        int rows = (blocks + s.columns - 1) / s.columns;
        s.width = cols * s.block_w;
        s.height = rows * s.block_h;
    }
    // Overlays are checked last because the size may only now have been worked out.
    for (const auto& o : s.overlays)
        if (o.x < 0 || o.y < 0 || o.x + o.pixels.width > s.width || o.y + o.pixels.height > s.height)
            src.fail(sheet_line, "pixels at (" + std::to_string(o.x) + ", " + std::to_string(o.y) +
                                     ") reach outside the sheet");
    return s;
}

// The k-th id of each palette name belongs to block k, so the longest list gives the count. Lists
// of 3 and 5 ids need 5 blocks, not 8.
int Sheet::block_count() const {
    size_t n = 0;
    for (const auto& g : palettes) n = std::max(n, g.ids.size());
    return int(n);
}

Image Sheet::template_image() const {
    Image img(width, height);
    for (int b = 0; b < block_count(); ++b) {
        // Blocks run left to right, then down, as in paste_sprite. With 4 columns, block 5 starts
        // one block right and one down.
        int ox = (b % columns) * block_w, oy = (b / columns) * block_h;
        // An explicit size may be smaller than the blocks need, so the green is clipped at the
        // sheet's edge.
        for (const SheetTile& t : tiles)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if (img.contains(ox + t.x + x, oy + t.y + y))
                        img.at(ox + t.x + x, oy + t.y + y) = GREEN_KEY;
    }
    // Overlays go last, so their visible pixels replace the green and keep tiles from being
    // painted there.
    for (const auto& o : overlays) img.blit(o.pixels, o.x, o.y);
    return img;
}

std::string Sheet::tile_map_json() const {
    TypedMap pal;
    for (const auto& g : palettes) {
        TypedList ids;
        for (const auto& id : g.ids) ids.emplace_back(id);
        pal.emplace_back(TypedValue(g.name), TypedValue(std::move(ids)));
    }
    // Sorting by y, then x makes the tile list independent of the order of the source lines: (8,
    // 0) comes before (0, 8).
    std::vector<SheetTile> sorted = tiles;
    std::stable_sort(sorted.begin(), sorted.end(), [](const SheetTile& a, const SheetTile& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    TypedMap tmap;
    for (const SheetTile& t : sorted) {
        TypedMap entry;
        entry.emplace_back(TypedValue("flip_h"), TypedValue(t.flip_h));
        entry.emplace_back(TypedValue("flip_v"), TypedValue(t.flip_v));
        entry.emplace_back(TypedValue("index"), TypedValue(t.index));
        // When the member is left out, paste_sprite uses palette_base.
        if (!t.palette.empty()) entry.emplace_back(TypedValue("palette"), TypedValue(t.palette));
        tmap.emplace_back(TypedValue(Vec2i{t.x, t.y}), TypedValue(std::move(entry)));
    }
    nlohmann::json doc = nlohmann::json::object();
    doc["columns"] = write_typed(TypedValue(columns));
    doc["palette_base"] = palette_base;
    doc["palettes"] = write_typed(TypedValue(std::move(pal)));
    // This is the size of one block, which paste_sprite uses as its step between blocks; the width
    // and height of the whole sheet are not written.
    doc["sheet_size"] = write_typed(TypedValue(Vec2i{block_w, block_h}));
    doc["source_path"] = path;
    doc["tiles"] = write_typed(TypedValue(std::move(tmap)));
    return doc.dump() + "\n";
}

// Relies on the path having passed the checks in parse. For "Assets/Sprites/a/b.png" rel is
// "a/b.png", and the result ends in "a/b.json".
std::string Sheet::tile_map_path() const {
    std::string rel = path.substr(ASSET_PREFIX.size());
    return "Resources/AssetRipper/Sprites/" + rel.substr(0, rel.size() - 4) + ".json";
}

std::string sprite_list_json(const std::vector<std::string>& paths) {
    nlohmann::ordered_json doc;
    doc["sprites"] = paths;
    return doc.dump(1, '\t') + "\n";
}

}  // namespace kestrin::gfx
