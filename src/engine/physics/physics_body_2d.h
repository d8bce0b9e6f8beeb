// Bodies: StaticBody2D (never moves by itself), AnimatableBody2D (moved by code or a tween;
// carries what stands on it), CharacterBody2D (slides along its velocity).
//
// CharacterBody2D::move_and_slide, in order:
//  1. Carry: a body that stood on a moving body last tick first moves by that body's velocity
//     times the tick (the platform itself left out of that test).
//  2. The contacts are cleared; motion = velocity x tick. On a slope with floor_constant_speed
//     the motion is turned along the slope, keeping its length along the ground.
//  3. Up to max_slides test moves. A contact is a floor when its normal is within
//     floor_max_angle (+0.01 rad) of up_direction, a ceiling when within it of down, else a
//     wall. Standing on a floor with a velocity straight down (and floor_stop_on_slope) stops
//     at once, undoing a travel within safe_margin; a wall met right after leaving the floor
//     while not moving up snaps back onto the floor and stops (floor_block_on_wall); a ceiling
//     met while moving up takes the vertical part out of velocity and motion; otherwise the
//     rest of the motion slides along the contact (dropped when it would point against the
//     velocity).
//  4. Floor snap: leaving the floor without moving up, a test down by floor_snap_length puts
//     the body back on a floor below.
//  5. Velocity: walls hit during the slides change only the motion. Touching only a wall while
//     pushing into it, the velocity keeps its vertical part and the lateral part slid along the
//     wall; on a floor and not moving up, the velocity's part along up is removed, so gravity
//     does not pile up (a body walking into a wall on the floor keeps its horizontal speed;
//     callers test is_on_wall).
//  6. Leaving a moving floor adds its velocity (platform_on_leave).
// The flags, normals and contacts stay as they are until the next call.
#pragma once

#include <vector>

#include "engine/physics/collision_object_2d.h"
#include "engine/physics/physics_space.h"

namespace eng {

// One contact of a move: where, against what, and how much of the motion was left.
struct KinematicCollision {
    Vector2 position;
    Vector2 normal;
    Vector2 travel;
    Vector2 remainder;
    Vector2 collider_velocity;
    double depth = 0.0;
    ObjectID collider_id = 0;
    uint32_t collider_layer = 0;  // collision layer of the shape hit
    int collider_shape = -1;
    Vector2i collider_cell;  // for tile map layers
    int local_shape = -1;
    // The object hit (a body or a TileMapLayer), null once it is gone.
    Node2D* get_collider() const;
    // Angle between the normal and the up direction, in radians.
    double get_angle(const Vector2& up = Vector2(0, -1)) const;
};

class PhysicsBody2D : public CollisionObject2D {
    ENG_CLASS(PhysicsBody2D, CollisionObject2D)
public:
    static void bind(ClassBuilder<PhysicsBody2D>& b);

    // Collision exceptions: this body passes through those bodies, and they through it.
    void add_collision_exception_with(Node* body);
    void remove_collision_exception_with(Node* body);
    std::vector<Node2D*> get_collision_exceptions() const;
    bool has_collision_exception_with(ObjectID id) const;
    const std::vector<ObjectID>& collision_exception_ids() const { return exceptions_; }

    // Tests a move of the body's shapes from `from` by `motion` without moving. True when it
    // would meet a solid, including one it already overlaps; resting contact along the motion
    // does not count.
    bool test_move(const Transform2D& from, const Vector2& motion, KinematicCollision* out = nullptr,
                   double safe_margin = 0.08, bool recovery_as_collision = false);
    // Same from the body's current transform.
    bool test_move_by(const Vector2& motion) { return test_move(get_global_transform(), motion); }
    // Moves by `motion` until the first contact (unless test_only). True on a contact.
    bool move_and_collide(const Vector2& motion, KinematicCollision* out = nullptr, bool test_only = false,
                          double safe_margin = 0.08, bool recovery_as_collision = false);

private:
    std::vector<ObjectID> exceptions_;
};

class StaticBody2D : public PhysicsBody2D {
    ENG_CLASS(StaticBody2D, PhysicsBody2D)
public:
    static void bind(ClassBuilder<StaticBody2D>& b);
    Kind physics_kind() const override { return Kind::STATIC; }  // never moves by itself
    // A velocity the body gives to what stands on it without moving (conveyors).
    Vector2 constant_linear_velocity;
};

class AnimatableBody2D : public PhysicsBody2D {
    ENG_CLASS(AnimatableBody2D, PhysicsBody2D)
public:
    static void bind(ClassBuilder<AnimatableBody2D>& b);
    Kind physics_kind() const override { return Kind::ANIMATABLE; }  // moved by code
    // With sync_to_physics (the default) the body's shapes follow the node at the end of the
    // tick; without, at once. Either way its displacement of a tick is its velocity.
    bool sync_to_physics = true;
    // Moves the body to a global position without carrying what stands on it.
    void teleport(const Vector2& global_position);
    // Displacement of the last tick divided by its length.
    Vector2 get_velocity() const;
};

class CharacterBody2D : public PhysicsBody2D {
    ENG_CLASS(CharacterBody2D, PhysicsBody2D)
public:
    enum class PlatformOnLeave { ADD_VELOCITY, ADD_UPWARD_VELOCITY, DO_NOTHING };
    static constexpr int MAX_SLIDES_CAP = 16;
    static void bind(ClassBuilder<CharacterBody2D>& b);
    Kind physics_kind() const override { return Kind::CHARACTER; }  // slides along its velocity

