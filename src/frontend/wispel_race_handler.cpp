/*
 * Drives a race from the frozen start to the saved result. _ready() resets the stopwatch and holds
 * the timed blocks; countdown() waits, then releases players, laugh timer, stopwatch, rival and
 * blocks; player_win_race() stops the clock, scores the time against the rival's targets and
 * writes the save. Results, rival colour and current level are static, so they outlast the scene
 * and the race menu can read them between races. TimedWispelBlock::can_tick is shared with the
 * blocks, so leaving the tree has to set it back to true.
 */
#include "frontend/wispel_race_handler.h"

#include <algorithm>
#include <cmath>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/save_manager.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/render/animation_player.h"
#include "entities/switches_on_off.h"
#include "frontend/race_wispel.h"
#include "frontend/speedrun_handler.h"
#include "level/level.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(WispelRaceHandler)

void WispelRaceHandler::bind(ClassBuilder<WispelRaceHandler>& b) {
    b.property("wispel", &WispelRaceHandler::wispel);
    b.property("wispel_block_times", &WispelRaceHandler::wispel_block_times);
    b.property("level_id", &WispelRaceHandler::level_id);
    b.property("is_custom", &WispelRaceHandler::is_custom);
    b.property("race_timer", &WispelRaceHandler::race_timer);
    b.property("animations", &WispelRaceHandler::animations);
    b.method("do_countdown", &WispelRaceHandler::do_countdown);
    b.method("player_win_race", &WispelRaceHandler::player_win_race);
    b.method("run_best_time_check", &WispelRaceHandler::run_best_time_check);
    b.method("on_timeout", &WispelRaceHandler::on_timeout);
}

WispelRaceHandler::WispelRaceHandler() = default;

// Bounds are checked against the string's real length as well as LEVELS, because the record may be
// shorter than eight digits; a missing or odd character reads as 0, the same as nothing beaten.
int WispelRaceHandler::cleared_digit(int level) {
    if (level < 0 || level >= LEVELS || size_t(level) >= cleared_wispel_levels.size()) return 0;
    const char c = cleared_wispel_levels[size_t(level)];
    return c >= '0' && c <= '5' ? c - '0' : 0;
}

int WispelRaceHandler::colours_beaten(double time, const Array& time_needed, int colour) {
    // Gold has no target time of its own here: reaching the goal against it counts as all five,
    // whatever the time.
    if (colour >= COLOURS - 1) return COLOURS;
    int count = 0;
    for (size_t i = 0; i < time_needed.size() && i < size_t(COLOURS - 1); ++i) {
        // Stops at the first target that is missing, not a number or not met, so the count has no
        // gaps: with the first two met and the third not, the result is 2 even if the fourth would
        // be met.
        if (!time_needed[i].is_num() || !SpeedrunHandler::met_target_time(time, time_needed[i].as_float())) break;
        ++count;
    }
    return count;
}

std::string WispelRaceHandler::level_scene(const std::string& campaign, int index) {
    if (index < 0 || index >= LEVELS) return "";
    if (campaign != "KTR1" && campaign != "KTRVX" && campaign != "KTRQ") return "";
    // The folder name differs in letter case between campaigns, which matters wherever paths are
    // case-sensitive.
    const std::string folder = campaign == "KTRQ" ? "YouVsWispel" : "YouVSWispel";
    // Eight levels form two groups of four: index 5 gives 1 + 5/4 = 2 and 1 + 5%4 = 2, so the name
    // ends in "Wispel2-2".
    return "Scenes/Levels/" + campaign + "/" + folder + "/Wispel" + std::to_string(1 + index / 4) + "-" +
           std::to_string(1 + index % 4);
}

Node* WispelRaceHandler::rival() const { return wispel.is_empty() ? nullptr : get_node_or_null(wispel); }

void WispelRaceHandler::_ready() {
    // Only the local copy is clamped; `level_id` keeps its value, which is why the later methods
    // clamp it again before they index the records.
    const int idx = std::clamp(level_id, 0, LEVELS - 1);
    if (idx != level_id) push_warning("race handler " + get_name() + ": level_id " + std::to_string(level_id) +
                                      " is not a race level (0 to 7); using " + std::to_string(idx));
    SpeedrunHandler::show_timer = true;
    SpeedrunHandler::timer = 0.0;
    SpeedrunHandler::timer_active = false;
    SpeedrunHandler::best_time = best_times[size_t(idx)];
    TimedWispelBlock::can_tick = false;
    current_level_id = idx;
    // A custom race gets the stopwatch set up above but keeps the current game mode, and its
    // countdown has to be started through do_countdown().
    if (is_custom) return;
    if (Global* g = Global::get()) g->current_game_mode = Global::WISPEL_RACE;
    do_countdown();
}

void WispelRaceHandler::_exit_tree() {
    countdown_active = false;
    // A race level without timed blocks would otherwise leave the next level's blocks still.
    TimedWispelBlock::can_tick = true;
    // Raised on leaving rather than at the win, so the rest of the visit still sees the colour
    // that was raced. It stops at 4, Gold.
    if (won_ && wispel_colour < COLOURS - 1) ++wispel_colour;
}

void WispelRaceHandler::set_players_state(const std::string& state) {
    get_tree()->call_group_fn("Players", [&state](Node* player) {
        if (Node* states = player->get_node_or_null(NodePath("States")); states && states->has_method("transition_to"))
            states->call("transition_to", {state});
    });
}

void WispelRaceHandler::do_countdown() { start(countdown()); }

