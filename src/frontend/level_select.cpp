/*
 * Draws four level slots for the current world and turns focus and confirm or back presses into a
 * chosen level. open reads the icon document, lays out the slots, fills the marathon and challenge
 * boxes and then lets input in after a short delay. From there focus changes drive slot_selected,
 * while _process writes the cursor's level into Global each frame until a choice or a cancel
 * closes the picker. Because of that writing, starting_value keeps the level held before opening,
 * and restore_level puts it back after a cancel.
 */
#include "frontend/level_select.h"

#include <algorithm>
#include <cstdio>

#include "core/global.h"
#include "core/save_manager.h"
#include "engine/io/translation.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/ui/label.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/picker_art.h"
#include "frontend/selectable_rows.h"
#include "frontend/speedrun_handler.h"
#include "core/audio_manager.h"
#include "level/disco_level.h"
#include "level/level.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(LevelSelect)

void LevelSelect::bind(ClassBuilder<LevelSelect>& b) {
    b.property("has_speedrun_stuff", &LevelSelect::has_speedrun_stuff);
    b.property("has_challenge_stuff", &LevelSelect::has_challenge_stuff);
    b.property("selected_level", &LevelSelect::selected_level);
    b.property("active", &LevelSelect::active);
    b.property("starting_value", &LevelSelect::starting_value);
    b.property("visited_levels", &LevelSelect::visited_levels);
    b.property("icon_size", &LevelSelect::icon_size);
    b.property("level_icons", &LevelSelect::level_icons);
    b.signal("level_selected", &LevelSelect::level_selected);
    b.signal("cancelled", &LevelSelect::cancelled);
    b.method("open", &LevelSelect::open);
    b.method("close", &LevelSelect::close);
    b.method("slot_selected", &LevelSelect::slot_selected, {0});
}

LevelSelect::LevelSelect() {
    set_process(true);
    // The built-in table is loaded first, so a document's icon_data has a full table to be merged
    // into.
    level_icons = LEVEL_ICONS();
}

// ---------------------------------------------------------------------------------------------
// Tables and rules

