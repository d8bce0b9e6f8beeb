/*
 * Walks the node tree of a scene file's JSON and reports nodes that name a listed sheet without
 * anything routing it. One pass gathers what each node draws, which node paths are routed and
 * which tile maps the setters aim at. The verdict comes only after the pass, because a resolver
 * may stand before or after its target in the tree. Nodes are matched by path text alone, so
 * join_path and child_path must spell the same node the same way.
 */
#include "assets/sheet_routing.h"

#include <filesystem>
#include <map>
#include <set>

#include "assets/asset_ripper.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/scene/packed_scene.h"

namespace kestrin {

using eng::Array;
using eng::Dictionary;
using eng::Variant;
using eng::VariantType;

namespace {

// Node paths inside one scene file: "" is the root, "A/B" a node below it.
std::string join_path(const std::string& from, const std::string& rel) {
    if (rel.empty() || rel[0] == '/' || rel[0] == '%') return "\x01";  // not followed: never matches
    // The made-up first part "r" stands for the scene root and shows when a path climbs out of it.
    // From "A/B", "../C" becomes "r/A/C" and gives "A/C"; from "A", ".." gives "", the root; from
    // "A", "../../X" loses the "r" and is not followed.
    std::filesystem::path p = std::filesystem::path("r") / from / rel;
    std::string out = p.lexically_normal().generic_string();
    if (out == "r" || out == "r/") return "";
    if (out.rfind("r/", 0) != 0) return "\x01";
    out = out.substr(2);
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

std::string child_path(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// A member, or nil; by reference, so that what is read from it lives as long as the document.
const Variant& member(const Dictionary& d, const Variant& key) {
    static const Variant nil;
    return d.has(key) ? d.get(key) : nil;
}

// Anything that is not a dictionary reads as an empty one, so lookups can be chained through
// missing members without tests in between.
const Dictionary& members(const Variant& v) {
    static const Dictionary none;
    return v.is(VariantType::DICTIONARY) ? v.as_dictionary() : none;
}

std::string text_of(const Dictionary& d, const char* key) {
    const Variant& v = member(d, key);
    return v.is(VariantType::STRING) ? v.as_string() : std::string();
}

// Holds references only: the parsed document and the sheet set must outlive it.
struct Scan {
    const Dictionary& resources;
    const std::set<std::string>& sheets;

    // Sheets named by a value, through the scene's own sub-resources.
    void collect(const Variant& v, std::set<std::string>& out, int depth = 0) const {
        // Bounds the recursion, so sub-resources that refer to each other in a circle still end.
        if (depth > 64) return;
        if (v.is(VariantType::STRING)) {
            // The whole string must equal a listed sheet; a sheet path inside a longer text does
            // not count.
            if (sheets.count(v.as_string())) out.insert(v.as_string());
        } else if (v.is(VariantType::ARRAY)) {
            for (const Variant& e : v.as_array()) collect(e, out, depth + 1);
        } else if (v.is(VariantType::DICTIONARY)) {
            const Dictionary& d = v.as_dictionary();
            // A "$sub" dictionary is a reference: the search goes on in the properties of the
            // resource of that name, and an unknown name adds nothing.
            if (d.has("$sub")) {
                collect(member(members(member(resources, d.get("$sub"))), "properties"), out,
                        depth + 1);
                return;
            }
            for (size_t i = 0; i < d.size(); ++i) collect(d.value_at(i), out, depth + 1);
        }
    }
};

// One node, or one override, that names at least one sheet. The set keeps a sheet used in several
// animations from being reported repeatedly for the same node.
struct Drawn {
    std::string path;
    std::string type;
    std::set<std::string> sheets;
    std::string tile_set;  // the $sub name of a tile map's tile set
};

}  // namespace

std::vector<std::string> unrouted_sheets_in(const std::string& file, const std::string& text,
                                            const std::vector<std::string>& sheet_list) {
    std::vector<std::string> out;
    eng::JsonParse doc = eng::json_parse(text);
    if (!doc.ok()) return out;  // the scene validator reports unreadable files
    const Dictionary& top = members(doc.value);
    const std::set<std::string> sheets(sheet_list.begin(), sheet_list.end());
    Scan scan{members(member(top, "resources")), sheets};

    std::vector<Drawn> drawn;
    std::set<std::string> routed;
    std::vector<std::pair<std::string, std::string>> tile_setters;  // setter path, tile map path
    std::map<std::string, std::string> tile_set_of;                  // tile map path -> tile set name

    // The lambda gets itself as self because it cannot call itself by name.
    auto visit = [&](auto&& self, const Dictionary& node, const std::string& path) -> void {
        const Dictionary& props = members(member(node, "properties"));
        Drawn d{path, text_of(node, "type"), {}, {}};
        scan.collect(Variant(props), d.sheets);
        const Dictionary& tile_set = members(member(props, "tile_set"));
        // Noted for tile maps without listed sheets too, since a setter may aim at such a map
        // while another map of the same tile set draws one.
        if (tile_set.has("$sub")) tile_set_of[path] = d.tile_set = tile_set.get("$sub").to_string();
        if (!d.sheets.empty()) drawn.push_back(d);
        // The target is relative to the resolver: one at "Enemy/Setter" with "../Sprite" routes
        // "Enemy/Sprite".
        if (d.type == "ResourceSetterNew" || d.type == "ResourceSetter")
            routed.insert(join_path(path, text_of(props, "node_to_affect")));
        if (d.type == "TilesetTextureSetter") tile_setters.emplace_back(path, text_of(props, "tile_map"));
        if (d.type == "PackSprite" || d.type == "PackTextureRect" || d.type == "PackNinePatch") routed.insert(path);
        // An instanced scene's overrides are nodes of this file too.
        const Dictionary& overrides = members(member(node, "override"));
        for (size_t i = 0; i < overrides.size(); ++i) {
            // Override keys are paths below the instancing node, so they are joined to its path.
            const std::string at = join_path(path, overrides.key_at(i).to_string());
            const Dictionary& oprops = members(member(members(overrides.value_at(i)), "properties"));
            Drawn o{at, "", {}, {}};
            scan.collect(Variant(oprops), o.sheets);
            if (!o.sheets.empty()) drawn.push_back(o);
            // An override entry is read without a node type, so the presence of node_to_affect
            // alone marks it as a resolver aimed anew.
            if (oprops.has("node_to_affect")) routed.insert(join_path(at, text_of(oprops, "node_to_affect")));
        }
        const Variant& children = member(node, "children");
        if (children.is(VariantType::ARRAY))
            for (const Variant& c : children.as_array())
                self(self, members(c), child_path(path, text_of(members(c), "name")));
    };
    // The root's path is "" whatever its name, and messages show it as ".".
    visit(visit, members(member(top, "root")), "");

    // A tile set is shared: a setter aimed at one map re-skins every map of that tile set.
    std::set<std::string> routed_tile_sets;
    for (const auto& [setter, map] : tile_setters) {
        auto it = tile_set_of.find(join_path(setter, map));
        if (it != tile_set_of.end()) routed_tile_sets.insert(it->second);
    }
    for (const Drawn& d : drawn) {
        // With maps "A" and "B" on tile set "T" and a setter aimed at "A", neither is reported.
        if (routed.count(d.path) || (!d.tile_set.empty() && routed_tile_sets.count(d.tile_set))) continue;
        for (const std::string& sheet : d.sheets)
            out.push_back(file + ": node '" + (d.path.empty() ? std::string(".") : d.path) + "' draws " + sheet +
                          " straight from the packaged template, with no resolver or pack node");
    }
    return out;
}

std::vector<std::string> unrouted_sheets(const std::string& packaged_folder) {
    // Read once and used for all scenes; an empty result means no node was reported.
    const std::vector<std::string> sheets = AssetRipper::read_sprite_list();
    std::vector<std::string> out;
    for (const std::string& file : eng::list_packaged_scenes(packaged_folder)) {
        auto text = eng::fs::read_packaged(file);
        if (!text) continue;
        for (auto& e : unrouted_sheets_in(file, *text, sheets)) out.push_back(std::move(e));
    }
    return out;
}

}  // namespace kestrin
