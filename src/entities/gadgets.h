// Gadgets that launch, push or hurt: the spring block, the bumper, the trampoline, the wind
// area, the burner, the cannon, the rolling spike ball and the rising air bubble. Player
// contact comes from PlayerDetection areas or plain areas whose signals the scenes connect.
#pragma once

#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/core/task.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/scene/packed_scene.h"

namespace kestrin {

class Player;

// A stomp bounce without combo; the super spring launches 1.5 times as fast.
class SpringBlock : public eng::StaticBody2D {
    ENG_CLASS(SpringBlock, eng::StaticBody2D)
public:
    static constexpr double SUPER_FACTOR = 1.5;
    static void bind(eng::ClassBuilder<SpringBlock>& b);
    bool is_super = false;
    void on_player_entered(eng::Object* player);

private:
    eng::Task bounce_look();
    eng::Task super_boost(eng::ObjectRef<Player> player);
};

// Knocks the player up from above (higher with jump held) or away from its centre otherwise.
class Bumper : public eng::Node2D {
    ENG_CLASS(Bumper, eng::Node2D)
public:
    static constexpr double LOW_STRENGTH = -300.0;
    static constexpr double HIGH_STRENGTH = -450.0;
    static constexpr double SIDE_PUSH = 200.0;
    static constexpr double SIDE_JUMP = -300.0;
    static void bind(eng::ClassBuilder<Bumper>& b);
    void bounce_player(eng::Object* player);

private:
    eng::Task rearm();
    eng::Task back_to_idle();
};

// Holds the players that land on it while its skin sinks, and launches them at the release.
class Trampoline : public eng::AnimatableBody2D {
    ENG_CLASS(Trampoline, eng::AnimatableBody2D)
public:
    static constexpr double PLAIN_BOUNCE = -300.0;
    static void bind(eng::ClassBuilder<Trampoline>& b);
    Trampoline();
    int bounce_height = -500;
    std::vector<eng::ObjectRef<Player>> players;
    // Called by the "Bounce" animation at the moment of release.
    void bounce_players();
    void on_area_exited(eng::Area2D* area);
    void _physics_process(double delta) override;
};

// Blows players in the Normal state sideways by wind_force px/s.
class WindArea : public eng::Area2D {
    ENG_CLASS(WindArea, eng::Area2D)
public:
    static void bind(eng::ClassBuilder<WindArea>& b);
    WindArea();
    int wind_force = 30;
    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Task move_behind();
};

// A flame that burns from 0.25 s to 1.75 s into each cycle; a timer starts every cycle.
class Burner : public eng::AnimatableBody2D {
    ENG_CLASS(Burner, eng::AnimatableBody2D)
public:
    static constexpr double IGNITE_DELAY = 0.25;
    static constexpr double BURN_TIME = 1.5;
    static constexpr double LOOP_TIME = 1.0;
    static void bind(eng::ClassBuilder<Burner>& b);
    std::string direction = "Up";  // how the scene is drawn; the flame follows the node's rotation
    void do_cycle();
    void damage_player(eng::Object* player);
    // Whether the flame hurts now.
    bool is_burning() const;
    void _ready() override;

private:
    eng::Task cycle();
    eng::Task flame();
    void set_hurting(bool on);
};

// Fires its item along its head's direction at each time-out, at most three alive at once.
class Cannon : public eng::Node2D {
    ENG_CLASS(Cannon, eng::Node2D)
public:
    static constexpr const char* CANNON_BALL = "Scenes/Prefabs/Entities/Objects/CannonBall";
    static constexpr int MAX_ALIVE = 3;
    static constexpr double SHOT_SPEED = 100.0;
    static void bind(eng::ClassBuilder<Cannon>& b);
    eng::Ref<eng::PackedScene> item;  // none: the cannon ball
    int head_angle = 0;               // 0..8, eighth turns clockwise from up
    int stand_angle = 0;              // 0..4, how the stand is drawn
    int amount = 0;
    // The direction of a head angle (diagonals are not normalised).
    static eng::Vector2 head_direction(int head_angle);
    // Returns the shot (null when none was fired).
    eng::Node2D* shoot();
    void _ready() override;

private:
    bool warned_ = false;
};

// Rolls once it has touched a floor, faster downhill; breaks on a wall, on another spike ball,
// on an invincible player or a hammer; hurts any other player and kills enemies it meets.
class SpikeBall : public eng::CharacterBody2D {
    ENG_CLASS(SpikeBall, eng::CharacterBody2D)
public:
    static void bind(eng::ClassBuilder<SpikeBall>& b);
    SpikeBall();
    bool can_gravity = false;
    eng::Ref<eng::PackedScene> destruction_particle_scene;
    void on_area_entered(eng::Area2D* area);
    // Its pieces, the sound, and gone at the end of the frame.
    void break_ball();
    void _physics_process(double delta) override;

private:
    bool broken_ = false;
};

// The bubble a swimming player breathes out: rises, and bursts above the water line or, once
// half a second old, out of the water.
class BubbleParticle : public eng::Node2D {
    ENG_CLASS(BubbleParticle, eng::Node2D)
public:
    static constexpr double RISE_SPEED = 32.0;
    static constexpr double TOP = -176.0;
    static constexpr double MIN_LIFE = 0.5;
    static void bind(eng::ClassBuilder<BubbleParticle>& b);
    BubbleParticle();
    bool can_kill = false;
    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Task arm();
};

}  // namespace kestrin
