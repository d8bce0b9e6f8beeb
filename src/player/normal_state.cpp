/*
 * Moves the player's body while it walks, jumps, swims and crouches, then picks the animation that
 * fits the outcome. Jump and crouch input is handled first, according to floor contact, so that a
 * jump begun there is carried out by the same tick's slide. Velocity, gravity, input_direction and
 * flags such as has_jumped live on the Player, where both classes read and write them. Small
 * counters kept here cover the jump buffer, the swim stroke and the bubbles.
 */
#include "player/normal_state.h"

#include <cmath>

#include "core/global.h"
#include "engine/scene/packed_scene.h"
#include "level/level.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(NormalState)

void NormalState::bind(ClassBuilder<NormalState>& b) {
    b.property("jump_queued", &NormalState::jump_queued);
    b.property("jump_buffer", &NormalState::jump_buffer);
    b.property("swim_up_meter", &NormalState::swim_up_meter);
    b.property("bubble_meter", &NormalState::bubble_meter);
    b.property("wall_pushing", &NormalState::wall_pushing);
    b.property("can_wall_push", &NormalState::can_wall_push);
    b.method("handle_movement", &NormalState::handle_movement);
    b.method("handle_animations", &NormalState::handle_animations);
}

// A press buffered before another state took over must not fire as a jump on the way back.
void NormalState::enter(const Dictionary&) { jump_queued = false; }

void NormalState::exit() {
    if (!player) return;
    // The hammer only lasts while the player walks about.
    if (player->has_hammer) player->on_hammer_timeout();
    // Player::handle_skid_effects runs whatever the state is, and would keep the skid sound going
    // if the flag stayed set.
    player->skidding = false;
}

static bool pressed(const Player& p, const char* action) {
    Global* g = Global::get();
    return g && g->player_action_pressed(action, p.player_id);
}
static bool just_pressed(const Player& p, const char* action) {
    Global* g = Global::get();
    return g && g->player_action_just_pressed(action, p.player_id);
}

void NormalState::physics_update(double delta) {
    if (!player) return;
    // The slide comes later in the tick, so this floor contact is the one left by the previous
    // slide.
    if (player->is_actually_on_floor())
        grounded(delta);
    else
        in_air();
    handle_movement(delta);
    handle_animations();
    handle_death_pits();
}

void NormalState::grounded(double delta) {
    Player& p = *player;
    p.jump_cancelled = false;
    // Rising is negative y. The flag survives floor contact while the player is still moving up,
    // so the take-off itself does not end the jump.
    if (p.velocity.y >= 0.0) p.has_jumped = false;
    if (just_pressed(p, "jump")) {
        // Water is looked up afresh at the moment of the press, so that a press on a submerged
        // floor becomes a swim stroke. That path also leaves out the queued jump and the crouching
        // below.
        p.handle_water_detection();
        if (p.in_water) {
            swim_up();
            return;
        }
        p.jump();
    }
    // A press made shortly before landing is honoured here. During a spring bounce it is dropped
    // rather than kept for later.
    if (jump_queued && !p.in_water) {
        if (!p.spring_bouncing) p.jump();
        jump_queued = false;
    }
    handle_crouching(delta);
}

void NormalState::handle_crouching(double delta) {
    Player& p = *player;
    if (!p.get_crouching()) {
        if (pressed(p, "move_down")) p.set_crouching(true);
    } else {
        // The body is tried 8 px against gravity. If it hits something there is no room to stand
        // up, so letting go of down keeps a player of a larger size crouched and pushes it along
        // until there is room.
        can_wall_push = p.test_move(p.get_global_transform(), p.gravity_vector * -8.0) && p.hitbox_size() != "Small";
        if (!pressed(p, "move_down")) {
            if (can_wall_push) {
                wall_pushing = true;
            } else {
                wall_pushing = false;
                p.set_crouching(false);
            }
        } else {
            p.set_crouching(true);
            wall_pushing = false;
        }
    }
    // The position is set directly, not through velocity. Facing right at 60 ticks a second, the
    // push is about 0.83 px to the left per tick.
    if (wall_pushing) p.set_position(p.get_position() - Vector2(50.0 * p.direction * delta, 0.0));
}

void NormalState::in_air() {
    Player& p = *player;
    if (just_pressed(p, "jump")) {
        if (p.in_water) {
            swim_up();
        } else {
            jump_queued = true;
            // handle_movement lowers this to 3 in the same tick, then to 2 and 1. In the third
            // tick after the press the ground part still sees the queue before the count reaches
            // 0, so a landing noticed within three ticks jumps.
            jump_buffer = 4;
        }
    }
}

