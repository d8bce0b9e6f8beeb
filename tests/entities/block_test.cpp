#include "block_fixture.h"
#include "engine/render/sprite2d.h"
#include "level/disco_level.h"

using namespace eng;

namespace kestrin {
ENG_REGISTER(TestItem)
}

namespace kestrin::test {
namespace {

using BlockDispense = BlockWorld;

constexpr const char* COIN = "Scenes/Test/Coin";
constexpr const char* PLAIN = "Scenes/Test/PlainThing";

// A small player jumping under a question block: one hit, a bounce, then the item after 0.1 s
// placed behind the block and launched by its own launch speed, each item feeding the combo meter.
TEST_F(BlockDispense, PlayerHitFromBelowBouncesAndDispensesAfterAWait) {
    for (int i = -4; i < 6; ++i) box({i * 16.0 + 8.0, 8.0}, {16, 16});
    Block* q = block("QuestionBlock", {8, -40}, COIN, 2);
    q->combo_meter_amount = 30;
    DiscoLevel::combo_meter = 5;
    int hits = 0;
    q->player_block_hit.connect(q, [&](Object*) { ++hits; });
    spawn({8, 0});
    tick();
    press("jump");
    int t = 0;
    while (hits == 0 && t++ < 40) tick();
    ASSERT_EQ(hits, 1);
    EXPECT_TRUE(q->bouncing);
    EXPECT_FALSE(q->can_hit);
    EXPECT_TRUE(all<TestItem>().empty());
    EXPECT_EQ(DiscoLevel::combo_meter, 5);
    tick(7);  // past 0.1 s
    EXPECT_EQ(DiscoLevel::combo_meter, 35);
    auto items = all<TestItem>();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->get_global_position(), q->get_global_position() + Vector2(2, -8));
    EXPECT_EQ(items[0]->velocity, Vector2(0, -200));
    EXPECT_LT(items[0]->get_index(), q->get_index());
    EXPECT_TRUE(q->can_hit);
    EXPECT_EQ(q->item_amount, 1);
    tick(10);
    EXPECT_FALSE(q->bouncing);
}

// Hits while a dispense waits are dropped; the last item turns the block into the empty block.
TEST_F(BlockDispense, HitsDuringTheWaitAreDroppedAndTheLastItemEmptiesTheBlock) {
    Block* q = block("QuestionBlock", {40, -40}, PLAIN, 2);
    int emptied = 0;
    q->block_emptied.connect(q, [&] { ++emptied; });
    ObjectRef<Block> ref(q);
    q->player_block_hit.emit(nullptr);
    tick(2);
    q->player_block_hit.emit(nullptr);
    q->shell_block_hit.emit(nullptr);
    tick(8);
    EXPECT_EQ(all<TestItem>().size(), 1u);
    EXPECT_EQ(q->item_amount, 1);
    q->shell_block_hit.emit(nullptr);
    tick(8);
    EXPECT_EQ(all<TestItem>().size(), 2u);
    EXPECT_EQ(emptied, 1);
    EXPECT_FALSE(ref.is_valid());
    auto bodies = all<AnimatableBody2D>();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]->get_name(), "EmptyBlock");
    EXPECT_EQ(bodies[0]->get_position(), Vector2(40, -40));
    // The used block shows its own cell of the terrain sheet, not the question mark's.
    auto* used_look = dynamic_cast<Sprite2D*>(bodies[0]->get_node_or_null(NodePath("Visuals")));
    ASSERT_NE(used_look, nullptr);
    EXPECT_EQ(used_look->region_rect, Rect2(80, 0, 16, 16));
    // Without the metadata a thing keeps the default launch speed and spawn point.
    EXPECT_EQ(all<TestItem>()[0]->velocity, Vector2(0, -150));
}

// With "red_coin", the last item is the spinning red coin with the block's red-coin id, out
// silently at its own speed.
TEST_F(BlockDispense, RedCoinBlockGivesTheRedCoinLast) {
    for (int with_id : {1, 0}) {
        Block* q = block("QuestionBlock", {8, -40}, PLAIN, 3);
        q->set_meta("red_coin", true);
        if (with_id) q->set_meta("r_coin_id", 3);
        for (int i = 0; i < 3; ++i) {
            q->player_block_hit.emit(nullptr);
            tick(8);
        }
        auto items = all<TestItem>();
        ASSERT_EQ(items.size(), 3u);
        TestItem* red = nullptr;
        for (TestItem* it : items)
            if (it->get_name() == "SpinningRedCoin") red = it;
        ASSERT_NE(red, nullptr);
        EXPECT_EQ(red->id, with_id ? 3 : 0);
        EXPECT_EQ(red->velocity, Vector2(0, 30));
        for (TestItem* it : items) it->queue_free();
        for (AnimatableBody2D* b : all<AnimatableBody2D>()) b->queue_free();
        tick();
    }
}

TEST_F(BlockDispense, MushroomForASmallPlayerOnly) {
    struct Case {
        bool big;
        const char* expected;
    };
    for (Case c : {Case{false, "SuperMushroom"}, Case{true, "PlainThing"}}) {
        SCOPED_TRACE(c.expected);
        spawn({200, -300}, c.big);
        Block* q = block("QuestionBlock", {8, -40}, PLAIN, 1);
        q->mushroom_if_small = true;
        q->player_block_hit.emit(player);
        tick(8);
        auto items = all<TestItem>();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->get_name(), c.expected);
        if (!c.big) {
            // A power-up sits hidden 1 px into the block, ready to rise out of it.
            EXPECT_FALSE(items[0]->is_visible());
            EXPECT_EQ(items[0]->get_position(), Vector2(8, -41));
        }
        items[0]->queue_free();
        player->queue_free();
        for (AnimatableBody2D* b : all<AnimatableBody2D>()) b->queue_free();
        tick();
    }
}

