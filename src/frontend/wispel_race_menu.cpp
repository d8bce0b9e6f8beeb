/*
 * Lets the player pick a race level, then the rival's colour, then a character, and loads the
 * race. The menu and the colour picker each poll input behind their own `active` flag, and the
 * menu clears its flag before it opens the picker. choose_and_race() is a coroutine that waits for
 * the pickers' signals in turn; a cancel goes through open() back to the menu. Locks, badges and
 * figures are all derived from the handler's static record of cleared digits, and the chosen
 * colour goes back to the race through the handler's static `wispel_colour`.
 */
#include "level/game_hud.h"
#include "frontend/wispel_race_menu.h"

#include <algorithm>

#include "assets/resource_getter.h"
#include "assets/resource_setter.h"
#include "assets/resource_setter_new.h"
#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/io/translation.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/scene/packed_scene.h"
#include "frontend/character_select.h"
#include "frontend/speedrun_handler.h"
#include "frontend/wispel_race_handler.h"
#include "level/level.h"
#include "level/level_persistance.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(WispelSelect)
ENG_REGISTER(WispelRaceMenu)

namespace {

const Color WHITE{1, 1, 1, 1};
const Color DIM{0.45, 0.45, 0.45, 1};
const Color BLACK{0, 0, 0, 1};

// This and the two helpers below accept null and nodes that lack the property or method, so
// callers can pass lookup results straight in.
void tint(Node* n, const Color& c) {
    if (n && n->has_property("modulate")) n->set("modulate", c);
}
void show_node(Node* n, bool v) {
    if (n && n->has_property("visible")) n->set("visible", v);
}
void play(Node* n, const std::string& anim) {
    if (n && n->has_method("play")) n->call("play", {anim});
}
void bump() {
    if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("bump");
}
bool debug_mode() { return Global::get() && Global::get()->debug_mode; }

}  // namespace

// ----- Colour picker -----------------------------------------------------------------------

void WispelSelect::bind(ClassBuilder<WispelSelect>& b) {
    b.property("lvl_idx", &WispelSelect::lvl_idx);
    b.signal("wispel_selected", &WispelSelect::wispel_selected);
    b.signal("cancelled", &WispelSelect::cancelled);
    b.signal("wispel_changed", &WispelSelect::wispel_changed);
    b.method("open", &WispelSelect::open);
    b.method("close", &WispelSelect::close);
    b.method("update_visuals", &WispelSelect::update_visuals);
    b.method("select_world", &WispelSelect::select_world);
}

WispelSelect::WispelSelect() { set_process(true); }

void WispelSelect::open() {
    grab_focus();
    // The digit is also the index of the next colour to beat: with two beaten, the picker starts
    // on 2, Red. A digit of 5 is one past the last figure and is brought down to 4 on the first
    // input frame.
    selected_wispel = WispelRaceHandler::cleared_digit(lvl_idx);
    update_visuals();
    show();
    // Input starts a frame later, so the accept press that opened the picker does not also choose
    // a colour.
    start(activate_next_frame());
}

Task WispelSelect::activate_next_frame() {
    co_await next_frame();
    first_input_frame_ = true;
    active = true;
}

void WispelSelect::close() {
    active = false;
    hide();
}

void WispelSelect::update_visuals() {
    const int digit = WispelRaceHandler::cleared_digit(lvl_idx);
    Node* figures = get_node_or_null(NodePath("Figures"));
    if (!figures) return;
    // Lights the beaten colours and the next one: digit 2 lights figures 0, 1 and 2 and dims 3 and
    // 4. Debug mode lights all five.
    for (int i = 0; i < WispelRaceHandler::COLOURS; ++i)
        tint(figures->get_node_or_null(NodePath(std::to_string(i))), i <= digit || debug_mode() ? WHITE : DIM);
}

void WispelSelect::select_world() {
    // Carries no argument because _process() has already stored the colour in `wispel_colour` by
    // the time accept is read.
    wispel_selected.emit();
    close();
}

void WispelSelect::_process(double) {
    if (!active) return;
    if (first_input_frame_) {
        // All five beaten: the picker stands on Gold.
        selected_wispel = std::min(selected_wispel, WispelRaceHandler::COLOURS - 1);
        first_input_frame_ = false;
    }
    Input& in = Input::get();
    const int before = selected_wispel;
    if (in.is_action_just_pressed("ui_left")) selected_wispel = std::max(0, selected_wispel - 1);
    if (in.is_action_just_pressed("ui_right")) selected_wispel = std::min(WispelRaceHandler::COLOURS - 1, selected_wispel + 1);
    // Compared with the value before the moves, so pressing left on White or right on Gold emits
    // nothing.
    if (selected_wispel != before) wispel_changed.emit();
    WispelRaceHandler::wispel_colour = selected_wispel;
    if (auto* cursor = get_node_as<Control>(NodePath("Cursor")))
        if (auto* fig = dynamic_cast<Node2D*>(get_node_or_null(NodePath("Figures/" + std::to_string(selected_wispel)))))
            cursor->set_global_position(fig->get_global_position() + Vector2(-4, -20));
    if (in.is_action_just_pressed("ui_back")) {
        cancelled.emit();
        close();
    } else if (in.is_action_just_pressed("ui_accept")) {
        // A digit equal to the selection is enough, so White can be raced with nothing beaten,
        // while Green needs a digit of at least 1.
        if (selected_wispel > WispelRaceHandler::cleared_digit(lvl_idx) && !debug_mode()) bump();
        else select_world();
    }
}

