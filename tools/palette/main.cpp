// kestrin_palette --master <master.pal> --out <palette.json> <palette source>
#include "palette_file.h"
#include "tool_main.h"

using namespace kestrin::gfx;

// Loads the master palette first, because the entries are parsed against it, then writes them out
// as JSON. A source count other than one throws before either file is loaded.
int main(int argc, char** argv) {
    return run_tool("kestrin_palette", argc, argv, [](const ToolArgs& args) {
        if (args.inputs.size() != 1) throw std::runtime_error("expected one palette source");
        MasterPalette master = MasterPalette::parse(SourceText::load(args.one("master")));
        auto entries = parse_palette_file(SourceText::load(args.inputs[0]), master);
        write_file(args.one("out"), palette_json(entries));
    });
}
