// Enemy: the base of every hostile body of a level. It holds the facing direction, gravity, the
// ways of being killed and the level-end sweep; walking, player contact, corpses and off-screen
// removal live in child components (enemy_movement.h, enemy_detection.h, enemy_gib.h) whose
// signals each enemy scene connects to the handlers here.
//
// Collision layers of the enemy family (numbers 1 to 32):
//   body:   layer 5; stops at layer 1 (solid ground and blocks), 5 (other enemies) and
//           6 (shells lying still).
//   Hitbox: an area on layer 5 that detects layer 4 (the player's hit area), layer 1 (the
//           player's hammer area while the hammer is held) and layer 5 (shells, fireballs).
#pragma once

#include <optional>

#include "engine/physics/physics_body_2d.h"
#include "engine/physics/visible_on_screen_notifier_2d.h"

namespace eng {
class AnimatedSprite2D;
class PackedScene;
}

namespace kestrin {

class Player;

class Enemy : public eng::CharacterBody2D {
    ENG_CLASS(Enemy, eng::CharacterBody2D)
public:
    static void bind(eng::ClassBuilder<Enemy>& b);

    static constexpr int FLAG_DIE_POINTS = 500;

    // ----- Settings of the scene -----
    eng::ObjectRef<eng::VisibleOnScreenNotifier2D> on_screen_enabler;
    // A ScoreNoteSpawner (reached by its registered add_score and spawn_note).
    eng::ObjectRef<eng::Node> score_note_adder;
    int direction = -1;
    bool ignore_flag_die = false;

    // Emitted by every kill except the stomp kill and the level-end sweep; the side the corpse
    // flies to (-1 left, +1 right).
    eng::Signal<int> killed;

    // Hurts the player (its damage()).
    virtual void damage_player(Player* player);
    // One tick of entity gravity on the vertical speed, capped downward only.
    virtual void apply_enemy_gravity(double delta);
    // Killed with the corpse flying to a random side; frees the enemy at the end of the frame.
    virtual void die();
    // Killed by obj: the corpse flies away from it (a random side when level in x).
    virtual void die_from_object(eng::Node2D* obj);
    // Level-end sweep: an enemy on screen goes for 500 points without a corpse.
    virtual void flag_die();
    // As die_from_object, with the hammer's sound first.
    virtual void die_from_hammer(eng::Node2D* obj);

    // The side away from obj: sign of the difference in x, random when level.
    int direction_away_from(const eng::Node2D* obj) const;
    // Where things this enemy spawns go: beside it, or beside its track rider while it rides.
    eng::Node* spawn_parent() const;
    // Whether a track rider carries it now.
    bool rides_track() const;
    // An instance of scene added at spawn_parent(), at the global point `at`; `direction`, when
    // given, is set before it enters, since projectiles read it as they launch. Null when the
    // scene is missing or not a 2D node, or there is no parent.
    eng::Node2D* spawn_beside(const eng::Ref<eng::PackedScene>& scene, const eng::Vector2& at,
                              std::optional<int> direction = std::nullopt) const;
    // True once a kill or the sweep has taken it (a second kill in the same tick does nothing).
    bool is_dying() const { return dying_; }

protected:
    // Marks the enemy taken and queues its removal; false when it already was.
    bool take();
    // Counts one more enemy for the fourth campaign's combo.
    static void add_combo();
    void play_sfx_here(const std::string& name) const;

private:
    bool dying_ = false;
};

// An enemy without behaviour of its own: it falls, slows to a stop on the floor and slides.
class BasicEnemy : public Enemy {
    ENG_CLASS(BasicEnemy, Enemy)
public:
    void _ready() override;
    void _physics_process(double delta) override;
};

// Small steps the enemy families share.
// Plays the animation when the sprite has it; otherwise the sprite keeps what it plays.
void play_anim(eng::AnimatedSprite2D* sprite, const std::string& name);
// The first member of "Players", as a 2D node (null when none or not in a tree).
eng::Node2D* first_player(const eng::Node* from);
// Turns the enemy toward the first player; exactly level keeps the heading.
void face_player(Enemy* e);

}  // namespace kestrin
