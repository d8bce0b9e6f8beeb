// The enemies that walk the ground. Each is an Enemy whose scene walks it with a
// BasicEnemyMovement (Delvish moves itself) and wires its detectors to the kills of the base;
// what each adds is its own reaction to a stomp or a hit:
//   Stumpel   flattened by a stomp; where its scene connects `damage`, a first hit angers it
//             (double speed) and the second kills it.
//   Hopgnat   hops every 0.5 s; flattened like Stumpel.
//   Skelkin   crumbles under a stomp and gets up again 4 s later plus its get-up animation.
//   Kablit    a stomp or a fireball turns it into its lit bomb.
//   Prickel   spiked; as a thrown egg it waits for the ground, then walks toward the player.
//   Delvish   chases the player and hops over walls.
//   Barrel    breaks when it rolls into a wall and by every kill, leaving no corpse.
//   Cactile   a stack of `length` segments that sway; every segment leaves its own corpse.
#pragma once

#include <memory>

#include "engine/physics/area_2d.h"
#include "engine/physics/shape_2d.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/scene/packed_scene.h"
#include "entities/enemy.h"
#include "entities/enemy_movement.h"

namespace kestrin {

class Stumpel : public Enemy {
    ENG_CLASS(Stumpel, Enemy)
public:
    static void bind(eng::ClassBuilder<Stumpel>& b);
    static constexpr int SECOND_HIT_POINTS = 200;
    bool angry = false;

    // Flattened: no more contacts, freed 0.5 s later; the player's stomp chain pays.
    void stomped_on(Player* player);
    // First hit: a hop away from the object, angry at double speed. Second hit: killed.
    void damage(eng::Node2D* object);

    void _ready() override;

protected:
    eng::ObjectRef<eng::AnimatedSprite2D> sprite_;
    eng::ObjectRef<BasicEnemyMovement> movement_;
    bool flattened_ = false;
    void flatten(Player* player);
    eng::Task remove_later();
};

class Hopgnat : public Stumpel {
    ENG_CLASS(Hopgnat, Stumpel)
public:
    static void bind(eng::ClassBuilder<Hopgnat>& b);
    static constexpr double HOP_EVERY = 0.5;
    double jump_meter = 0.0;
    void _ready() override;
    void _physics_process(double delta) override;
};

class Skelkin : public Enemy {
    ENG_CLASS(Skelkin, Enemy)
public:
    static void bind(eng::ClassBuilder<Skelkin>& b);
    static constexpr double LIE_TIME = 3.0, SHAKE_TIME = 1.0;
    // The bones it scatters through summon_particle.
    eng::Ref<eng::PackedScene> break_particle_scene;
    bool is_crumbled() const { return crumbled_; }

    // Crumbles: no points, no contacts, no collision with enemies and shells until it stands.
    void stomped_on(Player* player);
    void summon_particle();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    bool crumbled_ = false;
    eng::Task get_up();
    void set_solid(bool on);
};

class Kablit : public Enemy {
    ENG_CLASS(Kablit, Enemy)
public:
    static void bind(eng::ClassBuilder<Kablit>& b);
    // The lit bomb it becomes.
    eng::Ref<eng::PackedScene> held_scene;
    void stomped_on(Player* player);
    // Puts the lit bomb in its place (facing its way) and frees the walker; returns the bomb.
    eng::Node2D* summon_held();
    // Becomes the bomb, which the fireball then kicks away from itself.
    void fireball_hit(eng::Node2D* fireball);
    void _ready() override;
};

class Prickel : public Enemy {
    ENG_CLASS(Prickel, Enemy)
public:
    static void bind(eng::ClassBuilder<Prickel>& b);
    static constexpr int WALK_SPEED = 32, SECOND_QUEST_WALK_SPEED = 36;
    bool in_egg = false;
    void _ready() override;
    void _physics_process(double delta) override;
};

class Delvish : public Enemy {
    ENG_CLASS(Delvish, Enemy)
public:
    static void bind(eng::ClassBuilder<Delvish>& b);
    static constexpr double MOVE_SPEED = 100.0;
    static constexpr double ACCEL = 1.0;
    void _ready() override;
    void _physics_process(double delta) override;
};

class Barrel : public Enemy {
    ENG_CLASS(Barrel, Enemy)
public:
    static void bind(eng::ClassBuilder<Barrel>& b);
    static constexpr const char* BREAK_PARTICLE = "Scenes/Prefabs/Particles/BarrelDestructionParticle";
    // Every kill breaks it: staves, the sound "block_break", no corpse, no combo.
    void die() override;
    void die_from_object(eng::Node2D* obj) override;
    void die_from_hammer(eng::Node2D* obj) override;
    void bounce_up();
    void summon_particle();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    void break_apart();
};

class Cactile : public Enemy {
    ENG_CLASS(Cactile, Enemy)
public:
    static void bind(eng::ClassBuilder<Cactile>& b);
    static constexpr int MAX_LENGTH = 10;
    int get_length() const { return length_; }
    void set_length(int n);
    double wave = 0.0;
    // Every visible segment leaves its own corpse: even ones fly left, odd ones right.
    void summon_part_gibs();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    int length_ = 3;
    int shaped_length_ = 0;
    void fit_shapes();
    // Shows `length` segments, the top one with the head.
    void show_segments();
};

}  // namespace kestrin
