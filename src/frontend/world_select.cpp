/*
 * Opening the panel reads the run's world number, lays out the slots and starts a short coroutine
 * that gives a slot the focus and lets input in one frame later. From then on focus drives the
 * cursor: a slot's focus signal sets selected_world, and the frame step copies that into
 * Global::world_num, so the run's number follows the cursor before anything is confirmed.
 * Confirming hands the world to the owning level and signals; backing out restores the earlier
 * number a tick later. open_generation_ ties a pending start to its own opening, so closing or
 * reopening cancels it. Badges and icons are worked out once per opening, not while the panel is
 * up.
 */
#include "frontend/world_select.h"

#include <algorithm>
#include <vector>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/save_manager.h"
#include "engine/input/input.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/picker_art.h"
#include "frontend/selectable_rows.h"
#include "frontend/speedrun_handler.h"
#include "level/disco_level.h"
#include "level/level.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(WorldSelect)

void WorldSelect::bind(ClassBuilder<WorldSelect>& b) {
    b.property("has_speedrun_stuff", &WorldSelect::has_speedrun_stuff);
    b.property("has_challenge_stuff", &WorldSelect::has_challenge_stuff);
    b.property("has_disco_stuff", &WorldSelect::has_disco_stuff);
    b.property("world_offset", &WorldSelect::world_offset);
    b.property("selected_world", &WorldSelect::selected_world);
    b.property("active", &WorldSelect::active);
    b.property("starting_value", &WorldSelect::starting_value);
    b.signal("world_selected", &WorldSelect::world_selected);
    b.signal("cancelled", &WorldSelect::cancelled);
    b.method("open", &WorldSelect::open);
    b.method("close", &WorldSelect::close);
    b.method("slot_focused", &WorldSelect::slot_focused, {0});
}

WorldSelect::WorldSelect() { set_process(true); }

// ---------------------------------------------------------------------------------------------
// Rules

Rect2 WorldSelect::THEME_RECTS(const std::string& theme) {
    // Cells of the theme icon sheets, five per row, in the order the sheets are drawn.
    static const char* const order[] = {"Overworld", "Underground", "Desert", "Snow",     "Jungle",
                                        "Beach",     "Garden",      "Mountain", "Skyland", "Autumn",
                                        "Pipeland",  "Space",       "Volcano",  "Castle",  "Mystery"};
    constexpr int count = int(sizeof order / sizeof order[0]);
    // Starts on the last cell, so an unknown theme falls back to "Mystery".
    int at = count - 1;
    for (int i = 0; i < count; ++i)
        if (theme == order[i]) at = i;
    // Column is the remainder by five, row the quotient: "Jungle" at 4 gives (128, 0), "Beach" at
    // 5 gives (0, 32) and "Mystery" at 14 gives (128, 64).
    return Rect2(32.0 * (at % 5), 32.0 * (at / 5), 32, 32);
}

bool WorldSelect::world_open(const std::string& four_flags, int slot_index, bool debug) {
    // One flag other than '0' is enough: "0010" opens the world, "0000" leaves it locked. The slot
    // test does not look at world_offset, so with an offset of 8 the first slot, world 9, is open
    // as well.
    return debug || slot_index == 0 || four_flags.find_first_not_of('0') != std::string::npos;
}

std::string WorldSelect::world_flags(int world) {
    std::string flags = "0000";
    SaveManager* sm = SaveManager::get();
    if (!sm) return flags;
    for (int l = 0; l < 4; ++l) {
        int idx = SaveManager::get_level_idx(world, l + 1);
        // An index outside the save's string keeps the '0' set above, so a short string reads as
        // not visited.
        if (idx >= 0 && size_t(idx) < sm->visited_levels.size()) flags[size_t(l)] = sm->visited_levels[size_t(idx)];
    }
    return flags;
}

