// kestrin_sheet --master <master.pal> --gen <packaged root> --tiles <tile source>... <sheet>
//   writes the template picture and its sheet tile map below the packaged root;
// kestrin_sheet --list <SpriteList.json> <sheet>...
//   writes the sprite list naming every sheet in the given order.
#include "sheet.h"
#include "tool_main.h"

using namespace kestrin::gfx;

int main(int argc, char** argv) {
    return run_tool("kestrin_sheet", argc, argv, [](const ToolArgs& args) {
        if (args.has("list")) {
            std::vector<std::string> paths;
            for (const auto& in : args.inputs) {
                SourceText src = SourceText::load(in);
                std::string path;
                for (const auto& line : src.lines()) {
                    auto w = split_words(line.text);
                    if (w.size() == 2 && w[0] == "sheet") path = w[1];
                }
                if (path.empty()) src.fail(1, "missing \"sheet <path>\"");
                paths.push_back(path);
            }
            write_file(args.one("list"), sprite_list_json(paths));
            return;
        }
        if (args.inputs.size() != 1) throw std::runtime_error("expected one sheet description");
        MasterPalette master = MasterPalette::parse(SourceText::load(args.one("master")));
        TileSet tiles;
        if (args.has("tiles"))
            for (const auto& t : args.options.at("tiles")) tiles.add_source(SourceText::load(t));
        Sheet sheet = Sheet::parse(SourceText::load(args.inputs[0]), tiles, &master);
        const std::string& gen = args.one("gen");
        write_file(gen + "/" + sheet.path, encode_png(sheet.template_image()));
        write_file(gen + "/" + sheet.tile_map_path(), sheet.tile_map_json());
    });
}