namespace {
using Cells = std::vector<std::array<std::array<int, 2>, 4>>;

// [column, row] per level; rows of the sheets are level kinds (0 open ground, 1 underground,
// 2 heights, 3 water, 4 castle, 5 snow, 6 desert, 7 sky and space), columns their variants.
const Cells KTR1_CELLS = {{{{{0, 0}}, {{0, 4}}, {{1, 0}}, {{1, 4}}}}, {{{{2, 0}}, {{0, 3}}, {{1, 2}}, {{2, 4}}}},
                          {{{{0, 5}}, {{1, 5}}, {{2, 2}}, {{3, 4}}}}, {{{{3, 0}}, {{0, 1}}, {{3, 2}}, {{4, 4}}}},
                          {{{{0, 6}}, {{1, 6}}, {{2, 6}}, {{1, 4}}}}, {{{{2, 5}}, {{3, 5}}, {{4, 2}}, {{2, 4}}}},
                          {{{{4, 0}}, {{1, 3}}, {{0, 2}}, {{3, 4}}}}, {{{{0, 1}}, {{0, 3}}, {{2, 0}}, {{1, 6}}}}};
// Thirteen worlds here, eight in each of the other three tables. World 9 level 2 is {3, 6}: column
// 3, row 6.
const Cells KTRVX_CELLS = {{{{{0, 0}}, {{1, 1}}, {{1, 0}}, {{1, 4}}}}, {{{{0, 6}}, {{2, 3}}, {{1, 2}}, {{2, 4}}}},
                           {{{{0, 5}}, {{1, 5}}, {{2, 2}}, {{3, 4}}}}, {{{{3, 0}}, {{2, 1}}, {{3, 2}}, {{4, 4}}}},
                           {{{{1, 6}}, {{3, 6}}, {{4, 6}}, {{0, 4}}}}, {{{{2, 5}}, {{4, 5}}, {{4, 2}}, {{2, 4}}}},
                           {{{{4, 0}}, {{3, 3}}, {{0, 2}}, {{3, 4}}}}, {{{{0, 1}}, {{4, 3}}, {{2, 0}}, {{1, 6}}}},
                           {{{{0, 0}}, {{3, 6}}, {{3, 7}}, {{4, 4}}}}, {{{{0, 7}}, {{1, 7}}, {{3, 1}}, {{0, 4}}}},
                           {{{{4, 1}}, {{4, 7}}, {{2, 2}}, {{1, 4}}}}, {{{{2, 7}}, {{3, 7}}, {{0, 2}}, {{2, 4}}}},
                           {{{{2, 6}}, {{2, 6}}, {{2, 7}}, {{1, 7}}}}};
const Cells KTRQ_CELLS = {{{{{1, 0}}, {{1, 1}}, {{0, 2}}, {{1, 4}}}}, {{{{2, 0}}, {{0, 3}}, {{1, 2}}, {{2, 4}}}},
                          {{{{3, 0}}, {{1, 2}}, {{1, 0}}, {{1, 4}}}}, {{{{0, 5}}, {{2, 1}}, {{3, 2}}, {{4, 4}}}},
                          {{{{0, 6}}, {{2, 3}}, {{2, 6}}, {{0, 4}}}}, {{{{1, 5}}, {{3, 5}}, {{4, 2}}, {{2, 4}}}},
                          {{{{4, 0}}, {{3, 3}}, {{0, 7}}, {{3, 4}}}}, {{{{0, 1}}, {{4, 3}}, {{2, 0}}, {{1, 6}}}}};
const Cells KTRNOX_CELLS = {{{{{0, 0}}, {{0, 4}}, {{1, 0}}, {{1, 4}}}}, {{{{2, 0}}, {{0, 1}}, {{1, 2}}, {{2, 4}}}},
                            {{{{0, 6}}, {{1, 3}}, {{2, 2}}, {{3, 4}}}}, {{{{3, 0}}, {{1, 1}}, {{0, 5}}, {{4, 4}}}},
                            {{{{1, 6}}, {{2, 3}}, {{3, 2}}, {{0, 4}}}}, {{{{2, 5}}, {{2, 1}}, {{4, 2}}, {{2, 4}}}},
                            {{{{4, 0}}, {{3, 3}}, {{0, 7}}, {{3, 4}}}}, {{{{0, 1}}, {{4, 3}}, {{2, 0}}, {{1, 6}}}}};

// Picks the night or the day sheet. KTRVX is dark in worlds 5 to 9 and light again from 10, KTRNOX
// is dark throughout, and any other campaign is dark from world 5 on.
bool night_world(const std::string& campaign, int world) {
    if (campaign == "KTRNOX") return true;
    if (campaign == "KTRVX") return world >= 5 && world <= 9;
    return world >= 5;
}

// Builds the nested arrays that icon_cell reads: world, then level, then a pair of sheet name and
// [column, row]. KTR1 world 5 level 1 becomes ["night", [0, 6]]. The index w starts at 0 while
// night_world counts worlds from 1, hence the added 1.
Array rows_of(const std::string& campaign, const Cells& cells) {
    Array rows;
    for (size_t w = 0; w < cells.size(); ++w) {
        Array row;
        for (const auto& c : cells[w])
            row.push_back(Array{night_world(campaign, int(w) + 1) ? "night" : "day", Array{c[0], c[1]}});
        rows.push_back(row);
    }
    return rows;
}
}  // namespace

Dictionary LevelSelect::LEVEL_ICONS() {
    return Dictionary{{"KTR1", rows_of("KTR1", KTR1_CELLS)},
                      {"KTRVX", rows_of("KTRVX", KTRVX_CELLS)},
                      {"KTRQ", rows_of("KTRQ", KTRQ_CELLS)},
                      {"KTRNOX", rows_of("KTRNOX", KTRNOX_CELLS)}};
}

// Expects a level index from 0 and one character per level, where anything but '0' means visited.
// With "1010", index 2 is open and index 1 is not. Index 0 is open whatever the string holds; a
// negative index or one past the end is closed unless debug is set.
bool LevelSelect::level_open(const std::string& visited, int level_index, bool debug) {
    if (debug || level_index == 0) return true;
    return level_index > 0 && size_t(level_index) < visited.size() && visited[size_t(level_index)] != '0';
}

// Gives the medals in the order of MEDAL_CONVERSIONS, which the fill helper in update_best_times
// pairs with Bronze, Silver and Gold. A negative gold_time means there is no target, so no medal
// is shown however good the time.
std::array<bool, 3> LevelSelect::medals_shown(double best, double gold_time) {
    std::array<bool, 3> full{};
    if (gold_time < 0) return full;
    for (size_t k = 0; k < 3; ++k)
        full[k] = SpeedrunHandler::met_target_time(best, gold_time * SpeedrunHandler::MEDAL_CONVERSIONS[k]);
    return full;
}