TEST_F(BlockDispense, ABlockWithoutItemOnlyBounces) {
    Block* q = block("QuestionBlock", {8, -40});
    q->player_block_hit.emit(nullptr);
    EXPECT_TRUE(q->bouncing);
    tick(8);
    EXPECT_TRUE(q->can_hit);
    EXPECT_EQ(q->item_amount, 1);
    EXPECT_TRUE(all<TestItem>().empty());
}

// An item stored inside the level's own file is reported when the block enters the level.
TEST_F(BlockDispense, ItemInsideTheLevelFileIsReported) {
    global->current_level = ObjectRef<Node>(world);
    auto inner = std::make_shared<PackedScene>();
    inner->set_path("Scenes/Levels/KTR1/World1/1-1::Coin");
    auto packed = PackedScene::load("Scenes/Prefabs/Entities/Blocks/QuestionBlock");
    auto node = packed->instantiate_as<Block>();
    node->set_name("Q7");
    node->set_item(inner);
    world->add_child(node.release());
    tick();
    EXPECT_TRUE(shown("ITEM SCENE IS NULL! BLOCK NAME: Q7 PLEASE REPORT!"));
}

using BlockParts = BlockWorld;

// What stands on a bouncing block hears of it every tick of the bounce; in Hitbox mode it
// also turns away from the block.
TEST_F(BlockParts, StandingOnABouncingBlockIsReportedEachTickAndTurnsAway) {
    Block* q = block("QuestionBlock", {8, -40});
    auto make_enemy = [&](double x, bool hitbox_mode) {
        auto* e = new TestItem();
        e->set_position({x, -48});
        auto* cs = new CollisionShape2D();
        auto shape = std::make_shared<RectangleShape2D>();
        shape->set_size({12, 12});
        cs->set_shape(shape);
        cs->set_position({0, -6});
        e->add_child(cs);
        auto* det = new BlockBouncingDetection();
        if (hitbox_mode) {
            auto* area = new Area2D();
            area->set_collision_mask(4);
            auto* acs = new CollisionShape2D();
            auto ashape = std::make_shared<RectangleShape2D>();
            ashape->set_size({12, 4});
            acs->set_shape(ashape);
            area->add_child(acs);
            e->add_child(area);
            det->detection_type = BlockBouncingDetection::DetectionType::HITBOX;
            det->hitbox = ObjectRef<Area2D>(area);
            det->can_change_direction = true;
        }
        e->add_child(det);
        world->add_child(e);
        return std::pair{e, det};
    };
    auto [walker, wdet] = make_enemy(6, false);
    auto [turner, tdet] = make_enemy(12, true);
    turner->direction = -1;
    int walker_hits = 0, turner_hits = 0;
    wdet->block_bounced.connect(wdet, [&](Object* b) { walker_hits += b == q; });
    tdet->block_bounced.connect(tdet, [&](Object* b) { turner_hits += b == q; });
    tick(3);
    EXPECT_EQ(walker_hits + turner_hits, 0);
    q->player_block_hit.emit(nullptr);
    int ticks = 0;
    while (q->bouncing && ticks < 60) {
        tick();
        ++ticks;
    }
    EXPECT_GE(ticks, 6);
    EXPECT_GE(walker_hits, ticks - 1);
    EXPECT_GE(turner_hits, ticks - 1);
    EXPECT_EQ(turner->direction, 1);
    int before = walker_hits;
    tick(3);
    EXPECT_EQ(walker_hits, before);
}

TEST_F(BlockParts, FragmentsFlyApartAndTurnInQuarterTurns) {
    auto packed = PackedScene::load("Scenes/Prefabs/Entities/Blocks/BrickFragments");
    ASSERT_NE(packed, nullptr);
    auto* frags = world->add_child(packed->instantiate_as<BlockDestructionParticles>().release());
    tick();
    ASSERT_EQ(frags->fragments().size(), 4u);
    struct Expect {
        const char* name;
        Vector2 dir;
    };
    const Expect table[] = {{"TL", {-1, -3}}, {"TR", {1, -3}}, {"BL", {-1, -1}}, {"BR", {1, -1}}};
    for (size_t i = 0; i < 4; ++i) {
        const auto& f = frags->fragments()[i];
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(f.node->get_name(), table[i].name);
        EXPECT_DOUBLE_EQ(f.velocity.x, 70.0 * table[i].dir.x);
        EXPECT_GT(f.velocity.y, 70.0 * table[i].dir.y);  // gravity has started
        EXPECT_NEAR(std::fmod(std::abs(f.node->get_rotation_degrees()), 90.0), 0.0, 1e-9);
    }
    tick(5);  // 1080 deg/s for 6 ticks: 108 degrees, shown as one quarter turn
    EXPECT_NEAR(frags->fragments()[0].node->get_rotation_degrees(), -90.0, 1e-9);
    EXPECT_NEAR(frags->fragments()[1].node->get_rotation_degrees(), 90.0, 1e-9);
    EXPECT_LT(frags->fragments()[0].node->get_position().x, -4.0);
}

}  // namespace
}  // namespace kestrin::test
