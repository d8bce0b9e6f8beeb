/*
 * Runs a pause panel: it shows itself, can freeze the game, moves a cursor over a list of option
 * nodes and emits one signal for the chosen option. The two option handlers, children of the
 * panel, carry out restart and quit. The flag active gates all input: it turns on a short delay
 * after opening and turns off on closing or while the settings screen is up. There are two ways
 * out: close() resumes the game after the same delay, while dismiss() leaves resuming to whoever
 * changes the scene.
 */
#include "frontend/story_pause.h"

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "frontend/speedrun_handler.h"
#include "level/level.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(StoryPause)
ENG_REGISTER(StoryPauseOptionHandler)
ENG_REGISTER(MarathonOptionHandler)

// Input starts this long after opening, so the press that opened the panel cannot close it.
static constexpr double INPUT_DELAY = 0.1;

void StoryPause::bind(ClassBuilder<StoryPause>& b) {
    b.property("options", &StoryPause::options);
    b.property("can_exit", &StoryPause::can_exit);
    b.property("is_pause", &StoryPause::is_pause);
    b.signal("option_1_selected", &StoryPause::option_1_selected);
    b.signal("option_2_selected", &StoryPause::option_2_selected);
    b.signal("option_3_selected", &StoryPause::option_3_selected);
    b.signal("option_4_selected", &StoryPause::option_4_selected);
    b.signal("closed", &StoryPause::closed);
    b.method("open", &StoryPause::open);
    b.method("close", &StoryPause::close);
    b.method("open_settings", &StoryPause::open_settings);
    b.method("option_selected", &StoryPause::option_selected);
    // open_settings() connects to this method by name, so the string here and the one there must
    // match.
    b.method("settings_closed", &StoryPause::settings_closed);
}

StoryPause::StoryPause() {
    set_process(true);
    // The panel is the one thing that runs while it holds the game paused.
    set_process_mode(ProcessMode::ALWAYS);
}

// Resolves the stored path on each call. An index out of range, a missing node or a node that is
// not a Control gives null, so an empty list simply leaves the cursor where it is.
Control* StoryPause::option_at(int index) const {
    if (index < 0 || index >= int(options.size())) return nullptr;
    return dynamic_cast<Control*>(get_node_or_null(options[size_t(index)].as_node_path()));
}

void StoryPause::open() { start(open_task()); }

Task StoryPause::open_task() {
    if (is_pause) {
        if (Global* g = Global::get()) g->game_paused = true;
        if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("pause");
        get_tree()->set_pause(true);
    }
    show();
    co_await wait_real(INPUT_DELAY);
    active = true;
}

void StoryPause::close() { start(close_task()); }

// Input goes off before the wait, so a second press during the delay cannot start another close.
// Listeners of closed run while the game is still paused.
Task StoryPause::close_task() {
    active = false;
    selected_index = 0;
    hide();
    closed.emit();
    co_await wait_real(INPUT_DELAY);
    if (Global* g = Global::get()) g->game_paused = false;
    get_tree()->set_pause(false);
}

// Both pause flags stay as they are, so the caller has to clear game_paused itself, as the restart
// and quit helpers do.
void StoryPause::dismiss() {
    active = false;
    selected_index = 0;
    hide();
    closed.emit();
}

void StoryPause::open_settings() {
    Node* menu = get_node_or_null(NodePath("SettingsMenu"));
    if (!menu || !menu->has_method("open")) {
        push_warning("pause panel " + get_name() + ": no options screen to open");
        return;
    }
    // Switched off only once a usable menu is found, as settings_closed() is what turns input on
    // again. The connection precedes the call, so a menu that closes at once is still heard, and
    // being one-shot it does not pile up over repeated visits.
    active = false;
    menu->connect("closed", this, "settings_closed", {}, CONNECT_ONE_SHOT);
    menu->call("open");
}

void StoryPause::settings_closed() { active = true; }

void StoryPause::option_selected() {
    Signal<>* const signals[] = {&option_1_selected, &option_2_selected, &option_3_selected, &option_4_selected};
    if (selected_index >= 0 && selected_index < 4) signals[selected_index]->emit();
}

void StoryPause::_process(double) {
    if (active) handle_inputs();
    if (Control* option = option_at(selected_index))
        if (auto* cursor = dynamic_cast<Control*>(get_node_or_null(NodePath("Control/Cursor"))))
            cursor->set_global_position(option->get_global_position() + Vector2(-10, 4));
}

// The selection stops at the ends instead of wrapping: with three options, down on index 2 stays
// at 2. Moves come before accept, so a press of both in one frame picks the new option, and accept
// wins over closing.
void StoryPause::handle_inputs() {
    Input& in = Input::get();
    int last = std::max(0, int(options.size()) - 1);
    if (in.is_action_just_pressed("ui_down")) selected_index = std::min(selected_index + 1, last);
    if (in.is_action_just_pressed("ui_up")) selected_index = std::max(selected_index - 1, 0);
    if (in.is_action_just_pressed("ui_accept")) option_selected();
    else if ((in.is_action_just_pressed("pause") || in.is_action_just_pressed("ui_back")) && can_exit) close();
}

// ---------------------------------------------------------------------------------------------

// The restart steps both handlers share (the story one makes every player small first).
// Leaving the level takes the panel down with it, without resuming: the scene change does that.
// Left up, it would sit over the next scene and take its presses.
static void dismiss_panel(const Node* handler) {
    // Works only for a handler placed directly under the panel; with another parent, nothing is
    // hidden.
    if (auto* panel = dynamic_cast<StoryPause*>(handler->get_parent())) panel->dismiss();
}

static void restart_current_level(const Node* handler) {
    dismiss_panel(handler);
    Global* g = Global::get();
    if (!g) return;
    Level::first_load = true;
    // With first_load true and the timer at 0, SpeedrunHandler::level_entered() clears the
    // recording and takes a new start_time; a timer above 0 would keep the old one.
    SpeedrunHandler::timer = 0.0;
    SpeedrunHandler::timer_active = false;
    g->reset_values();
    if (AudioManager* audio = AudioManager::get(); audio && audio->music_player) audio->music_player->stop();
    g->death_load = true;
    // The panel closes with the level it paused; the new level starts unpaused and pausable.
    g->game_paused = false;
    // Comes last, so the reload finds the flags above already set.
    if (auto* level = dynamic_cast<Level*>(g->current_level.get())) level->reload_level();
}

static void quit_to_title(const Node* handler) {
    dismiss_panel(handler);
    if (Global* g = Global::get()) {
        g->game_paused = false;
        g->transition_to_scene("Scenes/Levels/TitleScreen");
    }
}

void StoryPauseOptionHandler::bind(ClassBuilder<StoryPauseOptionHandler>& b) {
    b.method("restart_level", &StoryPauseOptionHandler::restart_level);
    b.method("quit_to_menu", &StoryPauseOptionHandler::quit_to_menu);
}

void StoryPauseOptionHandler::restart_level() {
    // Must precede the shared restart, which ends by reloading the level.
    if (Global* g = Global::get()) g->player_power_states = "0000";
    restart_current_level(this);
}

void StoryPauseOptionHandler::quit_to_menu() { quit_to_title(this); }

void MarathonOptionHandler::bind(ClassBuilder<MarathonOptionHandler>& b) {
    b.method("restart_level", &MarathonOptionHandler::restart_level);
    b.method("quit_to_menu", &MarathonOptionHandler::quit_to_menu);
}

void MarathonOptionHandler::restart_level() { restart_current_level(this); }
void MarathonOptionHandler::quit_to_menu() { quit_to_title(this); }

}  // namespace kestrin
