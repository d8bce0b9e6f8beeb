/*
 * Drives the player while it is dying, climbing, sliding down a flagpole, leaving the level,
 * flying freely or moving through a pipe. Entering a state prepares the shared Player, and
 * physics_update then sets its velocity, position and animation tick by tick. Free flight and
 * pipes also have an exit that puts back collision, drawing order or the ability to be hurt. The
 * delayed steps, the start of the death fall and the change from flagpole to level exit, run as
 * tasks started on entry. Level exit borrows the normal state's movement instead of having its
 * own.
 */
#include "player/player_states.h"

#include <algorithm>
#include <cmath>

#include "core/global.h"
#include "engine/input/input.h"
#include "engine/physics/physics_body_2d.h"
#include "player/normal_state.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(DeadState)
ENG_REGISTER(ClimbState)
ENG_REGISTER(FlagPoleState)
ENG_REGISTER(LevelExitState)
ENG_REGISTER(NoClipState)
ENG_REGISTER(PipeState)

static bool just_pressed(const Player& p, const char* action) {
    // Without a Global, the action counts as not pressed.
    Global* g = Global::get();
    return g && g->player_action_just_pressed(action, p.player_id);
}
static bool pressed(const Player& p, const char* action) {
    Global* g = Global::get();
    return g && g->player_action_pressed(action, p.player_id);
}
static void face(Player& p) { p.face_sprite(); }
static void animate(Player& p, const std::string& anim, double speed) {
    p.play_animation(anim);
    // Set on every call, so a frame held with speed 0 moves again as soon as a caller passes
    // another speed.
    if (auto* s = p.sprite()) s->speed_scale = speed;
}

// ----- Dead -----

void DeadState::bind(ClassBuilder<DeadState>& b) { b.property("can_fall", &DeadState::can_fall); }

// Holds the player still until start_fall sets can_fall. A message without "Pit" counts as an
// ordinary death.
void DeadState::enter(const Dictionary& msg) {
    if (!player) return;
    player->z_index = 20;
    can_fall = false;
    player->velocity = Vector2();
    player->stop_all_timers();
    start(start_fall(msg.get("Pit", false).as_bool()));
}

Task DeadState::start_fall(bool pit) {
    // Real time, because Player::die pauses the game right after entering this state.
    co_await wait_real(0.5);
    if (!player) co_return;
    can_fall = true;
    // Through the level: nothing stops the fall.
    player->set_collision_mask(player->get_collision_mask() & ~0xFFFFu);
    player->gravity = player->JUMP_GRAVITY;
    // The hop goes against gravity: with gravity_vector.y at 1 the velocity is negative, so
    // upward. A death in a pit falls without it.
    if (!pit) player->velocity.y = -player->DEATH_JUMP_HEIGHT * player->gravity_vector.y;
}

void DeadState::physics_update(double /*delta*/) {
    if (!player) return;
    Player& p = *player;
    animate(p, can_fall ? "Die" : "DieFreeze", 1.0);
    if (!can_fall) return;
    // Gravity is added per tick, not scaled by delta. The clamp works both ways, so it also limits
    // the upward hop.
    p.velocity.y += p.JUMP_GRAVITY * p.gravity_vector.y;
    p.velocity.y = std::clamp(p.velocity.y, -p.MAX_FALL_SPEED, p.MAX_FALL_SPEED);
    p.move_and_slide();
    // A press skips the rest of the wait (the wait's own reload is then ignored).
    if (Input::get().is_action_just_pressed("ui_accept") || Input::get().is_action_just_pressed("jump_0"))
        p.death_load();
}

// ----- Climb -----

void ClimbState::bind(ClassBuilder<ClimbState>& b) {
    b.property("cutscene", &ClimbState::cutscene);
    b.property("climb_direction", &ClimbState::climb_direction);
    b.property("auto_climb", &ClimbState::auto_climb);
}

void ClimbState::enter(const Dictionary& msg) {
    vine = dynamic_cast<Node2D*>(msg.get("Vine", Variant()).as_object());
    // The key alone decides: "Cutscene" stored as false still turns the cutscene on.
    cutscene = msg.has("Cutscene");
}

void ClimbState::physics_update(double /*delta*/) {
    if (!player) return;
    Player& p = *player;
    p.velocity.x = 0.0;
    // Pressing right puts the player on the right side of the vine, facing it.
    if (p.input_direction != 0 && climb_direction == 0 && !cutscene) p.direction = -p.input_direction;
    face(p);
    Node2D* v = vine.get();
    // Only x is tied to the vine; y is left to the climb. With the vine at x 100, a player facing
    // right hangs at 94 and one facing left at 106.
    if (v) p.set_global_position(Vector2(v->get_global_position().x - 6.0 * p.direction, p.get_global_position().y));
    if (!cutscene && !auto_climb) {
        int up = pressed(p, "move_up") ? 1 : 0, down = pressed(p, "move_down") ? 1 : 0;
        // Up is -1 and down is 1; holding both gives 0, and the player hangs still.
        climb_direction = down - up;
        // Climbing up to within 64 px of the top of such a vine hands over to auto_climb, which
        // then ignores up and down. With top_point 120, y 180 qualifies, since 116 < 120, but y
        // 190 does not.
        if (v && v->get("can_tele").as_bool() && p.get_global_position().y - 64.0 < v->get("top_point").as_float() &&
            climb_direction == -1)
            auto_climb = true;
    }
    if (auto_climb) climb_direction = -1;
    p.velocity.y = CLIMB_SPEED * climb_direction;
    // Speed 0 holds the current climbing frame while the player hangs still.
    animate(p, "Climb", climb_direction != 0 ? 1.5 : 0.0);
    p.move_and_slide();
    if (!cutscene && just_pressed(p, "jump") && state_machine) {
        state_machine->transition_to("Normal");
        p.jump();
    }
}

