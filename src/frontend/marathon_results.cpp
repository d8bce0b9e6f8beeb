/*
 * Shows how a timed run ended and starts the next one. Opening reads the stopwatch and the stored
 * best from SpeedrunHandler, derives the new-best mark, target and medal from them, and focuses
 * Restart a tick later. A restart request first clears the warp flag, then either opens a category
 * picker or goes straight to restart_level(), which resets the run state and hands the level path
 * to the transition scene. While a picker is open the panel's own buttons refuse focus, and
 * return_focus() has to be called to give it back.
 */
#include "frontend/marathon_results.h"

#include <algorithm>
#include <cmath>

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/ui/label.h"
#include "frontend/picker_art.h"
#include "frontend/speedrun_handler.h"
#include "level/level.h"
#include "level/level_transition.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(MarathonResults)

static const char* const BUTTONS[] = {"Restart", "LevelSelect", "Return"};

void MarathonResults::bind(ClassBuilder<MarathonResults>& b) {
    b.method("open", &MarathonResults::open);
    b.method("check_for_warp", &MarathonResults::check_for_warp);
    b.method("check_for_warp_level_select_edition", &MarathonResults::check_for_warp_level_select_edition);
    b.method("restart_level", &MarathonResults::restart_level);
    b.method("go_to_menu", &MarathonResults::go_to_menu);
    b.method("set_focus", &MarathonResults::set_focus, {true});
    b.method("return_focus", &MarathonResults::return_focus);
}

MarathonResults::MarathonResults() = default;

Color MarathonResults::time_colour(int medal) {
    const char* html = medal == SpeedrunHandler::BRONZE   ? "#C6691D"
                       : medal == SpeedrunHandler::SILVER ? "#BCBCBC"
                       : medal == SpeedrunHandler::GOLD   ? "#FFB259"
                                                          : "#FFFFFF";
    Color c(1, 1, 1, 1);
    Color::from_html(html, c);
    return c;
}

// Both times are cut, not rounded, to whole hundredths, so a gain too small to be displayed does
// not count. Against a best of 83.459 a time of 83.456 gives 8345 against 8345 and is no new best,
// while 83.449 gives 8344 and is one.
bool MarathonResults::is_new_best(double time, double best) {
    if (!(best > 0)) return true;
    return std::trunc(time * 100.0) < std::trunc(best * 100.0);
}

// In practice mode the target belongs to the current world and level, otherwise to the whole
// campaign; is_warp_run picks the category in both cases, so it must still hold the finished run's
// value when the panel is laid out.
double MarathonResults::run_target() {
    Global* g = Global::get();
    if (!g) return -1.0;
    const std::string& c = g->current_campaign;
    if (g->current_game_mode == Global::MARATHON_PRACTICE)
        return SpeedrunHandler::is_warp_run
                   ? SpeedrunHandler::level_gold_any_time(c, SpeedrunHandler::level_key(g->world_num, g->level_num))
                   : SpeedrunHandler::level_gold_warpless_time(c, g->world_num, g->level_num);
    return SpeedrunHandler::is_warp_run ? SpeedrunHandler::GOLD_ANY_TIMES(c) : SpeedrunHandler::GOLD_WARPLESS_TIMES(c);
}

void MarathonResults::open() {
    set_focus(true);
    layout();
    show();
    start(focus_next_tick());
}

Task MarathonResults::focus_next_tick() {
    co_await next_tick();
    return_focus();
}

void MarathonResults::return_focus() {
    // The buttons must accept focus again before Restart grabs it, since open_category() turned
    // them off.
    set_focus(true);
    if (auto* restart = dynamic_cast<Control*>(find_child("Restart", true, false))) restart->grab_focus();
}

void MarathonResults::set_focus(bool enabled) {
    for (const char* name : BUTTONS)
        if (auto* b = dynamic_cast<Control*>(find_child(name, true, false)))
            b->focus_mode = enabled ? Control::FocusMode::ALL : Control::FocusMode::NONE;
}

