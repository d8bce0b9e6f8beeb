// The enemies that fly, swim or leap instead of walking:
//   Nimbrel        rides a cloud after the player and throws Prickel eggs (three at most in
//                  the level from all Nimbrels together); one Nimbrel at a time.
//   Squidge        sinks, then darts up and sideways toward the player.
//   Wispel         creeps toward the player while the player looks away.
//   WispelBuddies  a turning ring of ghosts.
//   LeapingGillip  a fish leaping out of the water in an arc toward the middle of the screen.
//   Gillip         a fish swimming straight ahead, bobbing or not.
//   Scorchet       a lava ember leaping from the lava line back to where it was placed (a plain
//                  node in the group "Enemies", not an Enemy).
//   Zipshot        a bullet flying straight ahead.
//   CannonBall     the gadget cannon's ball, flying along its cannon's aim.
#pragma once

#include "engine/core/node2d.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/scene/packed_scene.h"
#include "entities/enemy.h"

namespace kestrin {

class Nimbrel : public Enemy {
    ENG_CLASS(Nimbrel, Enemy)
public:
    static void bind(eng::ClassBuilder<Nimbrel>& b);
    static constexpr const char* CLOUD_BURST = "Scenes/Prefabs/Particles/NimbrelCloudBurst";
    static constexpr int BLOCK_DISTANCE = 64, MAX_THROWN = 3;
    static constexpr double MIN_SPEED = 48.0, THROW_DELAY = 0.5, THROW_UP = -150.0, THROW_SIDE = 50.0;
    static inline int prickel_amount = 0;

    eng::Ref<eng::PackedScene> item;
    int retreat_x = 3072;
    bool retreat = false;
    eng::ObjectRef<eng::Node2D> player;

    // Winds up a throw unless three are out, it retreats or a wall is in the way.
    void on_timeout();
    // The egg: up from the cloud (and toward the player with the second throwing style).
    eng::Node2D* throw_prickel();
    // Joins "Nimbrels"; frees itself when another is already there.
    void on_screen_entered();
    void summon_cloud_particle();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Task wind_up();
    bool wall_in_the_way();
};

class Squidge : public Enemy {
    ENG_CLASS(Squidge, Enemy)
public:
    static void bind(eng::ClassBuilder<Squidge>& b);
    static constexpr double SINK_SPEED = 32.0, TRIGGER_ABOVE = 24.0, DART = 32.0, DART_TIME = 0.75;
    static constexpr double REARM_TIME = 0.25, BOTTOM = 64.0, TOP_WITHOUT_LEVEL = -176.0;
    bool falling = true;
    bool can_rise = true;
    eng::ObjectRef<eng::Node2D> target_player;

    // The dart: 32 px up and 32 px toward the player over 0.75 s.
    void rise_tween();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Task dart();
};

class Wispel : public Enemy {
    ENG_CLASS(Wispel, Enemy)
public:
    static void bind(eng::ClassBuilder<Wispel>& b);
    static constexpr const char* SMOKE = "Scenes/Prefabs/Particles/SmokeParticle";
    static constexpr double CREEP_SPEED = 30.0, EASE = 5.0;
    eng::ObjectRef<eng::Node2D> target_player;
    void summon_smoke_particle();
    void _ready() override;
    void _physics_process(double delta) override;
};

class WispelBuddies : public Enemy {
    ENG_CLASS(WispelBuddies, Enemy)
public:
    static void bind(eng::ClassBuilder<WispelBuddies>& b);
    static constexpr double TURN_SPEED = 45.0;  // degrees per second
    // A ghost's area met something: hurts a player.
    void ghost_area_entered(eng::Area2D* area);
    void _ready() override;
    void _physics_process(double delta) override;
};

class LeapingGillip : public Enemy {
    ENG_CLASS(LeapingGillip, Enemy)
public:
    static void bind(eng::ClassBuilder<LeapingGillip>& b);
    static constexpr int PATH_POINTS = 200;
    static constexpr double PATH_STEP = 0.016, GRAVITY_STEP = 5.0, BOTTOM = 64.0;
    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Vector2 start_;
};

class Gillip : public Enemy {
    ENG_CLASS(Gillip, Enemy)
public:
    enum MovementType { Straight = 0, Wavey = 1, Random = 2 };
    static void bind(eng::ClassBuilder<Gillip>& b);
    static constexpr double WAVE_HEIGHT = 4.0, WAVE_PERIOD = 2.0;
    int move_speed = 20;
    int movement_type = Random;
    bool is_waving() const { return waving_; }
    void _ready() override;
    void _physics_process(double delta) override;

private:
    bool waving_ = false;
    double wave_time_ = 0.0;
};

class Scorchet : public eng::Node2D {
    ENG_CLASS(Scorchet, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<Scorchet>& b);
    static constexpr double BASE_LINE = 48.0, GRAVITY_STEP = 5.0, MAX_SPEED = 280.0, TOO_LOW = -32.0;
    double velocity = 5.0;
    bool play_sfx = false;
    double starting_y = 0.0;
    int jump_delay = 1;
    bool can_jump = true;
    eng::Signal<> killed;

    void damage_player(Player* player);
    // The level-end sweep: on screen it dies, off screen it goes without a word.
    void flag_die();
    void die();
    void die_from_hammer();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    bool dead_ = false;
    eng::Task leap();
};

class Zipshot : public Enemy {
    ENG_CLASS(Zipshot, Enemy)
public:
    static void bind(eng::ClassBuilder<Zipshot>& b);
    static constexpr double SPEED = 90.0, BEHIND_CANNON_TIME = 0.2;
    static inline int amount = 0;
    bool cannon = false;
    // A stomp knocks it out of the air.
    void stomped_on(Player* player);
    // The cannon's boom, unless a level editor is editing.
    void on_screen_entered();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Task come_out();
};

class CannonBall : public Enemy {
    ENG_CLASS(CannonBall, Enemy)
public:
    static void bind(eng::ClassBuilder<CannonBall>& b);
    static constexpr double MOVE_SPEED = 70.0;
    eng::Vector2 direction_vector{0, -1};
    // A stomp knocks it out of the air.
    void stomped_on(Player* player);
    void _ready() override;
    void _physics_process(double delta) override;
};

}  // namespace kestrin