// ----- FlagPole -----

void FlagPoleState::bind(ClassBuilder<FlagPoleState>& b) { b.property("can_land", &FlagPoleState::can_land); }

void FlagPoleState::enter(const Dictionary&) {
    if (!player) return;
    player->direction = 1;
    // Keeps the star and hammer timers from running out during the level's ending.
    player->stop_all_timers();
    start(leave_on_completion());
}

Task FlagPoleState::leave_on_completion() {
    Global* g = Global::get();
    if (!g) co_return;
    // The slide lasts until this signal, however early the player reaches the floor.
    co_await signal_of(g->level_complete_begin);
    if (state_machine) state_machine->transition_to("LevelExit");
}

void FlagPoleState::physics_update(double /*delta*/) {
    if (!player) return;
    Player& p = *player;
    p.velocity = Vector2(0.0, 125.0);
    face(p);
    double speed = 2.0;
    // This reflects the previous tick's slide, as move_and_slide runs at the end.
    if (p.is_on_floor()) {
        if (can_land) {
            // The hop to the other side of the pole, facing it.
            can_land = false;
            // Clearing can_land first makes this happen once: a player at x 200 moves to 210 and
            // stays there on later ticks.
            p.set_position(p.get_position() + Vector2(10.0, 0.0));
            p.direction = -1;
        }
        speed = 0.0;
    }
    animate(p, "FlagSlide", speed);
    p.move_and_slide();
}

// ----- LevelExit -----

void LevelExitState::bind(ClassBuilder<LevelExitState>&) {}

void LevelExitState::enter(const Dictionary&) {
    if (!player) return;
    player->can_hurt = false;
    player->has_jumped = false;
    player->set_crouching(false);
    // With layer 1 off, the wall at the camera's right no longer stops the player from walking out
    // of view.
    if (auto* wall = player->get_node_as<CollisionObject2D>(NodePath("CameraCenterJoint/RightWall")))
        wall->set_collision_layer_value(1, false);
}

void LevelExitState::physics_update(double delta) {
    if (!player) return;
    Player& p = *player;
    // A posing player returns before handle_movement, so it stays where it is.
    if (p.is_posing) {
        p.velocity.x = 0.0;
        return;
    }
    // Overwritten each tick, so the player walks right whatever is pressed.
    p.input_direction = 1;
    p.can_run = false;
    if (NormalState* n = p.normal_state()) {
        n->handle_movement(delta);
        n->handle_animations();
    }
}

// ----- NoClip -----

void NoClipState::bind(ClassBuilder<NoClipState>&) {}

void NoClipState::enter(const Dictionary&) {
    if (!player) return;
    player->can_hurt = false;
    // Only mask layers 1 and 2 are switched off; the other layers keep their setting.
    player->set_collision_mask_value(1, false);
    player->set_collision_mask_value(2, false);
}

void NoClipState::exit() {
    if (!player) return;
    player->can_hurt = true;
    player->set_collision_mask_value(1, true);
    player->set_collision_mask_value(2, true);
    // Keeps the flight speed from carrying over into the next state.
    player->velocity = Vector2();
}

void NoClipState::physics_update(double /*delta*/) {
    if (!player) return;
    Input& in = Input::get();
    // Opposite keys cancel out. The actions are those ending in _0, whatever the player_id.
    Vector2 dir(double(in.is_action_pressed("move_right_0")) - double(in.is_action_pressed("move_left_0")),
                double(in.is_action_pressed("move_down_0")) - double(in.is_action_pressed("move_up_0")));
    // Keeps diagonals from being faster: (1, 1) has length 1.41 and becomes about (0.71, 0.71).
    // The test also spares the zero vector from being normalized.
    if (dir.length() > 1.0) dir = dir.normalized();
    player->velocity = dir * (in.is_action_pressed("run_0") ? FAST_SPEED : SLOW_SPEED);
    player->move_and_slide();
}

// ----- Pipe -----

void PipeState::bind(ClassBuilder<PipeState>&) {}

void PipeState::enter(const Dictionary&) {
    if (!player) return;
    player->can_hurt = false;
    player->velocity = Vector2();
    player->z_index = -5;
    // A zero delta sets the animation and facing at once without moving the player, so
    // pipe_enter_direction must already be set.
    physics_update(0.0);
}

void PipeState::exit() {
    if (!player) return;
    player->can_hurt = true;
    player->z_index = 1;
    // Undoes hide_in_pipe, which hid the player on the way in.
    player->show();
}

void PipeState::physics_update(double delta) {
    if (!player) return;
    Player& p = *player;
    p.velocity = Vector2();
    // Moves the position directly instead of sliding, so the pipe's own collision cannot stop the
    // player.
    p.set_position(p.get_position() + p.pipe_enter_direction * (ENTER_SPEED * delta));
    if (p.pipe_enter_direction.x != 0.0) {
        p.direction = p.pipe_enter_direction.x > 0.0 ? 1 : -1;
        face(p);
        animate(p, "PipeWalk", 1.0);
    } else {
        animate(p, "Pipe", 1.0);
    }
}

}  // namespace kestrin
