// The player's character: its tunables and hitbox scales, its sound map, the palette shader
// that draws the star colours and the transformation flash, and the checkpoint indicator.
#include <algorithm>

#include "assets/json_document.h"
#include "assets/pack_paths.h"
#include "assets/resource_setter_new.h"
#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/ui/label.h"
#include "player/character_folder.h"
#include "player/player.h"
#include "player/scalable_collision.h"

namespace kestrin {

using namespace eng;

// The generated palettes of the players' art: per character a row for its small and big art, a
// "<id>Fire" row, and the star rows Star0, Star1, Star2 (four colours each).
static constexpr const char* PLAYER_PALETTES = "Resources/AssetRipper/Palettes/Default/Player.json";
// The character's own colours are row 0 of the built palette and the star rows follow as 1 to 3.
// The same number stands in for the row count while no palette is loaded.
static constexpr int STAR_ROWS = 3;
// Widest custom palette taken (each key colour is one column).
static constexpr int MAX_PALETTE_SIZE = 256;

// Order matters here: the defaults are restored first, the character's own values are laid over
// them, and the hitboxes are scaled last from whatever was read.
void Player::apply_character_physics() {
    Global* g = Global::get();
    reset_physics();
    load_classic_physics();
    // Timed and raced runs keep the defaults; other modes read the character's own values.
    bool apply = !g || (g->current_game_mode != Global::WISPEL_RACE && g->current_game_mode != Global::MARATHON &&
                        g->current_game_mode != Global::MARATHON_PRACTICE);
    // Stays at its defaults when the mode forbids character values or the file is missing or
    // unreadable. The scales below are copied from it in every case, so those of the previous
    // character do not linger.
    CharacterInfo info;
    if (apply) {
        const std::string path = CharacterFolder::file_path(character, is_custom_character(), "CharacterInfo.json");
        std::string error;
        if (!path.empty() && packs::exists(CharacterFolder::pack_path(path))) {
            if (auto read = CharacterFolder::read_info(path, &error)) {
                info = *read;
                apply_physics(info.physics, CharacterFolder::pack_path(path));
            } else {
                push_error("character " + character + ": " + error + "; the default tunables and hitbox hold");
            }
        } else if (is_custom_character()) {
            // Reported for custom characters alone; a built-in one without this file quietly keeps
            // the defaults. An empty path means the id could not be used as a folder name.
            push_error("character " + character + ": " + (path.empty() ? std::string("not a folder name") : path + ": missing"));
        }
    }
    small_hitbox_scale = info.small_hitbox_scale;
    big_hitbox_scale = info.big_hitbox_scale;
    small_crouch_scale = info.small_crouch_scale;
    big_crouch_scale = info.big_crouch_scale;
    // Shapes in the "SmallCollisions" group take the small scales and all others in the list take
    // the big ones. References that no longer hold a node are skipped.
    const HitboxScale small{small_hitbox_scale.x, small_hitbox_scale.y, small_crouch_scale};
    const HitboxScale big{big_hitbox_scale.x, big_hitbox_scale.y, big_crouch_scale};
    for (const auto& ref : hitbox_shapes_)
        if (Node* shape = ref.get()) set_scalable_hitbox(shape, shape->is_in_group("SmallCollisions") ? small : big);
    // Runs after the scales are stored and set on the shapes, with a time step of zero.
    handle_power_up_states(0.0);
}

void Player::apply_character_sfx_map() {
    AudioManager* audio = AudioManager::get();
    std::string error;
    Dictionary map = CharacterFolder::sfx_map(character, is_custom_character(), &error);
    // An error is only a warning: the map that came back is still handed to the audio manager.
    if (!error.empty()) push_warning("character " + character + ": " + error);
    if (audio) audio->load_sfx_map(map);
}

// ----- Palette -----

void Player::build_colour_palette(int power_index) {
    // Both are set before anything can fail. Each early return below then leaves no palette, yet
    // the index counts as tried, so handle_invincible_palette does not read the files again on
    // every call but waits for another power index.
    palette_built_for_ = power_index;
    colour_palette = nullptr;
    if (is_custom_character()) {
        // A custom character brings its palette picture (key row, then star rows) or has none.
        ResourceSetterNew* resolver = resource_setter_.get();
        const std::string doc = CharacterFolder::file_path(character, true, "ColourPalette.json");
        if (!resolver || doc.empty() || !packs::exists(CharacterFolder::pack_path(doc))) return;
        auto tex = std::dynamic_pointer_cast<Texture2D>(CharacterFolder::resolve(*resolver, doc, ResourceSetterNew::TEXTURE));
        // Two rows are the least that works: the key row and one star row. A resource that is not
        // a texture gives a null pointer and is passed over without a warning.
        if (tex && tex->get_region().size.y >= 2 && tex->get_region().size.x <= MAX_PALETTE_SIZE)
            colour_palette = tex;
        else if (tex)
            push_warning(CharacterFolder::pack_path(doc) + ": a palette needs a key row and at least one star row, at most " +
                         std::to_string(MAX_PALETTE_SIZE) + " colours wide");
        // A custom character stops here even without a usable picture, so it does not fall through
        // to the packaged rows.
        return;
    }
    auto text = fs::read_packaged(PLAYER_PALETTES);
    if (!text) return;
    JsonParse doc = json_parse(*text);
    if (!doc.ok() || !doc.value.is(VariantType::DICTIONARY)) return;
    const Variant& all = doc.value.as_dictionary().get("palettes");
    if (!all.is(VariantType::DICTIONARY)) return;
    const Dictionary& rows = all.as_dictionary();
    const std::string& id = character;
    // Only power index 2 has a row of its own; 0 and 1 share the plain one. For index 2 the rows
    // are "<id>Fire", "Star0", "Star1" and "Star2", in that order, which is the order y_offset
    // counts in.
    std::vector<std::string> names = {power_index == 2 ? id + "Fire" : id};
    for (int i = 0; i < STAR_ROWS; ++i) names.push_back("Star" + std::to_string(i));
    std::vector<std::vector<uint32_t>> table;
    size_t width = 0;
    for (const std::string& n : names) {
        const Variant& row = rows.get(n);
        // All or nothing: one missing row or one unreadable colour gives up the whole palette,
        // because a skipped row would shift the numbers of those after it.
        if (!row.is(VariantType::ARRAY)) return;
        std::vector<uint32_t> colours;
        for (const Variant& c : row.as_array()) {
            Color col;
            if (!c.is(VariantType::STRING) || !Color::from_html(c.as_string(), col)) return;
            colours.push_back(col.to_rgba8());
        }
        // The picture is as wide as the longest row; a shorter row sets just its own pixels.
        width = std::max(width, colours.size());
        table.push_back(std::move(colours));
    }
    if (width == 0) return;
    Image img(int(width), int(table.size()), 0);
    for (size_t y = 0; y < table.size(); ++y)
        for (size_t x = 0; x < table[y].size(); ++x) img.set(int(x), int(y), table[y][x]);
    colour_palette = Texture2D::create_from_image(std::move(img));
}

void Player::handle_invincible_palette() {
    AnimatedSprite2D* s = sprite_.get();
    if (!s) return;
    const int power_index = power_state_index(power_state_.get());
    // Rebuilding reads and parses files, so it is done only when the power index differs from the
    // one last built for.
    if (power_index != palette_built_for_) build_colour_palette(power_index);
    const bool enabled = is_invincible || transforming;
    const bool mode = Settings::get_int("visuals", "rainbow_style", 0) == 0;
    // Back to the character's own colours. Resetting the counter makes the next flash begin at the
    // first star row.
    if (!enabled) {
        palette_row_ = 0;
        palette_frames_ = 0;
    } else {
        // The rainbow steps through the star rows every 2 frames; the other style alternates
        // each star row with the character's own colours every 4 frames.
        const uint64_t rows = colour_palette ? uint64_t(std::max(1, colour_palette->get_region().size.y - 1)) : STAR_ROWS;
        // With three star rows, the rainbow shows row 1 on frames 0-1, row 2 on 2-3, row 3 on 4-5,
        // then row 1 again. The other style shows row 1 on frames 0-3, row 0 on 4-7, row 2 on
        // 8-11, and repeats from frame 24. The counter moves on once per call, so the speed
        // depends on how often this method is called.
        uint64_t step = palette_frames_++;
        palette_row_ = mode ? 1 + int((step / 2) % rows) : ((step / 4) % 2 == 0 ? 1 + int((step / 8) % rows) : 0);
    }
    if (!colour_palette) return;
    // Made once, when a palette first exists, and then reused; later calls change just its two
    // parameters.
    if (!palette_material_) {
        palette_material_ = std::make_shared<ShaderMaterial>();
        palette_material_->set_shader("palette_swap");
        s->material = palette_material_;
    }
    palette_material_->set_shader_parameter("palette", colour_palette);
    palette_material_->set_shader_parameter("y_offset", palette_row_);
}

// Drives the palette itself about 60 times a second while the transformation runs. The call after
// the loop brings the row back to 0 if neither invincibility nor transforming holds any longer.
Task Player::palette_flash() {
    while (transformation_running_) {
        handle_invincible_palette();
        co_await wait_real(1.0 / 60.0);
    }
    handle_invincible_palette();
}

// ----- Checkpoint indicator -----

void Player::setup_checkpoint_indicator() {
    Node2D* indicator = checkpoint_indicator_.get();
    if (!indicator) return;
    static const char* const COLOURS[] = {"5050FF", "F73910", "1A912E", "FFB762"};
    auto* label = indicator->get_node_as<Label>(NodePath("Label"));
    if (!label) return;
    // Keeps the index within the four colours: a player_id of 5 becomes 3, shown as "4" in the
    // last colour.
    const int id = std::clamp(player_id, 0, 3);
    label->set_text(std::to_string(id + 1));
    Color c;
    if (Color::from_html(COLOURS[id], c)) label->add_theme_color_override("font_color", c);
    Global* g = Global::get();
    label->set_visible(g && g->connected_players > 1);
}

void Player::passed_checkpoint() {
    if (Settings::get_int("difficulty", "checkpoint_style", 0) == 0)
        if (Node2D* indicator = checkpoint_indicator_.get())
            if (auto* anim = indicator->get_node_as<AnimationPlayer>(NodePath("Animation"))) anim->play("Show");
    // Outside the style test: the sound plays in every checkpoint style, even where no indicator
    // is shown.
    play_sfx("checkpoint");
}

}  // namespace kestrin