// ----- Race menu ---------------------------------------------------------------------------

void WispelRaceMenu::bind(ClassBuilder<WispelRaceMenu>& b) {
    b.method("open", &WispelRaceMenu::open);
    b.method("set_current_level_idx", &WispelRaceMenu::set_current_level_idx);
    b.method("update_pb", &WispelRaceMenu::update_pb);
    b.method("regrab_focus", &WispelRaceMenu::regrab_focus);
    b.method("level_selected", &WispelRaceMenu::level_selected);
    b.method("setup_visuals", &WispelRaceMenu::setup_visuals);
}

WispelRaceMenu::WispelRaceMenu() { set_process(true); }

void WispelRaceMenu::set_hud_visible(bool visible) { GameHUD::set_shown(visible); }

void WispelRaceMenu::_enter_tree() { Control::_enter_tree(); }

void WispelRaceMenu::_exit_tree() {
    Control::_exit_tree();
    // The HUD's shown state is set through a static call and is not tied to this node, so the
    // hiding done in _ready() has to be undone on the way out.
    set_hud_visible(true);
}

void WispelRaceMenu::_ready() {
    Global* g = Global::get();
    if (AudioManager* audio = AudioManager::get()) audio->stop_all_music();
    if (g) {
        g->player_power_states = "0000";
        // The mode is set here already, before any race scene has loaded; the race handler sets it
        // again for its own level.
        g->current_game_mode = Global::WISPEL_RACE;
        g->reset_values();
    }
    set_hud_visible(false);
    LevelPersistance::reset_states();
    Level::first_load = true;
    Level::can_set_time = true;
    SpeedrunHandler::show_timer = false;
    setup_visuals();
    // Puts the cursor back on the last race level entered. The call also clamps the index and
    // fills in the best time, so it has to come before anything that relies on `selected_index`.
    set_current_level_idx(WispelRaceHandler::current_level_id);
    if (Node* music = get_node_or_null(NodePath("Music")); music && music->has_method("play")) music->call("play");
}

void WispelRaceMenu::open() {
    active = true;
    regrab_focus();
}

void WispelRaceMenu::regrab_focus() {
    if (auto* label = get_node_as<Control>(NodePath("Levels/" + std::to_string(selected_index)))) label->grab_focus();
}

// Moves of the cursor go through here, as the clamp to 0 to 7 is what lets update_pb() index the
// best times without a check of its own. The text and figures are refreshed after the index
// changes because both read it.
void WispelRaceMenu::set_current_level_idx(int index) {
    selected_index = std::clamp(index, 0, WispelRaceHandler::LEVELS - 1);
    update_pb();
    setup_visuals();
    if (auto* cursor = get_node_as<Control>(NodePath("Cursor")))
        if (auto* label = get_node_as<Control>(NodePath("Levels/" + std::to_string(selected_index))))
            cursor->set_global_position(label->get_global_position() + Vector2(-10, 0));
}

void WispelRaceMenu::update_pb() {
    Node* pb = get_node_or_null(NodePath("PB"));
    if (!pb) return;
    const double best = WispelRaceHandler::best_times[size_t(selected_index)];
    // A negative best time means no run yet and shows dashes; 0 or more is formatted as a time.
    pb->set("text", eng::tr("PB") + ": " + (best < 0 ? std::string("--:--:--") : SpeedrunHandler::time_string(best)));
}

void WispelRaceMenu::setup_visuals() {
    for (int i = 0; i < WispelRaceHandler::LEVELS; ++i) {
        Node* label = get_node_or_null(NodePath("Levels/" + std::to_string(i)));
        if (!label) continue;
        Node* badge = label->get_node_or_null(NodePath("Badge"));
        // Level 0 has no level before it and so is never locked; each later one opens once the
        // level before it has a digit above 0.
        if (i >= 1) {
            const bool unlocked = WispelRaceHandler::cleared_digit(i - 1) > 0;
            tint(label, unlocked ? WHITE : DIM);
            show_node(badge, unlocked);
        }
        const int digit = WispelRaceHandler::cleared_digit(i);
        if (digit > 0 && badge) {
            // Digits 4 and 5 share frame 4, and the dim tint is what tells a fully beaten level
            // from one with four colours.
            badge->set("frame", std::min(digit, 4));
            tint(badge, digit == 5 ? DIM : WHITE);
        }
    }
    auto* picker = get_node_as<WispelSelect>(NodePath("WispelSelect"));
    // The picker's own selection is preferred, since `wispel_colour` follows it only while the
    // picker is active.
    const int shown = picker ? picker->selected_wispel : WispelRaceHandler::wispel_colour;
    const int d = WispelRaceHandler::cleared_digit(selected_index);
    if (Node* figures = get_node_or_null(NodePath("Wispels")))
        for (int n = 0; n < WispelRaceHandler::COLOURS; ++n) {
            Node* fig = figures->get_node_or_null(NodePath(std::to_string(n)));
            if (!fig) continue;
            show_node(fig, n == shown);
            // Compares each figure with the digit of the selected level: with digit 2, figures 0
            // and 1 are dim and play "Lose", 2 is white and idle, and 3 and 4 are black. With
            // digit 5 all are dim. Only the figure that matches `shown` is visible.
            tint(fig, n > d ? BLACK : n < d ? DIM : WHITE);
            play(fig, n < d ? "Lose" : "Idle");
        }
}

