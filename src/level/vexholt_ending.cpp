/*
 * Runs the ending as a level without play: enter_level() records the win and stops the clock,
 * _ready() sets the tune and fills in the spoken lines, and _process() polls for the press. The
 * scene's animation starts the two coroutines through the bound names. show_spudges() sets
 * can_exit, and _process() ignores the press before that; leave() then writes the save and picks
 * the next scene.
 */
#include "level/vexholt_ending.h"

#include <algorithm>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/save_manager.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/translation.h"
#include "engine/ui/label.h"
#include "frontend/credits_level.h"
#include "level/disco_level.h"
#include "level/level_end_common.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(VexholtEnding)

void VexholtEnding::bind(ClassBuilder<VexholtEnding>& b) {
    b.method("tally_score", &VexholtEnding::start_tally_score);
    b.method("show_spudges", &VexholtEnding::start_show_spudges);
}

VexholtEnding::VexholtEnding() { set_process(true); }

VexholtEnding::Exit VexholtEnding::ending_exit(const std::string& campaign, bool was_seen, int world, int mode) {
    // The campaign test comes first, so KTRNOX gets its results even on a repeat win or outside
    // campaign mode. Otherwise the credits need a first win, world 8 or lower and campaign mode
    // together: a first win in world 8 gives CREDITS, in world 9 TITLE_SCREEN.
    if (campaign == "KTRNOX") return DISCO_RESULTS;
    if (was_seen || world > 8 || mode != Global::CAMPAIGN) return TITLE_SCREEN;
    return CREDITS;
}

void VexholtEnding::enter_level() {
    Global* g = Global::get();
    if (!g) return;
    update_next_level_info();
    // The old flag must be read before the next line sets it, because leave() uses it to tell a
    // first win from a repeat.
    seen = g->game_beaten;
    g->game_beaten = true;
    g->can_time_tick = false;
    g->current_level = ObjectRef<Node>(this);
    if (world_id > 8) g->extra_worlds_win = true;
    update_theme();
    g->current_campaign = campaign;
}

void VexholtEnding::_ready() {
    Global* g = Global::get();
    if (AudioManager* audio = AudioManager::get()) audio->set_music_override(AudioManager::ENDING, ENDING_PRIORITY, false);
    if (g) g->can_time_tick = false;
    if (SaveManager* saves = SaveManager::get()) {
        // The mark is made in memory, ahead of the save that leave() writes. A negative index or a
        // list too short for it is skipped.
        const int idx = SaveManager::get_level_idx(9, 1);
        if (idx >= 0 && size_t(idx) < saves->visited_levels.size()) saves->visited_levels[size_t(idx)] = '1';
    }
    const std::string name = player_character_name();
    const bool heroine = g && g->get_player_characters()[0] == 3;
    const std::pair<const char*, const char*> lines[] = {
        {"Text2/Hero", heroine ? "CUTSCENE_VX_VELVINE_4F" : "CUTSCENE_VX_VELVINE_4"},
        {"Text2/Hurrah", "CUTSCENE_VX_VELVINE_3"},
        {"ThankYou", "CUTSCENE_CASTLE_VELVINE_1"},
    };
    for (const auto& [path, key] : lines)
        if (auto* label = get_node_as<Label>(NodePath(path))) {
            // Tables without the line keep the scene's own text.
            std::string text = tr(key);
            if (text == key) text = label->get_text();
            label->set_text(replace_placeholder(text, "PLAYER", name));
        }
}

void VexholtEnding::_process(double) {
    // A full crowd and a still meter for as long as the ending shows.
    if (Node* bg = get_node_or_null(NodePath("LevelBG"))) bg->set("combo_progress", 1.0);
    DiscoLevel::can_meter_tick = false;
    if (can_exit && Input::get().is_action_just_pressed("jump_0")) leave();
}

void VexholtEnding::leave() {
    Global* g = Global::get();
    if (!g) return;
    if (SaveManager* saves = SaveManager::get()) saves->write_save(g->current_campaign);
    switch (ending_exit(g->current_campaign, seen, world_id, g->current_game_mode)) {
        case DISCO_RESULTS:
            // Keeps further presses from calling leave() again while the results are open.
            can_exit = false;
            g->open_disco_results();
            break;
        case TITLE_SCREEN: g->transition_to_scene("Scenes/Levels/TitleScreen"); break;
        case CREDITS:
            CreditsLevel::go_to_title_screen = false;
            g->transition_to_scene("Scenes/Levels/Credits");
            break;
    }
}

void VexholtEnding::start_tally_score() { start(tally_score()); }
void VexholtEnding::start_show_spudges() { start(show_spudges()); }

Task VexholtEnding::tally_score() {
    Global* g = Global::get();
    if (!g) co_return;
    // Every life counts, also past the 99 the HUD can show.
    for (int64_t i = 0; i < g->lives; ++i) {
        if (AudioManager* audio = AudioManager::get()) audio->play_sfx("1_up");
        // The lives are counted but not lowered: three of them add 300000 points over 1.5 seconds,
        // and none adds nothing.
        g->score += LIFE_POINTS;
        co_await wait(LIFE_GAP);
    }
}

Task VexholtEnding::show_spudges() {
    std::vector<ObjectRef<Node>> spudges;
    if (Node* holder = get_node_or_null(NodePath("Spudges")))
        for (Node* c : holder->get_children()) spudges.emplace_back(c);
    // The gap precedes each attendant but the first, so four appear at 0, 0.7, 1.4 and 2.1 seconds
    // and leaving opens at 3.1. With no attendants, only the final second is waited.
    for (size_t i = 0; i < spudges.size(); ++i) {
        if (i > 0) co_await wait(SPUDGE_GAP);
        if (auto* item = dynamic_cast<CanvasItem*>(spudges[i].get())) {
            item->show();
            if (AudioManager* audio = AudioManager::get()) audio->play_sfx("coin", dynamic_cast<Node2D*>(item) ? static_cast<Node2D*>(item)->get_global_position() : Vector2());
        }
    }
    co_await wait(EXIT_DELAY);
    can_exit = true;
}

}  // namespace kestrin
