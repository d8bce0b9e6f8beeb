// TurnBlock: spins when hit without an item, becoming a SpinningTurnBlock that bodies pass
// through; with an item it dispenses like a brick.
#pragma once

#include "engine/core/node2d.h"
#include "entities/block.h"

namespace kestrin {

class TurnBlock : public Block {
    ENG_CLASS(TurnBlock, Block)
public:
    static void bind(eng::ClassBuilder<TurnBlock>& b);
    static constexpr const char* SPINNING_SCENE = "Scenes/Prefabs/Entities/Blocks/SpinningTurnBlock";
    static constexpr double SPIN_DELAY = 0.15;  // seconds of game time before it spins
    // A player's hit from below (the mushroom rule of the brick applies to the item).
    void on_block_hit(eng::Object* player);
    // A striker's hit.
    void on_shell_block_hit(eng::Object* striker);

private:
    eng::Task spin_step();
    bool spinning_ = false;
};

// The spinning turn block: not a body. Turns back into a solid turn block once its timer has
// run out and no player is inside it.
class SpinningTurnBlock : public eng::Node2D {
    ENG_CLASS(SpinningTurnBlock, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<SpinningTurnBlock>& b);
    static constexpr const char* TURN_BLOCK_SCENE = "Scenes/Prefabs/Entities/Blocks/TurnBlock";
    bool can_turn_back = false;
    // Connected to the timer's timeout.
    void on_timeout();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    bool turned_ = false;
};

}  // namespace kestrin
