// kestrin_contact --rom <kestrin-classic.nes> --gen <packaged root> --out <contact.png> [--scale N]
//   [--extra <packaged png>]...
// Paints every sheet of the sprite list from the ROM's tiles the way the base-pack generator does,
// and lays the results out on one picture (with the whole tile bank first) for people to look at.
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "painter.h"
#include "tile_set.h"
#include "tool_main.h"

using namespace kestrin::gfx;

namespace {
// Each source pixel becomes an s by s square: at scale 2, output columns 4 and 5 both read source
// column 2.
Image scaled(const Image& src, int s) {
    Image out(src.width * s, src.height * s);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) = src.at(x / s, y / s);
    return out;
}

// A checkerboard behind each picture so transparent pixels read as such.
void backdrop(Image& img, int x0, int y0, int w, int h) {
    // Squares are 8 pixels wide, counted from the picture's own corner, and parts that fall
    // outside the page are skipped.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (img.contains(x0 + x, y0 + y))
                img.at(x0 + x, y0 + y) =
                    ((x / 8 + y / 8) % 2) ? Rgba{0x5C, 0x94, 0xFC, 255} : Rgba{0x4C, 0x84, 0xEC, 255};
}
}  // namespace

int main(int argc, char** argv) {
    // The output is written as the very last step, so an exception on the way ends in exit code 1
    // without touching the output file.
    return run_tool("kestrin_contact", argc, argv, [](const ToolArgs& args) {
        const std::string gen = args.one("gen");
        std::string rom = read_file(args.one("rom"));
        if (rom.size() < 16) throw std::runtime_error("ROM too short");
        // Byte 4 of the header counts PRG units of 16 KiB. The cast keeps counts of 128 and above
        // positive where char is signed. With 2 units the tile bank starts at 16 + 32768 = 32784.
        size_t prg = size_t(uint8_t(rom[4])) * 16384;
        std::string chr = rom.size() > 16 + prg ? rom.substr(16 + prg) : std::string();
        int scale = args.has("scale") ? std::stoi(args.one("scale")) : 2;

        std::vector<Image> pictures;
        Image atlas(256, 128);
        // 32 tiles per row and 16 rows fill the 256x128 picture exactly; tile 33 lands at (8, 8).
        for (int n = 0; n < TILE_COUNT; ++n)
            draw_tile(atlas, chr, n, (n % 32) * 8, (n / 32) * 8, PREVIEW_PALETTE, false, false, false);
        pictures.push_back(atlas);

        auto list = nlohmann::json::parse(read_file(gen + "/Resources/AssetRipper/SpriteList.json"));
        auto palettes = [&](const std::string& name) {
            std::string p = gen + "/Resources/AssetRipper/Palettes/Default/" + name + ".json";
            // A palette file that doesn't exist yields an empty map instead of stopping the run.
            if (!std::filesystem::exists(p)) return std::map<std::string, Palette4>{};
            return parse_palette_json(read_file(p));
        };
        for (const auto& entry : list.value("sprites", nlohmann::json::array())) {
            std::string path = entry.get<std::string>();
            Image img = decode_png(read_file(gen + "/" + path), path);
            // Assumes the path starts with this prefix and ends in a four-character extension:
            // "Assets/Sprites/a/b.png" becomes "a/b.png", and its map is read from "a/b.json"
            // under the Sprites resources.
            std::string rel = path.substr(std::string("Assets/Sprites/").size());
            std::string map =
                gen + "/Resources/AssetRipper/Sprites/" + rel.substr(0, rel.size() - 4) + ".json";
            // The tiles have to be painted before push_back(), which stores a copy of the picture.
            paste_sprite(img, chr, read_file(map), palettes);
            pictures.push_back(img);
        }
        if (args.has("extra"))
            for (const auto& e : args.options.at("extra"))
                pictures.push_back(decode_png(read_file(gen + "/" + e), e));

        // Shelf packing, 8 px gaps.
        const int page_w = 1024, gap = 8;
        struct At {
            int x, y;
        };
        std::vector<At> at;
        int x = gap, y = gap, shelf = 0;
        for (const Image& p : pictures) {
            int w = p.width * scale, h = p.height * scale;
            // The second condition keeps a picture wider than the page from leaving an empty shelf
            // behind. At scale 2 the 512x256 tile bank sits at (8, 8) and x moves to 528; another
            // 512 wide picture would need 1048, so it starts a new shelf at y = 8 + 256 + 8 = 272.
            if (x + w + gap > page_w && x > gap) {
                x = gap;
                y += shelf + gap;
                shelf = 0;
            }
            at.push_back({x, y});
            x += w + gap;
            // The tallest picture on the shelf decides where the next one begins.
            shelf = std::max(shelf, h);
        }
        // All positions are computed first because the page height is known only after the last
        // picture is placed.
        Image page(page_w, y + shelf + gap, Rgba{0x20, 0x20, 0x28, 255});
        for (size_t k = 0; k < pictures.size(); ++k) {
            Image s = scaled(pictures[k], scale);
            // The checkerboard goes down before the picture, which would otherwise be covered by
            // it.
            backdrop(page, at[k].x, at[k].y, s.width, s.height);
            page.blit(s, at[k].x, at[k].y);
        }
        write_file(args.one("out"), encode_png(page));
    });
}
