// The player's pipe moves, teleport and the debug free-flight toggle (see player.h).
#include "core/global.h"
#include "engine/core/message_queue.h"
#include "engine/input/input.h"
#include "engine/scene/packed_scene.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

// Gives the unit vector that points into the pipe, with y growing downward: 1 is up, 2 left, 3
// right, and any other value, 0 included, down. exit_pipe negates it to bring the player out.
Vector2 Player::pipe_vector(int enter_direction) {
    switch (enter_direction) {
        case 1: return {0, -1};
        case 2: return {-1, 0};
        case 3: return {1, 0};
        default: return {0, 1};
    }
}

void Player::enter_pipe(Node2D* pipe, bool warp_to_level) {
    if (!pipe) return;
    Global* g = Global::get();
    z_index = -10;
    can_bump_sfx = false;
    // Pausing and the level clock go off here; exit_pipe_sequence turns both on again.
    if (g) {
        g->can_pause = false;
        g->can_time_tick = false;
    }
    // Must be set before the transition below: PipeState::enter runs a physics update at once,
    // which picks the animation and facing from this vector.
    pipe_enter_direction = pipe_vector(int(pipe->get("enter_direction").as_int()));
    bool sideways = pipe_enter_direction.x != 0.0;
    if (sideways) set_global_position(Vector2(get_global_position().x, pipe->get_global_position().y + 14.0));
    play_sfx("pipe");
    if (states_) states_->transition_to("Pipe");
    // The pipe hand-over: the pipe class keeps the id of the pipe to come out of, class-level.
    if (pipe->has_property("exiting_pipe_id")) pipe->set("exiting_pipe_id", pipe->get("pipe_id"));
    // Sideways the player is hidden after half the time, so after half the travel at the pipe
    // state's constant speed.
    start(hide_in_pipe(sideways ? 0.3 : 0.6));
    if (warp_to_level) start(warp_through_pipe(ObjectRef<Node2D>(pipe)));
}

Task Player::hide_in_pipe(double seconds) {
    co_await wait(seconds);
    hide();
}

Task Player::warp_through_pipe(ObjectRef<Node2D> pipe_ref) {
    // Read now: the pipe may be gone when the second is over.
    Node2D* pipe = pipe_ref.get();
    if (!pipe) co_return;
    std::string level = pipe->get("target_level").as_string();
    int64_t sub_level = pipe->get("target_sub_level").as_int();
    co_await wait(1.0);
    Global* g = Global::get();
    if (!g) co_return;
    // In these two modes the level editor node switches to the numbered sublevel; in the others
    // target_level is loaded as a scene.
    if (g->current_game_mode == Global::LEVEL_EDITOR || g->current_game_mode == Global::CUSTOM_LEVEL) {
        Node* editor = g->level_editor.get();
        if (!editor) co_return;
        if (editor->has_property("play_pipe_transition")) editor->set("play_pipe_transition", true);
        if (editor->has_method("transition_to_sublevel")) editor->call("transition_to_sublevel", {Variant(sub_level)});
        co_return;
    }
    g->transition_to_scene(level);
}

void Player::go_to_exit_pipe(Node2D* pipe) {
    if (!pipe) return;
    if (Global* g = Global::get()) g->can_time_tick = false;
    pipe_enter_direction = Vector2();
    if (states_) states_->transition_to("Freeze");
    int dir = int(pipe->get("enter_direction").as_int());
    Vector2 v = pipe_vector(dir);
    Vector2 at = pipe->get_global_position();
    // For a pipe at (100, 200), direction 0 starts the player at (100, 232) and direction 1 at
    // (100, 192). Direction 3 gives (132, 200), which the sideways step below turns into (124,
    // 216).
    set_global_position(dir == 1 ? at + Vector2(0, -8) : at + v * 32.0);
    recenter_camera();
    // Sideways pipes: low in the pipe's mouth, a little way back inside it.
    if (v.x != 0.0) set_global_position(get_global_position() + Vector2(0, 16) - v * 8.0);
    hide();
}

