// The Talvo egg: the sixth challenge collectible. It comes out of a block, gives its 5000 points
// and marks the challenge mask as it enters, hops and falls, then bursts into smoke with a
// "5000" note that only shows the amount.
#pragma once

#include <string>

#include "engine/physics/physics_body_2d.h"

namespace kestrin {

class TalvoEgg : public eng::CharacterBody2D {
    ENG_CLASS(TalvoEgg, eng::CharacterBody2D)
public:
    static void bind(eng::ClassBuilder<TalvoEgg>& b);
    static constexpr const char* SMOKE_PARTICLE = "Scenes/Prefabs/Particles/SmokeParticle";
    static constexpr int POINTS = 5000;
    // The colour animation of a level number: "Green", "Yellow", "Red", "Blue" for 1 to 4
    // (higher numbers go round again).
    static std::string colour_of(int level_num);
    // The end of its show: smoke at twice its size, the note, gone.
    void show_smoke();
    void _ready() override;
    void _physics_process(double delta) override;
};

}  // namespace kestrin
