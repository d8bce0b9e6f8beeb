/*
 * Runs the screens shown after a game over and after a death by the clock, and sends the player on
 * from them. On the game-over screen a short wait arms the confirm press, which opens the scene's
 * small menu or leaves. Both ways out reset the run first and change scene afterwards, since the
 * level to continue at is worked out from the world and level the reset has just moved. The
 * leaving_ flag lets one exit through, however the press, the menu and the timer overlap. The
 * time-up screen keeps no state and goes back to the card on a press.
 */
#include "level/game_over.h"

#include <algorithm>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/save_manager.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/speedrun_handler.h"
#include "level/level.h"
#include "level/level_transition.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(GameOver)
ENG_REGISTER(TimeUp)

void GameOver::bind(ClassBuilder<GameOver>& b) {
    b.property("reset_level", &GameOver::reset_level);
    b.property("has_menu", &GameOver::has_menu);
    b.method("go_back_to_title", &GameOver::go_back_to_title);
    b.method("continue_on", &GameOver::continue_on);
    b.method("quit_to_menu", &GameOver::quit_to_menu);
    b.method("reset_values", &GameOver::reset_values);
}

GameOver::GameOver() {
    set_process(true);
}

void GameOver::_enter_tree() {
    Global* g = Global::get();
    if (!g) return;
    g->set_level_theme("Underground");
    // Once more, so themed nodes fetch again even when the theme did not change.
    g->level_theme_changed.emit();
    if (AudioManager* audio = AudioManager::get()) audio->stop_all_music();
}

void GameOver::_ready() {
    get_tree()->set_pause(false);
    // Brings the count back into 0 to 99, so a count that fell below zero becomes 0.
    if (Global* g = Global::get()) g->lives = std::clamp<int64_t>(g->lives, 0, 99);
    SpeedrunHandler::timer_active = false;
    start(take_input_later());
}

Task GameOver::take_input_later() {
    co_await wait_real(INPUT_DELAY);
    can_continue = true;
}

void GameOver::_process(double) {
    if (!can_continue || !Input::get().is_action_just_pressed("jump_0")) return;
    // Disarmed before the wait starts, or a second press during it would start a second exit.
    can_continue = false;
    start(leave_after_transition());
}

Task GameOver::leave_after_transition() {
    Global* g = Global::get();
    // A press made while the cover is still up would be dropped: wait for it to lift.
    if (g && g->transitioning_scene) {
        co_await signal_of(g->transition_finished);
        co_await wait(0.15);
    }
    go_back_to_title();
}

void GameOver::go_back_to_title() {
    if (leaving_) return;
    if (has_menu) {
        // The timer has to go before the menu opens, otherwise it could run out and leave while
        // the player is still choosing.
        if (Node* timer = get_node_or_null(NodePath("Timer"))) timer->queue_free();
        has_menu = false;
        Node* menu = get_node_or_null(NodePath("Menu"));
        if (menu && menu->has_method("open"))
            menu->call("open");
        else
            push_error("game over screen '" + get_name() + "': no menu to show");
        return;
    }
    if (reset_level)
        continue_on();
    else
        quit_to_menu();
}

void GameOver::continue_on() {
    if (leaving_) return;
    leaving_ = true;
    // The reset has to come before the path is built: with behaviour 0, a game over in 5-3 sets
    // the level to 1 and the card then opens 5-1.
    reset_values();
    Global* g = Global::get();
    if (!g) return;
    LevelTransition::level_to_transition_to = Level::get_scene_string(g->world_num, g->level_num);
    g->transition_to_scene(LevelTransition::SCENE);
}

void GameOver::quit_to_menu() {
    if (leaving_) return;
    leaving_ = true;
    reset_values();
    if (Global* g = Global::get()) g->transition_to_scene("Scenes/Levels/TitleScreen");
}

void GameOver::reset_values() {
    Global* g = Global::get();
    if (!g) return;
    // Tested before world_num can be set to 1 below, so the world in which the run ended decides.
    if (g->world_num <= 8) ChallengeModeHandler::current_run_red_coins_collected = 0;
    g->lives = 3;
    g->score = 0;
    g->player_power_states = "0000";
    g->set_coins(0);
    // A challenge attempt keeps its world and level and writes no save here.
    if (g->current_game_mode == Global::CHALLENGE) return;
    switch (Settings::get_int("difficulty", "game_over_behaviour")) {
        case 0:
            g->level_num = 1;
            break;
        case 2:
            g->world_num = 1;
            g->level_num = 1;
            break;
        default:
            break;  // 1: the same level again
    }
    g->reset_values();
    // Comes last, so the save is taken with the counters and the position already reset.
    if (SaveManager* saves = SaveManager::get()) saves->write_save(g->current_campaign);
}

// ---------------------------------------------------------------------------------------------

void TimeUp::bind(ClassBuilder<TimeUp>& b) {
    b.method("go_back_to_title", &TimeUp::go_back_to_title);
}

TimeUp::TimeUp() {
    set_process(true);
}

void TimeUp::_ready() {
    get_tree()->set_pause(false);
}

void TimeUp::_process(double) {
    if (Input::get().is_action_just_pressed("jump_0")) go_back_to_title();
}

void TimeUp::go_back_to_title() {
    if (Global* g = Global::get()) g->transition_to_scene(LevelTransition::SCENE);
}

}  // namespace kestrin
