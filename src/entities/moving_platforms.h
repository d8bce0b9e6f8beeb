// Platforms that move or give way under the player: the donut block, the fall-through block,
// the cloud platform, the looping elevator, the falling platform and the rope elevator pair.
// Player contact comes from PlayerDetection areas whose signals the scenes connect.
#pragma once

#include "engine/core/node2d.h"
#include "engine/core/task.h"
#include "engine/physics/physics_body_2d.h"

namespace kestrin {

class Player;

// Shakes while stood on, then drops (one-way while falling) and grows back at its place.
class DonutBlock : public eng::AnimatableBody2D {
    ENG_CLASS(DonutBlock, eng::AnimatableBody2D)
public:
    static constexpr double FALL_SPEED = 96.0;
    static void bind(eng::ClassBuilder<DonutBlock>& b);
    DonutBlock();
    bool falling = false;
    void on_player_entered();
    void on_player_exited();
    // Called by the scene's "Shake" animation when the shaking has gone on long enough.
    void start_falling();
    // Called when FallTimer runs out: solid again, back at the start, growing in.
    void respawn();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Vector2 start_global_;
};

// Turns and lets the player drop through while it is stood on.
class FallThroughBlock : public eng::StaticBody2D {
    ENG_CLASS(FallThroughBlock, eng::StaticBody2D)
public:
    static void bind(eng::ClassBuilder<FallThroughBlock>& b);
    void on_player_entered(eng::Object* player);
    void on_player_exited(eng::Object* player);

private:
    eng::Task open_after_a_tick();
};

// Drifts right once landed on; reset puts it back where it started.
class CloudPlatform : public eng::AnimatableBody2D {
    ENG_CLASS(CloudPlatform, eng::AnimatableBody2D)
public:
    static constexpr double DRIFT_SPEED = 48.0;
    static void bind(eng::ClassBuilder<CloudPlatform>& b);
    CloudPlatform();
    bool active = false;
    void on_player_entered(eng::Object* player);
    void reset();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Vector2 start_global_;
};

// Moves up or down forever, wrapping between `top` (included) and 64 (excluded).
class ElevatorPlatform : public eng::AnimatableBody2D {
    ENG_CLASS(ElevatorPlatform, eng::AnimatableBody2D)
public:
    static constexpr double MOVE_SPEED = 50.0;
    static constexpr int BOTTOM = 64;
    static void bind(eng::ClassBuilder<ElevatorPlatform>& b);
    ElevatorPlatform();
    int vertical_direction = 1;  // 1 down, -1 up
    int top = -244;
    void _physics_process(double delta) override;
};

// Sinks while a player stands on it.
class FallingPlatform : public eng::AnimatableBody2D {
    ENG_CLASS(FallingPlatform, eng::AnimatableBody2D)
public:
    static constexpr double FALL_SPEED = 96.0;
    static void bind(eng::ClassBuilder<FallingPlatform>& b);
    FallingPlatform();
    void _physics_process(double delta) override;
};

// One side of a pulley pair: the side stood on sinks, its partner rises by the same speed;
// when one reaches the top of its rope, the rope breaks and both fall.
class RopeElevatorPlatform : public eng::Node2D {
    ENG_CLASS(RopeElevatorPlatform, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<RopeElevatorPlatform>& b);
    RopeElevatorPlatform();
    eng::NodePath linked_platform;
    int rope_top = -160;
    double velocity = 0.0;  // px/s, positive down
    bool dropped = false;
    bool player_stood_on = false;
    RopeElevatorPlatform* partner() const;
    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
};

}  // namespace kestrin