void Player::exit_pipe(Node2D* pipe) {
    if (!pipe) return;
    show();
    // Reversed, so the pipe state carries the player out: a pipe entered downward, (0, 1), gives
    // (0, -1), up. It has to precede the transition, as in enter_pipe.
    pipe_enter_direction = -pipe_vector(int(pipe->get("enter_direction").as_int()));
    play_sfx("pipe");
    if (states_) states_->transition_to("Pipe");
    start(exit_pipe_sequence());
}

Task Player::exit_pipe_sequence() {
    co_await wait(0.65);  // about 32 px of travel
    Global* g = Global::get();
    if (g) g->can_pause = true;
    // Leaving the pipe state also makes the player hurtable again and resets z_index. pipe_exited
    // comes last, so its listeners find the clock running.
    if (states_) states_->transition_to("Normal");
    if (g) g->can_time_tick = true;
    pipe_exited.emit();
}

void Player::teleport_player(Vector2 new_position) {
    hide();
    // Summoned before the move, so this smoke marks the old place; teleport_sequence summons more
    // at the new one.
    summon_smoke_particle();
    start(teleport_sequence(new_position));
}

Task Player::teleport_sequence(Vector2 new_position) {
    // Read before Freeze replaces it, so the player can return to the state it was in.
    std::string back = states_ ? states_->get_state() : std::string();
    if (states_) states_->transition_to("Freeze");
    co_await wait(0.5);
    set_global_position(new_position);
    recenter_camera();
    co_await wait(0.5);
    if (states_ && !back.empty()) states_->transition_to(back);
    show();
    // Drops the fall speed from before the teleport; the horizontal speed is kept.
    velocity.y = 0.0;
    summon_smoke_particle();
}

void Player::summon_smoke_particle() {
    Node* beside = get_parent();
    auto scene = PackedScene::load(SMOKE_PARTICLE);
    if (scene && beside) {
        // A taller player gets a second puff 16 px higher: at y 100 they stand at 100 and 84.
        int puffs = hitbox_size() == "Small" ? 1 : 2;
        for (int i = 0; i < puffs; ++i) {
            auto* puff = dynamic_cast<Node2D*>(scene->instantiate().release());
            if (!puff) continue;
            // Added to the player's parent, so the puff stays put when the player moves. Its
            // global position is set afterwards, once it has that parent.
            beside->add_child(puff);
            puff->set_global_position(get_global_position() - Vector2(0, 16.0 * i));
        }
    }
    play_sfx("magic");
}

void Player::add_beside(std::unique_ptr<Node> node) {
    // The shared holder keeps the lambda copyable, which a captured unique_ptr would not. If the
    // parent is gone when the message runs, the node is freed with the holder.
    auto holder = std::make_shared<std::unique_ptr<Node>>(std::move(node));
    ObjectRef<Node> parent_ref(get_parent());
    MessageQueue::push([holder, parent_ref] {
        if (Node* p = parent_ref.get(); p && *holder) p->add_child(holder->release());
    });
}

void Player::handle_noclip_toggle() {
    Global* g = Global::get();
    if (!g || !states_ || !(g->debug_mode || g->level_editor_is_playtesting())) return;
    Input& in = Input::get();
    bool toggle = in.is_action_just_pressed("debug_noclip");
    bool jump = in.is_action_just_pressed("jump_0");
    if (!toggle && !jump) return;
    // Either key leaves free flight, but only the toggle enters it, so a jump in normal play falls
    // through both branches.
    if (states_->is_state("NoClip")) {
        states_->transition_to("Normal");
        g->log_comment("NOCLIP Disabled");
    } else if (toggle) {
        states_->transition_to("NoClip");
        g->log_comment("NOCLIP Enabled");
    }
}

}  // namespace kestrin
