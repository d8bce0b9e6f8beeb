/*
 * Reads palette lines into PaletteEntry values, with colours looked up in a MasterPalette, and
 * writes such entries as JSON.
 */
#include "palette_file.h"

#include <nlohmann/json.hpp>

namespace kestrin::gfx {

std::vector<PaletteEntry> parse_palette_file(const SourceText& src, const MasterPalette& master) {
    std::vector<PaletteEntry> out;
    for (const auto& line : src.lines()) {
        if (is_blank_or_comment(line.text)) continue;
        auto w = split_words(line.text);
        if (w.size() != 5)
            src.fail(line.number, "expected \"<id> <colour 0> <colour 1> <colour 2> <colour 3>\"");
        // Ids must be unique because palette_json uses them as object keys, where a second one
        // would overwrite the first.
        for (const auto& e : out)
            if (e.id == w[0]) src.fail(line.number, "palette id \"" + w[0] + "\" defined twice");
        PaletteEntry e;
        e.id = w[0];
        for (int k = 0; k < 4; ++k) {
            // Word 0 is the id, so colour k is word k + 1.
            auto c = master.find(w[size_t(k) + 1]);
            if (!c) src.fail(line.number, "unknown colour \"" + w[size_t(k) + 1] + "\"");
            e.colours[size_t(k)] = *c;
        }
        out.push_back(e);
    }
    return out;
}

std::string palette_json(const std::vector<PaletteEntry>& entries) {
    // ordered_json keeps insertion order, while plain nlohmann::json would sort the ids.
    nlohmann::ordered_json pal = nlohmann::ordered_json::object();
    for (const auto& e : entries) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const Rgba& c : e.colours) list.push_back(colour_text(c));
        pal[e.id] = list;
    }
    nlohmann::ordered_json doc;
    doc["palettes"] = pal;
    return doc.dump(1, '\t') + "\n";
}

}  // namespace kestrin::gfx