void NormalState::handle_movement(double delta) {
    Player& p = *player;
    jump_buffer -= 1;
    if (jump_buffer <= 0) jump_queued = false;
    p.apply_gravity(delta);
    if (p.is_actually_on_floor()) {
        // A skid under way goes first. The tick that starts one leaves the speed alone, and skid()
        // takes over from the next. Turning at or below SKID_THRESHOLD never skids and is left to
        // ground_acceleration.
        if (skidding_now()) {
            skid();
        } else if (p.input_direction != p.velocity_direction && p.input_direction != 0 &&
                   std::abs(p.velocity.x) > p.SKID_THRESHOLD && !p.get_crouching()) {
            p.skidding = true;
        } else if (p.input_direction != 0 && !p.get_crouching()) {
            ground_acceleration();
        } else {
            deceleration();
        }
    } else if (p.in_water) {
        swimming(delta);
    } else {
        air_acceleration();
    }
    p.move_and_slide();
    // Sent after the slide, so listeners see this tick's position.
    p.moved.emit();
}

bool NormalState::skidding_now() const { return player->skidding; }

void NormalState::ground_acceleration() {
    Player& p = *player;
    bool run = pressed(p, "run");
    double target = p.in_water ? p.SWIM_GROUND_SPEED : p.WALK_SPEED;
    double step = p.GROUND_WALK_ACCEL;
    // Running speed opens up only from walking speed. With the default values the speed climbs to
    // 96 by 4 a tick, then with run held to 160 by 1.25 a tick. Letting go of run brings the
    // target back to 96.
    if (run && std::abs(p.velocity.x) >= p.WALK_SPEED && !p.in_water && p.can_run) {
        target = p.RUN_SPEED;
        step = p.GROUND_RUN_ACCEL;
    }
    // This covers turning and also starting from rest, where velocity_direction is 0: the first
    // step is then 8 instead of 4 by default.
    if (p.input_direction != p.velocity_direction) step = run && p.can_run ? p.RUN_SKID : p.WALK_SKID;
    p.velocity.x = move_toward(p.velocity.x, target * p.input_direction, step);
}

void NormalState::deceleration() {
    Player& p = *player;
    p.velocity.x = move_toward(p.velocity.x, 0.0, p.DECEL);
}

void NormalState::skid() {
    Player& p = *player;
    p.skid_frames += 1;
    // The target is 1 px/s toward the input, just enough to turn the direction over. By default a
    // skid from 160 loses 8 a tick and ends after 19 ticks, at 8, below the limit of 10.
    p.velocity.x = move_toward(p.velocity.x, double(p.input_direction), p.RUN_SKID);
    if (std::abs(p.velocity.x) < 10.0 || p.input_direction == p.velocity_direction || p.input_direction == 0) {
        p.skidding = false;
        p.skid_frames = 0;
    }
}

void NormalState::air_acceleration() {
    Player& p = *player;
    // Turning in the air takes this step and the one below, 1.5 + 3 = 4.5 a tick by default,
    // against 3 when speeding up. With no input the horizontal speed is kept.
    if (p.input_direction != 0 && p.input_direction != p.velocity_direction)
        p.velocity.x = move_toward(p.velocity.x, double(p.input_direction), p.AIR_SKID);
    if (p.input_direction != 0) {
        bool run = pressed(p, "run");
        double target = std::abs(p.velocity.x) >= p.WALK_SPEED && run && p.can_run ? p.RUN_SPEED : p.WALK_SPEED;
        p.velocity.x = move_toward(p.velocity.x, target * p.input_direction, p.AIR_ACCEL);
    }
    // The release cut, decided after this tick's gravity: letting go of jump while rising
    // divides the rising speed once per jump.
    if (!pressed(p, "jump") && p.has_jumped && !p.jump_cancelled) {
        p.jump_cancelled = true;
        // A negative dot product means moving against gravity, whichever way that points.
        // jump_cancelled is set even when the player already falls, so the cut gets one chance per
        // jump. By default a rise of -289 becomes about -193.
        if (p.velocity.dot(p.gravity_vector) < 0.0) {
            p.velocity.y /= p.JUMP_CANCEL_DIVIDE;
            p.gravity = p.FALL_GRAVITY;
        }
    }
}

void NormalState::swim_up() {
    Player& p = *player;
    p.velocity.y = -p.SWIM_HEIGHT * p.gravity_vector.y;
    p.play_sfx("swim");
    // Counted down in swimming(); for this half second the animation is "SwimUp" instead of
    // "SwimIdle".
    swim_up_meter = 0.5;
    p.set_crouching(false);
}

void NormalState::breathe_out() {
    Player& p = *player;
    auto scene = PackedScene::load(Player::BUBBLE_PARTICLE);
    std::unique_ptr<Node> made = scene ? scene->instantiate() : nullptr;
    auto* bubble = dynamic_cast<Node2D*>(made.get());
    // If the scene is missing or its root is no Node2D, made frees whatever was created and no
    // bubble appears.
    if (!bubble) return;
    double above = p.hitbox_size() == "Small" ? 16.0 : 32.0;
    bubble->set_global_position(p.get_global_position() - Vector2(0, above));
    p.add_beside(std::move(made));
}

