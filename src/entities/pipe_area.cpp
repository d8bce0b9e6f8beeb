/*
 * Lets players enter pipes and come out of them, within a level, between sublevels or to another
 * world. Each physics tick the Hitbox's overlapping areas lead to run_player_check, which closes
 * can_enter and hands the player to enter_pipe. Coming out runs through exit_sequence, started by
 * run_pipe_check on a matching id or directly by a teleport pipe. Teleport and warp pipes have
 * their own checks and follow them with a timed sequence of their own. Objects are looked up or
 * tested again after most waits, since they may be gone by then.
 */
#include "entities/pipe_area.h"

#include <cmath>

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/label.h"
#include "frontend/speedrun_handler.h"
#include "level/checkpoint.h"
#include "level/disco_level.h"
#include "level/level.h"
#include "level/level_transition.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(PipeArea)
ENG_REGISTER(TeleportPipeArea)
ENG_REGISTER(WarpPipeArea)

void PipeArea::bind(ClassBuilder<PipeArea>& b) {
    b.property("enter_direction", &PipeArea::get_enter_direction, &PipeArea::set_enter_direction, PropertyHint::ENUM,
               "Down,Up,Left,Right");
    b.property("pipe_id", &PipeArea::get_pipe_id, &PipeArea::set_pipe_id, PropertyHint::RANGE, "0,99");
    b.property("target_sub_level", &PipeArea::target_sub_level, PropertyHint::RANGE, "0,4");
    b.property("target_level", &PipeArea::target_level, PropertyHint::FILE, "*.scene.json");
    b.property("exit_only", &PipeArea::get_exit_only, &PipeArea::set_exit_only);
    b.property("can_enter", &PipeArea::can_enter);
    b.property("exiting_pipe_id", &PipeArea::get_exiting_pipe_id, &PipeArea::set_exiting_pipe_id);
    b.method("run_pipe_check", &PipeArea::run_pipe_check);
    b.method("exit_pipe", &PipeArea::exit_pipe);
    b.method("update_visuals", &PipeArea::update_visuals);
    b.signal("pipe_entered", &PipeArea::pipe_entered);
    b.signal("pipe_exited", &PipeArea::pipe_exited);
}

PipeArea::PipeArea() {
    set_physics_process(true);
    add_to_group("Pipes");
}

// Y grows downward, so DOWN is (0, 1). An unknown direction gives a zero vector.
Vector2 PipeArea::get_vector(int direction) {
    switch (direction) {
        case DOWN: return {0, 1};
        case UP: return {0, -1};
        case LEFT: return {-1, 0};
        case RIGHT: return {1, 0};
        default: return {0, 0};
    }
}

std::string PipeArea::get_input_direction(int direction) {
    switch (direction) {
        case DOWN: return "move_down";
        case UP: return "move_up";
        case LEFT: return "move_left";
        case RIGHT: return "move_right";
        default: return "";
    }
}

// False during a playtest, so pipes work there as in the game and their marks are hidden.
bool PipeArea::is_editing() {
    Global* g = Global::get();
    return g && g->current_game_mode == Global::LEVEL_EDITOR && !g->level_editor_is_playtesting();
}

void PipeArea::set_enter_direction(int d) {
    enter_direction = d;
    // Setters can run while a scene is still being built; _ready draws the marks for values set
    // before the pipe is in the tree.
    if (is_inside_tree()) update_visuals();
}

void PipeArea::set_pipe_id(int id) {
    pipe_id = id;
    if (is_inside_tree()) update_visuals();
}

void PipeArea::set_exit_only(bool on) {
    exit_only = on;
    if (is_inside_tree()) update_visuals();
}

void PipeArea::_ready() {
    place_hitbox();
    update_visuals();
    Global* g = Global::get();
    bool editor = g && (g->current_game_mode == Global::LEVEL_EDITOR || g->current_game_mode == Global::CUSTOM_LEVEL);
    // In the editor's levels the editor runs the check once the sublevel is loaded.
    if (checks_exit_on_ready() && !editor) run_pipe_check();
}

void PipeArea::place_hitbox() {
    if (auto* box = get_node_as<Node2D>(NodePath("Hitbox"))) {
        // Pipes entered sideways have their box shifted vertically; the x set in the scene is
        // kept. Running this each tick lets the box follow a change of direction.
        bool side = enter_direction == LEFT || enter_direction == RIGHT;
        box->set_position({box->get_position().x, side ? SIDE_BOX_OFFSET : 0.0});
    }
}

