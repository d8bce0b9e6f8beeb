// The components that move an entity: BasicEnemyMovement walks it (turning at walls, and at
// ledges with a LedgeDetectionCast), BasicStaticMovement lets it stand and slow down. Both
// work on their owner, the root of the entity's scene, which must be a CharacterBody2D with a
// registered `direction`; the owner's own step runs before theirs in a tick, so a speed or a
// bounce flag it sets is used the same tick.
#pragma once

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/physics/ray_cast_2d.h"

namespace kestrin {

// A ray pointing down from just ahead of a walker: no hit means a ledge.
class LedgeDetectionCast : public eng::RayCast2D {
    ENG_CLASS(LedgeDetectionCast, eng::RayCast2D)
public:
    static void bind(eng::ClassBuilder<LedgeDetectionCast>& b);
    eng::Vector2 floor_normal{0, -1};
    double ray_length = 24.0;
    int floor_direction = 1;
    // Places the ray for the floor it stands on (raised on a slope), then casts.
    void _physics_process(double delta) override;
    // Places the origin and the target for the current floor normal.
    void place();
};

class BasicEnemyMovement : public eng::Node {
    ENG_CLASS(BasicEnemyMovement, eng::Node)
public:
    static void bind(eng::ClassBuilder<BasicEnemyMovement>& b);

    eng::ObjectRef<LedgeDetectionCast> ledge_detection_cast;
    bool auto_call = true;
    int move_speed = 32;
    int second_quest_speed = 36;
    bool bounce_on_land = false;
    int bounce_height = -200;
    eng::ObjectRef<eng::Node2D> visuals;
    bool follow_player = false;

    bool can_move = true;
    double current_speed = 32.0;
    bool can_hit = true;
    bool active = true;

    // One tick of walking: speed, gravity, turning at walls and ledges, then the slide.
    void handle_movement(double delta);
    // One tick of entity gravity on the owner.
    void apply_gravity(double delta);
    // Turns the owner toward the first player (kept when level).
    void player_direction_check();
    // Turns the owner round, at most once per 0.1 s of game time.
    void wall_hit();

    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Task turn_lock();
};

class BasicStaticMovement : public eng::Node {
    ENG_CLASS(BasicStaticMovement, eng::Node)
public:
    static void bind(eng::ClassBuilder<BasicStaticMovement>& b);
    bool auto_call = true;
    // Gravity, slowing down on the floor (two thirds kept each tick), the slide.
    void handle_movement(double delta);
    void apply_gravity(double delta);
    void _ready() override;
    void _physics_process(double delta) override;
};

// The entity a component works for: its scene's root, or the node it sits under.
eng::Node2D* component_owner(const eng::Node* component);
// Entity gravity for one tick on a body, capped downward at the entity fall cap.
void apply_entity_gravity(eng::CharacterBody2D* body);
// The owner's registered direction, -1 or +1 (or 0 where a tie left it so).
int owner_direction(const eng::Node* owner);
void set_owner_direction(eng::Node* owner, int direction);

}  // namespace kestrin
