/*
 * Moves entities by editing their body's velocity and then sliding it once per tick. The walking
 * component applies gravity, lets walls, ledges and the player change the owner's direction, and
 * only then turns speed and direction into horizontal velocity, so a turn takes effect in the same
 * tick. The standing component shares the gravity step but only damps sideways motion. Direction
 * is stored on the owner, not in the components, and is reached through the helpers at the top,
 * which other components use as well.
 */
#include "entities/enemy_movement.h"

#include <algorithm>
#include <cmath>

#include "core/global.h"
#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "entities/enemy.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;
using eng::Vector2;

ENG_REGISTER(LedgeDetectionCast)
ENG_REGISTER(BasicEnemyMovement)
ENG_REGISTER(BasicStaticMovement)

Node2D* component_owner(const Node* component) {
    // The component itself must not be null; the result can be, when neither the owner nor the
    // parent is a Node2D.
    if (auto* o = dynamic_cast<Node2D*>(component->get_owner())) return o;
    return dynamic_cast<Node2D*>(component->get_parent());
}

void apply_entity_gravity(eng::CharacterBody2D* body) {
    if (!body) return;
    Global* g = Global::get();
    double gravity = g ? g->entity_gravity : 10.0;
    double cap = g ? double(g->entity_max_fall_speed) : 280.0;
    // Gravity is added per tick without delta. With the fallback values a body at rest reaches the
    // cap after 28 ticks (28 x 10 = 280), and one already falling faster is cut to the cap at
    // once.
    body->velocity.y = std::min(body->velocity.y + gravity, cap);
}

int owner_direction(const Node* owner) {
    // An Enemy is read directly and anything else through its registered property. A null owner
    // counts as facing right, so callers need no check of their own.
    if (auto* e = dynamic_cast<const Enemy*>(owner)) return e->direction;
    return owner ? int(owner->get("direction").as_int()) : 1;
}

void set_owner_direction(Node* owner, int direction) {
    if (auto* e = dynamic_cast<Enemy*>(owner))
        e->direction = direction;
    else if (owner && owner->has_property("direction"))
        owner->set("direction", direction);
}

// --- LedgeDetectionCast ------------------------------------------------------------------------

void LedgeDetectionCast::bind(eng::ClassBuilder<LedgeDetectionCast>& b) {
    b.property("floor_normal", &LedgeDetectionCast::floor_normal);
    b.property("ray_length", &LedgeDetectionCast::ray_length);
    b.property("floor_direction", &LedgeDetectionCast::floor_direction);
}

void LedgeDetectionCast::place() {
    // The origin is raised by half the ray, so on flat ground a length of 24 spans from 12 px
    // above the body's origin to 12 px below it.
    target_position = Vector2(0, ray_length);
    Vector2 p = get_position();
    if (floor_normal.x == 0.0) {
        p.y = -ray_length / 2.0;
    } else {
        floor_direction = floor_normal.x > 0 ? 1 : -1;
        // On a slope the origin follows the floor at its own x. With normal (0.6, -0.8), length 24
        // and x 8, the floor falls away ahead and y is 6.4 - 12 = -5.6; at x -8 it climbs and y is
        // -6.4 - 12 = -18.4.
        p.y = -floor_normal.y * p.x * floor_direction - ray_length / 2.0;
    }
    set_position(p);
}

void LedgeDetectionCast::_physics_process(double delta) {
    // The ray has to be placed before the base class casts, or the result would belong to the
    // previous floor normal.
    place();
    eng::RayCast2D::_physics_process(delta);
}

// --- BasicEnemyMovement ------------------------------------------------------------------------

void BasicEnemyMovement::bind(eng::ClassBuilder<BasicEnemyMovement>& b) {
    b.property("ledge_detection_cast", &BasicEnemyMovement::ledge_detection_cast);
    b.property("auto_call", &BasicEnemyMovement::auto_call);
    b.property("move_speed", &BasicEnemyMovement::move_speed);
    b.property("second_quest_speed", &BasicEnemyMovement::second_quest_speed);
    b.property("bounce_on_land", &BasicEnemyMovement::bounce_on_land);
    b.property("bounce_height", &BasicEnemyMovement::bounce_height);
    b.property("visuals", &BasicEnemyMovement::visuals);
    b.property("follow_player", &BasicEnemyMovement::follow_player);
    b.property("can_move", &BasicEnemyMovement::can_move);
    b.property("current_speed", &BasicEnemyMovement::current_speed).storage = false;
    b.property("can_hit", &BasicEnemyMovement::can_hit).storage = false;
    b.property("active", &BasicEnemyMovement::active);
    // The bound default lets a caller by name leave out delta and get one tick at 60 per second.
    b.method("handle_movement", &BasicEnemyMovement::handle_movement, {1.0 / 60.0});
    b.method("apply_gravity", &BasicEnemyMovement::apply_gravity, {1.0 / 60.0});
    b.method("player_direction_check", &BasicEnemyMovement::player_direction_check);
    b.method("wall_hit", &BasicEnemyMovement::wall_hit);
}

void BasicEnemyMovement::_ready() {
    current_speed = move_speed;
    if (auto* body = dynamic_cast<eng::CharacterBody2D*>(component_owner(this))) {
        // Walkers keep their pace up and down slopes, and take slopes up to 0.8 rad as floor.
        body->floor_constant_speed = true;
        body->floor_max_angle = 0.8;
    }
    set_physics_process(true);
}

