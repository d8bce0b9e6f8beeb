// Keys: a floating pick-up whose class-level count opens locked doors. The run reset clears the
// count, checkpoints save it and the HUD shows it.
#pragma once

#include "engine/core/node2d.h"
#include "engine/physics/area_2d.h"

namespace kestrin {

class KeyItem : public eng::Node2D {
    ENG_CLASS(KeyItem, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<KeyItem>& b);
    static constexpr const char* SMOKE_PARTICLE = "Scenes/Prefabs/Particles/SmokeParticle";
    // Keys held in the run.
    static inline int total_collected = 0;

    // A player's area entered: one more key, the sound, a puff of smoke, gone.
    void on_area_entered(eng::Area2D* area);
    // The puff of smoke where the key was; returns it (null when the scene is missing).
    eng::Node2D* summon_smoke_particle();
    void _ready() override;

private:
    bool taken_ = false;
};

}  // namespace kestrin
