/*
 * Runs the choice panels on the way into a timed run. Opening one shows it and starts a coroutine
 * that turns input on only after a short wait; from then on a frame or physics callback polls the
 * input actions, moves the choice between its two values, and closes the panel on confirm or back.
 * Opening and closing both raise a generation counter, so a wait left over from an earlier opening
 * ends without effect. Results leave through signals and through shared state: the game mode in
 * Global, the category and ghost flags in SpeedrunHandler.
 */
#include "frontend/marathon_panels.h"

#include <algorithm>

#include "core/global.h"
#include "engine/input/input.h"
#include "engine/io/translation.h"
#include "engine/ui/label.h"
#include "frontend/picker_art.h"
#include "frontend/speedrun_handler.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(MarathonSelect)
ENG_REGISTER(TwoRowPicker)
ENG_REGISTER(SpeedrunTypeSelect)
ENG_REGISTER(GhostSelect)

// ---------------------------------------------------------------------------------------------
// Marathon picker

void MarathonSelect::bind(ClassBuilder<MarathonSelect>& b) {
    b.property("selected", &MarathonSelect::selected);
    b.property("active", &MarathonSelect::active);
    b.signal("full_run_selected", &MarathonSelect::full_run_selected);
    b.signal("level_run_selected", &MarathonSelect::level_run_selected);
    b.signal("cancelled", &MarathonSelect::cancelled);
    b.method("open", &MarathonSelect::open);
    b.method("close", &MarathonSelect::close);
}

MarathonSelect::MarathonSelect() { set_process(true); }

// The negated comparison also turns away a NaN best; with no best or a negative gold time all
// three medals stay empty. Otherwise each limit is the gold time multiplied by that medal's
// factor, so the result follows the order of MEDAL_CONVERSIONS, which must match the icon names in
// layout().
std::array<bool, 3> MarathonSelect::medals_shown(double best, double gold_time) {
    std::array<bool, 3> full{};
    if (!(best > 0) || gold_time < 0) return full;
    for (size_t k = 0; k < 3; ++k)
        full[k] = SpeedrunHandler::met_target_time(best, gold_time * SpeedrunHandler::MEDAL_CONVERSIONS[k]);
    return full;
}

void MarathonSelect::open() {
    // The choice is a bound property and survives between openings, so it is forced back to 0 or 1
    // before show_choice() relies on it.
    selected = std::clamp(selected, 0, 1);
    layout();
    show_choice();
    show();
    start(start_input(++open_generation_));
}

// The wait keeps the press that opened the panel from also answering it. Example: open() starts a
// task with 1, close() raises the counter to 2 and another open() to 3; the first task wakes,
// compares 1 with 3 and stops, and only the last one sets active.
Task MarathonSelect::start_input(int generation) {
    co_await next_frame();
    if (generation != open_generation_ || !is_visible()) co_return;
    active = true;
}

void MarathonSelect::close() {
    ++open_generation_;
    active = false;
    // Focus is released only when it lies inside this panel, so a control elsewhere that already
    // took it keeps it.
    if (Control* focused = Control::get_focus_owner(this); focused && is_ancestor_of(focused)) focused->release_focus();
    hide();
}

void MarathonSelect::layout() {
    Global* g = Global::get();
    const std::string campaign = g ? g->current_campaign : "KTR1";
    auto set_text = [this](const char* name, const std::string& text) {
        if (auto* l = dynamic_cast<Label*>(find_child(name, true, false))) l->set_text(text);
    };
    set_text("WarplessBest", SpeedrunHandler::best_time_string(SpeedrunHandler::marathon_best_warpless_time));
    set_text("AnyBest", SpeedrunHandler::best_time_string(SpeedrunHandler::marathon_best_any_time));
    auto fill = [this](const char* row_name, std::array<bool, 3> full) {
        Node* row = find_child(row_name, true, false);
        static const char* names[3] = {"Bronze", "Silver", "Gold"};
        for (size_t k = 0; row && k < 3; ++k)
            if (Node* m = row->find_child(names[k], false, false)) picker_art::show_child(m, "Full", full[k]);
    };
    fill("WarplessMedals", medals_shown(SpeedrunHandler::marathon_best_warpless_time,
                                        SpeedrunHandler::GOLD_WARPLESS_TIMES(campaign)));
    fill("AnyMedals", medals_shown(SpeedrunHandler::marathon_best_any_time, SpeedrunHandler::GOLD_ANY_TIMES(campaign)));
}

// The buttons are looked up among the direct children only, because the medal icons deeper in the
// panel have children named "Full" too.
void MarathonSelect::show_choice() {
    Node* full = find_child("Full", false, false);
    Node* level = find_child("Level", false, false);
    if (auto* button = dynamic_cast<Control*>(selected == 0 ? full : level)) button->grab_focus();
    picker_art::show_child(full, "Label", selected == 0);
    picker_art::show_child(level, "Label", selected == 1);
    if (auto* name = dynamic_cast<Label*>(find_child("Name", false, false)))
        name->set_text(tr(selected == 0 ? "MARATHON_FULL" : "MARATHON_LEVEL"));
}

