#include "block_fixture.h"
#include "level/disco_level.h"

using namespace eng;

namespace kestrin::test {
namespace {

using Bricks = BlockWorld;

// A jump from below into an empty brick: a big player breaks it for 50 points and the brick's
// share of the combo meter, a small one only bounces it.
TEST_F(Bricks, BigPlayerBreaksAnEmptyBrickSmallOneBouncesIt) {
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big" : "small");
        for (int i = -4; i < 6; ++i) box({i * 16.0 + 8.0, 8.0}, {16, 16});
        // The big player's head is 28 px up: the brick sits a little higher for it.
        auto* brick = block<BrickBlock>("Brick", {8, big ? -56.0 : -40.0});
        ObjectRef<BrickBlock> ref(brick);
        int broken = 0, hits = 0;
        brick->block_destroyed.connect(brick, [&] { ++broken; });
        brick->player_block_hit.connect(brick, [&](Object*) { ++hits; });
        int64_t score = global->score;
        DiscoLevel::combo_meter = 0;
        const int share = brick->combo_meter_amount;
        spawn({8, 0}, big);
        tick();
        press("jump");
        for (int t = 0; t < 40 && hits == 0; ++t) tick();
        ASSERT_GE(hits, 1);
        tick(2);
        if (big) {
            EXPECT_EQ(broken, 1);
            EXPECT_FALSE(ref.is_valid());
            EXPECT_EQ(global->score, score + 50);
            EXPECT_EQ(DiscoLevel::combo_meter, share);
            EXPECT_EQ(all<BlockDestructionParticles>().size(), 1u);
        } else {
            EXPECT_EQ(broken, 0);
            ASSERT_TRUE(ref.is_valid());
            EXPECT_TRUE(brick->bouncing);
            EXPECT_EQ(global->score, score);
            EXPECT_EQ(DiscoLevel::combo_meter, 0);
        }
        eng::Input::get().reset();
        for (Node* c : std::vector<Node*>(world->get_children())) c->queue_free();
        tick();
    }
}

// A shell breaks an empty brick for 50 points one tick later and takes one coin per strike
// from a brick that holds some.
TEST_F(Bricks, ShellStrikesBreakEmptyBricksAndTakeCoinsFromFullOnes) {
    auto* empty = block<BrickBlock>("Brick", {8, -40});
    auto* coins = block<BrickBlock>("Brick", {40, -40}, "Scenes/Test/PlainThing", 2);
    ObjectRef<BrickBlock> empty_ref(empty), coins_ref(coins);
    int64_t score = global->score;
    empty->shell_block_hit.emit(nullptr);
    empty->shell_block_hit.emit(nullptr);  // the same strike reported twice breaks once
    EXPECT_TRUE(empty_ref.is_valid());
    tick();
    EXPECT_FALSE(empty_ref.is_valid());
    EXPECT_EQ(global->score, score + 50);
    coins->shell_block_hit.emit(nullptr);
    tick(8);
    EXPECT_EQ(all<TestItem>().size(), 1u);
    coins->shell_block_hit.emit(nullptr);
    tick(8);
    EXPECT_EQ(all<TestItem>().size(), 2u);
    EXPECT_FALSE(coins_ref.is_valid());  // emptied: the empty block is in its place
    EXPECT_EQ(all<AnimatableBody2D>().size(), 1u);
    EXPECT_EQ(global->score, score + 50);
}

// A hitter breaks an empty brick above its owner at once and without points, reports the
// strike, and makes a brick with an item dispense.
TEST_F(Bricks, BlockHitterBreaksEmptyBricksAtOnceWithoutPoints) {
    auto* empty = block<BrickBlock>("Brick", {8, -40});
    auto* full = block<BrickBlock>("Brick", {24, -40}, "Scenes/Test/PlainThing", 1);
    auto* below = block<BrickBlock>("Brick", {16, 0});  // under the owner: never struck
    ObjectRef<BrickBlock> empty_ref(empty), below_ref(below);
    auto* owner = new TestItem();
    owner->set_position({16, -20});
    auto* area = new Area2D();
    area->set_collision_mask(0);
    auto* cs = new CollisionShape2D();
    auto shape = std::make_shared<RectangleShape2D>();
    shape->set_size({40, 56});
    cs->set_shape(shape);
    area->add_child(cs);
    owner->add_child(area);
    auto* hitter = new BlockHitter();
    hitter->hitbox = ObjectRef<Area2D>(area);
    hitter->set_enabled(false);
    owner->add_child(hitter);
    world->add_child(owner);
    std::vector<Object*> struck;
    hitter->block_hit.connect(hitter, [&](Object* b) { struck.push_back(b); });
    int64_t score = global->score;
    tick(2);
    EXPECT_TRUE(area->get_collision_mask_value(3));
    EXPECT_TRUE(struck.empty());
    hitter->set_enabled(true);
    tick();
    hitter->set_enabled(false);
    tick();
    EXPECT_FALSE(empty_ref.is_valid());
    EXPECT_TRUE(below_ref.is_valid());
    ASSERT_GE(struck.size(), 2u);
    EXPECT_EQ(struck[0], empty);
    EXPECT_EQ(global->score, score);
    tick(8);
    EXPECT_EQ(all<TestItem>().size(), 2u);  // the owner and the brick's item
    (void)full;
}

// Ten spinning coins is the layout that warns; other counts or items do not, and nothing warns
// while a level editor exists (its levels are the player's own).
TEST_F(Bricks, TenSpinningCoinsWarnOnEnteringTheLevel) {
    struct Case {
        const char* item;
        int amount;
        bool editor;
        bool warns;
    };
    const Case cases[] = {{"Scenes/Prefabs/Entities/Items/SpinningCoin", 10, false, true},
                          {"Scenes/Prefabs/Entities/Items/SpinningCoin", 9, false, false},
                          {"Scenes/Test/PlainThing", 10, false, false},
                          {"Scenes/Prefabs/Entities/Items/SpinningCoin", 10, true, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        eng::Node* editor = c.editor ? world->add_child(new eng::Node()) : nullptr;
        Global::get()->level_editor = eng::ObjectRef<eng::Node>(editor);
        auto brick = PackedScene::load("Scenes/Prefabs/Entities/Blocks/Brick")->instantiate_as<BrickBlock>();
        std::string name = "Brick" + std::to_string(++n);
        brick->set_name(name);
        brick->set_item(PackedScene::load(c.item));
        brick->set_item_amount(c.amount);
        world->add_child(brick.release());
        tick();
        EXPECT_EQ(shown("Coin Brick Block is wrong! please report!: " + name), c.warns);
        Global::get()->level_editor.reset();
    }
}

// A spinning coin comes out silently at its own speed.
TEST_F(Bricks, SpinningCoinKeepsItsOwnSpeed) {
    auto* brick = block<BrickBlock>("Brick", {8, -40}, "Scenes/Prefabs/Entities/Items/SpinningCoin", 3);
    brick->player_block_hit.emit(nullptr);
    tick(8);
    auto items = all<TestItem>();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->velocity, Vector2(0, -40));
}

// A block inside a tile-map layer takes its cell with it when it breaks.
TEST_F(Bricks, BreakingInsideATileLayerErasesTheCell) {
    auto* layer = world->add_child(new TileMapLayer());
    auto packed = PackedScene::load("Scenes/Prefabs/Entities/Blocks/Brick");
    auto brick = packed->instantiate_as<BrickBlock>();
    brick->set_position({24, 8});
    Vector2i cell = layer->local_to_map({24, 8});
    layer->set_cell(cell, 0, {1, 0});
    BrickBlock* b = layer->add_child(brick.release());
    tick();
    ASSERT_NE(layer->get_cell_source_id(cell), -1);
    b->destroy();
    EXPECT_EQ(layer->get_cell_source_id(cell), -1);
}

}  // namespace
}  // namespace kestrin::test
