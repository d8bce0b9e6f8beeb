/*
 * Turns the first player touch of the flagpole into a score and the end of the level. The area
 * handler passes a player to player_touch, which closes the pole to later touches, scores the
 * height and starts the slide in one call. It then hands over to run_sequence, a task that
 * announces the completion after the slide and awaits the time tally. The scoring rules are static
 * functions of plain numbers, which give_points feeds with the player's position, the settings and
 * the game mode.
 */
#include "level/end_flagpole.h"

#include <algorithm>
#include <cmath>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/render/animation_player.h"
#include "engine/ui/label.h"
#include "frontend/speedrun_handler.h"
#include "engine/physics/physics_body_2d.h"
#include "level/level_end_common.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(EndFlagpole)

void EndFlagpole::bind(ClassBuilder<EndFlagpole>& b) {
    b.method("on_area_entered", &EndFlagpole::on_area_entered);
    b.method("player_touch", &EndFlagpole::player_touch);
    b.method("give_points", &EndFlagpole::give_points);
    b.signal("player_reached", &EndFlagpole::player_reached);
    b.signal("sequence_begin", &EndFlagpole::sequence_begin);
}

// A touch at y -100 gives 4 * 100 / 144 = 2.77, so band 2. The clamp puts touches below y 0 in
// band 0 and those above y -144 in band 4.
int EndFlagpole::height_band(double y) {
    // Toward zero, so a touch just below a band's line stays in the band beneath.
    double band = std::trunc(4.0 * (y / -144.0));
    return int(std::clamp(band, 0.0, 4.0));
}

// The clamp in height_band keeps the index within the five entries of both tables. At y -150 the
// band is 4, worth 5000 classic or 8000 modern.
int EndFlagpole::points_for(double y, bool modern) {
    int band = height_band(y);
    return modern ? FLAG_POINTS_MODERN[size_t(band)] : FLAG_POINTS[size_t(band)];
}

// The classic table stops at 5000, so of the two tables only the modern one can reach the life
// value.
bool EndFlagpole::points_give_life(int points, int game_mode, bool inf_lives) {
    return points == LIFE_POINTS && game_mode != Global::CHALLENGE && game_mode != Global::WISPEL_RACE && !inf_lives;
}

void EndFlagpole::on_area_entered(Area2D* area) {
    if (auto* p = player_of_area_owner(area)) player_touch(p);
}

void EndFlagpole::player_touch(Node* node) {
    auto* player = dynamic_cast<Node2D*>(node);
    if (!is_player(node) || !player || touched_) return;
    // Set before the signal goes out, so a handler that leads back here returns at once.
    touched_ = true;
    Global* g = Global::get();
    player_reached.emit();
    if (g && g->current_game_mode == Global::MARATHON_PRACTICE) {
        SpeedrunHandler::is_warp_run = false;
        SpeedrunHandler::end_run();
    }
    if (g) g->can_pause = false;
    if (Node* top = get_node_or_null(NodePath("Top"))) top->queue_free();
    if (Node* hitbox = get_node_or_null(NodePath("Hitbox"))) {
        // Off at once: the removal only happens at the end of the frame.
        if (auto* area = dynamic_cast<Area2D*>(hitbox)) area->set_monitoring(false);
        hitbox->queue_free();
    }
    get_tree()->call_group("Enemies", "flag_die");
    // Scored before the animation and the transition start, because the player's height at the
    // touch decides the points.
    give_points(player);
    // GameHUD::on_timeout returns early while this is false, so the clock stops counting down
    // during the slide.
    if (g) g->can_time_tick = false;
    if (!player->get("can_pose").as_bool()) player->z_index = -2;
    if (auto* flag = get_node_as<Node2D>(NodePath("Flag")))
        player->set_global_position({flag->get_global_position().x + 3.0, player->get_global_position().y});
    if (auto* anim = get_node_as<AnimationPlayer>(NodePath("Animation")); anim && anim->has_animation("FlagDown"))
        anim->play("FlagDown");
    player_transition(player, "FlagPole");
    if (AudioManager* audio = AudioManager::get()) audio->set_music_override(AudioManager::FLAG_POLE, 99, false);
    start(run_sequence());
}

// Counted from the touch, the completion comes at 1.5 s and the tally at 2.5 s. A race gets its
// own music and ends without a tally.
Task EndFlagpole::run_sequence() {
    co_await wait(SLIDE_TIME);
    Global* g = Global::get();
    sequence_begin.emit();
    bool race = g && g->current_game_mode == Global::WISPEL_RACE;
    if (AudioManager* audio = AudioManager::get())
        audio->set_music_override(race ? AudioManager::RACE_WIN : AudioManager::LEVEL_COMPLETE, 99, false);
    if (g) g->level_complete_begin.emit();
    co_await wait(TALLY_DELAY);
    if (g && !race) co_await g->tally_time();
}

// The label shows the points even when they are exchanged for a life. A modern touch worth 8000 in
// a normal level adds one life and leaves the score alone; with inf_lives on it adds 8000 to the
// score instead. A node that is not a Node2D scores 0.
int EndFlagpole::give_points(Node* node) {
    auto* player = dynamic_cast<Node2D*>(node);
    if (!player) return 0;
    Global* g = Global::get();
    bool modern = Settings::get_int("difficulty", "flagpole_lives") != 0;
    int points = points_for(player->get_global_position().y, modern);
    auto* label = get_node_as<Label>(NodePath("Score"));
    if (label) label->set_text(std::to_string(points));
    int mode = g ? int(g->current_game_mode) : int(Global::NONE);
    if (points_give_life(points, mode, Settings::get_int("difficulty", "inf_lives") != 0)) {
        if (AudioManager* audio = AudioManager::get()) audio->play_sfx("1_up", get_global_position());
        if (g) g->lives += 1;
        if (Node* spawner = get_node_or_null(NodePath("ScoreNoteSpawner")); spawner && spawner->has_method("spawn_one_up_note"))
            spawner->call("spawn_one_up_note");
    } else {
        if (g) g->score += points;
        if (auto* anim = get_node_as<AnimationPlayer>(NodePath("Animation2")); anim && anim->has_animation("ScoreRise"))
            anim->play("ScoreRise");
    }
    return points;
}

}  // namespace kestrin