std::string LevelSelect::score_text(double best_score) {
    const std::string head = eng::tr("SCORE") + ": ";
    // Written as a negated comparison so that NaN gets the dashes too, along with zero and
    // negative scores.
    if (!(best_score > 0)) return head + "-----";
    char buf[32];
    // The cap keeps the value within long long before the cast, and its 16 digits fit the buffer.
    // Fractions are dropped and short scores padded: 950.7 gives "00950".
    std::snprintf(buf, sizeof buf, "%05lld", static_cast<long long>(std::min(best_score, 9.0e15)));
    return head + buf;
}

// The frame is the letter's position in RANK_FRAMES, so reordering that string changes which badge
// is drawn. A letter not found there shares frame 0 with the first one.
int LevelSelect::rank_frame(char rank) {
    const std::string frames = RANK_FRAMES;
    size_t at = frames.find(rank);
    return at == std::string::npos ? 0 : int(at);
}

// Writes night and cell only when it returns true. The world and level count from 1 and are
// checked before each lookup, so world 9 of KTR1, whose built-in table has eight rows, fails
// unless level_icons supplies it. On false, layout_slots leaves the icon's picture as it was.
bool LevelSelect::icon_cell(int world, int level, bool& night, Vector2& cell) const {
    Global* g = Global::get();
    const std::string campaign = g ? g->current_campaign : "KTR1";
    // A pack's rows may be malformed: anything unexpected falls back to the built-in entry.
    auto read = [&](const Dictionary& table) {
        const Variant& rows = table.get(campaign);
        if (!rows.is(VariantType::ARRAY) || world < 1 || size_t(world) > rows.as_array().size()) return false;
        const Variant& row = rows.as_array()[size_t(world - 1)];
        if (!row.is(VariantType::ARRAY) || level < 1 || size_t(level) > row.as_array().size()) return false;
        const Variant& entry = row.as_array()[size_t(level - 1)];
        if (!entry.is(VariantType::ARRAY) || entry.as_array().size() < 2) return false;
        const Variant& pos = entry.as_array()[1];
        if (!pos.is(VariantType::ARRAY) || pos.as_array().size() < 2) return false;
        // Any other word here selects the day sheet.
        night = entry.as_array()[0].as_string() == "night";
        cell = Vector2(double(pos.as_array()[0].as_int()), double(pos.as_array()[1].as_int()));
        return true;
    };
    // The fallback works per level: one bad entry in level_icons takes the built-in cell while its
    // neighbours keep their own.
    return read(level_icons) || read(LEVEL_ICONS());
}

// ---------------------------------------------------------------------------------------------
// Opening and layout

Control* LevelSelect::slot(int index) const {
    Node* slots = get_node_or_null(NodePath("Slots"));
    // Callers must expect null: for a missing Slots node, an index out of range, or a child that
    // is not a Control.
    if (!slots || index < 0 || index >= int(slots->get_child_count())) return nullptr;
    return dynamic_cast<Control*>(slots->get_child(index));
}

void LevelSelect::_ready() {
    // Ties focus to selection: whenever a slot gains focus, its captured index goes to
    // slot_selected. Slots that are absent are passed over.
    for (int i = 0; i < 4; ++i)
        if (Control* s = slot(i)) s->focus_entered.connect(this, [this, i] { slot_selected(i); });
    picker_art::start_particles_later(this);
}

// Applies LevelIcons.json to this picker's own fields. No document means no change, and one that
// does not parse to an object is logged and ignored as a whole. Inside a good document each bad
// part is skipped by itself, so a wrong icon_size does not stop icon_data from being applied.
void LevelSelect::apply_icon_document() {
    const std::string path = std::string(ICON_FOLDER) + "LevelIcons.json";
    auto text = fs::read_packaged(path);
    if (!text) return;
    JsonParse doc = json_parse(*text);
    Global* g = Global::get();
    if (!doc.ok() || !doc.value.is(VariantType::DICTIONARY)) {
        if (g) g->log_warning(path + ": " + (doc.ok() ? "not a JSON object" : doc.error));
        return;
    }
    const Dictionary& d = doc.value.as_dictionary();
    const Variant& size = d.get("icon_size");
    if (size.is(VariantType::ARRAY) && size.as_array().size() == 2) {
        int w = int(size.as_array()[0].as_int()), h = int(size.as_array()[1].as_int());
        // Both sides must lie in 1 to 1024, otherwise the previous size stays for both.
        if (w > 0 && h > 0 && w <= 1024 && h <= 1024) icon_size = {w, h};
        else if (g) g->log_warning(path + ": icon_size out of range");
    }
    const Variant& data = d.get("icon_data");
    if (!data.is(VariantType::DICTIONARY)) return;
    const Dictionary& fields = data.as_dictionary();
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string name = fields.key_at(i).as_string();
        // Only names registered as properties in bind can be set from the document, so renaming
        // one there changes what documents may use.
        if (!has_property(name)) {
            if (g) g->log_warning(path + ": the level picker has no field \"" + name + "\"");
            continue;
        }
        // The field is copied out, merged and stored again, so entries that the document leaves
        // out can keep their current value.
        Variant field = get(name);
        picker_art::merge_into(field, fields.value_at(i));
        set(name, field);
    }
}

