// Corpses. GibSpawner, a child of an entity, turns the entity's picture into an EntityGib that
// spins away or drops through the floor (or leaves a puff of smoke); the entity's kill is what
// frees the entity itself. EntityGib moves on its own and passes through everything.
#pragma once

#include "engine/core/node2d.h"
#include "player/player.h"

namespace kestrin {

enum class GibType { SPIN = 0, DROP = 1, POOF = 2 };

class EntityGib : public eng::Node2D {
    ENG_CLASS(EntityGib, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<EntityGib>& b);
    static constexpr const char* SCENE = "Scenes/Prefabs/Entities/EntityGib";
    // Seconds after which a corpse, long fallen off the picture, is removed.
    static constexpr double LIFETIME = 4.0;

    GibType gib_type = GibType::SPIN;
    // The copied picture; the gib adopts it as its child when it enters.
    eng::ObjectRef<eng::Node2D> visuals;
    eng::Vector2 velocity;
    int direction = 1;

    // Hands over the copy of the picture (kept as a child from now on).
    void set_visuals_copy(std::unique_ptr<eng::Node2D> copy);

    void _ready() override;
    void _physics_process(double delta) override;

private:
    double age_ = 0.0;
};

class GibSpawner : public eng::Node {
    ENG_CLASS(GibSpawner, eng::Node)
public:
    static void bind(eng::ClassBuilder<GibSpawner>& b);
    static constexpr const char* SMOKE_SCENE = "Scenes/Prefabs/Particles/SmokeParticle";

    // The node whose picture becomes the corpse (it needs an `offset`).
    eng::ObjectRef<eng::Node2D> visuals;
    GibType gib_type = GibType::SPIN;
    bool play_death_sfx = true;

    eng::Signal<> gib_about_to_spawn;

    // Leaves a corpse of the given kind flying to `direction`, beside the owner.
    void summon_gib(int direction, bool play_sfx, GibType type);
    void summon_gib_default(int direction = 1) { summon_gib(direction, play_death_sfx, gib_type); }
    // The sound "kick" at the owner.
    void play_die_sfx();
    // A puff of smoke where the picture is.
    void summon_poof();
    // A stomp that kills: combo, sound, the player's bounce, a dropping corpse; frees the owner.
    void stomp_die(Player* player, bool add_combo = true);
};

}  // namespace kestrin
