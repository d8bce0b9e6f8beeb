// kestrin_chr [--rom <kestrin-classic.nes>] [--chr <bank.chr>] [--print-digest 1] <tile sources>...
// Builds the 8 KiB pattern bank from the tile sources and wraps it into the iNES image; the
// digest option prints the digest the ROM verifier computes, for the accepted-digest list.
// --preview <png> draws every named block, enlarged, in sample colours, for the artist.
#include <algorithm>
#include <iostream>

#include "image.h"
#include "painter.h"

#include "tile_set.h"
#include "tool_main.h"

using namespace kestrin::gfx;

int main(int argc, char** argv) {
    return run_tool("kestrin_chr", argc, argv, [](const ToolArgs& args) {
        if (args.inputs.empty()) throw std::runtime_error("expected tile sources");
        TileSet set;
        for (const auto& in : args.inputs) set.add_source(SourceText::load(in));
        std::string chr = set.encode_chr();
        std::string rom = build_ines(chr);
        if (args.has("chr")) write_file(args.one("chr"), chr);
        if (args.has("rom")) write_file(args.one("rom"), rom);
        if (args.has("preview")) {
            const Palette4 sample = {Rgba{0x5C, 0x94, 0xFC, 255}, Rgba{0, 0, 0, 255},
                                     Rgba{0xC8, 0x30, 0x18, 255}, Rgba{0xFC, 0xD8, 0xA8, 255}};
            std::vector<const TileBlock*> blocks;
            for (const auto& [name, b] : set.blocks()) blocks.push_back(&b);
            std::sort(blocks.begin(), blocks.end(), [](auto* a, auto* b) { return a->first < b->first; });
            const int scale = 3, page_w = 1200;
            int x = 4, y = 4, shelf = 0;
            std::vector<std::pair<int, int>> at;
            for (auto* b : blocks) {
                int w = b->columns * 8 * scale, h = b->rows * 8 * scale;
                if (x + w + 4 > page_w) {
                    x = 4;
                    y += shelf + 4;
                    shelf = 0;
                }
                at.emplace_back(x, y);
                x += w + 4;
                shelf = std::max(shelf, h);
            }
            Image page(page_w, y + shelf + 4, Rgba{0x20, 0x20, 0x20, 255});
            for (size_t k = 0; k < blocks.size(); ++k) {
                const TileBlock* b = blocks[k];
                Image img(b->columns * 8, b->rows * 8);
                for (int r = 0; r < b->rows; ++r)
                    for (int c = 0; c < b->columns; ++c)
                        draw_tile(img, chr, b->tile_at(c, r), c * 8, r * 8, sample, false, false, false);
                for (int py = 0; py < img.height * scale; ++py)
                    for (int px = 0; px < img.width * scale; ++px)
                        page.at(at[k].first + px, at[k].second + py) = img.at(px / scale, py / scale);
            }
            write_file(args.one("preview"), encode_png(page));
        }
        if (args.has("print-digest")) std::cout << rom_digest(rom) << "\n";
    });
}
