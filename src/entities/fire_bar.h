// The fire bar: a chain of fireballs turning about its block at a steady speed. Any ball that
// touches a player hurts it as other fire does. Each placement sets how many balls the chain
// has, which way it turns and where it starts; the block itself is solid ground.
#pragma once

#include "engine/physics/physics_body_2d.h"

namespace kestrin {

class FireBar : public eng::AnimatableBody2D {
    ENG_CLASS(FireBar, eng::AnimatableBody2D)
public:
    static void bind(eng::ClassBuilder<FireBar>& b);
    FireBar();
    static constexpr int MAX_LENGTH = 16;
    static constexpr double BALL_SPACING = 8.0;
    int length = 6;            // balls in the chain, the first on the block's centre
    int direction = 1;         // 1 clockwise, -1 anticlockwise (as seen on screen)
    double speed = 100.0;      // degrees a second
    double start_angle = 0.0;  // degrees clockwise from pointing right

    // Where the chain points now, in degrees clockwise from pointing right.
    double angle() const;
    void damage_player(eng::Object* player);
    void _ready() override;
    void _physics_process(double delta) override;

private:
    double angle_ = 0.0;
    void place_arm();
};

}  // namespace kestrin
