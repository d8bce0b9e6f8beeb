// kestrin_font --fnt <Font.fnt> --png <page.png> <font sources>...
// The page is written next to the description and named in it by file name.
#include <filesystem>

#include "bitmap_font.h"
#include "tool_main.h"

using namespace kestrin::gfx;

int main(int argc, char** argv) {
    return run_tool("kestrin_font", argc, argv, [](const ToolArgs& args) {
        if (args.inputs.empty()) throw std::runtime_error("expected font sources");
        BitmapFont font;
        for (const auto& in : args.inputs) font.add_source(SourceText::load(in));
        std::string png = args.one("png");
        write_file(png, encode_png(font.page()));
        write_file(args.one("fnt"), font.fnt_text(std::filesystem::path(png).filename().string()));
    });
}
