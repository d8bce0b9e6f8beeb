/*
 * Keeps the table that gives entity scenes their two-digit ids, and reads, extends and writes its
 * JSON document. EntityIDMap holds the entries in a plain vector whose order matters, since
 * lookups take the first match. EntityIDMapper puts one such map behind static functions: _ready
 * fills it from the packaged document, and update_map and clear_map change it and then write it
 * out. Text from a document passes through parse, which checks each entry and brings scene names
 * into the short form that get_map_id compares.
 */
#include "editor/entity_id_map.h"

#include <charconv>

#include "editor/level_digits.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"

namespace kestrin {

namespace {

bool is_id(std::string_view id) {
    // The length is tested first, so the two index accesses are within the text.
    return id.size() == 2 && digit_value(id[0]) >= 0 && digit_value(id[1]) >= 0;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::optional<int> parse_int(std::string_view s) {
    s = trim(s);
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, so "12a" is refused although from_chars reads 12 from it. A
    // number too large for int comes back as an error code and is refused as well.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

EntityIDMap& class_map() {
    // The one map shared by all mappers, made on the first call. Assigning to it replaces the
    // contents, while references from map() stay bound to the same object.
    static EntityIDMap m;
    return m;
}

}  // namespace

std::string packaged_scene_name(std::string_view path) {
    if (path.rfind("res://", 0) == 0) path.remove_prefix(6);
    constexpr std::string_view ext = ".scene.json";
    // The length test must come first, as the subtraction would wrap around for a path shorter
    // than the extension.
    if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext)
        path.remove_suffix(ext.size());
    return std::string(path);
}

std::string offset_text(eng::Vector2i offset) {
    return std::to_string(offset.x) + "," + std::to_string(offset.y);
}

std::optional<eng::Vector2i> parse_offset_text(std::string_view text) {
    // Splits at the first comma: "0, 8" gives (0, 8), while "1,2,3" fails because "2,3" is not an
    // integer.
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    auto x = parse_int(text.substr(0, comma));
    auto y = parse_int(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return eng::Vector2i{*x, *y};
}

EntityIDMap EntityIDMap::parse(std::string_view json_text, const std::string& where) {
    EntityIDMap map;
    eng::JsonParse doc = eng::json_parse(json_text);
    if (!doc.ok()) {
        eng::push_warning(where + ": entity id map is not JSON (" + doc.error + ")");
        return map;
    }
    if (!doc.value.is(eng::VariantType::DICTIONARY)) {
        eng::push_warning(where + ": entity id map is not a JSON object");
        return map;
    }
    const eng::Dictionary& d = doc.value.as_dictionary();
    for (size_t i = 0; i < d.size(); ++i) {
        const std::string& id = d.key_at(i).as_string();
        const eng::Variant& value = d.value_at(i);
        if (!is_id(id)) {
            eng::push_warning(where + ": entity id \"" + id + "\" is not two digits, skipped");
            continue;
        }
        // A null pointer stands for "not an array", which lets the next test cover type, length
        // and both elements before anything is read from them.
        const eng::Array* arr = value.is(eng::VariantType::ARRAY) ? &value.as_array() : nullptr;
        if (!arr || arr->size() != 2 || !arr->at(0).is(eng::VariantType::STRING) ||
            !arr->at(1).is(eng::VariantType::STRING)) {
            eng::push_warning(where + ": entity id \"" + id + "\" is not [scene, offset], skipped");
            continue;
        }
        auto offset = parse_offset_text(arr->at(1).as_string());
        if (!offset) {
            eng::push_warning(where + ": entity id \"" + id + "\" has offset \"" + arr->at(1).as_string() +
                              "\", not \"x,y\"; skipped");
            continue;
        }
        if (map.has(id)) {
            eng::push_warning(where + ": entity id \"" + id + "\" given twice, the later one skipped");
            continue;
        }
        map.entries_.push_back({id, packaged_scene_name(arr->at(0).as_string()), *offset});
    }
    return map;
}

EntityIDMap EntityIDMap::load_packaged() {
    auto text = eng::fs::read_packaged(EntityIDMapper::MAP_PATH);
    if (!text) {
        eng::push_warning(std::string(EntityIDMapper::MAP_PATH) +
                          ": entity id map not found in the packaged tree");
        return {};
    }
    return parse(*text, EntityIDMapper::MAP_PATH);
}

std::string EntityIDMap::get_map_id(std::string_view scene_path) const {
    // Only the argument is shortened here. Stored scenes are compared as they are, so set and
    // update_from_palette must be given the short form.
    const std::string scene = packaged_scene_name(scene_path);
    for (const auto& e : entries_)
        if (e.scene == scene) return e.id;
    return "";
}

const EntityIDEntry* EntityIDMap::find(std::string_view id) const {
    for (const auto& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

void EntityIDMap::set(const std::string& id, const std::string& scene, eng::Vector2i offset) {
    for (auto& e : entries_) {
        if (e.id == id) {
            e.scene = scene;
            e.offset = offset;
            return;
        }
    }
    entries_.push_back({id, scene, offset});
}

void EntityIDMap::update_from_palette(const std::vector<PaletteEntity>& palette) {
    int64_t count = 0;
    for (const auto& entry : palette) {
        // The counter rises for each palette entry, including those that add nothing, so id k
        // keeps belonging to position k.
        const std::string candidate = encode_two_digits(count++);
        if (candidate.empty()) break;  // the id space is full
        if (!has(candidate)) {
            entries_.push_back({candidate, entry.scene, entry.offset});
            continue;
        }
        // Id k is taken, so the value decides. With AA for scene A and AB for scene B, the palette
        // A, C, B leaves A alone, gives C the id AC, as the map's size is 2, and then finds B
        // already known.
        bool known = false;
        for (const auto& e : entries_) known = known || (e.scene == entry.scene && e.offset == entry.offset);
        if (known) continue;
        // A fresh id: the map's size, moved past any id already given so none is reused.
        std::string id;
        for (int64_t n = int64_t(entries_.size()); n <= kMaxTwoDigitValue; ++n) {
            std::string c = encode_two_digits(n);
            if (!has(c)) {
                id = c;
                break;
            }
        }
        if (id.empty()) {
            eng::push_warning("entity id map is full; " + entry.scene + " gets no id");
            continue;
        }
        entries_.push_back({id, entry.scene, entry.offset});
    }
}

std::string EntityIDMap::to_json() const {
    eng::Dictionary d;
    for (const auto& e : entries_) d.set(e.id, eng::Array{e.scene, offset_text(e.offset)});
    return eng::json_tabbed(d);
}

// --- EntityIDMapper ---

void EntityIDMapper::bind(eng::ClassBuilder<EntityIDMapper>& b) {
    b.property("auto_update", &EntityIDMapper::auto_update);
}

void EntityIDMapper::_ready() {
    // Replaces the whole shared map, so a map given to set_map before a mapper becomes ready is
    // lost.
    class_map() = EntityIDMap::load_packaged();
}

const EntityIDMap& EntityIDMapper::map() {
    return class_map();
}

void EntityIDMapper::set_map(EntityIDMap map) {
    class_map() = std::move(map);
}

eng::Array EntityIDMapper::get_selector_info_arr(const PaletteEntity& entry) {
    // The same pair of texts that to_json writes as the value of an id.
    return eng::Array{entry.scene, offset_text(entry.offset)};
}

bool EntityIDMapper::update_map(const std::vector<PaletteEntity>& palette, const std::string& path) {
    // When the file cannot be read, the map already in memory is the base for the update.
    if (auto text = eng::fs::read_file(path)) class_map() = EntityIDMap::parse(*text, path);
    class_map().update_from_palette(palette);
    std::string error;
    // The map in memory is already changed at this point, so a false result means that only the
    // file lacks the update.
    if (!eng::fs::write_file_atomic(path, class_map().to_json(), &error)) {
        eng::push_warning("entity id map not written: " + error);
        return false;
    }
    eng::print_line("done");
    return true;
}

bool EntityIDMapper::clear_map(const std::string& path) {
    // Memory is emptied before the file is written and stays empty when the write fails.
    class_map().clear();
    std::string error;
    if (!eng::fs::write_file_atomic(path, class_map().to_json(), &error)) {
        eng::push_warning("entity id map not written: " + error);
        return false;
    }
    return true;
}

ENG_REGISTER(EntityIDMapper)

}  // namespace kestrin
