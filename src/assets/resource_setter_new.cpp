/*
 * Turns a JSON document into a picture, animation set, sound or font that suits the current state
 * of the game, and assigns it to a target node. update_resource calls get_resource, which picks
 * the document from the enabled packs, walks its "variations" down to a leaf with a "source",
 * applies the properties to property_node and lets build load the source according to the mode.
 * Results and properties are kept in static caches shared by all resolvers, and update_resource
 * empties both when theme, time or room differ from the last update. Refusals go through report,
 * and the caller then gets null or the rest of the document still applies.
 */
#include "assets/resource_setter_new.h"

#include <chrono>
#include <random>

#include "assets/animated_texture.h"
#include "assets/pack_loaders.h"
#include "assets/pack_paths.h"
#include "assets/resource_setter.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/resource_loader.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/atlas_texture.h"
#include "engine/render/font.h"
#include "frontend/wispel_race_handler.h"

namespace kestrin {

ENG_REGISTER(ResourceSetterNew)

using eng::Array;
using eng::Dictionary;
using eng::Ref;
using eng::Variant;
using eng::VariantType;

// Keyed by cache_key. A null from a failed build is stored as well, so later hits return null
// without reporting again.
std::map<std::string, Ref<eng::Resource>> ResourceSetterNew::cache;
// Holds the properties that belong to an entry of cache under the same key, because a hit skips
// the document but must still set them on the property_node of the resolver that asked.
std::map<std::string, Dictionary> ResourceSetterNew::property_cache;
// Theme, time and room of the last update by any resolver. It starts as three numbers, while
// update_resource builds two strings and a number, so the first update finds a difference and
// clears the caches.
Array ResourceSetterNew::state{0, 0, 0};
// Builds the stream for a parsed "bgm" document. While it is unset, such sounds resolve to null.
std::function<Ref<eng::AudioStream>(const Variant&, const std::string&)>
    ResourceSetterNew::music_stream_builder;
// Maps a character index to the name used in "Character:" keys. An index outside 0 to 3 gives "",
// which the walk turns into "Character:default".
std::function<std::string(int)> ResourceSetterNew::character_id = [](int index) -> std::string {
    static const char* const BUILT_IN[] = {"Ferrow", "Yarrel", "Spudge", "Spudgina"};
    return index >= 0 && index < 4 ? BUILT_IN[index] : "";
};

namespace {

// Limits on what a document from a pack may ask for.
constexpr int MAX_WALK_DEPTH = 256;
// A longer list is refused whole, not cut short.
constexpr size_t MAX_FRAMES_PER_ANIMATION = 4096;
constexpr size_t MAX_SOURCE_FRAMES = 256;
constexpr double MAX_RECT_SIDE = 16384.0;

// The resolvers' own generator: seeded once, so that resolvers updated in the same frame pick
// independently and nobody else's random sequence moves.
std::mt19937_64& generator() {
    // The static local is seeded on first use; seed_random replaces that seed, after which the
    // picks repeat for the same seed and order of calls.
    static std::mt19937_64 gen(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    return gen;
}

// "source" names a file of the document's own folder: no folders, no climbing, no absolute path.
bool plain_file_name(const std::string& name) {
    // "coin.png" passes, while "gold/coin.png", ".." and names with a backslash do not. This keeps
    // the path that get_resource joins from the name inside the document's folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// [x, y, w, h] with four numbers and a size that fits a picture; false otherwise.
bool read_rect(const Variant& v, eng::Rect2& out) {
    if (!v.is(VariantType::ARRAY) || v.as_array().size() != 4) return false;
    double n[4];
    for (size_t i = 0; i < 4; ++i) {
        const Variant& e = v.as_array()[i];
        if (!e.is_num()) return false;
        n[i] = e.as_float();
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too. Negative positions are allowed; negative sizes are turned away below. The output is
        // written only once all four numbers have passed.
        if (!(n[i] >= -MAX_RECT_SIDE && n[i] <= MAX_RECT_SIDE)) return false;
    }
    if (n[2] < 0 || n[3] < 0) return false;
    out = eng::Rect2(n[0], n[1], n[2], n[3]);
    return true;
}

// Whole numbers as decimal text ("-1", "3"), whatever way the JSON wrote them.
std::string number_text(const Variant& v) {
    if (v.is_num()) return std::to_string(v.as_int());
    return v.is(VariantType::STRING) ? v.as_string() : v.to_string();
}

// Spells booleans the way a document must write them as keys, since JSON keys are text: an option
// set to true selects the entry "true".
std::string option_text(const Variant& v) {
    if (v.is(VariantType::BOOL)) return v.as_bool() ? "true" : "false";
    return v.is(VariantType::STRING) ? v.as_string() : v.to_string();
}

}  // namespace

void ResourceSetterNew::bind(eng::ClassBuilder<ResourceSetterNew>& b) {
    b.property("node_to_affect", &ResourceSetterNew::node_to_affect);
    b.property("property_node", &ResourceSetterNew::property_node);
    b.property("property_name", &ResourceSetterNew::property_name);
    b.property("mode", &ResourceSetterNew::mode, eng::PropertyHint::ENUM,
               "SPRITE_FRAMES,TEXTURE,AUDIO,RAW,FONT");
    // Bound through its setter, so assigning the document also resolves it when the node is in the
    // tree.
    b.property("resource_json", &ResourceSetterNew::get_resource_json, &ResourceSetterNew::set_resource_json)
        .class_name = "JsonDocument";
    b.property("use_cache", &ResourceSetterNew::use_cache);
    b.property("force_properties", &ResourceSetterNew::force_properties);
    b.property("update_on_spawn", &ResourceSetterNew::update_on_spawn).storage = false;
    b.method("update_resource", &ResourceSetterNew::update_resource);
    b.signal("updated", &ResourceSetterNew::updated);
}

ResourceSetterNew::ResourceSetterNew() {
    // Resolves while the game is paused too (menus over a paused level change packs).
    set_process_mode(eng::ProcessMode::ALWAYS);
}

// The mode is part of the key because one document gives different kinds of resource, for instance
// a set in SPRITE_FRAMES and a plain picture in TEXTURE.
std::string ResourceSetterNew::cache_key(const std::string& document_path, ResourceMode m) {
    return document_path + "#" + std::to_string(int(m));
}

// Affects every resolver. Properties kept behind by a false argument do no harm: they are read
// only on a cache hit, and the resolution that makes a new shared entry first rewrites or erases
// them.
void ResourceSetterNew::clear_cache(bool properties_too) {
    cache.clear();
    if (properties_too) property_cache.clear();
}

void ResourceSetterNew::seed_random(uint64_t seed) {
    generator().seed(seed);
}

void ResourceSetterNew::report(const std::string& msg) const {
    if (Global* g = Global::get())
        g->log_error(msg);
    else
        eng::push_error(msg);
}

// Outside the tree the document is only stored; _enter_tree resolves it later if update_on_spawn
// is set.
void ResourceSetterNew::set_resource_json(const Ref<JsonDocument>& doc) {
    resource_json_ = doc;
    if (is_inside_tree()) update_resource();
}

// Makes sure that the saved pack list names Global::ROM_PACK_NAME, adding it at the front. A list
// that already has it, at whatever position, is left alone and no setting is written.
void ResourceSetterNew::safety_check() {
    Settings* s = Settings::get();
    if (!s) return;
    Array packs = s->file.get("visuals").as_dictionary().get("resource_packs").as_array();
    if (packs.has(Variant(Global::ROM_PACK_NAME))) return;
    packs.insert(0, Global::ROM_PACK_NAME);
    s->set_setting("visuals", "resource_packs", packs);
}

// The pack list is completed before the first resolution. That resolution happens here and not in
// _ready, so a node that leaves the tree and enters again resolves again.
void ResourceSetterNew::_enter_tree() {
    safety_check();
    if (update_on_spawn) update_resource();
}

void ResourceSetterNew::_ready() {
    if (Global* g = Global::get()) {
        g->level_theme_changed.connect(this, [this] { update_resource(); });
        g->level_time_changed.connect(this, [this] { update_resource(); });
    }
}

// ---------------------------------------------------------------------------------------------
// Update

void ResourceSetterNew::update_resource() {
    // The connected signals can arrive while the node is outside the tree or about to be deleted,
    // so these cases end quietly.
    if (!is_inside_tree() || is_queued_for_deletion() || !resource_json_) return;
    eng::Node* target = node_to_affect.get();
    if (!target) return;
    const Global* g = Global::get();
    Array now{g ? g->get_level_theme() : std::string("Overworld"),
              g ? g->get_theme_time() : std::string("Day"), int64_t(g ? g->current_room : Global::MAIN_ROOM)};
    // The first resolver to update after a change clears the caches, and the others then share
    // what it and they resolve. Only theme, time and room are compared: after a change to
    // something else the walk reads, such as the campaign or the pack list, shared entries stay
    // until clear_cache is called.
    if (now != state) clear_cache(true);

    Ref<eng::Resource> res = get_resource(resource_json_);
    // With an empty property_name the document is still resolved, so its properties reach
    // property_node, but nothing is assigned to the target. A null result is assigned like any
    // other.
    if (!property_name.empty()) target->set(property_name, Variant(res));
    if (auto* sprite = dynamic_cast<eng::AnimatedSprite2D*>(target)) {
        // A new set may lack the animation the sprite was showing: fall back to "default", else
        // its first animation, rather than playing a name the set does not have.
        auto frames = sprite->get_sprite_frames();
        if (frames && !frames->has_animation(sprite->get_animation())) {
            auto names = frames->get_animation_names();
            if (frames->has_animation("default"))
                sprite->set_animation("default");
            else if (!names.empty())
                sprite->set_animation(names.front());
        }
        // Starts the sprite again after its set was assigned, unless the set has no animation it
        // could show.
        if (frames && frames->has_animation(sprite->get_animation())) sprite->play();
    }
    state = now;
    updated.emit();
}

// ---------------------------------------------------------------------------------------------
// Resolution

std::string ResourceSetterNew::get_resource_pack_path(const std::string& path, const std::string& pack) {
    return packs::resource_pack_path(path, pack);
}

Ref<eng::Resource> ResourceSetterNew::get_resource(const Ref<JsonDocument>& doc) {
    if (!doc) return nullptr;
    const std::string path = doc->get_path();
    const std::string key = cache_key(path, mode);
    // Forced properties change the outcome for this node alone, so its results are neither taken
    // from the shared caches nor put there.
    const bool shared = use_cache && force_properties.empty();
    document_ = path;
    // A resolver that met "choices" picks anew each time, so it never takes a shared entry.
    if (shared && !is_random) {
        auto hit = cache.find(key);
        if (hit != cache.end()) {
            auto props = property_cache.find(key);
            // Refusals were reported when the entry was made; a hit does not repeat them.
            if (props != property_cache.end()) apply_properties_to(props->second, false);
            return hit->second;
        }
    }

    // Empties the options of the previous resolution. get_config_file leaves them untouched when a
    // pack has no config file, so stale options would otherwise steer the walk.
    config_to_use.clear();
    current_resource_pack.clear();
    std::string file = path;
    std::vector<std::string> enabled = packs::enabled_packs();
    // The first pack with its own version of the document supplies both document and options. With
    // packs A and B enabled and the document only in B, B's file and config are used; if neither
    // has it, the packaged document is read with A's options.
    for (const auto& pack : enabled) {
        std::string found = get_resource_pack_path(path, pack);
        if (found != path) {
            file = found;
            current_resource_pack = pack;
            break;
        }
    }
    if (current_resource_pack.empty() && !enabled.empty()) current_resource_pack = enabled.front();

    auto text = packs::read(file);
    eng::JsonParse parsed;
    if (text) parsed = eng::json_parse(*text);
    // Returning here leaves both caches unwritten, so the next call reads the file again and
    // reports again if it still fails.
    if (!text || !parsed.ok() || !parsed.value.is(VariantType::DICTIONARY)) {
        report("Error parsing " + file + "!");
        return nullptr;
    }
    const Dictionary& json = parsed.value.as_dictionary();

    Dictionary leaf;
    std::string source;
    const bool has_variations = json.has("variations");
    // A document without "variations" is valid: it only sets properties, and the resource is null.
    if (has_variations) {
        leaf = get_variation_json(json.get("variations").as_dictionary());
        // The walk hands back whatever node it stopped at, so a missing "source" is the sign that
        // no branch led to a leaf.
        if (!leaf.has("source")) {
            report("Error getting variations! " + path);
            return nullptr;
        }
        const Variant& src = leaf.get("source");
        auto check = [&](const Variant& name) {
            if (name.is(VariantType::STRING) && plain_file_name(name.as_string())) return true;
            report("Bad source \"" + (name.is(VariantType::STRING) ? name.as_string() : name.to_string()) +
                   "\" in " + file + ": a source names a file in the document's own folder");
            return false;
        };
        // For a list, source stays empty and the TEXTURE case of build reads the names itself. In
        // the other modes an empty source loads as null.
        if (src.is(VariantType::ARRAY)) {
            if (src.as_array().empty() || src.as_array().size() > MAX_SOURCE_FRAMES) {
                report("Bad source list in " + file + ": it needs 1 to " + std::to_string(MAX_SOURCE_FRAMES) +
                       " file names");
                return nullptr;
            }
            for (const auto& name : src.as_array())
                if (!check(name)) return nullptr;
        } else {
            if (!check(src)) return nullptr;
            // The folder is that of the packaged document even when a pack's version was read.
            // "Assets/Sprites/Coin.json" with the source "Coin.png" gives
            // "Assets/Sprites/Coin.png", which is then looked up in the packs on its own, so a
            // pack may replace the document, the picture or both.
            std::string dir = packs::dir_of(path);
            source = packs::pure_resource_path(dir.empty() ? src.as_string() : dir + "/" + src.as_string());
        }
    }

    // A leaf's properties win over the document's; no merging.
    const Variant& own = leaf.get("properties");
    const Variant& top = json.get("properties");
    const Variant& props = own.is(VariantType::DICTIONARY) ? own : top;
    if (props.is(VariantType::DICTIONARY)) {
        // Applied before the resource is built, so the properties take effect even when the build
        // then fails.
        apply_properties(props.as_dictionary());
        if (shared) property_cache[key] = props.as_dictionary();
    } else if (shared) {
        // Properties of an earlier resolution of this document must not be re-applied now.
        property_cache.erase(key);
    }

    Ref<eng::Resource> res = has_variations ? build(json, leaf, source) : nullptr;
    // is_random is tested again because the walk may have set it just now. Storing such a result
    // would give every other resolver the same pick.
    if (shared && !is_random && !cache.count(key)) cache[key] = res;
    return res;
}

Ref<eng::Resource> ResourceSetterNew::build(const Dictionary& doc, const Dictionary& leaf,
                                            const std::string& source) {
    eng::Rect2 rect;
    const bool has_rect = leaf.has("rect");
    if (has_rect && !read_rect(leaf.get("rect"), rect)) {
        report("Bad rect " + leaf.get("rect").to_string() + " in " + document_ + ": it needs [x, y, w, h]");
        return nullptr;
    }
    // Wraps the picture in a view of the leaf's rectangle. Without a rectangle the picture passes
    // through, and a null stays null.
    auto cut = [&](Ref<eng::Texture2D> tex) -> Ref<eng::Texture2D> {
        if (!tex || !has_rect) return tex;
        return std::make_shared<eng::AtlasTexture>(tex, rect);
    };
    switch (mode) {
        case SPRITE_FRAMES: {
            Dictionary anims;
            if (doc.get("animations").is(VariantType::DICTIONARY))
                anims = doc.get("animations").as_dictionary();
            else if (leaf.get("animations").is(VariantType::DICTIONARY))
                anims = leaf.get("animations").as_dictionary();
            // Overrides replace whole animations by name: with "Idle" and "Walk" in the document
            // and "Walk" in the overrides, "Idle" stays and nothing of the old "Walk" is kept.
            if (leaf.get("animation_overrides").is(VariantType::DICTIONARY)) {
                const Dictionary& overrides = leaf.get("animation_overrides").as_dictionary();
                for (size_t i = 0; i < overrides.size(); ++i)
                    anims.set(overrides.key_at(i), overrides.value_at(i));
            }
            // Cut before the set is made, so the frames' rectangles are applied to the cut
            // picture, not to the full one.
            Ref<eng::Texture2D> image = cut(load_image_from_path(source));
            if (!anims.empty()) return create_sprite_frames_from_image(image, anims);
            // Without animations the picture becomes the single frame of "default".
            auto frames = std::make_shared<eng::SpriteFrames>();
            frames->clear("default");
            frames->add_frame("default", image);
            return frames;
        }
        case TEXTURE: {
            const Variant& src = leaf.get("source");
            if (src.is(VariantType::ARRAY)) {
                auto animated = std::make_shared<AnimatedTexture>();
                std::string dir = packs::dir_of(document_);
                // Each name is looked up in the packs by itself, so a pack can replace one frame
                // and leave the others. The rectangle is then applied to the animated texture as a
                // whole.
                for (const auto& name : src.as_array()) {
                    std::string frame = dir.empty() ? name.as_string() : dir + "/" + name.as_string();
                    animated->frames.push_back(
                        load_image_from_path(ResourceSetter::get_pure_resource_path(frame)));
                }
                return cut(animated);
            }
            return cut(load_image_from_path(source));
        }
        case AUDIO:
            return load_audio_from_path(source);
        case RAW:
            // This mode gives a resource only for a leaf with a rectangle; otherwise the document
            // serves for its properties alone.
            return has_rect ? cut(load_image_from_path(source)) : nullptr;
        case FONT: {
            Ref<eng::Font> font;
            if (packs::is_user_path(source))
                font = packs::decode_font_file(source);
            else
                font = eng::ResourceLoader::load_as<eng::Font>(source);
            // Records on the font the path it was read from, be it a pack's file or a packaged
            // one.
            if (font) font->set_meta("base_path", source);
            return font;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The walk

eng::Dictionary ResourceSetterNew::get_variation_json(const Dictionary& node) {
    return walk(node, 0);
}

// Goes from a node into one of its entries. A "link" names a sibling to use instead: with "Castle"
// linked to "Underground", following "Castle" walks the "Underground" member of the same node. An
// entry or sibling that is not a dictionary leaves the node as it is, and the walk goes on with
// its next step.
Dictionary ResourceSetterNew::follow(const Dictionary& node, const Variant& entry, int depth) {
    if (!entry.is(VariantType::DICTIONARY)) return node;
    const Dictionary& e = entry.as_dictionary();
    if (e.has("link")) {
        // One step only: the sibling is walked as a node, never read as a link itself.
        const Variant& sibling = node.get(e.get("link"));
        return sibling.is(VariantType::DICTIONARY) ? walk(sibling.as_dictionary(), depth + 1) : node;
    }
    return walk(e, depth + 1);
}

// Narrows a node step by step until no key matches. Each step into a child starts a new walk from
// step 1, so a document may nest its keys in any order, for example a time of day inside a level.
// The caller's remaining steps then run on the node that came back. Beyond the depth limit the
// node is returned unwalked.
Dictionary ResourceSetterNew::walk(const Dictionary& start, int depth) {
    if (depth > MAX_WALK_DEPTH) return start;
    const Global* g = Global::get();
    // Lets the node pin one condition to a fixed value, such as a theme for a preview, while the
    // others follow the game.
    auto forced = [&](const char* k, const std::string& live) {
        return force_properties.has(k) ? option_text(force_properties.get(k)) : live;
    };
    // Chooses the member named `key`, else `fallback` ("" for none), and follows it.
    auto branch = [&](const Dictionary& node, const std::string& key, const std::string& fallback) {
        // When neither key exists the same node is returned, so a document only needs the
        // conditions it cares about. In level 3, a node with "Level1" but no "Level3" goes on with
        // "Level1".
        if (node.has(key)) return follow(node, node.get(key), depth);
        if (!fallback.empty() && node.has(fallback)) return follow(node, node.get(fallback), depth);
        return node;
    };
    Dictionary node = start;

    // 1. Pack options.
    for (size_t i = 0; i < node.size(); ++i) {
        const std::string name = option_text(node.key_at(i));
        if (name.find("config:") == std::string::npos) continue;
        get_config_file(current_resource_pack);
        const Variant& options = config_to_use.get("options");
        if (config_to_use.empty() || !options.is(VariantType::DICTIONARY)) continue;
        // The option name is the text between the first two colons: "config:skin:2" asks for
        // "skin". What follows the second colon is ignored, so one node can hold several entries
        // for the same option.
        size_t colon = name.find(':');
        size_t second = name.find(':', colon + 1);
        std::string option =
            name.substr(colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1);
        if (!options.as_dictionary().has(option)) continue;
        const Variant& entries = node.value_at(i);
        std::string value = option_text(options.as_dictionary().get(option));
        if (!entries.is(VariantType::DICTIONARY) || !entries.as_dictionary().has(value)) continue;
        node = follow(node, entries.as_dictionary().get(value), depth);
        // The loop must end here, because node is now another dictionary and the index no longer
        // belongs to it.
        break;
    }
    // 2. Theme.
    node = branch(node, forced("Theme", g ? g->get_level_theme() : "Overworld"), "default");
    // 3. Time of day: no fallback, no link.
    {
        std::string time = forced("Time", g ? g->get_theme_time() : "Day");
        if (node.get(time).is(VariantType::DICTIONARY))
            node = walk(node.get(time).as_dictionary(), depth + 1);
    }
    // 4. Campaign.
    node = branch(node, forced("Campaign", g ? g->current_campaign : "KTR1"), "KTR1");
    // 5. Random choice.
    if (node.has("choices")) {
        // Set even when the list turns out empty, so from here on this resolver neither reads nor
        // fills the shared cache.
        is_random = true;
        const Variant& choices = node.get("choices");
        if (choices.is(VariantType::ARRAY) && !choices.as_array().empty()) {
            size_t pick = size_t(generator()() % choices.as_array().size());
            node = follow(node, choices.as_array()[pick], depth);
        }
    }
    // 6. World (the minus world is "World-1").
    {
        std::string world = force_properties.has("World") ? number_text(force_properties.get("World"))
                                                          : std::to_string(g ? g->world_num : 1);
        node = branch(node, "World" + world, "World1");
    }
    // 7. Level.
    node = branch(node, "Level" + std::to_string(g ? g->level_num : 1), "Level1");
    // 8. Room.
    node = branch(node, Global::room_string(g ? int(g->current_room) : 0), "MainRoom");
    // 9. Game mode.
    node = branch(node, "GameMode:" + Global::game_mode_string(g ? int(g->current_game_mode) : 0),
                  "GameMode:Default");
    // 10. Character of player slot 0; an index outside the character table takes the default.
    {
        int index = g ? g->get_player_characters()[0] : 0;
        // Calling an empty std::function would throw, so an unset hook counts as an unknown
        // character.
        std::string id = character_id ? character_id(index) : std::string();
        node = branch(node, id.empty() ? "Character:default" : "Character:" + id, "Character:default");
    }
    // 11. Race colour: the race's live colour unless the node forces one.
    if (force_properties.has("RaceWispel")) {
        // A forced colour has no fallback: if the document lacks it, the node stays as it is. The
        // live colour falls back to "RaceWispel:0".
        node = branch(node, "RaceWispel:" + number_text(force_properties.get("RaceWispel")), "");
    } else {
        node = branch(node, "RaceWispel:" + std::to_string(WispelRaceHandler::wispel_colour), "RaceWispel:0");
    }
    return node;
}

// Loads the pack's options into config_to_use. A pack without the file leaves the options as they
// were, while an unreadable file empties them, which makes the walk pass over its "config:" keys.
void ResourceSetterNew::get_config_file(const std::string& pack) {
    std::string folder = packs::pack_folder(pack);
    std::string path = folder.empty() ? "" : folder + "/config.json";
    if (path.empty() || !eng::fs::file_exists(path)) {
        eng::print_line("resource pack to use: " + pack);
        return;
    }
    auto text = packs::read(path);
    eng::JsonParse parsed;
    if (text) parsed = eng::json_parse(*text);
    if (!text || !parsed.ok() || !parsed.value.is(VariantType::DICTIONARY)) {
        report("Error parsing Config File! (" + pack + ")");
        config_to_use.clear();
        return;
    }
    config_to_use = parsed.value.as_dictionary();
}

// ---------------------------------------------------------------------------------------------
// Properties

void ResourceSetterNew::apply_properties(const Dictionary& properties) {
    apply_properties_to(properties, true);
}

// Sets each property on property_node, following dotted names into the objects it holds. A refused
// property is skipped and the rest still apply.
void ResourceSetterNew::apply_properties_to(const Dictionary& properties, bool report_refusals) {
    eng::Node* node = property_node.get();
    if (!node) return;
    for (size_t i = 0; i < properties.size(); ++i) {
        const std::string path = option_text(properties.key_at(i));
        const Variant& value = properties.value_at(i);
        auto refuse = [&](const std::string& why) {
            if (!report_refusals) return;
            report("Property \"" + path + "\" of " + document_ + " not set on " + node->get_name() + ": " +
                   why);
        };
        std::vector<std::string> names;
        // Splits at the dots: "settings.font.size" gives three names, of which the first two lead
        // to the holder and the last is set on it. The list has at least one entry, so back()
        // below is valid.
        for (size_t from = 0;;) {
            size_t dot = path.find('.', from);
            names.push_back(path.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
            if (dot == std::string::npos) break;
            from = dot + 1;
        }
        eng::Object* holder = node;
        bool ok = true;
        for (size_t k = 0; k + 1 < names.size() && ok; ++k) {
            if (!holder->has_property(names[k])) {
                refuse(holder->get_class() + " has no property \"" + names[k] + "\"");
                ok = false;
                break;
            }
            Variant current = holder->get(names[k]);
            if (auto res = current.as_resource()) {
                // A deep copy first, so resources shared with other nodes stay untouched.
                Ref<eng::Resource> copy = res->duplicate(true);
                holder->set(names[k], Variant(copy));
                // Read back because the setter decides what is kept; the next name must be set on
                // the object the node really holds, not on the copy made here.
                Variant stored = holder->get(names[k]);
                holder = stored.as_resource().get();
                if (!holder) {
                    refuse("\"" + names[k] + "\" cannot hold a copy");
                    ok = false;
                }
            } else if (eng::Object* obj = current.as_object()) {
                // Objects that are not resources are changed in place, without a copy.
                holder = obj;
            } else {
                refuse("\"" + names[k] + "\" is not an object");
                ok = false;
            }
        }
        if (!ok) continue;
        const std::string& last = names.back();
        const eng::PropertyInfo* info = holder->class_info().find_property(last);
        if (!info) {
            refuse(holder->get_class() + " has no property \"" + last + "\"");
            continue;
        }
        // JSON has no vector type, so [4, 8] is turned into the vector (4, 8). This applies only
        // to names without a dot; a dotted name goes through the type test below.
        if (names.size() == 1 && holder->get(last).is(VariantType::VECTOR2)) {
            const Array* a = value.is(VariantType::ARRAY) ? &value.as_array() : nullptr;
            if (!a || a->size() != 2 || !(*a)[0].is_num() || !(*a)[1].is_num()) {
                refuse("the value " + value.to_string() + " is not a pair of numbers");
                continue;
            }
            holder->set(last, eng::Vector2((*a)[0].as_float(), (*a)[1].as_float()));
            continue;
        }
        // A property declared as NIL has no fixed type and takes the value untested.
        if (info->type != VariantType::NIL && !eng::variant_fits(value, info->type)) {
            refuse("the value " + value.to_string() + " does not fit the property's type");
            continue;
        }
        holder->set(last, value);
    }
}

// ---------------------------------------------------------------------------------------------
// Building and loading

Ref<eng::SpriteFrames> ResourceSetterNew::create_sprite_frames_from_image(const Ref<eng::Texture2D>& image,
                                                                          const Dictionary& animations) {
    auto frames = std::make_shared<eng::SpriteFrames>();
    frames->remove_animation("default");
    for (size_t i = 0; i < animations.size(); ++i) {
        const std::string name = option_text(animations.key_at(i));
        const Variant& entry = animations.value_at(i);
        const Dictionary& e = entry.as_dictionary();
        if (!entry.is(VariantType::DICTIONARY) || !e.get("frames").is(VariantType::ARRAY) ||
            !e.get("speed").is_num() || !e.get("loop").is(VariantType::BOOL)) {
            report("Animation \"" + name + "\" of " + document_ +
                   " needs \"frames\", \"speed\" and \"loop\"");
            continue;
        }
        const Array& list = e.get("frames").as_array();
        if (list.size() > MAX_FRAMES_PER_ANIMATION) {
            report("Animation \"" + name + "\" of " + document_ + " has more than " +
                   std::to_string(MAX_FRAMES_PER_ANIMATION) + " frames");
            continue;
        }
        frames->add_animation(name);
        frames->set_animation_loop(name, e.get("loop").as_bool());
        frames->set_animation_speed(name, e.get("speed").as_float());
        for (size_t f = 0; f < list.size(); ++f) {
            eng::Rect2 r;
            // A bad rectangle drops only its frame and later ones move up: three entries with a
            // bad second one give two frames. The report counts positions in the document, from 0.
            // A null picture still yields null frames, so the frame count holds.
            if (!read_rect(list[f], r)) {
                report("Frame " + std::to_string(f) + " of animation \"" + name + "\" of " + document_ +
                       " is not [x, y, w, h]");
                continue;
            }
            // The frame shows only its rectangle (kept inside the picture), so neighbours never bleed in.
            frames->add_frame(name, image ? std::make_shared<eng::AtlasTexture>(image, r) : nullptr);
        }
    }
    return frames;
}

Ref<eng::Texture2D> ResourceSetterNew::load_image_from_path(const std::string& path) {
    if (path.empty()) return nullptr;
    // Pack files are decoded directly and packaged ones go through the loader. Since this test
    // comes first, the "NULL" mark below, which stands for no picture, counts only in packaged
    // paths.
    if (packs::is_user_path(path)) return packs::decode_texture_file(path);
    if (path.find("NULL") != std::string::npos) return nullptr;
    return eng::ResourceLoader::load_as<eng::Texture2D>(path);
}

Ref<eng::AudioStream> ResourceSetterNew::load_audio_from_path(const std::string& path) {
    if (path.empty()) return nullptr;
    const std::string ext = packs::file_extension(path);
    // A "bgm" file is a JSON document, not sound data, and is parsed here whether it comes from a
    // pack or the package. This must precede the test for user paths, which would hand it to the
    // sound decoder.
    if (ext == "bgm") {
        auto text = packs::read(path);
        eng::JsonParse parsed;
        if (text) parsed = eng::json_parse(*text);
        if (!text || !parsed.ok()) {
            report("Error parsing " + path + "!");
            return nullptr;
        }
        return music_stream_builder ? music_stream_builder(parsed.value, path) : nullptr;
    }
    if (packs::is_user_path(path)) return packs::decode_sound_file(path, ext);
    return eng::ResourceLoader::load_as<eng::AudioStream>(path);
}

}  // namespace kestrin
