// An animated sprite whose frames all stand on the node's origin, whatever their heights.
#pragma once

#include "engine/render/animated_sprite2d.h"

namespace kestrin {

class BetterAnimatedSprite2D : public eng::AnimatedSprite2D {
    ENG_CLASS(BetterAnimatedSprite2D, eng::AnimatedSprite2D)
public:
    static void bind(eng::ClassBuilder<BetterAnimatedSprite2D>& b);

    // Off: the sprite stays where the scene put it.
    bool do_offset = true;

    // Every frame, with do_offset and a sprite set: y becomes minus half the current frame's height.
    void _process(double delta) override;
};

}  // namespace kestrin
