// Drakmor, the dragon-king at the end of each castle, and the flame it breathes.
//
// Drakmor paces (its scene's MoveAnimation drives `pace_offset`), hops, breathes aimed flames
// and, where allowed, throws hammer volleys; five fireballs kill it. At the axe the castle
// bridge first hangs it in the air (bridge_fall(true), the tree paused) and then drops it
// through everything (bridge_fall(false)), after which no sweep, volley or flame touches it.
// A fake one (`is_real` off) is some other enemy in disguise: it puffs into smoke when it dies
// and leaves that enemy's corpse.
//
// Scene contract (child names): JumpTimer, HammerTime, FlameTimer (one-shot timers that stop
// while paused), MoveAnimation, SpriteScaleJoint/Sprite, HurtAnimation, DeathSprite (with a
// ResourceSetterNew), Hammer (the hammer in its hand), FallSFX, Collision, TrackJoint,
// GibSpawner (gib_about_to_spawn -> on_gib_about_to_spawn), OnScreenEnabler.
#pragma once

#include <string>

#include "engine/core/task.h"
#include "entities/enemy.h"

namespace eng {
class Timer;
}

namespace kestrin {

class Drakmor : public Enemy {
    ENG_CLASS(Drakmor, Enemy)
public:
    static void bind(eng::ClassBuilder<Drakmor>& b);

    static constexpr const char* FLAME_SCENE = "Scenes/Prefabs/Entities/Enemies/DrakmorFlame";
    static constexpr const char* HAMMER_SCENE = "Scenes/Prefabs/Entities/Objects/Hammer";
    // The scene a volley throws (HAMMER_SCENE; tests point it at a stand-in).
    static inline std::string hammer_scene_path = HAMMER_SCENE;
    static constexpr const char* SMOKE_SCENE = "Scenes/Prefabs/Particles/SmokeParticle";
    // The corpse of a fake boss in custom levels and the editor.
    static constexpr const char* FAKE_CORPSE = "Assets/Sprites/Enemies/Stumpel.json";
    static constexpr int MAX_HEALTH = 5;
    static constexpr int MUSIC_PRIORITY = 5;
    static constexpr double GRAVITY = 2.5;  // px/s per tick: a heavy, floaty hop
    static constexpr double HOP_SPEED = -100.0;
    static constexpr double FLAME_CHARGE = 1.0, FLAME_SHOW = 0.5;
    static constexpr double HAMMER_LIFT = 0.5, HAMMER_STEP = 0.1;
    static constexpr double FALL_TIME = 5.0;  // seconds from the drop to its removal, real time
    static constexpr double FLAME_MOUTH_X = 18.0, FLAME_MOUTH_Y = -20.0;

    // ----- Settings of the scene / level -----
    bool can_hammer = false;
    bool can_fire = true;
    bool is_real = true;
    bool music_enabled = true;

    // ----- State -----
    eng::ObjectRef<eng::Node2D> target_player;  // the first member of "Players", every tick
    bool can_fall = true;
    int health = MAX_HEALTH;

    // The pacing animation's horizontal offset from where the boss stood: writing it moves the
    // boss by the change, so the animation paces it without pinning it to one spot.
    double get_pace_offset() const { return pace_offset_; }
    void set_pace_offset(double x);

    // ----- Connected by the scene -----
    void jump();
    void breathe_fire();
    void throw_hammers();
    void fireball_hit();
    void play_music();
    void show_smoke();
    void on_gib_about_to_spawn();
    // Called by the castle bridge: true hangs the boss while the tree is paused, false drops it.
    void bridge_fall(bool start = false);
    // Where an aimed flame levels out for this player: high above the boss it aims higher.
    double get_target_y(eng::Node2D* player) const;
    void apply_enemy_gravity(double delta) override;

    bool is_falling() const { return ignore_flag_die; }

    void _ready() override;
    void _physics_process(double delta) override;

private:
    double pace_offset_ = 0.0;
    bool music_started_ = false;
    bool hanging_ = false;  // the bridge has it: no more turning toward the player
    eng::Task flame_sequence();
    eng::Task hammer_sequence();
    eng::Task remove_after_fall();
    eng::Task free_when_finished(eng::ObjectRef<eng::Node> sound);
    void play_sprite(const std::string& anim);
    void show_hand_hammer(bool on);
    // Timer children that are still there (the bridge removes them).
    eng::Timer* live_timer(const char* name) const;
};

class DrakmorFlame : public Enemy {
    ENG_CLASS(DrakmorFlame, Enemy)
public:
    enum class Mode { STRAIGHT = 0, AIMED = 1 };
    static void bind(eng::ClassBuilder<DrakmorFlame>& b);
    static constexpr double SPEED = 100.0, AIM_SPEED = 50.0;

    Mode mode = Mode::STRAIGHT;
    int target_y = 0;

    void play_sfx();
    void _ready() override;
    void _physics_process(double delta) override;
};

}  // namespace kestrin
