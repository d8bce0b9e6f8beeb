// The lit walking bomb a Kablit turns into, and the blast it leaves. Both are enemies: the bomb
// can be kicked (by the fireball that lit it, or by a player touching it) and the blast breaks
// destructable blocks; enemies feel the blast through their ExplosionDetection part.
#pragma once

#include "engine/core/task.h"
#include "entities/enemy.h"

namespace kestrin {

class KablitHeld : public Enemy {
    ENG_CLASS(KablitHeld, Enemy)
public:
    static constexpr double FLASH_AT = 2.0;     // seconds of fuse left when it starts flashing
    static constexpr double KICK_SPEED = 150.0;
    static constexpr double KICK_HOP = -100.0;
    static constexpr double BLAST_RISE = 8.0;   // the blast appears this far above the bomb
    static constexpr const char* EXPLOSION = "Scenes/Prefabs/Entities/Gadgets/Explosion";
    static void bind(eng::ClassBuilder<KablitHeld>& b);
    KablitHeld();
    double timer = 5.0;
    bool can_move = true;
    // Sent flying away from the kicker (a player also plays its kick pose).
    void kick(eng::Node2D* kicker);
    // Once: the "Explode" animation, then the blast in its place.
    void explode();
    bool is_exploding() const { return exploding_; }
    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Task explode_step();
    bool exploding_ = false;
};

class Explosion : public Enemy {
    ENG_CLASS(Explosion, Enemy)
public:
    static void bind(eng::ClassBuilder<Explosion>& b);
    // A destructable block caught in the blast breaks.
    void on_body_entered(eng::Node2D* body);
    void _ready() override;

private:
    eng::Task fade();
};

}  // namespace kestrin
