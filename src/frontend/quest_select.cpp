/*
 * Lets the player pick between two quests and keeps the answer in Global's second_quest flag.
 * Opening remembers the flag and preselects the matching button; a task then turns input on one
 * frame later. From there _process either closes and stores the choice, or puts the remembered
 * flag back and emits cancelled.
 */
#include "frontend/quest_select.h"

#include "core/global.h"
#include "engine/input/input.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(QuestSelect)

void QuestSelect::bind(ClassBuilder<QuestSelect>& b) {
    b.property("selected_index", &QuestSelect::selected_index);
    b.signal("selected", &QuestSelect::selected);
    b.signal("cancelled", &QuestSelect::cancelled);
    b.method("open", &QuestSelect::open);
    b.method("close", &QuestSelect::close);
    b.method("select", &QuestSelect::select);
    b.method("set_index", &QuestSelect::set_index, {false});
}

QuestSelect::QuestSelect() { set_process(true); }

void QuestSelect::open() {
    Global* g = Global::get();
    old_quest = g && g->second_quest;
    selected_index = old_quest ? 1 : 0;
    show();
    start(start_input(++open_generation_));
}

Task QuestSelect::start_input(int generation) {
    co_await next_frame();
    // Opening, closing and reopening within one frame moves the counter 1, 2, 3, so the task
    // holding 1 stops here and only the one holding 3 enables input.
    if (generation != open_generation_ || !is_visible()) co_return;
    const char* button = selected_index == 1 ? "SecondQuest" : "FirstQuest";
    if (auto* b = dynamic_cast<Control*>(find_child(button, true, false))) b->grab_focus();
    active = true;
}

void QuestSelect::close() {
    ++open_generation_;
    active = false;
    if (Control* focused = Control::get_focus_owner(this); focused && is_ancestor_of(focused)) focused->release_focus();
    hide();
}

void QuestSelect::select() {
    if (Global* g = Global::get()) g->second_quest = selected_index == 1;
    selected.emit();
}

void QuestSelect::set_index(bool second) { selected_index = second ? 1 : 0; }

void QuestSelect::_process(double) {
    if (!active) return;
    Input& in = Input::get();
    if (in.is_action_just_pressed("ui_accept")) {
        // Closing leaves selected_index alone, so select can still read it, and listeners of
        // selected find the panel already inactive.
        close();
        select();
    } else if (in.is_action_just_pressed("ui_back")) {
        if (Global* g = Global::get()) g->second_quest = old_quest;
        close();
        cancelled.emit();
    }
}

}  // namespace kestrin
