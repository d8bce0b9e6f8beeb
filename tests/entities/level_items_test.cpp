#include "entities/coin.h"
#include "entities/power_up_item.h"
#include "item_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

using FirstLevel = ItemWorld;

// 1-1's question blocks all hold something: coins, or the flower that a small player gets as
// the mushroom; free coins lie about the level.
TEST_F(FirstLevel, QuestionBlocksHoldCoinsAndPowerUps) {
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    int coin_blocks = 0, power_blocks = 0, coins = 0;
    std::vector<Block*> power;
    for (Node* n : level->get_children()) {
        if (dynamic_cast<Coin*>(n)) {
            ++coins;
            EXPECT_TRUE(n->is_in_group("Coins"));
        }
        auto* b = dynamic_cast<Block*>(n);
        if (!b || n->get_name().rfind("QuestionBlock", 0) != 0) continue;
        const std::string item = Block::scene_path(b->get_item());
        if (item == "Scenes/Prefabs/Entities/Items/SpinningCoin") {
            ++coin_blocks;
        } else {
            EXPECT_EQ(item, "Scenes/Prefabs/Entities/Items/FireFlower") << n->get_name();
            EXPECT_TRUE(b->mushroom_if_small) << n->get_name();
            power.push_back(b);
        }
    }
    power_blocks = int(power.size());
    EXPECT_GE(coin_blocks, 4);
    EXPECT_EQ(power_blocks, 2);
    EXPECT_GE(coins, 10);

    // A small player gets the mushroom from the first, a big one the flower from the second.
    auto* p = level->get_node_as<Player>(NodePath("Player"));
    ASSERT_NE(p, nullptr);
    h.step(1);
    power[0]->player_block_hit.emit(p);
    h.step(8);
    p->set_power_state(p->get_node_as<PowerUpState>(NodePath("PowerStates/Big")));
    power[1]->player_block_hit.emit(p);
    h.step(8);
    std::vector<std::string> out;
    for (Node* n : level->get_children())
        if (auto* it = dynamic_cast<PowerUpItem*>(n)) out.push_back(it->get_class() + ":" + it->power_up_state);
    EXPECT_EQ(out, (std::vector<std::string>{"SuperMushroom:Big", "PowerUpItem:Fire"}));
}

}  // namespace
}  // namespace kestrin::test
