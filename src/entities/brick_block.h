// BrickBlock: a big player or a striker breaks it when it is empty (50 points); with items it
// dispenses like a question block.
#pragma once

#include "entities/block.h"

namespace kestrin {

class BrickBlock : public Block {
    ENG_CLASS(BrickBlock, Block)
public:
    static void bind(eng::ClassBuilder<BrickBlock>& b);
    static constexpr int BREAK_SCORE = 50;
    // A player's hit from below: a big player breaks an empty brick, a held item comes out.
    void on_block_hit(eng::Object* player);
    // A shell's or hitter's strike: breaks an empty brick, dispenses otherwise.
    void on_shell_block_hit(eng::Object* striker);
    // Leaves two coins in a multi-coin brick.
    void set_coin_count();
    // Breaks without points at once (a BlockHitter's strike); a second call does nothing.
    void break_now();
    // Lets the brick's PSwitcher child swap it exactly while it holds no item.
    void check_brick_empty();
    void _enter_tree() override;
    bool is_breaking() const { return breaking_; }

private:
    eng::Task break_step();
    bool breaking_ = false;  // a break is scheduled or done
    bool broken_ = false;    // destroy has run
};

}  // namespace kestrin
