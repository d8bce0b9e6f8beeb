// InvisibleQuestionBlock: the hidden block. Invisible and passable until a player jumps into
// it from below close to its centre; from then on a solid block like any other.
#pragma once

#include "engine/physics/area_2d.h"
#include "entities/block.h"

namespace kestrin {

class InvisibleQuestionBlock : public Block {
    ENG_CLASS(InvisibleQuestionBlock, Block)
public:
    static void bind(eng::ClassBuilder<InvisibleQuestionBlock>& b);
    static constexpr double REVEAL_RANGE = 8.0;  // px from the block's centre, horizontally
    // Connected to the Hitbox's area_entered: reveals the block when a rising player enters it.
    void on_area_entered(eng::Area2D* area);
    bool is_revealed() const { return revealed_; }

private:
    bool revealed_ = false;
};

}  // namespace kestrin
