/*
 * Scores a campaign by combos and ranks, shows the results and moves a background to the beat.
 * Other code raises the class-level combo; _physics_process notices the rise, refills and drains
 * the meter, cashes in a lost combo and updates the live rank. At the level's end finish_level
 * banks the combo, freezes the meter, waits for the score tally and then writes the best score and
 * rank, which the results panel also reads. The combo state outlives the level scene, so a fresh
 * run has to go through reset_values.
 */
#include "level/disco_level.h"

#include <algorithm>
#include <cmath>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/save_manager.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/io/translation.h"
#include "engine/render/sprite2d.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "frontend/challenge_mode_handler.h"
#include "level/game_hud.h"
#include "level/level.h"
#include "level/level_transition.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(DiscoLevel)
ENG_REGISTER(DiscoResults)
ENG_REGISTER(DiscoBg)

namespace {

// Turns a rank into a number that can be compared: F gives 0, B gives 3 and P gives 6. An empty or
// unknown rank gives -1.
int rank_position(const std::string& rank) {
    const std::string order = DiscoLevel::RANKS;
    size_t i = rank.empty() ? std::string::npos : order.find(rank[0]);
    return i == std::string::npos ? -1 : int(i);
}

void play(const std::string& sfx) {
    if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx(sfx);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scoring

void DiscoLevel::bind(ClassBuilder<DiscoLevel>& b) {
    b.property("combo_meter_rate", &DiscoLevel::combo_meter_rate);
    b.property("max_combo", &DiscoLevel::max_combo);
    b.method("level_finished", &DiscoLevel::level_finished);
}

DiscoLevel::DiscoLevel() { set_physics_process(true); }

void DiscoLevel::reset_values() {
    Global* g = Global::get();
    combo_amount = 0;
    // Cleared together with the combo, or the first new steps would not count as a rise and would
    // not refill the meter.
    last_combo_ = 0;
    combo_meter = 0;
    first_load = false;
    if (g && g->current_campaign == "KTRNOX") g->score = 0;
    combo_breaks = 0;
    current_rank = "F";
    if (g) g->player_power_states = "0000";
}

std::string DiscoLevel::rank_for(double projection, double s_rank_score) {
    std::string rank = "F";
    // Later matches overwrite earlier ones, so the table must stay in rising order. Against 45000,
    // a projection of 30000 passes 27000 for B but misses 36000 for A. A negative projection stays
    // at F.
    for (const auto& [fraction, letter] : RANK_AMOUNTS)
        if (projection >= s_rank_score * fraction) rank = letter;
    return rank;
}

int DiscoLevel::current_s_rank_score() {
    Global* g = Global::get();
    if (!g || g->world_num < 1 || g->world_num > 8 || g->level_num < 1 || g->level_num > 4) return 0;
    return S_RANK_SCORES[size_t(g->world_num - 1)][size_t(g->level_num - 1)];
}

std::string DiscoLevel::live_rank() {
    Global* g = Global::get();
    // Score 20000, time 200 and combo 10 project 20000 + 10000 + 5000 = 35000, a B against 45000.
    const double projection = (g ? double(g->score) + double(g->time) * 50 : 0.0) + combo_amount * COMBO_STEP_POINTS;
    std::string rank = rank_for(projection, current_s_rank_score());
    if (rank == "S" && combo_breaks == 0 && combo_amount >= 1) rank = "P";
    return rank;
}

void DiscoLevel::_ready() {
    active = true;
    Global* g = Global::get();
    // Has to come before reset_values, which clears the score in this campaign alone.
    if (g) g->current_campaign = "KTRNOX";
    if (Node* level = get_parent()) {
        if (Node* flag = level->find_child("EndFlagpole", true, false); flag && flag->has_signal("player_reached"))
            flag->connect("player_reached", this, "level_finished");
        if (Node* bridge = level->find_child("CastleBridge", true, false); bridge && bridge->has_signal("victory_begin"))
            bridge->connect("victory_begin", this, "level_finished");
    }
    can_meter_tick = true;
    // With first_load off, the combo, breaks and rank carry over from the scene before. The
    // assignment to last_combo_ below keeps a carried combo from passing for a rise.
    if (first_load) {
        max_combo_amount = max_combo;
        reset_values();
        first_load = false;
    }
    last_combo_ = combo_amount;
    in_disco_level = true;
}

void DiscoLevel::_exit_tree() {
    if (Global* g = Global::get()) g->tallying_score = false;
    if (AudioManager* audio = AudioManager::get()) audio->kill_sfx("score");
}

void DiscoLevel::_physics_process(double delta) {
    if (!active) return;
    // Any increase of the combo, wherever it came from, refills the meter.
    if (combo_amount > last_combo_) combo_meter = 100;
    last_combo_ = combo_amount;
    if (can_meter_tick) combo_meter = std::clamp(combo_meter - METER_DRAIN * combo_meter_rate * delta, 0.0, 100.0);
    if (combo_meter <= 0 && combo_amount > 0) {
        if (combo_amount > 2 || current_rank == "S" || current_rank == "P") play("combo_lost");
        // The count is handed over before it is cleared. Its points arrive later, so the
        // projection first falls by 500 a step and climbs back while the cash-in runs.
        start(give_points(combo_amount));
        combo_amount = 0;
        last_combo_ = 0;
        combo_breaks += 1;
    }
    update_rank();
}

void DiscoLevel::update_rank() {
    const std::string rank = live_rank();
    const int before = rank_position(current_rank), after = rank_position(rank);
    // An empty current_rank gives -1 for before, so the first rank is taken without a sound. A
    // climb to a rank below S is also silent when no combo is open.
    if (after > before && before >= 0) {
        if (rank == "S" || rank == "P")
            play("rank_up_2");
        else if (combo_amount > 0)
            play("rank_up_1");
    } else if (after < before) {
        play("rank_down");
    }
    current_rank = rank;
}

Task DiscoLevel::give_points(int n) {
    co_await wait(0.5);
    Global* g = Global::get();
    // Four ticks of 125 make up the 500 points of one step: n = 3 runs 12 ticks and adds 1500.
    // Global is fetched again on each tick, because it may be gone after a wait.
    for (int i = 0; i < n * 4; ++i) {
        if ((g = Global::get())) g->score += CASH_IN_TICK_POINTS;
        play("score");
        co_await next_tick();
    }
    play("score_end");
    if (AudioManager* audio = AudioManager::get()) audio->kill_sfx("score");
}

void DiscoLevel::level_finished() { start(finish_level()); }

Task DiscoLevel::finish_level() {
    Global* g = Global::get();
    if (g && !(g->world_num == 8 && g->level_num == 4))
        if (SaveManager* saves = SaveManager::get()) {
            // Zero-based index of the level after this one: 2-4 gives 1 * 4 + 3 + 1 = 8, which is
            // 3-1. Nothing follows 8-4, so it is left out above.
            const int next = (g->world_num - 1) * 4 + (g->level_num - 1) + 1;
            if (next >= 0 && size_t(next) < saves->visited_levels.size()) saves->visited_levels[size_t(next)] = '1';
        }
    // The combo is banked but kept: it still counts in the projection and keeps a P possible.
    if (g) g->score += int64_t(combo_amount) * COMBO_STEP_POINTS;
    combo_meter = 100;
    update_rank();
    // With the meter frozen the combo cannot run out during the tally; a break would cash in steps
    // that are already banked and rule out a P. The rank itself keeps following the score until
    // active goes off.
    can_meter_tick = false;
    if (g) co_await signal_of(g->score_tally_finished);
    active = false;
    write_final_rank();
}

void DiscoLevel::write_final_rank() {
    Global* g = Global::get();
    if (!g) return;
    const int w = g->world_num - 1, l = g->level_num - 1;
    if (w >= 0 && w < 8 && l >= 0 && l < 4) {
        double& best = ChallengeModeHandler::top_challenge_scores[size_t(w)][size_t(l)];
        best = std::max(best, double(g->score));
        const size_t index = size_t(w * 4 + l);
        // A string shorter than 32 is padded so that the index fits. Z does not occur in order, so
        // find returns npos and any known rank replaces it; otherwise the new rank must be higher.
        if (level_ranks.size() < 32) level_ranks.resize(32, 'Z');
        const std::string order = "FDCBASP";
        const size_t stored = order.find(level_ranks[index]);
        const int now = rank_position(current_rank);
        if (now >= 0 && (stored == std::string::npos || size_t(now) > stored)) level_ranks[index] = order[size_t(now)];
    }
    check_for_p_rank_achievement();
    if (SaveManager* saves = SaveManager::get()) saves->write_save("KTRNOX");
}

void DiscoLevel::check_for_p_rank_achievement() {
    // The size test comes first, because the range below needs 32 letters to exist. A single level
    // without a P holds the achievement back.
    if (level_ranks.size() >= 32 && std::all_of(level_ranks.begin(), level_ranks.begin() + 32, [](char c) { return c == 'P'; }))
        if (Global* g = Global::get()) g->unlock_achievement(Global::NOX_PRANK);
}

// ---------------------------------------------------------------------------------------------
// Results panel

void DiscoResults::bind(ClassBuilder<DiscoResults>& b) {
    b.property("selected_index", &DiscoResults::selected_index);
    b.method("open", &DiscoResults::open);
    b.method("close", &DiscoResults::close);
    b.method("set_focus", &DiscoResults::set_focus);
    b.method("set_index", &DiscoResults::set_index);
    b.method("continue_to_next_level", &DiscoResults::continue_to_next_level);
    b.method("restart_level", &DiscoResults::restart_level);
    b.method("go_to_menu", &DiscoResults::go_to_menu);
}

void DiscoResults::open() {
    Global* g = Global::get();
    const std::string rank = DiscoLevel::current_rank.empty() ? "F" : DiscoLevel::current_rank;
    const auto it = std::find(DiscoLevel::RANK_IDs.begin(), DiscoLevel::RANK_IDs.end(), rank);
    // The position picks both the medal and the message, so RANK_IDs and RANK_MESSAGES must keep
    // the same order. The medal picture skips its first 16 pixels: F starts at 16 and P at 112.
    const int position = it == DiscoLevel::RANK_IDs.end() ? 0 : int(it - DiscoLevel::RANK_IDs.begin());
    if (auto* score = dynamic_cast<Label*>(find_child("Score", true, false)))
        score->set_text(std::to_string(g ? g->score : 0));
    if (auto* medal = dynamic_cast<Sprite2D*>(find_child("Medal", true, false))) {
        medal->region_enabled = true;
        medal->region_rect = Rect2(16.0 * (position + 1), 0, 16, 16);
        medal->queue_redraw();
    }
    if (auto* message = dynamic_cast<Label*>(find_child("RankMessage", true, false))) {
        message->set_text(tr(RANK_MESSAGES[size_t(position)]));
        const auto& colours = GameHUD::RANK_COLOURS();
        if (auto c = colours.find(rank); c != colours.end()) message->add_theme_color_override("font_color", c->second);
    }
    show();
    set_focus(true);
    start(focus_later());
}

Task DiscoResults::focus_later() {
    co_await next_tick();
    // set_index stores any number unchecked, so the range is enforced here: 9 focuses ReturnMenu,
    // the last button.
    const int i = std::clamp(selected_index, 0, int(BUTTONS.size()) - 1);
    if (auto* button = dynamic_cast<Control*>(find_child(BUTTONS[size_t(i)], true, false))) button->grab_focus();
}

void DiscoResults::close() {
    hide();
    set_focus(false);
}

// open and close pair this with show and hide, so that the buttons of a closed panel cannot take
// the focus.
void DiscoResults::set_focus(bool enabled) {
    for (const char* name : BUTTONS)
        if (auto* button = dynamic_cast<Control*>(find_child(name, true, false)))
            button->focus_mode = enabled ? FocusMode::ALL : FocusMode::NONE;
}

void DiscoResults::set_index(int index) { selected_index = index; }

void DiscoResults::continue_to_next_level() {
    Global* g = Global::get();
    if (g && g->world_num == 8 && g->level_num == 4) return go_to_menu();
    if (Level* level = Level::current()) level->transition_to_next_level();
    if (g) g->disco_level_continued.emit();
    close();
}

void DiscoResults::restart_level() {
    Global* g = Global::get();
    LevelTransition::level_to_transition_to = Level::get_scene_string(g ? g->world_num : 1, g ? g->level_num : 1);
    if (g) g->reset_values();
    // Called directly because _ready resets the combo state just while first_load is set, which is
    // no longer so on a retry.
    DiscoLevel::reset_values();
    if (g) g->transition_to_scene("Scenes/Levels/LevelTransition");
    close();
}

void DiscoResults::go_to_menu() {
    if (Global* g = Global::get()) g->transition_to_scene("Scenes/Levels/TitleScreen");
    close();
}

// ---------------------------------------------------------------------------------------------
// Background layer

void DiscoBg::bind(ClassBuilder<DiscoBg>& b) {
    b.property("level", &DiscoBg::level, PropertyHint::RANGE, "0,1");
    b.property("level_bpm", &DiscoBg::level_bpm);
    b.method("on_beat", &DiscoBg::on_beat);
}

DiscoBg::DiscoBg() { set_physics_process(true); }

void DiscoBg::_ready() {
    modulate.a = 0;
    if (AudioManager* audio = AudioManager::get()) audio->music_beat.connect(this, [this](int64_t beat) { on_beat(int(beat)); });
    on_beat(0);
}

// Throws the picture to -160 within 0.05 s, after which _physics_process lets it drift back toward
// -64. Beats 0, 4, 8 and so on sound at double pitch.
void DiscoBg::on_beat(int beat) {
    if (auto* picture = get_node_as<Node2D>(NodePath("Sprite"))) {
        Ref<Tween> t = create_tween();
        t->tween_property(picture, "position:y", -160.0, 0.05).set_trans(TransitionType::CUBIC);
    }
    if (auto* sound = get_node_as<Node>(NodePath("Beat")); sound && sound->has_method("play")) {
        sound->set("pitch_scale", beat % 4 == 0 ? 2.0 : 1.0);
        sound->call("play");
    }
}

void DiscoBg::_physics_process(double delta) {
    // Offset and alpha close 5 * delta of their gap per tick, a twelfth at 60 ticks a second.
    // Level 1 settles at offset 0 and full alpha, level 0.5 at offset 64 and half alpha.
    scroll_offset.y += (128 * (1 - level) - scroll_offset.y) * 5 * delta;
    modulate.a += float((level - modulate.a) * 5 * delta);
    if (auto* picture = get_node_as<Node2D>(NodePath("Sprite"))) {
        Vector2 p = picture->get_position();
        const double step = level_bpm / 10 * delta;
        // Moves toward -64 from either side, and the min and max stop it there without
        // overshooting. A level_bpm of 120 gives 12 pixels a second.
        p.y = p.y < -64 ? std::min(-64.0, p.y + step) : std::max(-64.0, p.y - step);
        picture->set_position(p);
    }
}

}  // namespace kestrin
