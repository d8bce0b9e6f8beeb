/*
 * Runs the credits as one timed coroutine beside a per-frame check of the confirm action. _ready
 * blanks the scene and starts start_after_delay, which leads through do_sequence to exit; a second
 * confirm reaches exit early from _process. exiting_ lets just one of the two paths leave, and the
 * HUD hidden on entry comes back when the node leaves the tree.
 */
#include "level/game_hud.h"
#include "frontend/credits_level.h"

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "level/level_transition.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(CreditsLevel)

void CreditsLevel::bind(ClassBuilder<CreditsLevel>& b) { b.method("exit", &CreditsLevel::exit); }

CreditsLevel::CreditsLevel() { set_process(true); }

void CreditsLevel::set_hud_visible(bool visible) { GameHUD::set_shown(visible); }

void CreditsLevel::_ready() {
    if (Node* labels = get_node_or_null(NodePath("Labels")))
        for (Node* label : labels->get_children()) label->set("visible", false);
    if (Node* skip = get_node_or_null(NodePath("Skip"))) skip->set("visible", false);
    if (AudioManager* audio = AudioManager::get()) audio->stop_all_music();
    set_hud_visible(false);
    start(start_after_delay());
}

void CreditsLevel::_exit_tree() {
    // Restoring the HUD here rather than in exit covers every way the level can leave the tree.
    set_hud_visible(true);
    Level::_exit_tree();
}

Task CreditsLevel::start_after_delay() {
    co_await wait(START_SECONDS);
    co_await do_sequence();
}

Task CreditsLevel::do_sequence() {
    if (Node* music = get_node_or_null(NodePath("Music")); music && music->has_method("play")) music->call("play");
    Node* labels = get_node_or_null(NodePath("Labels"));
    // Labels are looked up again for each turn, so one freed on the way is simply passed over.
    std::vector<ObjectRef<Node>> order;
    for (Node* label : labels ? labels->get_children() : std::vector<Node*>{}) order.emplace_back(label);
    for (auto& ref : order) {
        Node* label = ref.get();
        if (!label) continue;
        const Variant t = label->get_meta("time");
        // A missing, non-numeric or negative entry falls back to LABEL_SECONDS; a time of 0 is
        // kept as given.
        double seconds = t.is_num() && t.as_float() >= 0.0 ? t.as_float() : LABEL_SECONDS;
        label->set("visible", true);
        co_await wait(seconds);
        if (Node* again = ref.get()) again->set("visible", false);
        co_await wait(GAP_SECONDS);
    }
    co_await wait(END_SECONDS);
    exit();
}

void CreditsLevel::_process(double) {
    if (exiting_ || !Input::get().is_action_just_pressed("ui_accept")) return;
    Node* skip = get_node_or_null(NodePath("Skip"));
    if (skip && skip->get("visible").as_bool()) {
        exit();
        return;
    }
    if (!skip) return;
    skip->set("visible", true);
    // The raised number marks this timer as the latest; hide_skip_later does nothing for an older
    // one.
    start(hide_skip_later(++skip_generation_));
}

Task CreditsLevel::hide_skip_later(int generation) {
    co_await wait(SKIP_HINT_SECONDS);
    if (generation != skip_generation_) co_return;
    if (Node* skip = get_node_or_null(NodePath("Skip"))) skip->set("visible", false);
}

void CreditsLevel::exit() {
    Global* g = Global::get();
    // exiting_ is set only once Global is found, so a call without it changes nothing and a later
    // call can still leave.
    if (!g || exiting_) return;
    exiting_ = true;
    if (go_to_title_screen) {
        g->transition_to_scene("Scenes/Levels/TitleScreen");
        return;
    }
    // The campaign goes on as if world 8 level 4 had just been left.
    LevelTransition::level_to_transition_to = get_scene_string(9, 1);
    // Global's pair and the level's own ids are set alike before transition_to_next_level runs.
    g->world_num = 8;
    g->level_num = 4;
    world_id = 8;
    level_id = 4;
    transition_to_next_level();
}

}  // namespace kestrin
