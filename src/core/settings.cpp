/*
 * Keeps the player's options in a dictionary of sections that starts as defaults() and is then
 * overlaid, key by key, with what settings.cfg holds. On entering the tree the node loads the file
 * and sets the locale at once, while the video and audio values wait one tick and go out through
 * the applier nodes. The static getters reach the running instance through instance_ and return
 * the caller's default without one. Changes made by set_setting stay in memory until save_settings
 * writes them.
 */
#include "core/settings.h"

#include "core/global.h"
#include "engine/io/config_file.h"
#include "engine/io/files.h"
#include "engine/io/translation.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(Settings)

Settings* Settings::instance_ = nullptr;

void Settings::bind(ClassBuilder<Settings>& b) {
    b.property("file", &Settings::file).storage = false;
    b.method("save_settings", &Settings::save_settings);
    b.method("load_settings", &Settings::load_settings);
    b.method("apply_settings", &Settings::apply_settings);
}

// The table also decides what load_settings accepts: a section missing here is dropped from the
// file, and a stored value of another kind than its default is refused. A new section must be
// listed here before it can be read back.
Dictionary Settings::defaults() {
    Dictionary video{{"mode", 1},        {"size", 1},         {"vsync", 1},
                     {"drop_shadows", 1}, {"scaling", 1},      {"visuals", 1},
                     {"hud_size", 0},     {"frame_limit", 0},  {"window_size", Array{256, 240}}};
    Dictionary audio{{"master", 10},      {"music", 10},    {"sfx", 10},      {"athletic_bgm", 1},
                     {"extra_bgm", 1},    {"skid_sfx", 1},  {"extra_sfx", 0}, {"pause_bgm", 1},
                     {"menu_bgm", 1}};
    Dictionary game{{"campaign", "KTR1"}, {"lang", "en"}};
    Dictionary osc{{"visibility", 0}, {"transition_visibility", 1}, {"haptic_feedback", 0}};
    Dictionary keyboard{{"jump", "Z"},     {"run", "X"},         {"action", "X"},  {"move_left", "Left"},
                        {"move_right", "Right"}, {"move_up", "Up"}, {"move_down", "Down"}, {"ui_accept", "Z"},
                        {"ui_back", "X"},  {"pause", "Escape"}};
    // Kinds differ between keys and bind the stored values: jump holds a list, move_left a string,
    // ui_accept a number. A file with a plain 0 for jump is therefore refused and the list {0, 1}
    // stays.
    Dictionary controller{{"jump", Array{0, 1}},     {"run", Array{2, 3}},        {"action", Array{2, 3}},
                          {"move_left", "0,-1"},     {"move_right", "0,1"},       {"move_up", "1,-1"},
                          {"move_down", "1,1"},      {"ui_accept", 0},            {"ui_back", 1},
                          {"pause", 6}};
    Dictionary visuals{{"parallax_style", 2},   {"resource_packs", Array{"BaseAssets"}},
                       {"modern_hud", 0},       {"rainbow_style", 0},
                       {"extra_bgs", 1},        {"bg_particles", 1},
                       {"transform_style", 0},  {"athletic_bgm", 1},
                       {"skid_sfx", 1},         {"text_shadows", 1},
                       {"bridge_animation", 0}, {"visible_timers", 0},
                       {"transition_animation", 0}, {"ktrq_scroll", 0},
                       {"colour_pipes", 1},     {"firebar_style", 0},
                       {"extra_particles", 0}};
    Dictionary difficulty{{"damage_style", 1},      {"checkpoint_style", 0}, {"inf_lives", 0},
                          {"flagpole_lives", 0},    {"game_over_behaviour", 0}, {"level_design", 0},
                          {"extra_checkpoints", 0}, {"back_scroll", 0},      {"time_limit", 1},
                          {"nimbrel_style", 0}};
    return Dictionary{{"video", video},       {"audio", audio},           {"game", game},
                      {"osc", osc},           {"keyboard", keyboard},     {"controller", controller},
                      {"visuals", visuals},   {"difficulty", difficulty}};
}

std::string Settings::SETTINGS_DIR() { return fs::user_path("settings.cfg"); }

Settings::Settings() {
    instance_ = this;
    set_name("Settings");
}

Settings::~Settings() {
    if (instance_ == this) instance_ = nullptr;
}

Settings* Settings::get() { return instance_; }

Variant Settings::get_value(const std::string& section, const std::string& key, const Variant& def) {
    if (!instance_) return def;
    const Variant& s = instance_->file.get(section);
    if (!s.is(VariantType::DICTIONARY) || !s.as_dictionary().has(key)) return def;
    return s.as_dictionary().get(key);
}

int64_t Settings::get_int(const std::string& section, const std::string& key, int64_t def) {
    // The default serves twice: for a missing key, and as the fallback when the value found does
    // not convert to an integer.
    return get_value(section, key, def).as_int(def);
}

void Settings::set_setting(const std::string& section, const std::string& key, const Variant& value) {
    // Nothing is checked against defaults() here, so a caller must keep to the kind of the key's
    // default, or the saved value is refused at the next load.
    file[section].dictionary_ref()[key] = value;
}

void Settings::report(const std::string& msg) {
    if (Global* g = Global::get())
        g->log_error(msg);
    else
        push_error(msg);
}