void PipeArea::_physics_process(double) {
    place_hitbox();
    if (is_editing()) return;
    if (!exit_only) {
        auto* box = get_node_as<Area2D>(NodePath("Hitbox"));
        if (box) {
            for (Area2D* area : box->get_overlapping_areas()) {
                // Tested for each area because a successful check closes the pipe, so a second
                // player overlapping in the same tick is not taken as well.
                if (!can_enter) break;
                if (auto* player = dynamic_cast<Player*>(area->get_owner())) run_player_check(player);
            }
        }
    }
    update_visuals();
}

void PipeArea::run_player_check(Player* player) {
    auto* box = get_node_as<Node2D>(NodePath("Hitbox"));
    Global* g = Global::get();
    if (!player || !box || !g) return;
    // Touching the hitbox is not enough: the player's origin has to be within ENTRY_DISTANCE of
    // the hitbox's.
    if (player->get_global_position().distance_to(box->get_global_position()) > ENTRY_DISTANCE) return;
    if (!g->player_action_pressed(get_input_direction(enter_direction), player->player_id)) return;
    // A pipe entered upward can be taken from the air; the other directions need the player on the
    // floor.
    if (!player->is_actually_on_floor() && enter_direction != UP) return;
    // Stays closed after this; in this class exit_sequence is what opens it again.
    can_enter = false;
    pipe_entered.emit();
    DiscoLevel::can_meter_tick = false;
    Level::in_vine_level = false;
    player->enter_pipe(this);
}

void PipeArea::show_marks(bool on) {
    if (auto* joint = get_node_as<Node2D>(NodePath("ArrowJoint"))) {
        joint->set_visible(on);
        Vector2 v = get_vector(enter_direction);
        // The quarter turn makes DOWN the unrotated arrow: atan2(1, 0) is pi/2, less pi/2 is 0.
        // LEFT gives pi - pi/2, a quarter turn.
        joint->set_rotation(std::atan2(v.y, v.x) - M_PI / 2.0);
        if (auto* arrow = get_node_as<Node2D>(NodePath("ArrowJoint/Arrow")))
            arrow->set_scale({1.0, exit_only ? -1.0 : 1.0});
    }
    if (auto* label = get_node_as<Label>(NodePath("Label"))) {
        label->set_visible(on);
        label->set_text(label_text());
    }
}

void PipeArea::update_visuals() { show_marks(is_editing()); }

void PipeArea::run_pipe_check() {
    // An exiting_pipe_id of -1 means nobody is due to come out. With 3 waiting, the exit-only pipe
    // with id 3 lets the players out and others do nothing.
    if (exit_only && exiting_pipe_id != -1 && pipe_id == exiting_pipe_id) exit_pipe();
}

void PipeArea::exit_pipe() { start(exit_sequence()); }

Task PipeArea::exit_sequence() {
    // Closed until the last player is out, so that one still holding the direction is not taken
    // straight back in.
    can_enter = false;
    pipe_exited.emit();
    // References, because a player may be freed during the waits below; each is tested again after
    // them.
    std::vector<ObjectRef<Player>> players;
    if (SceneTree* tree = get_tree())
        for (Node* n : tree->get_nodes_in_group("Players"))
            if (auto* p = dynamic_cast<Player*>(n)) players.emplace_back(p);
    // The players are first gathered at the pipe, then let out one at a time, each waiting for the
    // one before to finish.
    for (auto& ref : players) {
        if (ref && !ref->is_node_ready()) co_await signal_of(ref->ready);
        if (ref) ref->go_to_exit_pipe(this);
    }
    for (auto& ref : players) {
        co_await wait(EXIT_DELAY);
        if (!ref) continue;
        ref->exit_pipe(this);
        co_await signal_of(ref->pipe_exited);
    }
    // Cleared so that a later run_pipe_check does not send the players out again.
    exiting_pipe_id = -1;
    can_enter = true;
}

// ----- Teleport pipes -----

void TeleportPipeArea::bind(ClassBuilder<TeleportPipeArea>& b) {
    b.property("connecting_pipe", &TeleportPipeArea::connecting_pipe);
}

PipeArea* TeleportPipeArea::get_connecting_pipe() const {
    // Null both for an empty path and for a path that leads to something other than a pipe.
    return connecting_pipe.is_empty() ? nullptr : get_node_as<PipeArea>(connecting_pipe);
}

std::string TeleportPipeArea::label_text() const {
    PipeArea* other = get_connecting_pipe();
    return other ? std::to_string(other->pipe_id) : "-";
}

void TeleportPipeArea::update_visuals() { show_marks(false); }

void TeleportPipeArea::run_player_check(Player* player) {
    Global* g = Global::get();
    if (!player || !g || !can_enter) return;
    // Unlike the plain pipe there is no distance or floor test here: overlapping the hitbox and
    // holding the direction is enough.
    if (!g->player_action_pressed(get_input_direction(enter_direction), player->player_id)) return;
    can_enter = false;
    Checkpoint::passed_checkpoints.clear();
    // The false keeps enter_pipe from changing the scene, as the player stays in this level.
    player->enter_pipe(this, false);
    start(teleport_sequence());
}

