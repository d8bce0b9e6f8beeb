/*
 * Draws a player's look away from the player itself, live or replayed from recorded samples.
 * PlayerSprite works out a character and power state from the shared game data or from forced
 * values, loads the matching frames and keeps the feet on its origin. PlayerGhost drives such a
 * sprite as its child: each text sample is split, checked and turned into position, power state,
 * animation, frame and facing. A sample that fails a check hides the ghost, and nothing of it
 * reaches the sprite.
 */
#include "player/player_ghost.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "assets/json_document.h"
#include "assets/resource_setter_new.h"
#include "core/global.h"
#include "frontend/speedrun_handler.h"
#include "level/level.h"
#include "player/character_folder.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(PlayerSprite)
ENG_REGISTER(PlayerGhost)

std::string fallback_animation(const Ref<SpriteFrames>& frames, const std::string& name) {
    // Follows the table from name to name until the frames have the animation: with A to B and B
    // to C, and only C present, A gives C. The result may still be missing from the frames, so
    // callers have to check it.
    std::string anim = name;
    const auto& table = Player::ANIMATION_FALLBACKS();
    // The guard ends the walk even if the table's entries lead round in a circle.
    for (size_t guard = 0; guard <= table.size() && !(frames && frames->has_animation(anim)); ++guard) {
        auto it = std::find_if(table.begin(), table.end(), [&](const auto& f) { return f.first == anim; });
        if (it == table.end()) break;
        anim = it->second;
    }
    return anim;
}

// ----- PlayerSprite -----

void PlayerSprite::bind(ClassBuilder<PlayerSprite>& b) {
    b.property("player_id", &PlayerSprite::player_id);
    b.property("force_power_state", &PlayerSprite::force_power_state);
    b.property("force_character", &PlayerSprite::force_character);
    b.property("resource_setter", &PlayerSprite::resource_setter);
    b.property("character", &PlayerSprite::character);
    b.method("update", &PlayerSprite::update);
}

void PlayerSprite::_ready() {
    AnimatedSprite2D::_ready();
    update();
    if (Global* g = Global::get()) {
        g->player_characters_changed.connect(this, [this] { update(); });
        g->level_theme_changed.connect(this, [this] { update(); });
    }
    // Frames can differ in height, so the offset is worked out again on every frame change.
    frame_changed.connect(this, [this] { stand_on_origin(); });
}

void PlayerSprite::update() {
    Global* g = Global::get();
    const int id = std::clamp(player_id, 0, 3);
    const int index = g ? g->get_player_characters()[size_t(id)] : 0;
    const std::vector<std::string> ids = CharacterFolder::all_ids();
    // An index outside the table falls back to the first character.
    character = index >= 0 && size_t(index) < ids.size() ? ids[size_t(index)] : ids[0];
    // Power states are kept as digit characters, so '2' - '0' gives 2. The clamp comes after the
    // forced value, which brings any other character into 0 to 2 before it indexes POWER_STATES.
    power_index_ = g && size_t(id) < g->player_power_states.size() ? g->player_power_states[size_t(id)] - '0' : 0;
    if (!force_power_state.empty()) power_index_ = force_power_state[0] - '0';
    power_index_ = std::clamp(power_index_, 0, 2);
    if (!force_character.empty() && CharacterFolder::valid_id(force_character)) character = force_character;
    auto* resolver = dynamic_cast<ResourceSetterNew*>(resource_setter.get());
    // Character and power index are already set by now; without a resolver the old frames simply
    // stay.
    if (!resolver) return;
    // A custom character is one whose id comes after the built-in four in the table.
    auto at = std::find(ids.begin(), ids.end(), character);
    const bool custom = at != ids.end() && at - ids.begin() >= CharacterFolder::BUILT_IN_COUNT;
    const std::string path =
        CharacterFolder::file_path(character, custom, Player::POWER_STATES()[size_t(power_index_)] + ".json");
    Ref<SpriteFrames> frames =
        std::dynamic_pointer_cast<SpriteFrames>(CharacterFolder::resolve(*resolver, path, ResourceSetterNew::SPRITE_FRAMES));
    // Read before the frames are swapped, so that the same animation can be looked up again in the
    // new set.
    const std::string anim = get_animation();
    set_sprite_frames(frames);
    if (!frames) return;
    if (!anim.empty()) play_resolved(anim);
    stand_on_origin();
}

void PlayerSprite::play_resolved(const std::string& name) {
    Ref<SpriteFrames> frames = get_sprite_frames();
    if (!frames) return;
    const std::string anim = fallback_animation(frames, name);
    if (!frames->has_animation(anim)) return;
    // An animation that is already current is not played again, so repeated calls with one name do
    // not restart it.
    if (anim != get_animation()) play(anim);
    stand_on_origin();
}

