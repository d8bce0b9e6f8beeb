// The coin heaven trip: from 1-1's vine block up to its coin heaven and back to the return point,
// the return's timing and destination, and the challenge bonus for taking every coin.
#include "entities/coin_heaven.h"

#include "core/audio_manager.h"
#include "entities/block.h"
#include "entities/pipe_area.h"
#include "entities/vine.h"
#include "engine/render/canvas_layer.h"
#include "player/player_states.h"
#include "../player/player_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

class CoinHeavenTest : public PlayerWorld {
public:
    CoinHeavenTest() : PlayerWorld({std::string(KESTRIN_VINE_TEST_DIR) + "/fixtures"}) {}
    void SetUp() override {
        PlayerWorld::SetUp();
        Level::vine_return_level = "";
        Level::vine_warp_level = "";
        global->current_game_mode = Global::CAMPAIGN;
    }
    void TearDown() override {
        global->current_game_mode = Global::NONE;
        PlayerWorld::TearDown();
    }
    Node* scene() { return h.tree().get_current_scene(); }
    // Ticks until the current scene is a new one named `name` (at most `limit` ticks).
    bool tick_until_scene(const std::string& name, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (scene() && scene()->get_name() == name && !global->transitioning_scene) return true;
            tick(1);
        }
        return false;
    }
};