void NormalState::swimming(double delta) {
    Player& p = *player;
    bubble_meter += delta;
    // The meter advances only while swimming and is not reset on leaving the water, so part of a
    // second carries over to the next swim.
    if (bubble_meter >= 1.0) {
        breathe_out();
        bubble_meter = 0.0;
    }
    swim_up_meter -= delta;
    // Unlike on the ground, the flag is worked out anew each tick. The default swim speed of 95
    // lies under the 100 needed, so this concerns a player who entered the water faster.
    p.skidding = p.input_direction != 0 && p.input_direction != p.velocity_direction &&
                 std::abs(p.velocity.x) > 100.0 && !p.get_crouching();
    if (p.skidding)
        skid();
    else if (p.input_direction != 0 && !p.get_crouching())
        p.velocity.x = move_toward(p.velocity.x, p.SWIM_SPEED * p.input_direction, p.GROUND_WALK_ACCEL);
    else
        deceleration();
}

void NormalState::handle_animations() {
    Player& p = *player;
    // In the air the facing stays as it was at take-off, even while steering back.
    if ((p.is_actually_on_floor() || p.in_water) && p.input_direction != 0 && !p.get_crouching())
        p.direction = p.input_direction;
    std::string anim = get_animation_name();
    AnimatedSprite2D* s = p.sprite();
    if (s) {
        // The legs keep pace with the ground: 96 px/s plays at 2.4 times the normal rate and 160
        // at 4 times.
        s->speed_scale = anim == "Walk" || anim == "Move" || anim == "Run" ? std::abs(p.velocity.x) / 40.0 : 1.0;
        // Falling off a ledge without a "Fall": the walking pose it left in is held.
        if (anim == "Fall" && s->get_sprite_frames() && !s->get_sprite_frames()->has_animation("Fall"))
            s->set_frame(walk_frame);
    }
    p.play_animation(anim);
    // "Walk" and "Run" fall back to "Move" in sets without them, so the animation really playing
    // is asked, not the name requested.
    if (s && s->get_animation() == "Move") walk_frame = s->get_frame();
    p.face_sprite();
}

// The order of the tests is the priority: attack, kick, crouch, floor, water, jump, fall. The name
// may be absent from the sprite set; Player::play_animation finds a substitute.
std::string NormalState::get_animation_name() const {
    const Player& p = *player;
    bool floor = p.is_actually_on_floor();
    // Touching a wall counts as standing still, so pushing against one shows "Idle".
    bool moving = std::abs(p.velocity.x) >= 5.0 && !p.is_actually_on_wall();
    double walking_below = p.RUN_SPEED - 10.0;
    bool walking = std::abs(p.velocity.x) < walking_below;
    // The speed stored at take-off decides between the plain and the running jump, so the pose
    // does not switch when speed changes in mid-air. By default the border is 150.
    bool jump_walking = std::abs(p.velocity_x_jump_stored) < walking_below;
    bool water = p.in_water;
    if (p.attacking) {
        if (p.get_crouching()) return "CrouchAttack";
        if (floor) {
            if (p.skidding) return "SkidAttack";
            if (moving) return water ? "SwimAttack" : walking ? "WalkAttack" : "RunAttack";
            return "IdleAttack";
        }
        return water ? "SwimAttack" : "AirAttack";
    }
    if (p.kicking && p.can_kick_anim) return "Kick";
    if (p.get_crouching() && !wall_pushing) {
        if (p.bumping && p.can_bump_crouch) return "CrouchBump";
        if (!p.is_on_floor()) return p.velocity.y >= 0.0 ? "CrouchFall" : "CrouchJump";
        if (moving) return water ? "WaterCrouchMove" : "CrouchMove";
        return water ? "WaterCrouch" : "Crouch";
    }
    if (floor) {
        if (p.skidding) return "Skid";
        if (moving) return water ? "WaterMove" : walking ? "Walk" : "Run";
        if (pressed(p, "move_up")) return water ? "WaterLookUp" : "LookUp";
        return water ? "WaterIdle" : "Idle";
    }
    if (water) {
        if (swim_up_meter > 0.0) return p.bumping && p.can_bump_swim ? "SwimBump" : "SwimUp";
        return "SwimIdle";
    }
    if (p.has_jumped) {
        if (p.bumping && p.can_bump_jump) return jump_walking ? "JumpBump" : "RunJumpBump";
        if (p.velocity.y < 0.0) return p.is_invincible ? "StarJump" : jump_walking ? "Jump" : "RunJump";
        return p.is_invincible ? "StarFall" : jump_walking ? "JumpFall" : "RunJumpFall";
    }
    return "Fall";
}

void NormalState::handle_death_pits() {
    Player& p = *player;
    Level* level = Level::current();
    // With no level the top counts as -208, so under upward gravity the player dies above y =
    // -240.
    int top = level ? level->vertical_height : -208;
    if (p.gravity_vector.y > 0.0) {
        if (p.get_position().y > 64.0 && p.auto_death_pit && !Level::in_vine_level) p.die(true);
    } else if (p.get_position().y < top - 32.0) {
        p.die(true);
    }
}

}  // namespace kestrin
