/*
 * Turns a character index or id into file paths, and the JSON documents found there into checked
 * values. An id is vetted inside file_path, the resulting path goes through pack_path, and
 * read_document fetches the text that read_info and sfx_map then parse. Trouble comes back as an
 * empty string, a nullopt or an empty map, with the reason in an optional error string, so a
 * caller can go on without the character's own data. Only resolve touches shared state: the static
 * cache key of the resource setter.
 */
#include "player/character_folder.h"

#include <algorithm>
#include <cmath>

#include "assets/json_document.h"
#include "assets/pack_paths.h"
#include "core/global.h"
#include "engine/io/files.h"
#include "engine/io/json.h"

namespace kestrin {

using namespace eng;

// The position is the character index, 0 for Ferrow up to 3 for Spudgina. Custom ids start at
// BUILT_IN_COUNT, so a name added here needs that constant raised as well.
static const char* const BUILT_IN[] = {"Ferrow", "Yarrel", "Spudge", "Spudgina"};

bool CharacterFolder::valid_id(const std::string& id) {
    // An id becomes a single path component, hence the length cap. Only the exact names "." and
    // ".." are refused, so a folder called "..x" still passes.
    if (id.empty() || id == "." || id == ".." || id.size() > 255) return false;
    // Both kinds of slash are refused on every platform. A NUL is refused because a C-string file
    // call would cut the path short there.
    return id.find_first_of("/\\") == std::string::npos && id.find('\0') == std::string::npos;
}

std::vector<std::string> CharacterFolder::custom_ids() {
    std::vector<std::string> out;
    const std::string root = fs::user_path("custom_characters");
    for (const std::string& folder : fs::list_dirs(root))
        if (valid_id(folder) && fs::file_exists(root + "/" + folder + "/CharacterInfo.json")) out.push_back(folder);
    // An index is a place in this list, and a directory listing has no promised order. Sorting
    // keeps index 4 on the same folder between runs while the folders stay the same. The
    // comparison is by bytes, so "Zed" comes before "adam".
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> CharacterFolder::all_ids() {
    std::vector<std::string> out(std::begin(BUILT_IN), std::end(BUILT_IN));
    // The temporary vector lives until the loop ends, so its strings can be moved out instead of
    // copied.
    for (std::string& id : custom_ids()) out.push_back(std::move(id));
    return out;
}

std::string CharacterFolder::id_at(int index) {
    if (index >= 0 && index < BUILT_IN_COUNT) return BUILT_IN[index];
    if (index >= BUILT_IN_COUNT) {
        // The folder is listed anew on each call. With two custom characters, index 5 gives
        // custom[1], while index 6 falls through to the empty string.
        std::vector<std::string> custom = custom_ids();
        if (size_t(index - BUILT_IN_COUNT) < custom.size()) return custom[size_t(index - BUILT_IN_COUNT)];
    }
    return {};
}

std::string CharacterFolder::id_for_index(int index) {
    std::string id = id_at(index);
    return id.empty() ? BUILT_IN[0] : id;
}

std::string CharacterFolder::file_path(const std::string& id, bool custom, const std::string& file) {
    // The empty string means "refused". pack_path hands it on unchanged and read_document treats
    // it as a file that is not there.
    if (!valid_id(id) || file.empty() || file.find_first_of("/\\") != std::string::npos || file == "..") return {};
    if (!custom) return "Assets/Sprites/Players/" + id + "/" + file;
    return fs::join_inside(fs::user_path("custom_characters"), id + "/" + file);
}

std::string CharacterFolder::pack_path(const std::string& path) {
    return path.empty() ? path : packs::pure_resource_path(path);
}

// A document of a character, read through the packs and capped; nullopt when it is not there.
static std::optional<std::string> read_document(const std::string& path, std::string* error) {
    const std::string file = CharacterFolder::pack_path(path);
    if (file.empty() || !packs::exists(file)) return std::nullopt;
    // Absolute paths start with a slash and packaged ones do not, so the first character picks the
    // reader. The emptiness test above makes file[0] valid.
    if (file[0] != '/') return fs::read_packaged(file);
    // One byte more than the cap is asked for: a file of exactly 65536 bytes passes, and getting
    // 65537 proves it too large without reading the rest.
    auto head = fs::read_file_head(file, CharacterFolder::MAX_DOCUMENT_BYTES + 1);
    if (head && head->size() > CharacterFolder::MAX_DOCUMENT_BYTES) {
        if (error) *error = file + ": larger than " + std::to_string(CharacterFolder::MAX_DOCUMENT_BYTES) + " bytes";
        return std::nullopt;
    }
    if (!head && error) *error = file + ": cannot be read";
    return head;
}

std::optional<CharacterInfo> CharacterFolder::read_info(const std::string& path, std::string* error) {
    std::string err;
    auto text = read_document(path, &err);
    if (!text) {
        // read_document leaves err empty when the file simply is not there, which is how "missing"
        // is told apart from "too large" or "cannot be read".
        if (error) *error = err.empty() ? path + ": missing" : err;
        return std::nullopt;
    }
    return parse_info(*text, pack_path(path), error);
}

std::optional<CharacterInfo> CharacterFolder::parse_info(const std::string& text, const std::string& path,
                                                         std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<CharacterInfo> {
        if (error) *error = path + ": " + why;
        return std::nullopt;
    };
    JsonParse doc = json_parse(text, JsonReadOptions{true, 32});
    if (!doc.ok()) return fail(doc.error);
    if (!doc.value.is(VariantType::DICTIONARY)) return fail("not a JSON object");
    const Dictionary& d = doc.value.as_dictionary();
    CharacterInfo info;
    if (!d.has("name") || !d.get("name").is(VariantType::STRING) || d.get("name").as_string().empty())
        return fail("\"name\" missing or not text");
    info.name = d.get("name").as_string();
    // Whole and fractional numbers both count. The finite test must come before the range tests,
    // since NaN compares false with any bound and would slip through them.
    auto number = [](const Variant& v, double& out) {
        if (!v.is(VariantType::FLOAT) && !v.is(VariantType::INT)) return false;
        out = v.as_float();
        return std::isfinite(out);
    };
    if (d.has("physics")) {
        if (!d.get("physics").is(VariantType::DICTIONARY)) return fail("\"physics\" is not an object");
        const Dictionary& p = d.get("physics").as_dictionary();
        for (size_t i = 0; i < p.size(); ++i) {
            const std::string key = p.key_at(i).to_string();
            double v = 0;
            if (!number(p.value_at(i), v)) return fail("\"physics\": \"" + key + "\" is not a finite number");
            // Only the size of the number is checked here, not the key. Player::apply_physics is
            // the place that warns about unknown names and skips them.
            if (std::abs(v) > 1e6) return fail("\"physics\": \"" + key + "\" is out of range");
            info.physics.set(key, v);
        }
    }
    for (const char* field : {"small_hitbox_scale", "big_hitbox_scale"}) {
        if (!d.has(field)) continue;
        const Variant& v = d.get(field);
        double x = 0, y = 0;
        // The size test has to stay ahead of the indexing, which short-circuiting then protects.
        if (!v.is(VariantType::ARRAY) || v.as_array().size() != 2 || !number(v.as_array()[0], x) ||
            !number(v.as_array()[1], y))
            return fail(std::string("\"") + field + "\" is not [x, y]");
        // Both bounds are allowed: [0.25, 4] passes, while [0.2, 1] makes the whole document fail.
        if (x < MIN_SCALE || x > MAX_SCALE || y < MIN_SCALE || y > MAX_SCALE)
            return fail(std::string("\"") + field + "\" is out of range");
        (std::string(field) == "small_hitbox_scale" ? info.small_hitbox_scale : info.big_hitbox_scale) = Vector2(x, y);
    }
    for (const char* field : {"small_crouch_scale", "big_crouch_scale"}) {
        if (!d.has(field)) continue;
        double v = 0;
        if (!number(d.get(field), v)) return fail(std::string("\"") + field + "\" is not a number");
        // The scale can shrink the body but never enlarge it; 1.0 is accepted and 1.2 is not.
        if (v < 0.1 || v > 1.0) return fail(std::string("\"") + field + "\" is out of range");
        (std::string(field) == "small_crouch_scale" ? info.small_crouch_scale : info.big_crouch_scale) = v;
    }
    return info;
}

Dictionary CharacterFolder::sfx_map(const std::string& id, bool custom, std::string* error) {
    Dictionary out;
    std::string err;
    const std::string path = file_path(id, custom, "SFX.json");
    auto text = read_document(path, &err);
    if (!text) {
        // This is also written when the file is absent, then as an empty string, so a character
        // without an SFX.json is not reported as an error.
        if (error) *error = err;
        return out;
    }
    const std::string shown = pack_path(path);
    JsonParse doc = json_parse(*text, JsonReadOptions{true, 8});
    if (!doc.ok() || !doc.value.is(VariantType::DICTIONARY)) {
        if (error) *error = shown + ": " + (doc.ok() ? std::string("not a JSON object") : doc.error);
        return out;
    }
    const Dictionary& d = doc.value.as_dictionary();
    std::string skipped;
    // Skipped entries do not use up the cap, because out grows only when a sound is stored.
    for (size_t i = 0; i < d.size() && out.size() < MAX_SFX_ENTRIES; ++i) {
        const std::string name = d.key_at(i).to_string();
        const Variant& v = d.value_at(i);
        const std::string file = v.is(VariantType::STRING) ? v.as_string() : std::string();
        // A sound file name only: no folders, so an entry cannot reach outside either folder.
        if (file.empty() || file.find_first_of("/\\") != std::string::npos || file == "..") {
            skipped += (skipped.empty() ? "" : ", ") + name;
            continue;
        }
        const std::string game = "Assets/Audio/SFX/" + file;
        const std::string own = file_path(id, custom, file);
        const bool game_has = packs::exists(pack_path(game));
        // The game's path is the starting value and stays when neither file exists. It also stays
        // when file_path refuses the id and own is empty.
        std::string chosen = pack_path(game);
        if ((!game_has || custom) && !own.empty() && packs::exists(pack_path(own))) chosen = pack_path(own);
        out.set(name, chosen);
    }
    // Here error accompanies a usable map; it is left untouched when nothing was skipped.
    if (!skipped.empty() && error) *error = shown + ": entries without a plain file name skipped: " + skipped;
    return out;
}

Ref<Resource> CharacterFolder::resolve(ResourceSetterNew& resolver, const std::string& path,
                                       ResourceSetterNew::ResourceMode mode) {
    if (path.empty()) return nullptr;
    const Global* g = Global::get();
    Array now{g ? g->get_level_theme() : std::string("Overworld"), g ? g->get_theme_time() : std::string("Day"),
              int64_t(g ? g->current_room : Global::MAIN_ROOM)};
    // The key is static and shared, so storing the new one keeps the next call under the same
    // theme, time and room from clearing the cache again.
    if (now != ResourceSetterNew::state) {
        ResourceSetterNew::clear_cache(true);
        ResourceSetterNew::state = now;
    }
    // The resolver is the caller's, so its mode is changed for this one lookup and put back
    // afterwards.
    const ResourceSetterNew::ResourceMode before = resolver.mode;
    resolver.mode = mode;
    Ref<Resource> out = resolver.get_resource(JsonDocument::at(path));
    resolver.mode = before;
    return out;
}

}  // namespace kestrin