// 1-1's hidden vine block grows a vine to its coin heaven; the players rise out of the heaven's
// ground on its own vine, fall out at its end without dying and come back to 1-1's return point,
// not to the vine.
TEST_F(CoinHeavenTest, FromTheVineBlockToTheCoinHeavenAndBack) {
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(Level::vine_warp_level, "Scenes/Levels/KTR1/CoinHeavens/CoinHeaven1");
    auto* block = level->get_node_as<Block>(NodePath("VineBrick"));
    ASSERT_NE(block, nullptr);
    block->dispense_item();
    tick(10);
    auto* vine = level->get_node_as<Vine>(NodePath("Vine"));
    ASSERT_NE(vine, nullptr);
    EXPECT_DOUBLE_EQ(vine->get_global_position().x, -232.0);
    auto* p = level->get_node_as<Player>(NodePath("Player"));
    p->set_global_position({-232, -70});
    press("move_up");
    ASSERT_TRUE(tick_until_scene("CoinHeaven1", 900));
    release("move_up");
    EXPECT_EQ(Level::vine_return_level, "Scenes/Levels/KTR1/World1/1-1");
    EXPECT_TRUE(Level::in_vine_level);
    EXPECT_EQ(global->current_room, Global::COIN_HEAVEN);

    // The arrival: hidden in the ground under the vine until it has grown, then up and off it.
    p = scene()->get_node_as<Player>(NodePath("Player"));
    auto* arrival = scene()->get_node_as<Vine>(NodePath("ArrivalVine"));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(arrival, nullptr);
    EXPECT_FALSE(p->is_visible());
    EXPECT_EQ(p->states()->get_state(), "Freeze");
    int t = 0;
    while (t < 600 && p->states()->get_state() == "Freeze") tick(1), ++t;
    EXPECT_TRUE(arrival->has_stopped());
    EXPECT_TRUE(p->is_visible());
    EXPECT_EQ(p->states()->get_state(), "Climb");
    EXPECT_FALSE(p->get_collision_mask_value(1));
    tick(125);
    EXPECT_EQ(p->states()->get_state(), "Normal");
    EXPECT_TRUE(p->get_collision_mask_value(1));
    EXPECT_EQ(p->direction, -1);
    EXPECT_LT(p->get_global_position().y, -40.0);  // out of the ground

    // Off the far end: a fall below the screen is no death, and the way home takes 1 s.
    p->set_global_position({1100, 20});
    tick(20);
    EXPECT_FALSE(p->is_dead);
    EXPECT_EQ(p->states()->get_state(), "Freeze");
    EXPECT_FALSE(global->transitioning_scene);
    ASSERT_TRUE(tick_until_scene("1-1"));
    EXPECT_FALSE(Level::in_vine_level);
    p = scene()->get_node_as<Player>(NodePath("Player"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_global_position(), Vector2(512, 0));
    EXPECT_EQ(Level::vine_warp_level, "Scenes/Levels/KTR1/CoinHeavens/CoinHeaven1");
}

// warp_back waits 1 s and a frame (no bonus outside challenge mode), goes to the destination
// setter's scene, and a second exit does not start a second return.
TEST_F(CoinHeavenTest, WarpBackTakesASecondAndGoesToTheDestinationSetter) {
    Level::vine_return_level = "Scenes/Levels/KTR1/World1/1-1";
    auto* heaven = new CoinHeaven();
    heaven->set_name("Heaven");
    auto* setter = new CoinHeavenDestinationSetter();
    setter->destination_scene = "Scenes/Test/ElsewhereStandIn";
    heaven->add_child(setter);
    auto* check = new AllCoinsCollectedCheck();
    heaven->add_child(check);
    heaven->all_coins_check = check;
    world->add_child(heaven);
    world = heaven;
    EXPECT_TRUE(Level::in_vine_level);
    EXPECT_EQ(Level::vine_return_level, "Scenes/Test/ElsewhereStandIn");
    cell_floor(0, 4);
    spawn({24, 0});
    int checks = 0;
    check->checked.connect(check, [&checks] { ++checks; });
    PipeArea::exiting_pipe_id = 2;  // stale: the trip up was no pipe trip
    heaven->warp_back(player);
    heaven->warp_back(player);
    EXPECT_EQ(player->states()->get_state(), "Freeze");
    tick(58);
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(global->transitioning_scene);
    tick(4);
    EXPECT_TRUE(global->transitioning_scene);
    EXPECT_EQ(PipeArea::exiting_pipe_id, -1);
    ASSERT_TRUE(tick_until_scene("ElsewhereStandIn"));
    EXPECT_EQ(checks, 1);
}

// Coming back with a pipe exit pending (the heaven was left by a pipe), the return point only
// ends the heaven and leaves the players to the exit pipe; without one it places them.
TEST_F(CoinHeavenTest, TheReturnPointYieldsToAPendingPipeExit) {
    make_level();
    cell_floor(0, 8);
    spawn({24, 0});
    for (int pending : {3, -1}) {
        SCOPED_TRACE(pending);
        PipeArea::exiting_pipe_id = pending;
        Level::in_vine_level = true;
        player->set_global_position({24, 0});
        auto* point = new CoinHeavenWarpPoint();
        point->heaven_scene = "Scenes/Test/HeavenStandIn";
        point->set_position({96, -16});
        world->add_child(point);
        EXPECT_FALSE(Level::in_vine_level);
        EXPECT_EQ(Level::vine_warp_level, "Scenes/Test/HeavenStandIn");
        EXPECT_EQ(player->get_global_position(), pending == -1 ? Vector2(96, -16) : Vector2(24, 0));
        point->free();
    }
    PipeArea::exiting_pipe_id = -1;
}

// The bonus comes only in challenge mode with no coin left: 1 s, the banner and the tune, 1 s,
// exactly 10000 points over 2 s, 1 s, then `checked`; otherwise `checked` comes after a frame.
TEST_F(CoinHeavenTest, AllCoinsBonusTable) {
    struct Case {
        Global::GameMode mode;
        bool coin_left;
        bool bonus;
    };
    const Case cases[] = {
        {Global::CHALLENGE, false, true},
        {Global::CHALLENGE, true, false},
        {Global::CAMPAIGN, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + (c.coin_left ? " coin left" : " all coins"));
        global->current_game_mode = c.mode;
        global->score = 500;
        auto* check = new AllCoinsCollectedCheck();
        auto* banner = new CanvasLayer();
        banner->hide();
        check->add_child(banner);
        world->add_child(check);
        Node* coin = nullptr;
        if (c.coin_left) {
            coin = world->add_child(new Node2D());
            coin->add_to_group("Coins");
        }
        int checked = 0, ticks = 0;
        check->checked.connect(check, [&checked] { ++checked; });
        check->call("check");
        while (!checked && ticks < 600) {
            tick(1), ++ticks;
            if (ticks == 59) {
                EXPECT_FALSE(banner->is_visible());
            }
            if (ticks == 180 && c.bonus) {  // halfway through the tally
                EXPECT_TRUE(global->tallying_score);
                EXPECT_NEAR(double(global->score), 5500.0, 200.0);
            }
        }
        EXPECT_EQ(checked, 1);
        EXPECT_EQ(global->tallying_score, false);
        if (c.bonus) {
            EXPECT_NEAR(ticks, 5 * 60 + 1, 2);
            EXPECT_TRUE(banner->is_visible());
            EXPECT_EQ(global->score, 10500);
            ASSERT_NE(AudioManager::get(), nullptr);
            EXPECT_EQ(AudioManager::get()->current_music_override, AudioManager::COIN_HEAVEN_BONUS);
            AudioManager::get()->stop_music_override(AudioManager::NONE, true);
        } else {
            EXPECT_LE(ticks, 2);
            EXPECT_FALSE(banner->is_visible());
            EXPECT_EQ(global->score, 500);
        }
        check->free();
        if (coin) coin->free();
    }
}

}  // namespace
}  // namespace kestrin::test