int WorldSelect::world_medal(const std::string& campaign, int world) {
    // Starting from the best medal makes the minimum work: medals 2, 1, 2, 0 give 0, and a single
    // level without a medal (-1) pulls the whole world to -1.
    int lowest = SpeedrunHandler::GOLD;
    for (int l = 1; l <= 4; ++l) lowest = std::min(lowest, int(SpeedrunHandler::level_medal(campaign, world, l)));
    return lowest;
}

int WorldSelect::world_rank(int world) {
    // Here 0 means that no ranked level has been found yet, so the first one sets the value and
    // later ones can only lower it. Unlike in world_medal, levels without a rank are skipped:
    // ranks 5, none, 3, 6 give 3.
    int lowest = 0;
    for (int l = 1; l <= 4; ++l) {
        int idx = SaveManager::get_level_idx(world, l);
        if (idx < 0 || size_t(idx) >= DiscoLevel::level_ranks.size()) continue;
        const std::string letter(1, DiscoLevel::level_ranks[size_t(idx)]);
        const auto& ids = DiscoLevel::RANK_IDs;
        auto it = std::find(ids.begin(), ids.end(), letter);
        if (it == ids.end()) continue;  // "Z": not ranked yet
        int rank = int(it - ids.begin()) + 1;
        lowest = lowest == 0 ? rank : std::min(lowest, rank);
    }
    return lowest;
}

// ---------------------------------------------------------------------------------------------
// Opening and layout

Control* WorldSelect::slot(int index) const {
    // Gives null for an index out of range and for a node that is absent, so callers test the
    // result. Indices count from 0 while the nodes are named from Slot1.
    if (index < 0 || index >= SLOT_COUNT) return nullptr;
    Node* slots = get_node_or_null(NodePath("Slots"));
    return slots ? dynamic_cast<Control*>(slots->get_node_or_null(NodePath("Slot" + std::to_string(index + 1)))) : nullptr;
}

void WorldSelect::_ready() {
    // The lambda captures i by value, so each slot reports its own index.
    for (int i = 0; i < SLOT_COUNT; ++i)
        if (Control* s = slot(i)) s->focus_entered.connect(this, [this, i] { slot_focused(i); });
    picker_art::start_particles_later(this);
}

bool WorldSelect::extra_row_shown() const {
    // Decides on slots 9 to 13 of the unshifted panel. Every condition must hold, and debug mode
    // stands in only for the beaten game, not for the campaign or the mode.
    Global* g = Global::get();
    return g && world_offset == 0 && g->current_campaign == "KTRVX" && g->current_game_mode == Global::CAMPAIGN &&
           (g->game_beaten || g->debug_mode);
}

void WorldSelect::open() {
    Global* g = Global::get();
    if (!g) return;
    // Set only while it is -1, and confirming a world does not clear it, so a cancel after several
    // openings still returns to the number from before the first.
    if (starting_value == -1) starting_value = g->world_num;
    // From a number counted from 1 to a slot counted from 0: world 10 with an offset of 8 is slot
    // 1. World 3 with that offset gives -6, which start_input has to correct.
    selected_world = g->world_num - 1 - world_offset;
    // Practice is a marathon mode too and is kept as it is.
    if (has_speedrun_stuff && g->current_game_mode != Global::MARATHON &&
        g->current_game_mode != Global::MARATHON_PRACTICE)
        g->current_game_mode = Global::MARATHON;
    layout();
    show();
    start(start_input(++open_generation_));
}

Task WorldSelect::start_input(int generation) {
    // active stays false through this frame, so a ui_accept pressed in the frame of the opening is
    // not taken as a choice.
    co_await next_frame();
    if (generation != open_generation_ || !is_visible()) co_return;
    Global* g = Global::get();
    // Outside the plain campaign mode the extra row is hidden, so a run in world 11 with no offset
    // starts on slot 7 instead of 10.
    if (g && g->current_game_mode != Global::CAMPAIGN) selected_world = std::clamp(selected_world, 0, 7);
    // A world beyond the shown row (a save past the extra worlds) starts on the first slot.
    Control* target = slot(selected_world);
    if (!target || !target->is_visible()) selected_world = 0, target = slot(0);
    if (target) target->grab_focus();
    picker_art::highlight_slot(get_node_or_null(NodePath("Slots")), selected_world);
    // Comes last because _process writes world_num from selected_world as soon as this is set; any
    // earlier and an uncorrected slot could reach the run.
    active = true;
}