    Vector2 velocity;                            // px/s
    Vector2 up_direction{0, -1};                 // may change every tick (upside-down gravity)
    double floor_max_angle = 0.785398163397448;  // 45 degrees
    bool floor_stop_on_slope = true;             // standing still on a slope does not slide down
    bool floor_constant_speed = false;           // the same speed along slopes as on flat ground
    bool floor_block_on_wall = true;             // see step 3 above
    double floor_snap_length = 1.0;              // px
    int max_slides = 4;                          // 1 to 16
    double safe_margin = 0.08;                   // px; bounds the undo of step 3 and the snap
    PlatformOnLeave platform_on_leave = PlatformOnLeave::ADD_VELOCITY;
    uint32_t platform_floor_layers = 0xFFFFFFFFu;  // floors on these layers carry the body

    // Moves by velocity x the tick, sliding along what it meets (see the top of this file).
    // Returns true when it touched anything.
    bool move_and_slide();
    // Snaps down onto a floor within floor_snap_length, as the end of a slide does.
    void apply_floor_snap();

    // Contacts of the last move_and_slide, kept until the next one.
    bool is_on_floor() const { return on_floor_; }
    bool is_on_floor_only() const { return on_floor_ && !on_wall_ && !on_ceiling_; }
    bool is_on_wall() const { return on_wall_; }
    bool is_on_wall_only() const { return on_wall_ && !on_floor_ && !on_ceiling_; }
    bool is_on_ceiling() const { return on_ceiling_; }
    bool is_on_ceiling_only() const { return on_ceiling_ && !on_floor_ && !on_wall_; }
    // Normals of the last floor and wall contact (zero when none).
    Vector2 get_floor_normal() const { return floor_normal_; }
    Vector2 get_wall_normal() const { return wall_normal_; }
    // Angle of the floor to the up direction, in radians (0 when not on a floor).
    double get_floor_angle() const;
    // Velocity of the floor body stood on (what carries the body next tick).
    Vector2 get_platform_velocity() const { return platform_velocity_; }
    // Travel of the last slide, the whole displacement of the call, and that per second.
    Vector2 get_last_motion() const { return last_motion_; }
    Vector2 get_position_delta() const { return position_delta_; }
    Vector2 get_real_velocity() const { return real_velocity_; }
    // The contacts of the last call, in the order they were met.
    int get_slide_collision_count() const { return int(collisions_.size()); }
    const KinematicCollision* get_slide_collision(int i) const;
    const KinematicCollision* get_last_slide_collision() const;

private:
    bool on_floor_ = false, on_wall_ = false, on_ceiling_ = false;
    Vector2 floor_normal_, wall_normal_;
    ObjectID platform_id_ = 0;
    uint32_t platform_layer_ = 0;
    Vector2 platform_velocity_;
    Vector2 last_motion_, position_delta_, real_velocity_;
    std::vector<KinematicCollision> collisions_;

    void classify(const KinematicCollision& c);
    // The transforms a slide works with, read once when it starts.
    Transform2D gt_, parent_inv_;
    void begin_move();
    // Moves by a global displacement without reading the transforms again.
    void move_global(const Vector2& by);
    bool snap_to_floor(bool was_on_floor, bool moving_up);
    double tick_delta() const;
};

}  // namespace eng
