/*
 * Settles everything that counts in _ready, where the score, the challenge mark and the colour are
 * set, so the later physics ticks only move the body. show_smoke ends the egg: the smoke goes to
 * the parent, not to the egg, so that it outlives the egg being freed.
 */
#include "entities/talvo_egg.h"

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/scene/packed_scene.h"
#include "entities/score_note_spawner.h"
#include "frontend/challenge_mode_handler.h"

namespace kestrin {

using eng::NodePath;
using eng::Vector2;

ENG_REGISTER(TalvoEgg)

void TalvoEgg::bind(eng::ClassBuilder<TalvoEgg>& b) { b.method("show_smoke", &TalvoEgg::show_smoke); }

// Adding 4 before the second modulo keeps the index within 0 to 3 for numbers below 1 too: level 6
// gives 5 % 4 = 1, "Yellow", and level 0 gives -1 + 4 = 3, "Blue".
std::string TalvoEgg::colour_of(int level_num) {
    static const char* colours[] = {"Green", "Yellow", "Red", "Blue"};
    const int i = ((level_num - 1) % 4 + 4) % 4;
    return colours[i];
}

void TalvoEgg::_ready() {
    Global* g = Global::get();
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx("item_appear", get_global_position());
    if (g) g->score += POINTS;
    ChallengeModeHandler::set_value(ChallengeModeHandler::TALVO_EGG, true);
    velocity.y = -150.0;
    const std::string colour = colour_of(g ? g->level_num : 1);
    for (const char* name : {"Egg", "Talvo"}) {
        auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath(name));
        if (sprite && sprite->get_sprite_frames() && sprite->get_sprite_frames()->has_animation(colour))
            sprite->play(colour);
    }
    set_physics_process(true);
}

void TalvoEgg::_physics_process(double) {
    Global* g = Global::get();
    velocity.y += g ? g->entity_gravity : 10.0;
    velocity.y = std::min(velocity.y, g ? double(g->entity_max_fall_speed) : 280.0);
    move_and_slide();
}

void TalvoEgg::show_smoke() {
    // A repeated call while the free is pending would leave a second smoke and note.
    if (is_queued_for_deletion()) return;
    auto scene = eng::PackedScene::load(SMOKE_PARTICLE);
    auto smoke = scene ? scene->instantiate_as<eng::Node2D>() : nullptr;
    if (smoke && get_parent()) {
        smoke->set_scale(Vector2(2, 2));
        eng::Node2D* placed = get_parent()->add_child(smoke.release());
        // Placed after add_child, since a global position depends on the parent.
        placed->set_global_position(get_global_position());
    }
    if (auto* notes = get_node_as<ScoreNoteSpawner>(NodePath("ScoreNoteSpawner"))) {
        notes->add_score = false;  // the points came when the egg appeared
        notes->spawn_note(int64_t(POINTS));
    }
    queue_free();
}

}  // namespace kestrin