Task WispelRaceHandler::countdown() {
    Global* g = Global::get();
    // The level is silent during the countdown; its own music comes back after the start.
    if (Level* level = Level::current()) {
        // The music must be stored before it is blanked, as countdown_end_music() puts back just
        // this copy.
        level_music_ = level->music;
        level->music = Variant(std::string());
    }
    countdown_active = true;
    get_tree()->set_pause(false);
    co_await next_tick();
    // Set here as well as in _ready(), so that a countdown started later also stops blocks that
    // are already ticking.
    TimedWispelBlock::can_tick = false;
    if (auto* anim = get_node_as<AnimationPlayer>(animations); anim && anim->has_animation("CountdownBeep"))
        anim->play("CountdownBeep");
    if (g) g->can_time_tick = false;
    set_players_state("Freeze");
    co_await wait(COUNTDOWN_SECONDS);
    // Fetched again after the wait instead of using the pointer from before it, since the
    // coroutine was suspended for three seconds.
    if (Global* gg = Global::get()) gg->can_time_tick = true;
    set_players_state("Normal");
    if (auto* t = get_node_as<Timer>(race_timer)) {
        const size_t c = size_t(std::clamp(wispel_colour, 0, COLOURS - 1));
        const double period = c < wispel_block_times.size() && wispel_block_times[c].is_num()
                                  ? wispel_block_times[c].as_float()
                                  : 5.0;
        // A missing, non-numeric, zero or negative period falls back to 5 seconds. With the
        // default array, colour 2 (Red) gives 4.5.
        t->wait_time = period > 0 ? period : 5.0;
        t->start();
    }
    countdown_active = false;
    if (SpeedrunHandler* sh = SpeedrunHandler::get()) sh->start_timer();
    else SpeedrunHandler::timer_active = true;
    // The rival starts only now, together with the stopwatch, so that both run over the same
    // stretch of time.
    if (auto* r = dynamic_cast<RaceWispel*>(rival())) r->move_tween();
    TimedWispelBlock::can_tick = true;
    co_await countdown_end_music();
}

Task WispelRaceHandler::countdown_end_music() {
    co_await wait(MUSIC_BACK_SECONDS);
    if (Level* level = Level::current()) level->music = level_music_;
}

void WispelRaceHandler::on_timeout() {
    auto* r = dynamic_cast<RaceWispel*>(rival());
    // Without a moving rival there is no laugh and no flip, so a timeout before its start or after
    // its run changes nothing.
    if (!r || !r->moving) return;
    r->play_laugh_animation();
    if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("wispel_laugh");
    start(laugh_then_flip());
}

Task WispelRaceHandler::laugh_then_flip() {
    co_await wait(LAUGH_TO_FLIP_SECONDS);
    get_tree()->call_group("WispelSwitchBlocks", "on_wispel_hit");
}

void WispelRaceHandler::run_best_time_check() {
    const size_t idx = size_t(std::clamp(level_id, 0, LEVELS - 1));
    double& best = best_times[idx];
    // The second test is needed for the first run: against -1 no real time is lower or equal. So
    // -1 becomes 42.0, a later 45.0 is dropped and 40.0 is kept.
    if (SpeedrunHandler::timer <= best || best < 0) best = SpeedrunHandler::timer;
}

void WispelRaceHandler::player_win_race() {
    if (won_) return;  // one goal, one win
    won_ = true;
    // The stopwatch is stopped first because the best time and the score below both read `timer`.
    if (SpeedrunHandler* sh = SpeedrunHandler::get()) sh->run_finished();
    else SpeedrunHandler::timer_active = false;
    run_best_time_check();
    TimedWispelBlock::can_tick = false;
    auto* r = dynamic_cast<RaceWispel*>(rival());
    // Without a rival the target list is empty, which scores 0 colours unless the colour is Gold.
    const Array times = r ? r->time_needed : Array{};
    const int beaten = colours_beaten(SpeedrunHandler::timer, times, std::clamp(wispel_colour, 0, COLOURS - 1));
    const int idx = std::clamp(level_id, 0, LEVELS - 1);
    // A damaged record string is rebuilt to eight digits so the level's digit has a place.
    if (cleared_wispel_levels.size() != size_t(LEVELS)) cleared_wispel_levels.resize(size_t(LEVELS), '0');
    // A worse result never lowers the record: with digit 3 stored, beating two colours leaves 3.
    // The digit and best time are set before write_save() so that the save can include them.
    if (cleared_digit(idx) <= beaten) cleared_wispel_levels[size_t(idx)] = char('0' + beaten);
    Global* g = Global::get();
    if (SaveManager* sm = SaveManager::get(); sm && g) sm->write_save(g->current_campaign);
    if (r) r->flag_die();
    if (!g) return;
    const std::string& c = g->current_campaign;
    const int campaign = c == "KTR1" ? 0 : c == "KTRVX" ? 1 : c == "KTRQ" ? 2 : -1;
    if (campaign < 0) return;
    bool all = true, gold = true;
    for (int i = 0; i < LEVELS; ++i) {
        all = all && cleared_digit(i) > 0;
        gold = gold && cleared_digit(i) == 5;
    }
    // The offset 0, 1 or 2 relies on the achievement ids of each kind following one another in the
    // order KTR1, KTRVX, KTRQ. Eight fives satisfy both tests, so both achievements are unlocked.
    if (all) g->unlock_achievement(Global::KTR1_WISPEL + campaign);
    if (gold) g->unlock_achievement(Global::KTR1_GOLD_WISPEL + campaign);
}

}  // namespace kestrin