void WorldSelect::close() {
    // Makes a start_input that is still waiting give up, so a panel closed within its first frame
    // does not become active afterwards.
    ++open_generation_;
    active = false;
    // Only focus held inside this panel is released; a control elsewhere keeps its own.
    if (Control* focused = Control::get_focus_owner(this); focused && is_ancestor_of(focused)) focused->release_focus();
    hide();
}

void WorldSelect::layout() {
    Global* g = Global::get();
    if (!g) return;
    const std::string& campaign = g->current_campaign;
    const int world_count = Level::get_world_count();
    const bool extra = extra_row_shown();

    std::vector<int> shown;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        Control* s = slot(i);
        if (!s) continue;
        const int w = i + world_offset;
        // The main row holds worlds 1 to 8; the extra worlds only where the campaign has them.
        bool visible = (i < 8 || extra) && w < world_count;
        s->set_visible(visible);
        if (visible) shown.push_back(i);
    }
    // Focus runs around the row of shown slots.
    for (size_t k = 0; k < shown.size(); ++k) {
        Control* s = slot(shown[k]);
        // Adding the size before subtracting 1 keeps the unsigned index from wrapping below zero.
        // With eight slots shown, the left neighbour of slot 0 is slot 7, and a lone slot is its
        // own neighbour.
        Control* left = slot(shown[(k + shown.size() - 1) % shown.size()]);
        Control* right = slot(shown[(k + 1) % shown.size()]);
        s->focus_neighbor_left = s->get_path_to(left);
        s->focus_neighbor_right = s->get_path_to(right);
    }

    const auto& themes = Global::LEVEL_THEMES(campaign);
    for (int i : shown) {
        Control* s = slot(i);
        const int w = i + world_offset;
        const std::string flags = world_flags(w + 1);
        const bool visited = world_open(flags, i, g->debug_mode);
        // A locked world shows the "Mystery" icon in place of its theme. The size test covers a
        // theme list shorter than the world count.
        const std::string theme = !visited ? "Mystery" : size_t(w) < themes.size() ? themes[size_t(w)] : "";
        const bool night = campaign == "KTRNOX" || (i >= 4 && i <= 7);
        picker_art::set_region(s->find_child("Icon", true, false), night ? NIGHT_ICONS : DAY_ICONS, THEME_RECTS(theme));

        if (auto* number = dynamic_cast<Control*>(s->find_child("Number", true, false))) {
            number->set_position({number->get_position().x, has_challenge_stuff ? 10.0 : 17.0});
            // The world picks the column and the theme the row, so world 3 (w = 2) starts at x =
            // 24.
            picker_art::set_region(number, picker_art::NUMBER_STRIP, Rect2(w * 12, 12 * picker_art::number_row(theme), 12, 12));
        }

        Node* coins = s->find_child("RedCoins", true, false);
        Node* egg = s->find_child("Egg", true, false);
        Node* score = s->find_child("Score", true, false);
        for (Node* n : {coins, egg, score})
            if (n) n->set("visible", has_challenge_stuff);
        if (has_challenge_stuff) {
            // The extra worlds start as not complete, and the loop's own w < 8 test keeps them
            // from indexing the record tables.
            bool all_coins = w < 8, all_eggs = w < 8, all_scores = w < 8;
            const auto& targets = ChallengeModeHandler::CHALLENGE_TARGETS(campaign);
            for (int l = 0; l < 4 && w < 8; ++l) {
                // The low five bits are the red coins and the next one is the egg: 63 counts for
                // both, 31 for the coins alone, and 47 for the egg alone because one coin bit is
                // clear.
                auto mask = int64_t(ChallengeModeHandler::red_coins_collected[size_t(w)][size_t(l)]);
                all_coins = all_coins && (mask & 31) == 31;
                all_eggs = all_eggs && (mask & 32);
                // Without targets no score counts as reached; the empty test must stay ahead of
                // the indexing.
                all_scores = all_scores && !targets.empty() &&
                             ChallengeModeHandler::top_challenge_scores[size_t(w)][size_t(l)] >= targets[size_t(w)][size_t(l)];
            }
            picker_art::show_child(coins, "Full", all_coins);
            picker_art::show_child(egg, "Full", all_eggs);
            picker_art::show_child(score, "Full", all_scores);
            if (egg)
                picker_art::set_region(egg->find_child("Full", false, false), picker_art::BADGES,
                                       Rect2(10 * (w % 4), 0, 10, 10));
        }

        Node* medal = s->find_child("Medal", true, false);
        if (medal) medal->set("visible", has_speedrun_stuff || has_disco_stuff);
        Node* full = medal ? medal->find_child("Full", false, false) : nullptr;
        // Medals win over ranks when both flags are set.
        if (medal && has_speedrun_stuff) {
            int value = world_medal(campaign, w + 1);
            if (full) full->set("visible", value >= 0);
            // Medal cells start at x = 10 in their row: bronze (0) at 10, gold (2) at 30.
            if (value >= 0) picker_art::set_region(full, picker_art::BADGES, Rect2(10 + 10 * value, 10, 10, 10));
            picker_art::show_child(medal, "SParticles", false);
            picker_art::show_child(medal, "PParticles", false);
        } else if (medal && has_disco_stuff) {
            int rank = world_rank(w + 1);
            if (full) full->set("visible", rank > 0);
            // Ranks already count from 1, so no extra 10 is added: rank 1 sits at x = 10 and rank
            // 7 at 70.
            if (rank > 0) picker_art::set_region(full, picker_art::BADGES, Rect2(10 * rank, 20, 10, 10));
            picker_art::show_child(medal, "SParticles", rank == 6);
            picker_art::show_child(medal, "PParticles", rank == 7);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Input

void WorldSelect::slot_focused(int index) {
    // Locked worlds can take the cursor too; the refusal comes on accept in _process.
    selected_world = index;
    picker_art::highlight_slot(get_node_or_null(NodePath("Slots")), index);
    play_menu_move();
}

void WorldSelect::_process(double) {
    if (!active) return;
    Global* g = Global::get();
    if (!g) return;
    // Runs every active frame, which is why backing out needs restore_world.
    g->world_num = selected_world + 1 + world_offset;
    Input& in = Input::get();
    if (in.is_action_just_pressed("ui_accept")) {
        const int world = selected_world + world_offset + 1;
        if (!world_open(world_flags(world), selected_world, g->debug_mode)) {
            if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("bump");
            // The panel stays active after a refusal, so another world can be tried at once.
            return;
        }
        // The level and the run both hold the world before the signal goes out, so its handlers
        // can read the new number.
        if (auto* owner = dynamic_cast<Level*>(get_owner())) owner->world_id = world;
        g->world_num = world;
        world_selected.emit();
        close();
    } else if (in.is_action_just_pressed("ui_back")) {
        // Closing first stops _process from writing the cursor's world over the number that
        // restore_world puts back.
        close();
        cancelled.emit();
        start(restore_world());
    }
}

Task WorldSelect::restore_world() {
    co_await next_tick();
    Global* g = Global::get();
    if (!g) co_return;
    if (starting_value != -1) g->world_num = starting_value;
    starting_value = -1;
    // At least 1, because std::clamp needs an upper bound no lower than the lower one. A stored
    // world 12 in a campaign of eight comes back as 8.
    const int count = std::max(1, Level::get_world_count());
    g->world_num = std::clamp(g->world_num, 1, count);
    if (auto* owner = dynamic_cast<Level*>(get_owner())) owner->world_id = std::clamp(owner->world_id, 1, count);
}

}  // namespace kestrin
