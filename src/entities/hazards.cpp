/*
 * Steps two dropping hazards as small state machines, once per physics tick. The icicle watches
 * the Players group until `falling` is set, then drops until it touches a floor and breaks through
 * a coroutine. The stone block cycles through IDLE, FALLING, LANDED and RISING; the tick does the
 * moving, while two timed coroutines end its rest on the floor and rearm `can_fall`. In both, the
 * flag or state changes before the coroutine starts, so later ticks do not start a second one.
 */
#include "entities/hazards.h"

#include <algorithm>
#include <cmath>

#include "core/global.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "entities/block.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;
using eng::NodePath;
using eng::Vector2;

ENG_REGISTER(Icicle)
ENG_REGISTER(Crushard)

// --- Icicle ------------------------------------------------------------------------------------

void Icicle::bind(eng::ClassBuilder<Icicle>& b) {
    b.property("falling", &Icicle::falling);
    b.method("fall", &Icicle::fall);
    b.method("destroy", &Icicle::destroy);
    b.method("summon_particles", &Icicle::summon_particles);
}

void Icicle::_ready() { set_physics_process(true); }

void Icicle::fall() {
    // Several players can be in range in the same tick; the flag turns the second call into a
    // no-op, so the sound plays once.
    if (falling) return;
    play_sfx_here("icicle_fall");
    falling = true;
}

void Icicle::_physics_process(double delta) {
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"));
    if (!falling) {
        bool near = false;
        if (eng::SceneTree* tree = get_tree()) {
            const Vector2 me = get_global_position();
            for (Node* n : tree->get_nodes_in_group("Players")) {
                auto* p = dynamic_cast<Node2D*>(n);
                if (!p) continue;
                const Vector2 d = p->get_global_position() - me;
                // Shaking depends on horizontal distance alone, so a player above it counts too.
                // Falling also needs the player lower, as y grows downward. A player 40 px to the
                // side makes it shake; one below at 32 px makes it let go, and the drop begins in
                // this same tick.
                if (std::abs(d.x) <= SHAKE_RANGE) near = true;
                if (d.y > 0.0 && std::abs(d.x) <= FALL_RANGE) fall();
            }
        }
        if (!falling) {
            play_anim(sprite, near ? "Shake" : "RESET");
            return;
        }
    }
    play_anim(sprite, "RESET");
    // The node lives on for a moment after touching the floor; this keeps it still until it is
    // freed.
    if (breaking_) return;
    apply_enemy_gravity(delta);
    apply_enemy_gravity(delta);
    velocity.x = 0.0;
    move_and_slide();
    if (is_on_floor()) destroy();
}

void Icicle::destroy() {
    if (breaking_) return;
    breaking_ = true;
    start(break_next_tick());
}

eng::Task Icicle::break_next_tick() {
    co_await eng::next_tick();
    play_sfx_here("icicle_break");
    summon_particles();
    queue_free();
}

void Icicle::summon_particles() {
    spawn_beside(eng::PackedScene::load(BREAK_PARTICLE), get_global_position() - Vector2(0, 8));
}

// --- Crushard ----------------------------------------------------------------------------------

void Crushard::bind(eng::ClassBuilder<Crushard>& b) {
    b.property("current_state", &Crushard::current_state);
    b.property("starting_y", &Crushard::starting_y);
    b.property("can_fall", &Crushard::can_fall);
    b.method("land", &Crushard::land);
}

void Crushard::_ready() {
    starting_y = get_position().y;
    set_physics_process(true);
}

void Crushard::_physics_process(double) {
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"));
    Global* g = Global::get();
    const double cap = g ? double(g->entity_max_fall_speed) : 280.0;
    // Drag pulls the sideways speed toward zero without crossing it: 30 becomes 10, then 0.
    if (velocity.x > 0) velocity.x = std::max(0.0, velocity.x - X_DRAG);
    else velocity.x = std::min(0.0, velocity.x + X_DRAG);
    switch (current_state) {
    case IDLE: {
        velocity = Vector2();
        eng::SceneTree* tree = get_tree();
        auto* p = tree ? dynamic_cast<Node2D*>(tree->get_first_node_in_group("Players")) : nullptr;
        // Without a player the distance is huge, so the block neither drops nor looks.
        const double dx = p ? std::abs(p->get_global_position().x - get_global_position().x) : 1e9;
        // `can_fall` stays false from the drop until `rearm_later` ends, so a block just back in
        // IDLE can look at the player but not drop again yet.
        if (dx <= FALL_RANGE && can_fall) {
            can_fall = false;
            current_state = FALLING;
            if (Node* joint = get_node_or_null(NodePath("TrackJoint")); joint && joint->has_method("detach"))
                joint->call("detach");
        } else {
            play_anim(sprite, dx <= LOOK_RANGE ? "Look" : "Idle");
        }
        break;
    }
    case FALLING:
        play_anim(sprite, "Fall");
        // Gains 15 per tick up to the cap. With the fallback of 280, tick 18 gives 270 and tick 19
        // gives 280 instead of 285.
        velocity.y = std::min(velocity.y + FALL_ACCEL, cap);
        break_blocks();
        break;
    case LANDED:
        velocity.y = 0.0;
        break;
    case RISING:
        velocity.y = RISE_SPEED;
        play_anim(sprite, "Idle");
        break;
    }
    move_and_slide();
    // The floor and ceiling flags belong to the slide just made, so landing and arrival are tested
    // after it, not in the switch.
    if (current_state == FALLING && is_on_floor()) {
        land();
    } else if (current_state == RISING) {
        // The last upward step can overshoot; snapping to `starting_y` keeps repeated cycles from
        // drifting. A ceiling also ends the climb, and the block then idles at that lower height.
        bool home = get_position().y <= starting_y;
        if (home) set_position({get_position().x, starting_y});
        if (home || is_on_ceiling()) {
            current_state = IDLE;
            velocity = Vector2();
            start(rearm_later());
        }
    }
}

// Soft blocks in its path go before the slide, so it passes them; solid ones stop it.
void Crushard::break_blocks() {
    auto* area = get_node_as<eng::Area2D>(NodePath("BlockBreakingHitbox"));
    if (!area) return;
    for (Node2D* body : area->get_overlapping_bodies())
        if (auto* block = dynamic_cast<Block*>(body); block && block->destructable && !block->is_queued_for_deletion()) {
            block->destroy();
            block->set_collision_layer(0);  // gone for this tick's slide already
        }
}

void Crushard::land() {
    play_sfx_here("cannon");
    current_state = LANDED;
    velocity = Vector2();
    start(rise_later());
}

eng::Task Crushard::rise_later() {
    co_await eng::wait(LANDED_TIME);
    // The state can change during the wait, for instance through the bound property, so only a
    // block that is still LANDED starts to rise.
    if (current_state == LANDED) current_state = RISING;
}

eng::Task Crushard::rearm_later() {
    co_await eng::wait(REARM_TIME);
    can_fall = true;
}

}  // namespace kestrin
