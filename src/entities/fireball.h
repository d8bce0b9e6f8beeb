// The player's fire shot: flies at 220 px/s in its direction, bounces on every floor, never
// falls faster than 150 px/s, and bursts on a wall, on a ceiling while on a slope, or on an
// enemy's fireball detection (which calls hit).
#pragma once

#include <string>

#include "engine/physics/physics_body_2d.h"

namespace kestrin {

class FireBall : public eng::CharacterBody2D {
    ENG_CLASS(FireBall, eng::CharacterBody2D)
public:
    static void bind(eng::ClassBuilder<FireBall>& b);
    FireBall();
    static constexpr double MOVE_SPEED = 220.0;
    static constexpr double GRAVITY = 15.0;
    static constexpr double MAX_FALL_SPEED = 150.0;
    static constexpr double BOUNCE_SPEED = -125.0;
    static constexpr const char* EXPLOSION = "Scenes/Prefabs/Particles/FireballExplosion";

    std::string character = "Ferrow";
    int direction = 1;

    // Bursts: "bump" when play_sfx, the explosion beside it, gone at the end of the tick.
    void hit(bool play_sfx = true);
    // The explosion particles at its place; returns them (null when the scene is missing).
    eng::Node2D* summon_explosion();
    bool has_burst() const { return burst_; }
    void _physics_process(double delta) override;

private:
    bool burst_ = false;
};

}  // namespace kestrin
