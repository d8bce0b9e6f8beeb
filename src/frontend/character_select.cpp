#include "frontend/character_select.h"

#include <algorithm>
#include <optional>

#include "assets/json_document.h"
#include "assets/resource_getter.h"
#include "assets/resource_setter_new.h"
#include "core/display_nodes.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/resource_loader.h"
#include "engine/io/translation.h"
#include "engine/render/atlas_texture.h"
#include "engine/ui/label.h"
#include "engine/ui/picture_rects.h"
#include "level/game_hud.h"
#include "level/level_bg.h"
#include "player/character_folder.h"
#include "player/player_ghost.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(CharacterSelect)

// Character info documents are small; anything larger is not one.
static constexpr size_t MAX_INFO_BYTES = 64 * 1024;

const std::vector<std::string>& CharacterSelect::BUILT_IN() {
    static const std::vector<std::string> v = {"Ferrow", "Yarrel", "Spudge", "Spudgina"};
    return v;
}
const std::vector<std::string>& CharacterSelect::BUILT_IN_NAMES() {
    static const std::vector<std::string> v = {"CHAR_FERROW", "CHAR_YARREL", "CHAR_SPUDGE", "CHAR_SPUDGINA"};
    return v;
}

void CharacterSelect::bind(ClassBuilder<CharacterSelect>& b) {
    b.property("player_id", &CharacterSelect::player_id, PropertyHint::RANGE, "0,3");
    b.signal("selected", &CharacterSelect::selected);
    b.signal("cancelled", &CharacterSelect::cancelled);
    b.method("open", &CharacterSelect::open);
    b.method("close", &CharacterSelect::close);
    b.method("select", &CharacterSelect::select);
    b.method("get_custom_characters", &CharacterSelect::get_custom_characters);
}

CharacterSelect::CharacterSelect() { set_process(true); }

// The "name" of a character info document, or "" (a damaged document is reported by file).
static std::string info_name(const std::string& text, const std::string& file) {
    if (text.size() > MAX_INFO_BYTES) {
        push_warning(file + ": too large for a character info document");
        return "";
    }
    JsonParse doc = json_parse(text);
    if (!doc.ok() || !doc.value.is(VariantType::DICTIONARY)) {
        push_warning(file + ": not a character info document" + (doc.ok() ? "" : ": " + doc.error));
        return "";
    }
    const Variant& name = doc.value.as_dictionary().get("name");
    return name.is(VariantType::STRING) ? name.as_string() : "";
}

// A packaged document as the first enabled pack holds it, else the packaged one; null when neither.
static std::optional<std::string> read_through_packs(const std::string& packaged, std::string& file) {
    file = ResourceGetter::get_resource_path(packaged);
    // One byte past the cap is enough for info_name to tell the file is too large.
    if (file != packaged) return fs::read_file_head(file, MAX_INFO_BYTES + 1);
    file = packaged;
    return fs::read_packaged(packaged);
}

void CharacterSelect::get_custom_characters() {
    characters = BUILT_IN();
    character_names = BUILT_IN_NAMES();
    character_colours.clear();
    character_palettes.clear();
    GameHUD::character_icons.clear();
    for (const std::string& c : BUILT_IN()) {
        const std::string dir = "Assets/Sprites/Players/" + c + "/";
        character_colours.push_back(dir + "CharacterColour.json");
        character_palettes.push_back(dir + "ColourPalette.json");
        GameHUD::character_icons.push_back(dir + "LifeIcon.json");
    }
    for (size_t i = 0; i < BUILT_IN().size(); ++i) {
        const std::string dir = "Assets/Sprites/Players/" + BUILT_IN()[i] + "/";
        std::string file;
        if (auto text = read_through_packs(dir + "CharacterInfo.json", file)) {
            std::string name = info_name(*text, file);
            if (!name.empty()) character_names[i] = name;
        }
        std::string colour = ResourceGetter::get_resource_path(dir + "CharacterColour.json");
        if (colour != dir + "CharacterColour.json") character_colours[i] = colour;
    }
    const std::string root = fs::user_path("custom_characters");
    // The same list, in the same order, as the player's: a custom index means one character.
    for (const std::string& folder : CharacterFolder::custom_ids()) {
        const std::string dir = root + "/" + folder + "/";
        auto text = fs::read_file_head(dir + "CharacterInfo.json", MAX_INFO_BYTES + 1);
        if (!text) continue;
        std::string name = info_name(*text, dir + "CharacterInfo.json");
        characters.push_back(folder);
        character_names.push_back(name.empty() ? folder : name);
        auto own = [&](const char* doc) { return fs::file_exists(dir + doc) ? dir + doc : std::string(); };
        character_colours.push_back(own("CharacterColour.json"));
        GameHUD::character_icons.push_back(own("LifeIcon.json"));
        character_palettes.push_back(own("ColourPalette.json"));
    }
}