void WispelRaceMenu::_process(double) {
    // Done before the `active` test, so the picker's level stays in step even while the menu
    // itself takes no input.
    if (auto* picker = get_node_as<WispelSelect>(NodePath("WispelSelect"))) picker->lvl_idx = selected_index;
    if (!active) return;
    Input& in = Input::get();
    int next = selected_index;
    if (in.is_action_just_pressed("ui_down")) next += 1;
    if (in.is_action_just_pressed("ui_up")) next -= 1;
    // The levels are treated as two columns of four, so right from 1 goes to 5 and down from 3
    // goes on to 4.
    if (in.is_action_just_pressed("ui_right")) next += 4;
    if (in.is_action_just_pressed("ui_left")) next -= 4;
    // A step out of range is dropped instead of clamped: right from 6 would give 10, and the
    // cursor stays on 6.
    if (next != selected_index && next >= 0 && next < WispelRaceHandler::LEVELS) set_current_level_idx(next);
    if (in.is_action_just_pressed("ui_back")) {
        active = false;
        if (Global* g = Global::get()) g->transition_to_scene("Scenes/Levels/TitleScreen");
    } else if (in.is_action_just_pressed("ui_accept")) {
        level_selected();
    }
}

void WispelRaceMenu::level_selected() {
    // The same lock rule as in setup_visuals(), so a dimmed level answers with a bump; debug mode
    // lifts the lock but not the tint.
    if (selected_index > 0 && WispelRaceHandler::cleared_digit(selected_index - 1) == 0 && !debug_mode()) {
        bump();
        return;
    }
    // Cleared before the sequence starts, so the menu does not move or choose again while a picker
    // is reading the same keys.
    active = false;
    if (Global* g = Global::get()) {
        g->reset_values();
        g->clear_saved_values();
    }
    ResourceSetter::cache.clear();
    ResourceSetterNew::clear_cache();
    ResourceGetter::cache.clear();
    // Each accepted choice takes a new number, which marks older sequences that are still waiting
    // as out of date.
    start(choose_and_race(++generation_));
}

Task WispelRaceMenu::choose_and_race(int generation) {
    // A cancel in either picker hands input back to the menu; a later choice starts a new
    // sequence and this one, still waiting, gives way to it.
    auto* picker = get_node_as<WispelSelect>(NodePath("WispelSelect"));
    if (picker) {
        // Has to be set before open(), which reads the level's digit to place the selection.
        picker->lvl_idx = selected_index;
        picker->cancelled.connect(this, [this] { open(); }, CONNECT_ONE_SHOT);
        picker->open();
        co_await signal_of(picker->wispel_selected);
        // After a cancel and a second choice, two sequences wait on the same signal. When it
        // fires, the one holding 1 finds the counter at 2 and ends, and only the newer one goes on
        // to the character picker.
        if (generation != generation_) co_return;
    }
    if (auto* chars = get_node_as<CharacterSelect>(NodePath("CharacterSelect"))) {
        chars->cancelled.connect(this, [this] { open(); }, CONNECT_ONE_SHOT);
        chars->open();
        co_await signal_of(chars->selected);
        if (generation != generation_) co_return;
    }
    Global* g = Global::get();
    // Without a Global the campaign is "", which matches no campaign and gives an empty scene
    // path, so that case ends in the warning below.
    const std::string scene = WispelRaceHandler::level_scene(g ? g->current_campaign : "", selected_index);
    if (scene.empty()) {
        push_warning("race menu: campaign " + (g ? g->current_campaign : std::string("?")) + " has no race levels");
        open();
        co_return;
    }
    // A race that cannot be read leaves the player here, with the menu taking input again.
    std::string err;
    // Loaded here as a test before the transition, while the menu is still present and can take
    // input again if it fails.
    if (!eng::PackedScene::load(scene, &err)) {
        push_warning("race menu: cannot open the race " + scene + ": " + err);
        open();
        co_return;
    }
    if (g) g->transition_to_scene(scene);
}

}  // namespace kestrin
