// Hazards that drop from above:
//   Icicle    hangs, shakes while a player is near and falls when one passes below; it breaks
//             on the floor, killing the enemies it falls on (their IcicleDetection).
//   Crushard  a stone block that drops when the player walks under it, breaking soft blocks on
//             the way, waits a second, rises back and arms itself again half a second later.
#pragma once

#include "engine/render/animated_sprite2d.h"
#include "engine/scene/packed_scene.h"
#include "entities/enemy.h"

namespace kestrin {

class Icicle : public Enemy {
    ENG_CLASS(Icicle, Enemy)
public:
    static void bind(eng::ClassBuilder<Icicle>& b);
    static constexpr const char* BREAK_PARTICLE = "Scenes/Prefabs/Particles/IcicleDestruction";
    static constexpr double FALL_RANGE = 32.0, SHAKE_RANGE = 64.0;
    bool falling = false;

    // Lets go: the sound and the fall.
    void fall();
    // Breaks one physics tick later: sound, particles, gone.
    void destroy();
    void summon_particles();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    bool breaking_ = false;
    eng::Task break_next_tick();
};

class Crushard : public Enemy {
    ENG_CLASS(Crushard, Enemy)
public:
    enum States { IDLE, FALLING, LANDED, RISING };
    static void bind(eng::ClassBuilder<Crushard>& b);
    static constexpr double FALL_RANGE = 24.0, LOOK_RANGE = 48.0;
    static constexpr double FALL_ACCEL = 15.0, RISE_SPEED = -50.0, X_DRAG = 20.0;
    static constexpr double LANDED_TIME = 1.0, REARM_TIME = 0.5;
    int current_state = IDLE;
    double starting_y = 0.0;
    bool can_fall = true;

    // On the floor: the thud, then rising a second later.
    void land();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Task rise_later();
    eng::Task rearm_later();
    void break_blocks();
};

}  // namespace kestrin