void MarathonResults::layout() {
    Global* g = Global::get();
    const double timer = SpeedrunHandler::timer, best = SpeedrunHandler::best_time;
    auto label = [this](const char* name) { return dynamic_cast<Label*>(find_child(name, true, false)); };
    // Decided once against the old best, so the shown best, the mark and the sound agree. On a new
    // best the PB label shows the run's own time.
    const bool new_best = is_new_best(timer, best);
    if (Label* l = label("PB")) l->set_text(SpeedrunHandler::time_string(new_best ? timer : best));
    picker_art::show_child(this, "NewBest", new_best);
    if (new_best) {
        // The music is stopped before the jingle starts, so the two do not overlap.
        if (AudioManager* audio = AudioManager::get()) audio->stop_all_music();
        if (auto* sound = dynamic_cast<AudioStreamPlayer*>(find_child("PBSound", true, false))) sound->play();
    }
    picker_art::show_child(this, "LevelSelect", g && g->current_game_mode == Global::MARATHON_PRACTICE);

    const double target = run_target();
    if (Label* l = label("Target")) l->set_text(SpeedrunHandler::best_time_string(target));
    const int medal = SpeedrunHandler::medal_for(timer, target);
    if (Node* m = find_child("Medal", true, false)) {
        Node* full = m->find_child("Full", false, false);
        // A negative medal means none was earned: the full icon is hidden and its texture left
        // alone. Otherwise the medal number picks an 8 by 8 cell in the second row of the sheet,
        // so medal 2 is cut at x 16, y 8.
        if (full) full->set("visible", medal >= 0);
        if (medal >= 0) picker_art::set_region(full, picker_art::MEDALS, Rect2(8 * medal, 8, 8, 8));
    }
    if (Label* l = label("Time")) {
        l->set_text(SpeedrunHandler::time_string(timer));
        l->set("modulate", time_colour(medal));
    }
}

void MarathonResults::open_category(const char* picker) {
    Node* p = find_child(picker, false, false);
    if (!p || !p->has_method("open")) {
        // Without its picker the run keeps the warpless category.
        restart_level();
        return;
    }
    // With the buttons still focusable, directional input meant for the picker could move the
    // focus back onto them.
    set_focus(false);
    p->call("open");
}

void MarathonResults::check_for_warp() {
    Global* g = Global::get();
    // Cleared first so that a restart without a picker is a warpless run; only a category picker
    // sets it again.
    SpeedrunHandler::is_warp_run = false;
    const bool practice = g && g->current_game_mode == Global::MARATHON_PRACTICE;
    const auto warps = SpeedrunHandler::WARP_LEVELS(g ? g->current_campaign : "");
    const bool warp_level = g && std::find(warps.begin(), warps.end(), SpeedrunHandler::level_key(g->world_num, g->level_num)) != warps.end();
    // A full run asks for the category whatever level it ended on, as it starts over from 1-1. A
    // practice run asks only when its level is in the campaign's warp list.
    if (!practice || warp_level) open_category("SpeedrunTypeSelect");
    else restart_level();
}

// Unlike check_for_warp() this ignores the game mode and looks only at the newly chosen level, and
// it opens a separate picker node.
void MarathonResults::check_for_warp_level_select_edition() {
    Global* g = Global::get();
    SpeedrunHandler::is_warp_run = false;
    const auto warps = SpeedrunHandler::WARP_LEVELS(g ? g->current_campaign : "");
    const bool warp_level = g && std::find(warps.begin(), warps.end(), SpeedrunHandler::level_key(g->world_num, g->level_num)) != warps.end();
    if (warp_level) open_category("SpeedrunTypeSelectLevelSelect");
    else restart_level();
}

void MarathonResults::restart_level() {
    Global* g = Global::get();
    if (!g) return;
    SpeedrunHandler::timer = 0.0;
    g->reset_values();
    g->clear_saved_values();
    // Practice keeps the current level, while a full run goes back to 1-1. This has to come before
    // the path is built from the two numbers.
    if (g->current_game_mode != Global::MARATHON_PRACTICE) {
        g->world_num = 1;
        g->level_num = 1;
    }
    const std::string path = Level::get_scene_string(g->world_num, g->level_num);
    // Refreshed for the run about to start, because layout() will compare the next time with this
    // value.
    SpeedrunHandler::best_time = SpeedrunHandler::get_best_time();
    Level::start_level_path = path;
    LevelTransition::level_to_transition_to = path;
    // The scene requested is the transition card, so the level itself is passed on through the two
    // static paths set above.
    g->transition_to_scene("Scenes/Levels/LevelTransition");
    hide();
}

void MarathonResults::go_to_menu() {
    if (Global* g = Global::get()) g->transition_to_scene("Scenes/Levels/TitleScreen");
}

}  // namespace kestrin
