// NoteBlock: throws whatever lands on it upward and bounces when hit from below; its items come
// out upward on a hit from below and downward on a landing.
#pragma once

#include <vector>

#include "engine/physics/physics_body_2d.h"
#include "entities/block.h"

namespace kestrin {

class NoteBlock : public Block {
    ENG_CLASS(NoteBlock, Block)
public:
    static void bind(eng::ClassBuilder<NoteBlock>& b);
    static constexpr double PLAYER_JUMP_THROW = -350.0;  // px/s, jump held
    static constexpr double PLAYER_THROW = -300.0;
    static constexpr double BODY_THROW = -200.0;
    static constexpr double ITEM_DOWN_SPEED = 100.0;
    static constexpr double ITEM_UP_SPEED = -150.0;

    bool play_sfx = true;
    bool animating = false;
    std::vector<eng::ObjectRef<eng::CharacterBody2D>> bodies;

    // A hit from below (player or striker): bounces and gives an item upward.
    void bounce_up();
    // Something landed: takes it to throw, bounces and gives an item downward.
    void bounce_down(eng::CharacterBody2D* body);
    // Throws the collected bodies; called by "BounceDown" at its throwing moment.
    void bounce_bodies();
    // Upward, as a hit from below gives it.
    void dispense_item() override { dispense_in(-1); }
    // Gives one item at once: d = -1 up, 1 down. Never empties the block.
    void dispense_in(int direction);
    void _ready() override;
    void _physics_process(double delta) override;

    eng::Signal<> bounced;

private:
    eng::Task play_until_done(std::string animation, bool up);
};

}  // namespace kestrin