void MarathonSelect::_process(double) {
    if (!active) return;
    Input& in = Input::get();
    if (in.is_action_just_pressed("ui_accept")) {
        Global* g = Global::get();
        if (selected == 0) full_run_selected.emit();
        else level_run_selected.emit();
        if (g) g->current_game_mode = selected == 0 ? Global::MARATHON : Global::MARATHON_PRACTICE;
        close();
        return;
    }
    if (in.is_action_just_pressed("ui_back")) {
        close();
        cancelled.emit();
        return;
    }
    int before = selected;
    if (in.is_action_just_pressed("ui_left")) selected = std::max(0, selected - 1);
    if (in.is_action_just_pressed("ui_right")) selected = std::min(1, selected + 1);
    // At either end the clamp leaves the choice as it was (right from 1 gives min(1, 2) = 1), and
    // focus and labels are then left alone.
    if (selected != before) show_choice();
}

// ---------------------------------------------------------------------------------------------
// Two-row pickers

void TwoRowPicker::bind(ClassBuilder<TwoRowPicker>& b) {
    b.property("selected_index", &TwoRowPicker::selected_index);
    b.property("active", &TwoRowPicker::active);
    b.signal("selected", &TwoRowPicker::selected);
    b.signal("cancelled", &TwoRowPicker::cancelled);
    b.method("close", &TwoRowPicker::close);
}

// Processing stays off here: each derived picker switches on the callback it overrides, and
// without that neither input nor cursor would be updated.
TwoRowPicker::TwoRowPicker() = default;

void TwoRowPicker::close() {
    ++open_generation_;
    active = false;
    if (Control* focused = Control::get_focus_owner(this); focused && is_ancestor_of(focused)) focused->release_focus();
    hide();
}

void TwoRowPicker::show_cursor() {
    for (int i = 0; i < 2; ++i)
        if (Node* row = find_child(rows_[i], false, false)) picker_art::show_child(row, "Cursor", i == selected_index);
}

// Confirm and back are tested before movement, so a press of down in the same frame as confirm
// does not change the row that is confirmed. The base confirm() is empty, which leaves emitting
// `selected` to each override.
bool TwoRowPicker::handle_input() {
    Input& in = Input::get();
    if (in.is_action_just_pressed("ui_accept")) {
        confirm();
        close();
        return true;
    }
    if (in.is_action_just_pressed("ui_back")) {
        close();
        cancelled.emit();
        return true;
    }
    if (in.is_action_just_pressed("ui_down")) selected_index = std::min(1, selected_index + 1);
    if (in.is_action_just_pressed("ui_up")) selected_index = std::max(0, selected_index - 1);
    return false;
}

void SpeedrunTypeSelect::bind(ClassBuilder<SpeedrunTypeSelect>& b) { b.method("open", &SpeedrunTypeSelect::open); }

SpeedrunTypeSelect::SpeedrunTypeSelect() {
    rows_[0] = "Warpless";
    rows_[1] = "Any";
    set_physics_process(true);
}

void SpeedrunTypeSelect::open() {
    show();
    // This focus is provisional: start_input() moves it to the remembered row once the wait is
    // over.
    if (auto* row = dynamic_cast<Control*>(find_child("Warpless", false, false))) row->grab_focus();
    show_cursor();
    start(start_input(++open_generation_));
}

Task SpeedrunTypeSelect::start_input(int generation) {
    co_await wait(0.1);
    if (generation != open_generation_ || !is_visible()) co_return;
    if (auto* row = dynamic_cast<Control*>(find_child(rows_[selected_index], false, false))) row->grab_focus();
    active = true;
}

void SpeedrunTypeSelect::confirm() {
    // The category is stored before the signal goes out, so a handler that starts the run from it
    // reads the new value.
    SpeedrunHandler::is_warp_run = selected_index == 1;
    selected.emit();
}

void SpeedrunTypeSelect::_physics_process(double) {
    if (active) handle_input();
    // Drawn after the input so a move shows in the same tick, and also while inactive so that a
    // change made through the bound property is seen.
    show_cursor();
}

void GhostSelect::bind(ClassBuilder<GhostSelect>& b) {
    b.method("open", &GhostSelect::open);
    b.method("load_ghost", &GhostSelect::load_ghost);
}

GhostSelect::GhostSelect() {
    rows_[0] = "NoGhost";
    rows_[1] = "Ghost";
    set_process(true);
}

void GhostSelect::open() {
    show();
    show_cursor();
    start(start_input(++open_generation_));
}

Task GhostSelect::start_input(int generation) {
    co_await next_tick();
    if (generation != open_generation_ || !is_visible()) co_return;
    active = true;
}

void GhostSelect::load_ghost() {
    // Neither open() nor confirm() loads the recording; the caller has to ask for it, and without
    // a handler nothing happens.
    if (SpeedrunHandler* handler = SpeedrunHandler::get()) handler->load_best_marathon();
}

void GhostSelect::confirm() {
    selected.emit();
    SpeedrunHandler::ghost_enabled = selected_index == 1;
}

void GhostSelect::_process(double) {
    if (active) handle_input();
    show_cursor();
}

}  // namespace kestrin
