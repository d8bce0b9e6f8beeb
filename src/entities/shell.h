// The marching turtle and the shell it leaves. A stomp (or a block knocking it over) turns the
// turtle into a still shell that keeps a copy of the turtle; the player kicks the shell, which
// then slides, bounces off walls, knocks out the enemies it meets for a rising chain of points
// (their ShellDetection calls add_combo), strikes the blocks above it, hurts the player from
// the side, and wakes up as the stored turtle after lying still for 7 s.
//
// Layers: a still shell is on layer 6 (walkers bump into it); a sliding one is on none, so it
// runs through enemies, which it reaches through their hit areas. The shell's hit area also
// watches layer 3 (blocks).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/render/animated_sprite2d.h"
#include "entities/enemy.h"
#include "entities/enemy_movement.h"

namespace kestrin {

class Shell : public Enemy {
    ENG_CLASS(Shell, Enemy)
public:
    static void bind(eng::ClassBuilder<Shell>& b);
    static constexpr double MOVE_SPEED = 192.0;
    static constexpr double AIR_MOVE_SPEED = 64.0;
    static constexpr double WAKE_TIME = 7.0;
    static constexpr double WAKE_SHOW = 5.0;
    static constexpr int CHALLENGE_KICK_LIMIT = 7;
    static constexpr double CHALLENGE_SLIDE_LIMIT = 12.0;
    // Points by award level 0 to 9; level 10 and above is an extra life.
    static const std::array<int, 10>& COMBO_VALS();

    bool moving = false;
    double moving_time = 0.0;
    int combo = 0;
    bool flipped = false;
    bool can_kick = false;
    double wake_meter = 0.0;
    bool can_air_kick = false;
    int times_kicked = 0;

    // The turtle to come back as (owned until it wakes).
    void set_old_entity(std::unique_ptr<Enemy> turtle) { old_entity_ = std::move(turtle); }
    Enemy* get_old_entity() const { return old_entity_.get(); }

    // A stomp kicks a still shell away from the player, or stops a sliding one.
    void on_player_stomped_on(Player* player);
    // A side touch kicks a still shell; a sliding one hurts the player.
    void on_player_hit(Player* player);
    // Knocked from below: a hop, and the wake count starts again.
    void block_bounced(eng::Object* block);
    // One more enemy knocked out on this slide.
    void add_combo();
    void kick(Player* player);
    void award_score(int award_level);
    int get_kick_award(Player* player) const;
    // Takes the hit area away for 2 ticks and the kick for 1 more.
    void update_hitbox();
    // The stored turtle takes the shell's place.
    void wake_up();

    void _ready() override;
    void _physics_process(double delta) override;

private:
    std::unique_ptr<Enemy> old_entity_;
    bool waking_ = false;
    eng::Task emerge();
    eng::Task hitbox_lock();
    eng::CollisionShapeNode2D* hit_shape() const;
    eng::Node* notes() const;
    void strike_blocks();
};

class TurrokMarchel : public Enemy {
    ENG_CLASS(TurrokMarchel, Enemy)
public:
    static void bind(eng::ClassBuilder<TurrokMarchel>& b);
    static constexpr double FLY_RANGE = 48.0;

    bool winged = false;
    std::string shell_scene;
    eng::Vector2 starting_position;
    double fly_wave = 3.14159265358979323846;
    bool dead = false;
    int times_kicked = 0;

    // Loses its wings, or (wingless) leaves a shell one tick later.
    void stomped_on(Player* player);
    // Knocked over from below: a flipped shell, launched.
    void block_bounced();
    // Puts a shell (holding a copy of this turtle as it is now) in the turtle's place.
    Shell* summon_shell(bool flipped = false, bool launch = false);

    void _enter_tree() override;
    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Task shell_next_tick();
    // This turtle as it is now (wings, heading, kicks), alive, for the shell to wake into.
    std::unique_ptr<Enemy> copy_for_later() const;
    void fly(double delta);
};

}  // namespace kestrin
