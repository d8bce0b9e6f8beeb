// kestrin_pixelart --master <master.pal> --out <picture.png> <source.px>
// A picture source: "key <c> <colour>" lines, then "pixels", rows of legend characters, "end".
#include "image.h"
#include "tool_main.h"

using namespace kestrin::gfx;

// Turns one text picture into a PNG. Key lines fill the legend, and the pixel block is read with
// the legend as it stands at that moment, so a key has to come before the block that uses it.
int main(int argc, char** argv) {
    return run_tool("kestrin_pixelart", argc, argv, [](const ToolArgs& args) {
        if (args.inputs.size() != 1) throw std::runtime_error("expected one picture source");
        MasterPalette master = MasterPalette::parse(SourceText::load(args.one("master")));
        SourceText src = SourceText::load(args.inputs[0]);
        Legend legend;
        Image img;
        bool have = false;
        const auto& lines = src.lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (is_blank_or_comment(lines[i].text)) continue;
            auto w = split_words(lines[i].text);
            if (w[0] == "key") {
                // A second block, or "pixels" with words after it, fails this test and ends as an
                // unknown line.
                legend.add_from_words(src, lines[i].number, w, &master);
            } else if (w[0] == "pixels" && w.size() == 1 && !have) {
                size_t j = i + 1;
                img = read_pixel_rows(src, j, legend);
                have = true;
                // The reader leaves j just past the block; the loop's ++i then lands on j.
                i = j - 1;
            } else {
                src.fail(lines[i].number, "unknown line \"" + w[0] + "\"");
            }
        }
        if (!have) src.fail(1, "no \"pixels\" block");
        write_file(args.one("out"), encode_png(img));
    });
}