void BasicEnemyMovement::_physics_process(double delta) {
    if (auto_call) handle_movement(delta);
    if (Node2D* v = visuals.get()) {
        Vector2 s = v->get_scale();
        // Only the sign and size of x are replaced, so the picture mirrors with the heading while
        // its vertical scale is kept.
        s.x = owner_direction(component_owner(this));
        v->set_scale(s);
    }
}

void BasicEnemyMovement::apply_gravity(double) {
    apply_entity_gravity(dynamic_cast<eng::CharacterBody2D*>(component_owner(this)));
}

void BasicEnemyMovement::handle_movement(double delta) {
    // An inactive walker gets no gravity and no slide either, so it hangs where it is; can_move
    // only stops it sideways.
    if (!active) return;
    Node2D* owner = component_owner(this);
    auto* body = dynamic_cast<eng::CharacterBody2D*>(owner);
    if (!body) return;
    Global* g = Global::get();
    // Walking items keep their own pace in the second quest; only enemies speed up.
    if (g && g->second_quest && dynamic_cast<Enemy*>(owner)) move_speed = second_quest_speed;
    apply_gravity(delta);
    int direction = owner_direction(owner);
    // A wall takes precedence over the ledge test, which needs the floor as well, so an airborne
    // walker doesn't turn at the edge it has just left.
    if (body->is_on_wall()) {
        wall_hit();
    } else if (LedgeDetectionCast* cast = ledge_detection_cast.get(); cast && body->is_on_floor()) {
        cast->floor_normal = body->get_floor_normal();
        Vector2 p = cast->get_position();
        // The ray is mirrored to the side the walker faces. Taking the absolute value first keeps
        // its distance: x 8 with direction -1 gives -8, and stays -8 on the next tick.
        p.x = std::abs(p.x) * direction;
        cast->set_position(p);
        // Cast again where the ray now stands, not where it stood before the turn.
        cast->place();
        cast->force_raycast_update();
        if (!cast->is_colliding()) wall_hit();
    }
    // This comes after the wall and ledge checks and ignores can_hit, so a follower on the floor
    // faces the player even if it has just been turned away.
    if (follow_player && body->is_on_floor()) player_direction_check();
    // In the air a faster push is kept: at 80 px/s with move_speed 32 the walker goes on at 80,
    // then drops back to 32 on the floor.
    current_speed = std::max(std::abs(body->velocity.x), double(move_speed));
    if (body->is_on_floor()) {
        current_speed = move_speed;
        // The bounce replaces the vertical speed after gravity was added, so the full
        // bounce_height, a velocity and negative for up, goes into the slide.
        if (bounce_on_land) body->velocity.y = bounce_height;
    }
    // The direction is read again because the checks above may have changed it since the local
    // copy was taken.
    body->velocity.x = can_move ? current_speed * owner_direction(owner) : 0.0;
    body->move_and_slide();
}

void BasicEnemyMovement::player_direction_check() {
    Node2D* owner = component_owner(this);
    eng::SceneTree* tree = get_tree();
    if (!owner || !tree) return;
    auto* player = dynamic_cast<Node2D*>(tree->get_first_node_in_group("Players"));
    if (!player) return;
    double dx = player->get_global_position().x - owner->get_global_position().x;
    // Exactly level: the walker keeps its heading rather than standing still.
    if (dx != 0.0) set_owner_direction(owner, dx > 0 ? 1 : -1);
}

void BasicEnemyMovement::wall_hit() {
    if (!can_hit) return;
    // The lock closes before the turn and reopens after 0.1 s. Without it, a walker still touching
    // the wall on the next tick would turn straight back and jitter in place.
    can_hit = false;
    Node2D* owner = component_owner(this);
    set_owner_direction(owner, -owner_direction(owner));
    start(turn_lock());
}

eng::Task BasicEnemyMovement::turn_lock() {
    co_await eng::wait(0.1);
    can_hit = true;
}

// --- BasicStaticMovement -----------------------------------------------------------------------

void BasicStaticMovement::bind(eng::ClassBuilder<BasicStaticMovement>& b) {
    b.property("auto_call", &BasicStaticMovement::auto_call);
    b.method("handle_movement", &BasicStaticMovement::handle_movement, {1.0 / 60.0});
    b.method("apply_gravity", &BasicStaticMovement::apply_gravity, {1.0 / 60.0});
}

void BasicStaticMovement::_ready() { set_physics_process(true); }

void BasicStaticMovement::_physics_process(double delta) {
    if (auto_call) handle_movement(delta);
}

void BasicStaticMovement::apply_gravity(double) {
    apply_entity_gravity(dynamic_cast<eng::CharacterBody2D*>(component_owner(this)));
}

void BasicStaticMovement::handle_movement(double delta) {
    auto* body = dynamic_cast<eng::CharacterBody2D*>(component_owner(this));
    if (!body) return;
    apply_gravity(delta);
    // Friction applies on the floor only, so a thrown body keeps its sideways speed in flight. At
    // 1/60 s the factor is 1 - 20/60, about 0.67: 90 px/s becomes 60, then 40.
    if (body->is_on_floor()) body->velocity.x *= 1.0 - 20.0 * delta;
    body->move_and_slide();
}

}  // namespace kestrin
