// The components that notice what touches an entity, each through an overlap area of its scene
// (`hitbox`), and the one that removes the entity once it leaves the screen. Detectors only
// sort and signal; the entity's scene connects each signal to the reaction it wants, so an
// entity without a detector (or a connection) is immune to that contact. Only the entry of an
// area counts: something that stays in contact is not sorted again.
#pragma once

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/visible_on_screen_notifier_2d.h"
#include "player/player.h"

namespace kestrin {

// Sorts a player's contact into stomp, side hit, invincible hit or hammer strike.
class EnemyPlayerDetection : public eng::Node {
    ENG_CLASS(EnemyPlayerDetection, eng::Node)
public:
    static void bind(eng::ClassBuilder<EnemyPlayerDetection>& b);
    eng::ObjectRef<eng::Area2D> hitbox;
    int height = 4;

    eng::Signal<Player*> player_hit;
    eng::Signal<Player*> player_stomped_on;
    eng::Signal<Player*> invincible_player_hit;
    eng::Signal<Player*> hammer_player_hit;

    // An area entered the hitbox: the player's hammer area or any other of its areas.
    void area_entered(eng::Area2D* area);
    // Invincible first, then a stomp (falling at 15 px/s or more, or `height` px above the
    // owner's origin, never in water), else a side hit.
    void player_entered(Player* player);
    // A hammer strike, only while the player holds the hammer.
    void hammer_entered(Player* player);
    void _ready() override;
};

// Notices a player's fireball and makes it burst.
class FireballDetection : public eng::Node {
    ENG_CLASS(FireballDetection, eng::Node)
public:
    static void bind(eng::ClassBuilder<FireballDetection>& b);
    eng::ObjectRef<eng::Area2D> hitbox;
    bool play_sfx_on_hit = false;
    eng::Signal<eng::Node2D*> fireball_hit;
    // A FireBall's area: fireball_hit, then the fireball's hit (with "bump" when asked).
    void area_entered(eng::Area2D* area);
    void _ready() override;
};

// Notices an explosion.
class ExplosionDetection : public eng::Node {
    ENG_CLASS(ExplosionDetection, eng::Node)
public:
    static void bind(eng::ClassBuilder<ExplosionDetection>& b);
    eng::ObjectRef<eng::Area2D> hitbox;
    eng::Signal<eng::Node2D*> explosion_entered;
    void area_entered(eng::Area2D* area);
    void _ready() override;
};

// Notices an icicle that is falling.
class IcicleDetection : public eng::Node {
    ENG_CLASS(IcicleDetection, eng::Node)
public:
    static void bind(eng::ClassBuilder<IcicleDetection>& b);
    eng::ObjectRef<eng::Area2D> hitbox;
    eng::Signal<eng::Node2D*> icicle_detected;
    void area_entered(eng::Area2D* area);
    void _ready() override;
};

// Notices a sliding shell (never a still one, never the owner itself) and scores the hit on
// the shell's chain.
class ShellDetection : public eng::Node {
    ENG_CLASS(ShellDetection, eng::Node)
public:
    static void bind(eng::ClassBuilder<ShellDetection>& b);
    eng::ObjectRef<eng::Area2D> hitbox;
    eng::Signal<eng::Node2D*> moving_shell_entered;
    void area_entered(eng::Area2D* area);
    // Kills the shell through its die_from_object with this component's owner.
    void destroy_shell(eng::Node2D* shell);
    void _ready() override;
};

// An on-screen notifier that also holds its parent still while it is off screen, so that an
// enemy placed ahead waits for the player instead of walking off before it is ever seen.
class OnScreenEnabler : public eng::VisibleOnScreenNotifier2D {
    ENG_CLASS(OnScreenEnabler, eng::VisibleOnScreenNotifier2D)
public:
    static void bind(eng::ClassBuilder<OnScreenEnabler>& b);
    // Off: the parent stops processing until the rectangle touches the view.
    bool enabled = true;
    void _enter_tree() override;

private:
    uint64_t entered_conn_ = 0, exited_conn_ = 0;
    void hold(bool still);
};

// Removes its owner when its scene's on-screen notifier reports that it left the screen.
class OffScreenDespawner : public eng::Node {
    ENG_CLASS(OffScreenDespawner, eng::Node)
public:
    static void bind(eng::ClassBuilder<OffScreenDespawner>& b);
    bool can_despawn = false;
    // In play: the owner goes at once. In an editor play-test or a custom level: one tick
    // later, and only after its first 0.5 s. While editing: never.
    void on_screen_exited();
    void _enter_tree() override;

private:
    eng::Task despawn_grace();
    eng::Task despawn_next_tick();
};

}  // namespace kestrin