void CharacterSelect::open() {
    get_custom_characters();
    show();
    grab_focus();
    Global* g = Global::get();
    int stored = g ? g->get_player_characters()[size_t(std::clamp(player_id, 0, 3))] : 0;
    // A custom character whose folder has gone since it was chosen falls back to the first one.
    selected_index = stored >= 0 && stored < int(characters.size()) ? stored : 0;
    update_display();
    start(start_input(++open_generation_));
}

Task CharacterSelect::start_input(int generation) {
    co_await next_tick();
    if (generation == open_generation_ && is_visible()) active = true;
}

void CharacterSelect::close() {
    ++open_generation_;
    active = false;
    release_focus();
    hide();
}

void CharacterSelect::select() {
    Global* g = Global::get();
    if (g) {
        g->set_player_character(std::clamp(player_id, 0, 3), selected_index);
        // Custom indexes depend on the folder listing, so only built-in choices are kept.
        const auto& chars = g->get_player_characters();
        bool custom = std::any_of(chars.begin(), chars.end(), [](int c) { return c > 3; });
        Array stored;
        for (int c : chars) stored.push_back(custom ? 0 : c);
        if (Settings* s = Settings::get()) {
            s->set_setting("game", "characters", stored);
            s->save_settings();
        }
    }
    selected.emit();
    close();
}

void CharacterSelect::update_display() {
    const int n = int(characters.size());
    if (n == 0) return;
    auto at = [&](int offset) { return ((selected_index + offset) % n + n) % n; };
    const char* views[] = {"Left", "Selected", "Right"};
    for (int k = 0; k < 3; ++k)
        if (auto* view = dynamic_cast<PlayerSprite*>(find_child(views[k], true, false))) {
            // Each character in its own pictures, custom ones from their folders.
            view->force_character = characters[size_t(at(k - 1))];
            view->update();
            view->play_resolved(k == 1 ? "Pose" : "FaceForward");
            // A set without those names stands in its own first animation, moving all the same.
            if (!view->is_playing() && view->get_sprite_frames()) view->play(view->get_animation());
        }
    if (auto* name = dynamic_cast<Label*>(find_child("CharacterName", true, false))) {
        const std::string& key = character_names[size_t(selected_index)];
        std::string text = tr(key);
        // Without a translation table a built-in name key reads as the character's own name.
        if (text == key && size_t(selected_index) < BUILT_IN().size() && key == BUILT_IN_NAMES()[size_t(selected_index)])
            text = BUILT_IN()[size_t(selected_index)];
        name->set_text(text);
    }
    show_colour();
}

void CharacterSelect::show_colour() {
    // The selected character's colour swatch: a custom character without one shows none.
    Ref<Texture2D> swatch;
    if (auto* view = dynamic_cast<TextureRect*>(find_child("PlayerColourTexture", true, false))) {
        const size_t i = size_t(selected_index);
        const std::string doc = i < character_colours.size() ? character_colours[i] : std::string();
        auto* resolver = view->get_node_as<ResourceSetterNew>(NodePath("Resolver"));
        view->set_texture(nullptr);
        if (!doc.empty() && resolver) {
            resolver->set_resource_json(JsonDocument::at(doc));
            resolver->update_resource();
        }
        swatch = view->get_texture();
    }
    // The name's shadow takes the character's colour from the swatch the scene's sampler holds.
    auto* held = get_node_as<ColourPaletteSampler>(NodePath("ColourPaletteSampler"));
    if (held) held->set_texture(swatch);
    if (auto* shadow = get_node_as<TextShadowColourChanger>(NodePath("NameShadow"))) {
        shadow->override_shadow_colour = Color(0, 0, 0, 0);
        if (auto* sampler = shadow->get_node_as<ColourPaletteSampler>(NodePath("ColourPaletteSampler")))
            sampler->set_texture(held ? held->get_texture() : swatch);
        shadow->handle_shadow_colours();
    }
}

void CharacterSelect::_process(double) {
    if (!active || characters.empty()) return;
    Input& in = Input::get();
    const int n = int(characters.size());
    int step = (in.is_action_just_pressed("ui_right") ? 1 : 0) - (in.is_action_just_pressed("ui_left") ? 1 : 0);
    if (step != 0) {
        selected_index = ((selected_index + step) % n + n) % n;
        update_display();
    }
    if (in.is_action_just_pressed("ui_accept")) {
        select();
    } else if (in.is_action_just_pressed("ui_back")) {
        close();
        cancelled.emit();
    }
}

}  // namespace kestrin