void TeleportPipeArea::show_cover(bool on) {
    if (Node* cover = get_node_or_null(NodePath("Cover"))) cover->set("visible", on);
}

Task TeleportPipeArea::teleport_sequence() {
    // Waits before covering the view, then holds the cover a while before the players are moved to
    // the other pipe.
    co_await wait(COVER_DELAY);
    show_cover(true);
    co_await wait(COVER_HOLD);
    if (PipeArea* other = get_connecting_pipe()) {
        // This only starts the other pipe's sequence; the players come out while this one carries
        // on.
        other->exit_pipe();
    } else {
        push_error("teleport pipe " + get_path().text() + ": connecting_pipe '" + connecting_pipe.text() +
                   "' is not a pipe");
    }
    can_enter = true;
    // Two ticks under cover give the move to the other pipe time to happen before the view is
    // shown again. The cover is lifted even when the connection was wrong.
    co_await next_tick();
    co_await next_tick();
    show_cover(false);
}

// ----- Warp pipes -----

void WarpPipeArea::bind(ClassBuilder<WarpPipeArea>& b) {
    b.property("world_num", &WarpPipeArea::world_num);
    b.property("level_num", &WarpPipeArea::level_num, PropertyHint::RANGE, "1,4");
}

// The pipe loads the transition scene; the level that follows it comes from set_destination.
WarpPipeArea::WarpPipeArea() { target_level = LevelTransition::SCENE; }

std::string WarpPipeArea::label_text() const { return std::to_string(world_num) + "-" + std::to_string(level_num); }

void WarpPipeArea::update_visuals() { show_marks(false); }

// Entering the tree forgets an earlier warp, so the flag speaks only of the level now running.
void WarpPipeArea::_enter_tree() { has_warped = false; }

void WarpPipeArea::run_player_check(Player* player) {
    Global* g = Global::get();
    if (!player || !g || !can_enter) return;
    if (!g->player_action_pressed(get_input_direction(enter_direction), player->player_id)) return;
    can_enter = false;
    Checkpoint::passed_checkpoints.clear();
    SpeedrunHandler::is_warp_run = true;
    g->reset_values();
    Level::first_load = true;
    has_warped = true;
    // In these two cases results are shown first, so the player must not start the scene change;
    // warp_sequence takes over.
    bool change_scene = g->current_game_mode != Global::MARATHON_PRACTICE && g->current_campaign != "KTRNOX";
    player->enter_pipe(this, change_scene);
    start(warp_sequence());
}

// Sets the world and level numbers together with the scene path made from them, so that the three
// agree. With world_num 4 and level_num 1, the path is the one get_scene_string gives for 4 and 1.
void WarpPipeArea::set_destination() const {
    Global* g = Global::get();
    if (!g) return;
    g->world_num = world_num;
    g->level_num = level_num;
    LevelTransition::level_to_transition_to = Level::get_scene_string(world_num, level_num);
}

// Takes one of three ways: marathon practice ends the run and shows its results, the KTRNOX
// campaign tallies and waits for the player to continue, and otherwise only warping_ is set for
// _exit_tree.
Task WarpPipeArea::warp_sequence() {
    Global* g = Global::get();
    if (!g) co_return;
    if (g->current_game_mode == Global::MARATHON_PRACTICE) {
        SpeedrunHandler::end_run();
        co_await wait(RESULTS_DELAY);
        // Fetched again because Global may have gone during the wait.
        if ((g = Global::get())) g->open_marathon_results();
        co_return;
    }
    if (g->current_campaign == "KTRNOX") {
        Node* level = g->current_level.get();
        if (auto* disco = level ? dynamic_cast<DiscoLevel*>(level->get_node_or_null(NodePath("DiscoLevel"))) : nullptr)
            disco->level_finished();
        co_await wait(RESULTS_DELAY);
        if (AudioManager* audio = AudioManager::get()) audio->stop_all_music();
        if (!(g = Global::get())) co_return;
        co_await g->tally_time();
        g->open_disco_results();
        // The destination is written only once the results are dismissed.
        co_await signal_of(g->disco_level_continued);
        set_destination();
        co_return;
    }
    // The scene change started by the player; the destination is set as this level leaves.
    warping_ = true;
}

void WarpPipeArea::_exit_tree() {
    // After the level is gone, so that nothing the old level does on its way out overrides it.
    if (warping_) set_destination();
    // Cleared so that leaving the tree another time does not write the destination again.
    warping_ = false;
}

}  // namespace kestrin