void LevelSelect::open() {
    Global* g = Global::get();
    if (!g) return;
    // Taken only while it is -1, since _process overwrites level_num as the cursor moves.
    // restore_level sets it back to -1.
    if (starting_value == -1) starting_value = g->level_num;
    // Turns the level number into a slot index: level 3 selects slot 2, and numbers outside 1 to 4
    // go to the nearest end.
    selected_level = std::clamp(g->level_num - 1, 0, 3);
    // Must come before layout_slots, which cuts the icons with icon_size and level_icons.
    apply_icon_document();
    layout_slots();
    update_best_times();
    update_score();
    picker_art::highlight_slot(get_node_or_null(NodePath("Slots")), selected_level);
    show();
    if (Control* s = slot(selected_level)) s->grab_focus();
    // The new generation makes any start_input still waiting from an earlier opening return
    // without effect.
    start(start_input(++open_generation_));
}

Task LevelSelect::start_input(int generation) {
    // Holds input back for a moment, so that a press made as the picker opens is not taken as a
    // choice. If the picker was closed or opened again meanwhile, the check below stops this call
    // from setting active.
    co_await wait_real(0.1);
    if (generation != open_generation_ || !is_visible()) co_return;
    active = true;
}

void LevelSelect::close() {
    // Without this step a start_input still waiting could pass its generation check after a quick
    // close and reopen.
    ++open_generation_;
    active = false;
    // Focus is released only if it lies inside the picker; focus held elsewhere is left alone.
    if (Control* focused = Control::get_focus_owner(this); focused && is_ancestor_of(focused)) focused->release_focus();
    hide();
}

