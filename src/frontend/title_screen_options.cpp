/*
 * Runs one vertical menu list: open() shows it and arms the input a tick later, _process() polls
 * while `active` is set, and a choice or a back press ends the polling before its signal goes out.
 * The cursor is just `selected_index`, held within the count of visible options. open() and
 * close() share a generation counter, so an input start that is still waiting when either of them
 * runs again has no effect.
 */
#include "frontend/title_screen_options.h"

#include <algorithm>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/input/input.h"
#include "frontend/title_screen.h"
#include "level/level.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(TitleScreenOptions)

void TitleScreenOptions::bind(ClassBuilder<TitleScreenOptions>& b) {
    b.property("active", &TitleScreenOptions::active);
    b.property("can_exit", &TitleScreenOptions::can_exit);
    b.property("options", &TitleScreenOptions::options);
    b.property("selected_index", &TitleScreenOptions::selected_index);
    b.signal("option_1_selected", &TitleScreenOptions::option_1_selected);
    b.signal("option_2_selected", &TitleScreenOptions::option_2_selected);
    b.signal("option_3_selected", &TitleScreenOptions::option_3_selected);
    b.signal("closed", &TitleScreenOptions::closed);
    b.method("open", &TitleScreenOptions::open);
    b.method("close", &TitleScreenOptions::close);
    b.method("option_selected", &TitleScreenOptions::option_selected);
}

TitleScreenOptions::TitleScreenOptions() { set_process(true); }

TitleScreen* TitleScreenOptions::title() const {
    for (Node* n = get_parent(); n; n = n->get_parent())
        if (auto* t = dynamic_cast<TitleScreen*>(n)) return t;
    return nullptr;
}

Control* TitleScreenOptions::option_at(int index) const {
    if (index < 0 || index >= int(options.size())) return nullptr;
    const Variant& path = options[size_t(index)];
    if (path.is_nil()) return nullptr;
    return dynamic_cast<Control*>(get_node_or_null(path.as_node_path()));
}

// The count serves as a bound on indices, which holds only while hidden options come last: with
// the middle one of three hidden it gives 2, and the cursor would reach 0 and 1 but not 2.
int TitleScreenOptions::visible_count() const {
    int n = 0;
    for (int i = 0; i < int(options.size()); ++i)
        if (Control* c = option_at(i); c && c->is_visible()) ++n;
    return n;
}

void TitleScreenOptions::open() {
    // The inner max keeps the upper bound at 1 or more, since std::clamp needs a low bound that is
    // not above the high one; a world count of 0 gives world 1.
    if (Global* g = Global::get()) g->world_num = std::clamp(g->world_num, 1, std::max(1, Level::get_world_count()));
    if (TitleScreen* t = title()) t->active_options = this;
    show();
    start(start_input(++open_generation_));
}

Task TitleScreenOptions::start_input(int generation) {
    // The press that opened the list must not choose in it as well.
    co_await next_tick();
    // If open() starts this with generation 1 and close() then raises the counter to 2, the
    // waiting task finds 1 against 2 and leaves input off.
    if (generation == open_generation_ && is_visible()) active = true;
}

void TitleScreenOptions::close() {
    ++open_generation_;
    active = false;
    hide();
}

void TitleScreenOptions::option_selected() {
    // Cleared before the signal, so that a handler which turns input on again is not undone here.
    active = false;
    Signal<>* const signals[] = {&option_1_selected, &option_2_selected, &option_3_selected};
    if (selected_index >= 0 && selected_index < 3) signals[selected_index]->emit();
}

void TitleScreenOptions::_process(double) {
    if (active) handle_inputs();
}

void TitleScreenOptions::handle_inputs() {
    Input& in = Input::get();
    bool moved = false;
    if (in.is_action_just_pressed("ui_down")) {
        ++selected_index;
        moved = true;
    }
    if (in.is_action_just_pressed("ui_up")) {
        --selected_index;
        moved = true;
    }
    if (moved && Settings::get_int("audio", "extra_sfx") == 1)
        if (AudioManager* audio = AudioManager::get()) audio->play_sfx("menu_move");
    // Runs on each polled frame, not only after a move, so an index left too high by a shrinking
    // list is pulled back before accept reads it. With nothing visible the bound is 0, not -1.
    selected_index = std::clamp(selected_index, 0, std::max(0, visible_count() - 1));
    if (in.is_action_just_pressed("ui_accept")) {
        option_selected();
    } else if (can_exit && in.is_action_just_pressed("ui_back")) {
        // close() does not emit by itself; `closed` tells listeners only of a back press, and they
        // find the list already hidden and inactive.
        close();
        closed.emit();
    }
}

}  // namespace kestrin
