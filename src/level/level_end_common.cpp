/*
 * Helpers that level endings share: waiting out override music, filling text placeholders, and
 * finding or steering the player by node, class and method names. A missing player, state machine
 * or sprite yields null, false or no action.
 */
#include "level/level_end_common.h"

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/io/translation.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/render/animated_sprite2d.h"

namespace kestrin {

using namespace eng;

Task wait_for_override_end() {
    AudioManager* audio = AudioManager::get();
    if (!audio || !audio->music_override_player || !audio->music_override_player->is_playing()) co_return;
    co_await signal_of(audio->music_override_player->finished);
}

std::string replace_placeholder(std::string text, const std::string& key, const std::string& value) {
    const std::string mark = "{" + key + "}";
    // The search resumes after the inserted value, so a value containing the mark isn't expanded
    // again: "{A}{A}" with "{A}x" for A gives "{A}x{A}x", not an endless loop.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}

std::string player_character_name() {
    Global* g = Global::get();
    const int idx = g ? g->get_player_characters()[0] : 0;
    static const char* const NAMES[] = {"Ferrow", "Yarrel", "Spudge", "Spudgina"};
    // An index outside 0 to 3, such as a custom character's, falls back to the first name.
    return tr(NAMES[idx >= 0 && idx < 4 ? idx : 0]);
}

bool is_player(const Node* node) { return node && node->is_class("Player"); }

CharacterBody2D* player_of_area_owner(Area2D* area) {
    if (!area || area->get_name() == "HammerHitbox" || !is_player(area->get_owner())) return nullptr;
    return dynamic_cast<CharacterBody2D*>(area->get_owner());
}

void player_transition(Node* player, const std::string& state) {
    // The has_method check makes this a no-op for a "States" node that can't change state.
    if (Node* sm = player ? player->get_node_or_null(NodePath("States")) : nullptr; sm && sm->has_method("transition_to"))
        sm->call("transition_to", {state});
}

bool player_in_state(Node* player, const std::string& state) {
    Node* sm = player ? player->get_node_or_null(NodePath("States")) : nullptr;
    return sm && sm->has_method("is_state") && sm->call("is_state", {state}).as_bool();
}

AnimatedSprite2D* player_sprite(Node* player) {
    return player ? player->get_node_as<AnimatedSprite2D>(NodePath("Sprite")) : nullptr;
}

}  // namespace kestrin