void LevelSelect::layout_slots() {
    Global* g = Global::get();
    if (!g) return;
    const std::string& campaign = g->current_campaign;
    const int world = g->world_num;
    picker_art::show_child(this, "Marathon", g->current_game_mode == Global::MARATHON_PRACTICE);
    picker_art::show_child(this, "Challenge", g->current_game_mode == Global::CHALLENGE);

    const auto& themes = Global::LEVEL_THEMES(campaign);
    const std::string theme = world >= 1 && size_t(world) <= themes.size() ? themes[size_t(world - 1)] : "";
    // Starts as all unvisited, so a missing save manager or an index beyond the saved string
    // leaves that level at '0'. level_open later reads this same string when confirm is pressed.
    visited_levels = "0000";
    if (SaveManager* sm = SaveManager::get())
        for (int l = 0; l < 4; ++l) {
            int idx = SaveManager::get_level_idx(world, l + 1);
            if (idx >= 0 && size_t(idx) < sm->visited_levels.size()) visited_levels[size_t(l)] = sm->visited_levels[size_t(idx)];
        }
    const Vector2 size(icon_size.x, icon_size.y);
    // Counts shown slots, while s counts all of them. A hidden slot uses up no level: with slot 1
    // hidden, slot 2 is drawn as level 2.
    int i = 0;
    for (int s = 0; s < 4; ++s) {
        Control* sl = slot(s);
        if (!sl || !sl->is_visible()) continue;
        const bool visited = visited_levels[size_t(i)] != '0' || g->debug_mode;
        Node* icon = sl->find_child("Icon", true, false);
        bool night = false;
        Vector2 cell;
        if (!visited) {
            // The locked picture is used whole, so its region comes from the sheet's own size; if
            // the sheet is unavailable the icon is not touched.
            if (auto sheet = picker_art::sheet(std::string(ICON_FOLDER) + "LockedLevelIcon.png"))
                picker_art::set_region(icon, std::string(ICON_FOLDER) + "LockedLevelIcon.png",
                                       Rect2(0, 0, sheet->get_width(), sheet->get_height()));
        } else if (icon_cell(world, i + 1, night, cell)) {
            const std::string path = std::string(ICON_FOLDER) + (night ? "NightLevelIcons.png" : "DayLevelIcons.png");
            // Cells are counted in icons and regions in pixels: with a 16 by 16 icon_size, cell
            // (2, 5) starts at (32, 80).
            Rect2 region = picker_art::clamped_cell(picker_art::sheet(path), {cell.x * size.x, cell.y * size.y}, size);
            picker_art::set_region(icon, path, region);
        }
        // The column is the level and the row comes from the world's theme, in 12 pixel steps. The
        // third level on row 2 starts at (24, 24).
        picker_art::set_region(sl->find_child("Number", true, false), picker_art::NUMBER_STRIP,
                               Rect2(i * 12, 12 * picker_art::number_row(theme), 12, 12));

        Node* rank = sl->find_child("RankMedal", true, false);
        if (rank) rank->set("visible", campaign == "KTRNOX");
        if (rank && campaign == "KTRNOX") {
            int idx = SaveManager::get_level_idx(world, i + 1);
            // 'Z' stands in when the level has no place in level_ranks, and rank_frame then turns
            // it into a frame like any other letter.
            char letter = idx >= 0 && size_t(idx) < DiscoLevel::level_ranks.size() ? DiscoLevel::level_ranks[size_t(idx)] : 'Z';
            int frame = rank_frame(letter);
            // Frames are 10 pixels wide on the strip at height 20, so frame 6 starts at x 60.
            // Frames 6 and 7 each also show their own particles.
            picker_art::set_region(rank, picker_art::BADGES, Rect2(10 * frame, 20, 10, 10));
            picker_art::show_child(rank, "SParticles", frame == 6);
            picker_art::show_child(rank, "PParticles", frame == 7);
        }

        Node* bits = sl->find_child("ChallengeModeBits", true, false);
        const bool challenge = g->current_game_mode == Global::CHALLENGE;
        if (bits) bits->set("visible", challenge);
        // The challenge tables are indexed by world - 1 without further checks, so worlds beyond
        // 8, such as KTRVX's 9 to 13, must stay out.
        if (bits && challenge && world >= 1 && world <= 8) {
            // One bit per coin, the lowest for the child named "1": a mask of 5 fills "1" and "3"
            // and empties the other four.
            auto mask = int64_t(ChallengeModeHandler::red_coins_collected[size_t(world - 1)][size_t(i)]);
            for (int n = 1; n <= 6; ++n)
                if (Node* b = bits->find_child(std::to_string(n), false, false))
                    picker_art::show_child(b, "Full", (mask >> (n - 1)) & 1);
            const auto& targets = ChallengeModeHandler::CHALLENGE_TARGETS(campaign);
            double best = ChallengeModeHandler::top_challenge_scores[size_t(world - 1)][size_t(i)];
            // The empty check comes first because a campaign may have no targets; the score mark
            // then stays unfilled.
            bool met = !targets.empty() && best >= targets[size_t(world - 1)][size_t(i)];
            if (Node* score = bits->find_child("Score", false, false)) picker_art::show_child(score, "Full", met);
        }
        ++i;
    }
}

// ---------------------------------------------------------------------------------------------
// The level under the cursor

void LevelSelect::slot_selected(int index) {
    // The clamp must come before the updates, which use selected_level as a table index without
    // checking it.
    selected_level = std::clamp(index, 0, 3);
    picker_art::highlight_slot(get_node_or_null(NodePath("Slots")), selected_level);
    update_best_times();
    update_score();
    play_menu_move();
}

