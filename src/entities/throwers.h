// The enemies that attack from a distance: each is an Enemy whose scene wires its detectors to
// the kills of the base, and what each adds is how it throws:
//   Maulwick    paces, hops between floors through the blocks and throws volleys of hammers;
//               once charged it chases the player and hops over walls.
//   Hammer      the thrown hammer: an arc through everything, hurting the player it meets.
//   Bolthatch   peeks out of its hatch and throws a wrench every second peek.
//   Wrench      the Bolthatch's wrench: flies straight through everything.
//   Spike       throws rolling spike balls, standing or walking between throws.
//   Gnashbloom  rises out of its pipe and bites when the player is not too close.
#pragma once

#include "engine/physics/ray_cast_2d.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/scene/packed_scene.h"
#include "entities/enemy.h"
#include "entities/enemy_movement.h"

namespace kestrin {

class Maulwick : public Enemy {
    ENG_CLASS(Maulwick, Enemy)
public:
    static void bind(eng::ClassBuilder<Maulwick>& b);
    static constexpr const char* HAMMER_SCENE = "Scenes/Prefabs/Entities/Objects/Hammer";
    static constexpr double CHARGE_SPEED = 50.0;
    static constexpr double JUMP_UP_SPEED = -300.0, JUMP_DOWN_SPEED = -140.0;
    static constexpr double GROUND_LINE = -1.0;

    bool auto_charge = false;
    bool charging = false;
    bool jumping = false;
    int jump_direction = 0;
    bool wall_jump = false;
    eng::ObjectRef<eng::Node2D> target_player;

    // A hop to the floor above or down through its own; nothing in the air.
    void jump(bool wall = false);
    // A volley of 1 to 6 hammers a quarter second apart, then the next volley in 2 to 5 s.
    void do_hammer_throw();
    // Raises the hand hammer and lets it go half a second later.
    void throw_hammer();
    // A Hammer at the hand hammer, heading the Maulwick's way; returns it.
    eng::Node2D* spawn_hammer();
    // Ends the pacing: it chases the player from now on.
    void charge();
    void on_screen_entered();
    // Whether its body passes through blocks right now (the floor pass of a jump).
    bool passes_blocks() const;

    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    uint32_t solid_mask_ = 0;
    void play_movement(const char* name);
    eng::Task volley(int count);
    eng::Task hammer_swing();
};

// The hammer a Maulwick throws: 120 px/s forward and 200 px/s up, then falling under entity
// gravity, through walls and floors.
class Hammer : public Enemy {
    ENG_CLASS(Hammer, Enemy)
public:
    static void bind(eng::ClassBuilder<Hammer>& b);
    static constexpr double THROW_X = 120.0, THROW_Y = -200.0;
    void _ready() override;
    void _physics_process(double delta) override;
};

// The wrench of a Bolthatch: straight ahead at 100 px/s through everything.
class Wrench : public Enemy {
    ENG_CLASS(Wrench, Enemy)
public:
    static void bind(eng::ClassBuilder<Wrench>& b);
    static constexpr double SPEED = 100.0;
    void _ready() override;
    void _physics_process(double delta) override;
};

class Bolthatch : public Enemy {
    ENG_CLASS(Bolthatch, Enemy)
public:
    static void bind(eng::ClassBuilder<Bolthatch>& b);
    static constexpr double PEEK_TIME = 1.0, AIM_TIME = 0.5, AFTER_THROW = 0.5;
    bool can_stomp = false;
    int count = 0;
    eng::Ref<eng::PackedScene> wrench_scene;

    // Killed through the corpse spawner's stomp only when it can be stomped.
    void on_player_stomped_on(Player* player);
    // Peeks out or, every second time, throws; nothing in the air.
    void on_timeout();
    // The wrench at the sprite's Wrench point; returns it.
    eng::Node2D* throw_wrench();
    // True while a peek or a throw plays.
    bool is_busy() const { return busy_; }
    void _ready() override;
    void _physics_process(double delta) override;

private:
    bool busy_ = false;
    eng::Task peek_out();
    eng::Task throw_sequence();
    void finish_cycle();
};

class Spike : public Enemy {
    ENG_CLASS(Spike, Enemy)
public:
    static void bind(eng::ClassBuilder<Spike>& b);
    static constexpr const char* BALL_SCENE = "Scenes/Prefabs/Entities/Gadgets/SpikeBall";
    static constexpr double BALL_SPEED = 100.0, SPAWN_TIME = 0.5;
    bool can_move = false;
    eng::Ref<eng::PackedScene> ball_scene;  // none: the gadgets' spike ball

    // Stops, raises a ball and throws it.
    void throw_ball();
    // The ball at `Ball`, rolling 100 px/s its way; returns it.
    eng::Node2D* summon_ball();
    // While walking, turns toward the player.
    void on_timeout();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Task throw_sequence();
};

class Gnashbloom : public Enemy {
    ENG_CLASS(Gnashbloom, Enemy)
public:
    enum PlantDirection { Up = 0, Down = 1, Left = 2, Right = 3 };
    static void bind(eng::ClassBuilder<Gnashbloom>& b);
    static constexpr double RISE_TIME = 0.5, BITE_TIME = 1.0, HEIGHT = 24.0;
    int player_range = 24;
    int plant_direction = Up;

    // Rises when the first player is far enough away; else stays hidden.
    void on_timeout();
    bool is_rising() const { return rising_; }
    // True when the player's place lets it rise.
    bool may_rise() const;
    void _ready() override;

private:
    bool rising_ = false;
    eng::Task rise();
};

}  // namespace kestrin