void Settings::_enter_tree() {
    fs::make_dirs(fs::user_path("resource_packs"));
    load_settings();
    start(apply_after_first_tick());
    set_locale(get_value("game", "lang", "en").as_string());
}

Task Settings::apply_after_first_tick() {
    // Applying looks up nodes by path, the appliers and the game viewport among them, and passes
    // over those it cannot find, so the tree gets a tick to fill first.
    co_await next_tick();
    apply_settings();
}

// Whether a stored value may stand for a key whose default is `def`.
static bool same_kind(const Variant& stored, const Variant& def) {
    if (def.is_num()) return stored.is_num();
    return stored.type() == def.type();
}

void Settings::load_settings() {
    std::string path = SETTINGS_DIR();
    if (!fs::file_exists(path)) save_settings();
    ConfigFile cfg;
    // Asking for one byte more than the limit tells a full file from an oversized one: 262144
    // bytes pass, 262145 returned bytes mean too large.
    auto text = fs::read_file_head(path, MAX_FILE_BYTES + 1);
    if (!text || text->size() > MAX_FILE_BYTES) {
        // Keep the unreadable file for the player, then carry on with the defaults.
        fs::copy_file(path, path + ".bad");
        report(path + (text ? " is larger than " + std::to_string(MAX_FILE_BYTES >> 10) + " KiB" : " cannot be read") +
               "; using the defaults (the file is kept as settings.cfg.bad)");
        return;
    }
    // One damaged line costs only its own setting: the rest are read, the file is kept aside
    // as it was, and the player hears of it once.
    std::vector<std::string> damaged;
    cfg.parse(*text, &damaged);
    if (!damaged.empty()) {
        fs::copy_file(path, path + ".bad");
        std::string msg = path + ": " + std::to_string(damaged.size()) +
                          (damaged.size() == 1 ? " damaged line" : " damaged lines") +
                          " left out, the rest read (the file is kept as settings.cfg.bad): " + damaged.front();
        if (damaged.size() > 1) msg += "; ...";
        report(msg);
    }
    Dictionary stored = cfg.to_dictionary();
    const Dictionary defs = defaults();
    for (size_t i = 0; i < stored.size(); ++i) {
        const Variant& section = stored.key_at(i);
        // Unknown sections are skipped, yet an unknown key inside a known section is kept below:
        // game/characters has no default and is still loaded for apply_settings.
        if (!file.has(section) || !stored.value_at(i).is(VariantType::DICTIONARY)) continue;
        const Dictionary& keys = stored.value_at(i).as_dictionary();
        const Dictionary& sdefs = defs.get(section).as_dictionary();
        Dictionary& target = file[section].dictionary_ref();
        for (size_t k = 0; k < keys.size(); ++k) {
            const Variant& key = keys.key_at(k);
            const Variant& value = keys.value_at(k);
            // With "en" as its default, game/lang = 5 is refused and the value already in the
            // dictionary stays.
            if (sdefs.has(key) && !same_kind(value, sdefs.get(key))) {
                push_warning("settings: " + section.as_string() + "/" + key.as_string() + " has the wrong type (" +
                             value.to_string() + "); using its default");
                continue;
            }
            target[key] = value;
        }
    }
    // Older versions stored pack names with a leading slash.
    Variant& packs = file["visuals"].dictionary_ref()["resource_packs"];
    // The new list is built apart, since packs refers into the dictionary and is being walked.
    // "/BaseAssets" becomes "BaseAssets", and an entry that is not a string is turned into text.
    Array repaired;
    for (const auto& p : packs.as_array()) {
        std::string name = p.is(VariantType::STRING) ? p.as_string() : p.to_string();
        if (!name.empty() && name[0] == '/') name.erase(0, 1);
        repaired.push_back(name);
    }
    packs = repaired;
}

void Settings::apply_settings() {
    for (const char* section : {"video", "audio"}) {
        Node* applier = get_node_or_null(NodePath(std::string("Apply/") + (section[0] == 'v' ? "Video" : "Audio")));
        const Dictionary& keys = file.get(section).as_dictionary();
        if (!applier || !applier->has_method("set_value")) continue;
        // The window and audio handlers store values back into the section being walked. That adds
        // no key during the loop, because the keys they write are all in defaults().
        for (size_t i = 0; i < keys.size(); ++i) applier->call("set_value", {keys.key_at(i), keys.value_at(i)});
    }
    const Dictionary& game = file.get("game").as_dictionary();
    if (game.has("characters"))
        if (Global* g = Global::get()) {
            const Array& chars = game.get("characters").as_array();
            for (size_t i = 0; i < chars.size() && i < 4; ++i) g->set_player_character(int(i), int(chars[i].as_int()));
        }
}

void Settings::save_settings() {
    ConfigFile cfg;
    cfg.set_from_dictionary(file);
    // These two go in after the copy of the dictionary, so they replace what it holds, and they
    // reach the written file alone: the dictionary keeps the campaign it had.
    cfg.set_value("game", "seen_disclaimer", true);
    cfg.set_value("game", "campaign", Global::get() ? Global::get()->current_campaign : std::string("KTR1"));
    if (!cfg.save(SETTINGS_DIR())) report("cannot write the settings: " + cfg.last_error());
}

void Settings::update_window_size(int width, int height) {
    set_setting("video", "window_size", Array{width, height});
}

}  // namespace kestrin
