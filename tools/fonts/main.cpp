// kestrin_font --fnt <Font.fnt> --png <page.png> [--fill-from <font.ttf> --fill-size <px> --texts <table>...]
//              <font sources>...
// The page is written next to the description and named in it by file name. With --fill-from,
// every character of the text tables that the sources neither draw nor alias is taken from that
// outline font; a character it lacks too stops the build, naming the character.
#include <cstdio>
#include <filesystem>

#include "bitmap_font.h"
#include "outline_glyphs.h"
#include "tool_main.h"

using namespace kestrin::gfx;

int main(int argc, char** argv) {
    return run_tool("kestrin_font", argc, argv, [](const ToolArgs& args) {
        if (args.inputs.empty()) throw std::runtime_error("expected font sources");
        BitmapFont font;
        for (const auto& in : args.inputs) font.add_source(SourceText::load(in));
        if (args.has("fill-from")) {
            std::set<char32_t> wanted;
            if (args.has("texts"))
                for (const auto& table : args.options.at("texts")) {
                    try {
                        wanted.merge(drawn_characters(read_file(table)));
                    } catch (const std::exception& e) {
                        throw std::runtime_error(table + ": " + e.what());
                    }
                }
            const std::string& ttf = args.one("fill-from");
            long size = std::strtol(args.one("fill-size").c_str(), nullptr, 10);
            if (size < 1 || size > 64) throw std::runtime_error("--fill-size must be 1..64");
            std::vector<char32_t> missing;
            try {
                missing = fill_from_outline_font(font, read_file(ttf), int(size), wanted);
            } catch (const std::exception& e) {
                throw std::runtime_error(ttf + ": " + e.what());
            }
            if (!missing.empty()) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "U+%04X", unsigned(missing.front()));
                throw std::runtime_error(std::string("no glyph for ") + buf + " in the font sources nor in " + ttf +
                                         " (" + std::to_string(missing.size()) + " characters lack one)");
            }
        }
        std::string png = args.one("png");
        write_file(png, encode_png(font.page()));
        write_file(args.one("fnt"), font.fnt_text(std::filesystem::path(png).filename().string()));
    });
}