// Fills the marathon box for the level under the cursor, and does nothing if the box or the
// speedrun flag is missing. The world is clamped to 1 to 13 because it indexes the warpless times
// directly.
void LevelSelect::update_best_times() {
    Global* g = Global::get();
    Node* box = get_node_or_null(NodePath("Marathon"));
    if (!has_speedrun_stuff || !g || !box) return;
    const std::string& campaign = g->current_campaign;
    const int world = std::clamp(g->world_num, 1, 13), level = selected_level + 1;
    const std::string key = SpeedrunHandler::level_key(world, level);
    double warpless = SpeedrunHandler::best_level_warpless_times[size_t(world - 1)][size_t(level - 1)];
    // Looked up with find so that merely viewing a level adds no entry to the map; an absent time
    // is passed on as -1.
    auto it = SpeedrunHandler::best_level_any_times.find(key);
    double any = it == SpeedrunHandler::best_level_any_times.end() ? -1.0 : it->second;

    auto set_text = [box](const char* name, const std::string& text) {
        if (auto* l = dynamic_cast<Label*>(box->find_child(name, true, false))) l->set_text(text);
    };
    set_text("WarplessTime", SpeedrunHandler::best_time_string(warpless));
    set_text("AnyTime", SpeedrunHandler::best_time_string(any));
    picker_art::show_child(box, "Flag", level <= 3);
    picker_art::show_child(box, "Axe", level == 4);

    const auto warps = SpeedrunHandler::WARP_LEVELS(campaign);
    const bool warp_level = std::find(warps.begin(), warps.end(), key) != warps.end();
    // The any% row is dimmed to a quarter brightness when this level's key is not among the
    // campaign's warp levels, though its time and medals are still filled in.
    if (Node* row = box->find_child("AnyRow", true, false))
        row->set("modulate", warp_level ? Color(1, 1, 1, 1) : Color(0.25, 0.25, 0.25, 1));

    auto fill = [box](const char* row_name, std::array<bool, 3> full) {
        Node* row = box->find_child(row_name, true, false);
        static const char* names[3] = {"Bronze", "Silver", "Gold"};
        for (size_t k = 0; row && k < 3; ++k)
            if (Node* m = row->find_child(names[k], false, false)) picker_art::show_child(m, "Full", full[k]);
    };
    fill("WarplessMedals", medals_shown(warpless, SpeedrunHandler::level_gold_warpless_time(campaign, world, level)));
    fill("AnyMedals", medals_shown(any, SpeedrunHandler::level_gold_any_time(campaign, key)));
}

void LevelSelect::update_score() {
    Global* g = Global::get();
    Node* box = get_node_or_null(NodePath("Challenge"));
    if (!has_challenge_stuff || !g || !box) return;
    const int world = g->world_num, level = selected_level + 1;
    const auto& targets = ChallengeModeHandler::CHALLENGE_TARGETS(g->current_campaign);
    // Worlds outside the tables read nothing and use 0 for both numbers: world 9 shows "/0" and,
    // through score_text, dashes for the best score.
    const bool in_table = world >= 1 && world <= 8;
    double target = in_table && !targets.empty() ? targets[size_t(world - 1)][size_t(level - 1)] : 0.0;
    double best = in_table ? ChallengeModeHandler::top_challenge_scores[size_t(world - 1)][size_t(level - 1)] : 0.0;
    if (auto* l = dynamic_cast<Label*>(box->find_child("Target", true, false)))
        l->set_text("/" + std::to_string(int64_t(target)));
    if (auto* l = dynamic_cast<Label*>(box->find_child("BestScore", true, false))) l->set_text(score_text(best));
}

// ---------------------------------------------------------------------------------------------
// Input

void LevelSelect::_process(double) {
    if (!active) return;
    Global* g = Global::get();
    if (!g) return;
    // Global follows the cursor on every active frame, before any choice is made, which is why a
    // cancel has to restore it.
    g->level_num = selected_level + 1;
    Input& in = Input::get();
    if (in.is_action_just_pressed("ui_accept")) {
        // A closed level only plays the bump; the picker stays open and active for another try.
        if (!level_open(visited_levels, selected_level, g->debug_mode)) {
            if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("bump");
            return;
        }
        if (auto* owner = dynamic_cast<Level*>(get_owner())) owner->level_id = selected_level + 1;
        g->level_num = selected_level + 1;
        // Emitted after level_num and the owner's level_id are set, so listeners already see the
        // chosen level.
        level_selected.emit();
        close();
    } else if (in.is_action_just_pressed("ui_back")) {
        // Closed first here, so cancelled listeners find the picker hidden and inactive.
        close();
        cancelled.emit();
        start(restore_level());
    }
}

Task LevelSelect::restore_level() {
    // The one-frame wait means that cancelled listeners run while level_num still holds the
    // cursor's level.
    co_await next_frame();
    Global* g = Global::get();
    if (!g) co_return;
    // With nothing remembered the current number is kept, and either way the result is clamped to
    // 1 to 4, the levels the slots can show.
    if (starting_value != -1) g->level_num = starting_value;
    starting_value = -1;
    g->level_num = std::clamp(g->level_num, 1, 4);
    if (auto* owner = dynamic_cast<Level*>(get_owner())) owner->level_id = std::clamp(owner->level_id, 1, 8);
}

}  // namespace kestrin
