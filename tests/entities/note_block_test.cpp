#include "block_fixture.h"
#include "entities/note_block.h"
#include "player/normal_state.h"

using namespace eng;

namespace kestrin::test {
namespace {

using NoteBlocks = BlockWorld;

// A player landing on a note block is thrown: higher with jump held (and jump gravity).
TEST_F(NoteBlocks, LandingPlayerIsThrownByWhetherJumpIsHeld) {
    struct Case {
        bool hold_jump;
        double speed;
    };
    for (Case c : {Case{false, -300.0}, Case{true, -350.0}}) {
        SCOPED_TRACE(c.hold_jump ? "jump held" : "no jump");
        auto* note = block<NoteBlock>("NoteBlock", {8, 0}, "Scenes/Test/PlainThing", 1);
        int bounces = 0;
        note->bounced.connect(note, [&] { ++bounces; });
        spawn({8, -40});
        if (c.hold_jump) press("jump");
        double thrown = 0.0;
        for (int t = 0; t < 60 && thrown == 0.0; ++t) {
            tick();
            if (player->velocity.y <= -299.0) thrown = player->velocity.y;
        }
        EXPECT_DOUBLE_EQ(thrown, c.speed);
        EXPECT_DOUBLE_EQ(player->gravity, c.hold_jump ? player->JUMP_GRAVITY : player->FALL_GRAVITY);
        EXPECT_FALSE(player->spring_bouncing);
        EXPECT_EQ(bounces, 1);
        // The item came out downward once; a note block never becomes empty.
        auto items = all<TestItem>();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->velocity.y, 100.0);
        EXPECT_EQ(items[0]->get_global_position(), Vector2(8, 8));
        EXPECT_TRUE(ObjectRef<NoteBlock>(note).is_valid());
        eng::Input::get().reset();
        for (Node* n : std::vector<Node*>(world->get_children())) n->queue_free();
        tick();
    }
}

// A hit from below bounces it once (further hits during the bounce are ignored), gives the
// item upward and throws any other body at 200 px/s.
TEST_F(NoteBlocks, HitFromBelowDispensesUpOnceAndOtherBodiesGet200) {
    auto* note = block<NoteBlock>("NoteBlock", {8, 0}, "Scenes/Test/PlainThing", 2);
    note->player_block_hit.emit(nullptr);
    EXPECT_TRUE(note->bouncing);
    note->shell_block_hit.emit(nullptr);
    tick(20);
    EXPECT_FALSE(note->bouncing);
    auto items = all<TestItem>();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->velocity.y, -150.0);
    EXPECT_EQ(items[0]->get_global_position(), Vector2(8, -8));
    EXPECT_EQ(note->item_amount, 1);
    auto* walker = new TestItem();
    world->add_child(walker);
    note->bodies.emplace_back(walker);
    note->bounce_bodies();
    EXPECT_EQ(walker->velocity.y, -200.0);
    EXPECT_TRUE(note->bodies.empty());
}

}  // namespace
}  // namespace kestrin::test
