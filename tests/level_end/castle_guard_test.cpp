// A castle's false king is met on its bridge: woken as the screen reaches it, it stays where
// the level put it instead of being shoved ahead of the camera's edge.
#include "entities/drakmor.h"
#include "level/castle_bridge.h"
#include "engine/render/viewport.h"
#include "../level/flow_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

using CastleGuard = FlowWorld;

// 3-4's last hall runs flat into the bridge, so a walk from well out of the guard's sight is
// the way a player meets it. Its burners are not what this is about: the player is unhurtable.
TEST_F(CastleGuard, TheFalseKingStillStandsOnItsBridgeWhenThePlayerReachesIt) {
    global->current_game_mode = Global::CAMPAIGN;
    // The game's own picture: the king wakes as it comes into view.
    static_cast<Viewport*>(h.tree().get_root())->set_size({384, 240});
    Node* level = h.load_scene("Scenes/Levels/KTR1/World3/3-4");
    ASSERT_NE(level, nullptr);
    auto* bridge = level->get_node_as<CastleBridge>(NodePath("CastleBridge"));
    auto* p = level->get_node_as<Player>(NodePath("Player"));
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(p, nullptr);
    std::vector<Node*> kings = h.tree().get_nodes_in_group("Drakmor");
    ASSERT_EQ(kings.size(), 1u);
    auto* king = dynamic_cast<Drakmor*>(kings[0]);
    ASSERT_NE(king, nullptr);
    EXPECT_FALSE(king->is_real);

    // The deck is the thirteen cells left of the axe, its top on the axe's line.
    const Vector2 axe = bridge->get_global_position();
    const double deck_left = axe.x - 13 * 16.0;
    tick(5);
    p->can_hurt = false;
    p->set_global_position({deck_left - 13 * 16.0, axe.y});
    tick();
    ASSERT_GT(king->get_global_position().x - p->get_global_position().x, 256.0) << "the king starts in sight";

    press("move_right");
    for (int i = 0; i < 600 && p->get_global_position().x < deck_left; ++i) tick();
    ASSERT_GE(p->get_global_position().x, deck_left) << "the walk never reached the bridge";
    const Vector2 at = king->get_global_position();
    EXPECT_GT(at.x, deck_left);
    EXPECT_LT(at.x, axe.x);
    EXPECT_LE(at.y, axe.y + 1.0) << "the king is below its bridge";
    EXPECT_FALSE(king->is_falling());
    EXPECT_FALSE(p->is_dead);
}

}  // namespace
}  // namespace kestrin::test
