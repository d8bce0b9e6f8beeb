// The ON/OFF broadcast and its answerers (switch blocks, solid blocks, timed blocks, the fan)
// and the P-switch turning empty bricks and coins over and back.
#include <cmath>

#include "engine/physics/collision_object_2d.h"
#include "engine/render/animated_sprite2d.h"
#include "entities/brick_block.h"
#include "entities/coin.h"
#include "entities/switches_on_off.h"
#include "entities/switches_p_switch.h"
#include "gadget_world.h"

using namespace eng;

namespace kestrin::test {
namespace {

class SwitchWorld : public GadgetWorld {
public:
    void SetUp() override {
        GadgetWorld::SetUp();
        // An animation pauser in the group counts the broadcasts: each one flips it.
        counter = world->add_child(new AnimationPauser());
        counter->add_to_group("WispelBlocks");
        counter->just_paused.connect([this] { ++broadcasts; });
        counter->resumed.connect([this] { ++broadcasts; });
    }
    static bool solid(Node* block) {
        auto* c = block->get_node_as<CollisionShapeNode2D>(NodePath("Collision"));
        return c && !c->is_disabled();
    }
    static std::string shown(Node* n) {
        auto* s = n->get_node_as<AnimatedSprite2D>(NodePath("Sprite"));
        return s ? s->get_animation() : "";
    }
    AnimationPauser* counter = nullptr;
    int broadcasts = 0;
};

TEST_F(SwitchWorld, SwitchBlockHitsDuringTheRestSendOneBroadcast) {
    auto* a = place<WispelOnOffSwitch>("Switches/OnOffSwitchBlock", {8, -40});
    auto* b = place<WispelOnOffSwitch>("Switches/OnOffSwitchBlock", {40, -40});
    tick();
    a->player_block_hit.emit(nullptr);
    EXPECT_EQ(broadcasts, 1);
    EXPECT_TRUE(a->active && b->active);
    EXPECT_EQ(shown(b), "On");
    a->player_block_hit.emit(nullptr);
    b->shell_block_hit.emit(nullptr);  // another block during the rest: dropped as well
    EXPECT_EQ(broadcasts, 1);
    tick(int(WispelOnOffSwitch::HIT_COOLDOWN * 60) + 1);
    b->shell_block_hit.emit(nullptr);
    EXPECT_EQ(broadcasts, 2);
    EXPECT_FALSE(a->active || b->active);
    EXPECT_EQ(shown(a), "Off");

    // The race rival's switch: the first inactive block sends it, which turns all of them on.
    h.tree().call_group("WispelSwitchBlocks", "on_wispel_hit");
    EXPECT_EQ(broadcasts, 3);
    h.tree().call_group("WispelSwitchBlocks", "on_wispel_hit");
    EXPECT_EQ(broadcasts, 3);
}

TEST_F(SwitchWorld, APlayerJumpingIntoTheSwitchBlockFlipsEverything) {
    cell_floor(-4, 12);
    spawn({8, 0});
    auto* red = place<WispelOnOffBlock>("Switches/OnOffBlockRed", {72, -8});
    place<WispelOnOffSwitch>("Switches/OnOffSwitchBlock", {8, -56});
    tick(2);
    press("jump");
    for (int i = 0; i < 60 && broadcasts == 0; ++i) tick();
    release("jump");
    EXPECT_EQ(broadcasts, 1);
    tick();
    EXPECT_FALSE(solid(red));
}

TEST_F(SwitchWorld, RedAndBlueBlocksTradeSolidityOnEachBroadcast) {
    auto* red = place<WispelOnOffBlock>("Switches/OnOffBlockRed", {8, -40});
    auto* blue = place<WispelOnOffBlock>("Switches/OnOffBlockBlue", {40, -40});
    tick();
    EXPECT_TRUE(solid(red));
    EXPECT_FALSE(solid(blue));
    for (int round = 1; round <= 2; ++round) {
        send_on_off_broadcast(&h.tree());
        tick();
        const bool red_on = round % 2 == 0;
        EXPECT_EQ(solid(red), red_on) << round;
        EXPECT_EQ(solid(blue), !red_on) << round;
        EXPECT_EQ(shown(blue), red_on ? "Off" : "On") << round;
    }
}

TEST_F(SwitchWorld, ABlockTurningSolidAroundThePlayerWaitsUntilThePlayerLeaves) {
    cell_floor(-4, 12);
    spawn({8, 0});
    auto* blue = place<WispelOnOffBlock>("Switches/OnOffBlockBlue", {8, -8});
    tick(2);
    ASSERT_TRUE(blue->player_in_area);
    send_on_off_broadcast(&h.tree());
    tick(2);
    EXPECT_TRUE(blue->active);
    EXPECT_TRUE(blue->player_stuck);
    EXPECT_FALSE(solid(blue));
    player->set_position({120, 0});
    tick(2);
    EXPECT_FALSE(blue->player_stuck);
    EXPECT_TRUE(solid(blue));

    // Switched back before the player left: it never turns solid.
    auto* other = place<WispelOnOffBlock>("Switches/OnOffBlockBlue", {120, -8});
    tick(2);
    ASSERT_TRUE(other->player_in_area);
    send_on_off_broadcast(&h.tree());  // other: on (waiting); blue: off
    send_on_off_broadcast(&h.tree());  // other: off again
    player->set_position({-40, 0});
    tick(2);
    EXPECT_FALSE(other->active);
    EXPECT_FALSE(solid(other));
}

TEST_F(SwitchWorld, SpikedBlocksHurtOnlyWhileSolid) {
    cell_floor(-4, 12);
    spawn({8, 0});
    place<WispelOnOffBlock>("Switches/OnOffSpikeBlockBlue", {8, -8});  // passable: the player stands in it
    tick(5);
    EXPECT_FALSE(player->is_dead);
    place<WispelOnOffBlock>("Switches/OnOffSpikeBlockRed", {20, -8});  // its spikes reach the player
    tick(3);
    EXPECT_TRUE(player->is_dead);
}

TEST_F(SwitchWorld, TimedBlocksCountDownAndOnlyTheLastReadySwitches) {
    auto* first = place<TimedWispelBlock>("Switches/TimedOnOffBlock", {8, -40});
    auto* last = place<TimedWispelBlock>("Switches/TimedOnOffBlock", {40, -40});
    tick();
    EXPECT_EQ(TimedWispelBlock::main_block.get(), last);
    EXPECT_EQ(shown(first), "Off3");
    const int period = 60;  // the scene's one-second timer
    tick(period);
    EXPECT_EQ(first->time, 2);
    EXPECT_EQ(shown(last), "Off2");
    tick(period);
    EXPECT_EQ(shown(first), "Off1");
    EXPECT_EQ(broadcasts, 0);
    tick(period);
    EXPECT_EQ(broadcasts, 1);  // the last block's count of 0; the first one's sends nothing
    EXPECT_TRUE(first->active && last->active);
    tick(30);  // the colour turn
    EXPECT_EQ(shown(first), "On3");
    EXPECT_EQ(shown(last), "On3");
    tick(3 * period);
    EXPECT_EQ(broadcasts, 2);

    // Held by the race: no block counts.
    TimedWispelBlock::can_tick = false;
    tick(30 + 4 * period);
    EXPECT_EQ(broadcasts, 2);
    last->queue_free();  // a block leaving the level lets the others count again
    tick();
    EXPECT_TRUE(TimedWispelBlock::can_tick);
}

TEST_F(SwitchWorld, TheFanPushesByDistanceAndTheHeldButtons) {
    struct Case {
        double rotation_deg;
        Vector2 offset;
        const char* held;
        Vector2 push;  // per strength 1
    };
    // wind = 2 x strength along the rotation, divided by |offset / modifier| / 250, x halved.
    const Case cases[] = {
        {0, {50, 0}, "", {5, 0}},
        {-90, {0, -50}, "", {0, -10}},
        {-90, {0, -50}, "jump", {0, -20}},       // as if twice as close
        {-90, {0, -50}, "move_down", {0, -5}},   // as if twice as far
        {-90, {0, -50}, "both", {0, -5}},        // down wins
    };
    cell_floor(-20, 40, 200);
    spawn({0, 0});
    player->set_process_mode(ProcessMode::DISABLED);  // only the wind changes its velocity
    for (int strength : {1, 3}) {
        for (const Case& c : cases) {
            auto* fan = place<OnOffFanRed>("Switches/OnOffFan", player->get_global_position() - c.offset);
            fan->set_rotation_degrees(c.rotation_deg);
            fan->strength = strength;
            fan->active = true;
            const std::string held = c.held;
            if (held == "jump" || held == "both") press("jump");
            if (held == "move_down" || held == "both") press("move_down");
            tick();  // the overlap
            player->velocity = Vector2();
            tick();
            const Vector2 expect = c.push * double(strength);
            EXPECT_NEAR(player->velocity.x, expect.x, 1e-6) << c.rotation_deg << " " << held << " " << strength;
            EXPECT_NEAR(player->velocity.y, expect.y, 1e-6) << c.rotation_deg << " " << held << " " << strength;
            fan->on_switch_hit();  // off: no more wind
            player->velocity = Vector2();
            tick();
            EXPECT_EQ(player->velocity, Vector2());
            release("jump");
            release("move_down");
            fan->queue_free();
            tick();
        }
    }
}

class PSwitchWorld : public GadgetWorld {
public:
    void TearDown() override {
        global->p_switch_active = false;
        global->p_switch_timer = 0;
        GadgetWorld::TearDown();
    }
    // Positions of the remaining bricks and coins.
    std::vector<Vector2> at(const std::vector<Node2D*>& nodes) {
        std::vector<Vector2> out;
        for (Node2D* n : nodes) out.push_back(n->get_global_position());
        return out;
    }
    template <class T>
    std::vector<Vector2> where() {
        std::vector<Node2D*> nodes;
        for (T* t : all<T>()) nodes.push_back(t);
        return at(nodes);
    }
};

TEST_F(PSwitchWorld, APlayerLandingOnThePSwitchPressesIt) {
    cell_floor(-4, 12);
    auto* psw = place<PSwitch>("Switches/PSwitch", {8, -8});
    spawn({8, -60});
    for (int i = 0; i < 60 && !psw->is_pressed; ++i) tick();
    EXPECT_TRUE(psw->is_pressed);
    EXPECT_TRUE(global->p_switch_active);
}

TEST_F(PSwitchWorld, EmptyBricksBecomeCoinsAndComeBackWhenTheTimeEnds) {
    cell_floor(-4, 12);
    spawn({-40, 0});
    auto* psw = place<PSwitch>("Switches/PSwitch", {8, -8});
    auto* empty = place<BrickBlock>("Blocks/Brick", {40, -40});
    empty->get_node_as<PSwitcher>(NodePath("PSwitcher"))->properties = Array{"modulate"};
    empty->modulate = Color(1, 0, 0, 1);
    auto* full = place<BrickBlock>("Blocks/Brick", {72, -40});
    full->set_item(PackedScene::load("Scenes/Prefabs/Entities/Items/SuperMushroom"));
    place<Coin>("Items/Coin", {104, -32});
    tick();

    player->velocity = Vector2(0, -50);  // jumping up into it does not press it
    psw->on_player_entered(player);
    EXPECT_FALSE(psw->is_pressed);
    player->velocity = Vector2(0, 10);
    psw->on_player_entered(player);
    EXPECT_TRUE(psw->is_pressed);
    EXPECT_TRUE(global->p_switch_active);
    tick();
    EXPECT_EQ(where<Coin>(), (std::vector<Vector2>{{40, -32}}));
    EXPECT_EQ(all<Coin>()[0]->modulate, Color(1, 0, 0, 1));  // the listed property went along
    EXPECT_EQ(where<BrickBlock>(), (std::vector<Vector2>{{72, -40}, {104, -40}}));  // the full one stays

    // A brick that comes into the level during the P-switch comes in as a coin.
    place<BrickBlock>("Blocks/Brick", {136, -40});
    tick();
    EXPECT_EQ(all<Coin>().size(), 2u);
    EXPECT_EQ(all<BrickBlock>().size(), 2u);

    global->p_switch_timer = 0.05;
    tick(5);
    EXPECT_FALSE(global->p_switch_active);
    EXPECT_EQ(where<BrickBlock>(), (std::vector<Vector2>{{72, -40}, {40, -40}, {136, -40}}));
    EXPECT_EQ(where<Coin>(), (std::vector<Vector2>{{104, -32}}));
    tick(10);  // and nothing turns again until the next P-switch
    EXPECT_EQ(all<BrickBlock>().size(), 3u);
    EXPECT_EQ(all<Coin>().size(), 1u);
}

}  // namespace
}  // namespace kestrin::test
