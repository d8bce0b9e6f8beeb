#include "block_fixture.h"
#include "entities/invisible_question_block.h"
#include "entities/turn_block.h"

using namespace eng;

namespace kestrin::test {
namespace {

using HiddenBlock = BlockWorld;

// Only a rising player below the block and within 8 px of its centre reveals it; a falling one
// or one too far aside passes through.
TEST_F(HiddenBlock, RevealedOnlyByARisingPlayerCloseToItsCentre) {
    struct Case {
        const char* name;
        Vector2 start;
        bool jump;
        bool revealed;
    };
    const Case cases[] = {
        {"under the centre", {8, 0}, true, true},
        {"7 px aside", {15, 0}, true, true},
        {"9 px aside", {17, 0}, true, false},
        {"falling through from above", {8, -60}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = -4; i < 6; ++i) box({i * 16.0 + 8.0, 8.0}, {16, 16});
        auto* hidden = block<InvisibleQuestionBlock>("InvisibleQuestionBlock", {8, -40}, "Scenes/Test/PlainThing", 2);
        int hits = 0;
        hidden->player_block_hit.connect(hidden, [&](Object*) { ++hits; });
        spawn(c.start);
        tick();
        if (c.jump) press("jump");
        tick(40);
        auto* collision = hidden->get_node_as<CollisionShape2D>(NodePath("Collision"));
        EXPECT_EQ(hidden->is_revealed(), c.revealed);
        EXPECT_EQ(hits, c.revealed ? 1 : 0);
        EXPECT_EQ(collision->is_disabled(), !c.revealed);
        EXPECT_EQ(all<TestItem>().size(), c.revealed ? 1u : 0u);
        EXPECT_EQ(hidden->visuals->is_visible(), c.revealed);
        if (!c.jump) {
            EXPECT_NEAR(player->get_position().y, 0.0, 0.5);  // it fell through to the floor
        }
        eng::Input::get().reset();
        for (Node* n : std::vector<Node*>(world->get_children())) n->queue_free();
        tick();
    }
}

using TurnBlocks = BlockWorld;

// A hit spins the block after 0.15 s; it turns back only once its timer has run out and no
// player is inside it.
TEST_F(TurnBlocks, SpinsThenTurnsBackOnceThePlayerIsOut) {
    block<TurnBlock>("TurnBlock", {8, -40});
    all<TurnBlock>()[0]->player_block_hit.emit(nullptr);
    tick(8);
    EXPECT_EQ(all<TurnBlock>().size(), 1u);
    tick(2);
    ASSERT_EQ(all<TurnBlock>().size(), 0u);
    auto spinning = all<SpinningTurnBlock>();
    ASSERT_EQ(spinning.size(), 1u);
    EXPECT_EQ(spinning[0]->get_position(), Vector2(8, -40));
    // A player inside it when the timer runs out, standing on a ledge.
    box({16, -26}, {64, 16});
    spawn({8, -34});
    tick(60 * 4 + 5);
    EXPECT_TRUE(spinning[0]->can_turn_back);
    EXPECT_EQ(all<SpinningTurnBlock>().size(), 1u);
    player->set_position({80, -34});
    tick(2);
    EXPECT_EQ(all<SpinningTurnBlock>().size(), 0u);
    auto back = all<TurnBlock>();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->get_position(), Vector2(8, -40));
    EXPECT_FALSE(back[0]->get_item());
}

TEST_F(TurnBlocks, WithAnItemItDispensesInsteadOfSpinning) {
    auto* turn = block<TurnBlock>("TurnBlock", {8, -40}, "Scenes/Test/PlainThing", 2);
    turn->shell_block_hit.emit(nullptr);
    tick(12);
    EXPECT_EQ(all<TestItem>().size(), 1u);
    EXPECT_EQ(all<TurnBlock>().size(), 1u);
    EXPECT_TRUE(all<SpinningTurnBlock>().empty());
}

}  // namespace
}  // namespace kestrin::test