void PlayerSprite::stand_on_origin() {
    // For a centred sprite, half the height upward puts the bottom edge at y = 0: a 32 px texture
    // gets -16. Without a texture the last offset stays.
    if (Ref<Texture2D> tex = get_current_texture()) offset.y = -tex->get_height() / 2.0;
}

// ----- PlayerGhost -----

void PlayerGhost::bind(ClassBuilder<PlayerGhost>& b) {
    b.property("current_power_state", &PlayerGhost::current_power_state);
    b.property("idx", &PlayerGhost::get_idx, &PlayerGhost::set_idx);
    b.method("apply_data", &PlayerGhost::apply_data);
    b.method("delete", &PlayerGhost::delete_ghost);
}

void PlayerGhost::_ready() {
    add_to_group("PlayerGhosts");
    // Hidden until a valid sample for the running level arrives.
    hide();
}

PlayerSprite* PlayerGhost::sprite() const { return get_node_as<PlayerSprite>(NodePath("PlayerSprite")); }

void PlayerGhost::delete_ghost() { idx = 0; }

// A whole number of a sample; with `fraction`, a decimal part may follow and is dropped (the
// facing is written as number text). False for anything else: a sample comes from a file.
static bool whole(std::string_view text, bool fraction, int64_t& out) {
    // Text that does not begin with a number, or a number too large for 64 bits, fails. With
    // fraction set, "-1.0" gives -1, while "12." fails because digits must follow the point.
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    if (ec != std::errc()) return false;
    if (ptr == end) return true;
    if (!fraction || *ptr != '.' || ptr + 1 == end) return false;
    return std::all_of(ptr + 1, end, [](char c) { return c >= '0' && c <= '9'; });
}

void PlayerGhost::apply_data(const Variant& sample) {
    Level* level = Level::current();
    // A sample that is not a string becomes empty text and hides the ghost.
    const std::string text = sample.is(VariantType::STRING) ? sample.as_string() : std::string();
    if (!level || text.empty()) {
        hide();
        return;
    }
    if (Node* label = get_node_or_null(NodePath("Label")))
        if (auto* c = dynamic_cast<CanvasItem*>(label)) c->set_visible(SpeedrunHandler::ghost_idx < 60);
    // x, y, p, a, f, s, l; empty parts are dropped.
    std::vector<int64_t> parts;
    const std::string_view all(text);
    // "96=-32=1=4=0=-1.0=2" gives x 96, y -32, power 1, animation 4, frame 0, facing -1 and level
    // 2. The loop stops once an eighth part is read, which is enough for the count check below to
    // refuse the sample however long it is.
    for (size_t from = 0; from <= all.size() && parts.size() <= 7;) {
        size_t eq = std::min(all.find('=', from), all.size());
        if (eq > from) {
            int64_t v = 0;
            if (!whole(all.substr(from, eq - from), parts.size() == 5, v)) {
                hide();
                return;
            }
            parts.push_back(v);
        }
        from = eq + 1;
    }
    const auto& anims = SpeedrunHandler::anim_list;
    const auto& levels = SpeedrunHandler::levels;
    // The count is tested first, because the other tests index into parts. The two list indices
    // are checked here since they are used unclamped further down.
    if (parts.size() != 7 || parts[3] < 0 || size_t(parts[3]) >= anims.size() || parts[6] < 0 ||
        size_t(parts[6]) >= levels.size() || std::abs(parts[0]) > 100000000 || std::abs(parts[1]) > 100000000) {
        hide();
        return;
    }
    set_position(Vector2(double(parts[0]), double(parts[1])));
    PlayerSprite* s = sprite();
    const std::string power = std::to_string(std::clamp<int64_t>(parts[2], 0, 2));
    if (s) {
        // The forced state must be set before update, which reads it. Update loads frames, so it
        // runs just when the power changes, and before play_resolved, which needs the new set.
        s->force_power_state = power;
        if (power != current_power_state) s->update();
        current_power_state = power;
        s->play_resolved(anims[size_t(parts[3])]);
        // The frame is set after the animation, whose length limits it: frame 9 of a 4-frame
        // animation becomes 3.
        if (Ref<SpriteFrames> f = s->get_sprite_frames())
            s->set_frame(int(std::clamp<int64_t>(parts[4], 0, std::max(0, f->get_frame_count(s->get_animation()) - 1))));
        // The samples choose the frame, so the sprite must not advance by itself between them.
        s->pause();
        s->set_scale(Vector2(parts[5] < 0 ? -1.0 : 1.0, s->get_scale().y));
    }
    // The sprite is brought up to date even when the sample belongs to another level; the ghost is
    // then just not shown.
    set_visible(levels[size_t(parts[6])] == level->scene_path());
}

}  // namespace kestrin
