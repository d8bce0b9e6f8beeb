#include "engine/input/input_script.h"
#include "engine/io/image_codec.h"
#include "engine/physics/tile_map_layer.h"
#include "engine/render/animated_sprite2d.h"
#include "entities/enemy_detection.h"
#include "entities/second_quest_replacer.h"
#include "frontend/speedrun_handler.h"
#include "level/end_flagpole.h"
#include "player_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

using LevelRun = PlayerWorld;

// The recorded run of 1-1 reaches the flagpole alive and walks into the end castle.
TEST_F(LevelRun, RecordedInputReachesTheFlagpoleOf1_1) {
    InputScript script;
    std::string err;
    ASSERT_TRUE(script.load_file(std::string(KESTRIN_PLAYER_TEST_DIR) + "/1-1.input", err)) << err;
    // The game's own picture: enemies wake as they come into view, so the run depends on it.
    static_cast<eng::Viewport*>(h.tree().get_root())->set_size({384, 240});
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    auto* p = level->get_node_as<Player>(NodePath("Player"));
    auto* pole = level->get_node_as<EndFlagpole>(NodePath("EndFlagpole"));
    auto* castle = level->get_node_as<Node2D>(NodePath("EndCastle"));
    ASSERT_TRUE(p && pole && castle);
    double best = p->get_position().x;
    bool swam = false, jumped = false;
    int frame = 0;
    for (; frame < 2400 && !pole->is_touched() && !p->is_dead; ++frame) {
        script.apply(uint64_t(frame));
        h.step(1);
        best = std::max(best, p->get_position().x);
        swam |= p->in_water;
        jumped |= p->get_position().y < -60.0;
    }
    EXPECT_TRUE(swam);  // through the pool
    EXPECT_TRUE(jumped);
    EXPECT_FALSE(p->is_dead) << "died at x " << p->get_position().x;
    ASSERT_TRUE(pole->is_touched()) << "best x " << best << " after " << frame << " frames";
    // Slide, walk off and into the door; the castle's wall keeps the player inside.
    for (int i = 0; i < 300; ++i) script.apply(uint64_t(frame + i)), h.step(1);
    EXPECT_TRUE(p->states()->is_state("LevelExit"));
    EXPECT_GT(p->get_position().x, castle->get_position().x - 8.0);
    EXPECT_LT(p->get_position().x, castle->get_position().x + 40.0);
    for (const auto& m : h.messages()) EXPECT_EQ(m.rfind("ERROR", 0), std::string::npos) << m;
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

TEST_F(LevelRun, APitDeathReloadsTheLevelFromItsStart) {
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    global->current_game_mode = Global::CAMPAIGN;
    global->lives = 3;
    auto* p = level->get_node_as<Player>(NodePath("Player"));
    ObjectRef<Player> old(p);
    p->set_position({35 * 16 + 24, -40});  // over the first gap
    h.step(60);
    ASSERT_TRUE(p->is_dead);
    EXPECT_TRUE(h.tree().is_paused());
    EXPECT_EQ(Level::start_level_path, "Scenes/Levels/KTR1/World1/1-1");
    h.step(300);
    EXPECT_FALSE(old.is_valid());
    EXPECT_FALSE(h.tree().is_paused());
    EXPECT_EQ(global->lives, 2);
    EXPECT_FALSE(global->death_load);
    auto* again = dynamic_cast<Level*>(global->current_level.get());
    ASSERT_NE(again, nullptr);
    auto* fresh = again->get_node_as<Player>(NodePath("Player"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->is_dead);
    EXPECT_NEAR(fresh->get_position().x, -200.0, 1.0);
    EXPECT_EQ(global->player_power_states, "0000");
    global->current_game_mode = Global::NONE;
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

using LevelArt = PlayerWorld;

// The level's tiles come from the base pack when it holds the terrain sheet, cut to the block
// of the level's theme and time of day.
TEST_F(LevelArt, TerrainComesFromThePackCutToTheTheme) {
    Image painted(512, 320, Image::rgba(160, 80, 20));
    ASSERT_TRUE(fs::write_user_file("resource_packs/BaseAssets/Sprites/Tilesets/Terrain.png", encode_png(painted)));
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    auto* terrain = level->get_node_as<TileMapLayer>(NodePath("Terrain"));
    ASSERT_NE(terrain, nullptr);
    auto atlas = std::dynamic_pointer_cast<TileSetAtlasSource>(terrain->get_tile_set()->get_source(0));
    ASSERT_TRUE(atlas && atlas->get_texture());
    EXPECT_EQ(atlas->get_texture()->get_region(), Rect2i(0, 0, 128, 32));  // Overworld by day
    EXPECT_EQ(atlas->get_texture()->get_image().get(5, 5), Image::rgba(160, 80, 20));
    Global::get()->set_theme_time("Night");
    EXPECT_EQ(atlas->get_texture()->get_region(), Rect2i(128, 0, 128, 32));
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

using PlayerArt = PlayerWorld;

TEST_F(PlayerArt, SpriteFramesComeFromThePack) {
    Image painted(256, 64, Image::rgba(30, 90, 200));
    ASSERT_TRUE(fs::write_user_file("resource_packs/BaseAssets/Sprites/Players/Ferrow/Small.png", encode_png(painted)));
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    auto* sprite = level->get_node_as<AnimatedSprite2D>(NodePath("Player/Sprite"));
    ASSERT_TRUE(sprite && sprite->get_sprite_frames());
    auto tex = sprite->get_sprite_frames()->get_frame_texture("Idle", 0);
    ASSERT_TRUE(tex);
    Rect2i r = tex->get_region();
    EXPECT_EQ(tex->get_image().get(r.position.x, r.position.y), Image::rgba(30, 90, 200));
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

using LevelLayers = PlayerWorld;

// Blocks sit behind the tiles (z -1); the background must sit behind them, or they vanish.
TEST_F(LevelLayers, BackgroundDrawsBehindTheBlocks) {
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    auto* bg = level->get_node_as<Node2D>(NodePath("LevelBG"));
    auto* brick = level->get_node_as<Node2D>(NodePath("Brick1"));
    auto* question = level->get_node_as<Node2D>(NodePath("QuestionBlock1"));
    ASSERT_TRUE(bg && brick && question);
    for (Node2D* block : {brick, question}) {
        auto* visuals = block->get_node_as<Node2D>(NodePath("Visuals"));
        ASSERT_NE(visuals, nullptr);
        EXPECT_LT(bg->get_node_as<Node2D>(NodePath("SkyLayer"))->get_effective_z_index(),
                  visuals->get_effective_z_index());
    }
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

using LevelDeath = PlayerWorld;

// Killed by a walking enemy, the player rises and falls back through it during the death pause;
// the frozen enemy must not take that for a stomp.
TEST_F(LevelDeath, ThePlayerKilledByAnEnemyNeverStompsItWhileDying) {
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    global->current_game_mode = Global::CAMPAIGN;
    global->lives = 3;
    auto* p = level->get_node_as<Player>(NodePath("Player"));
    auto* enemy = level->get_node_as<Node2D>(NodePath("Walkers/Stumpel1"));
    ASSERT_TRUE(p && enemy);
    auto* detection = enemy->get_node_as<EnemyPlayerDetection>(NodePath("EnemyPlayerDetection"));
    ASSERT_NE(detection, nullptr);
    int stomps = 0, hits = 0;
    detection->player_stomped_on.connect(detection, [&](Player*) { ++stomps; });
    detection->player_hit.connect(detection, [&](Player*) { ++hits; });
    p->set_position({enemy->get_position().x - 40, 0});
    int frame = 0;
    for (; frame < 240 && !p->is_dead; ++frame) h.step(1);
    ASSERT_TRUE(p->is_dead) << "the enemy never reached the player";
    EXPECT_EQ(hits, 1);
    const double enemy_y = enemy->get_position().y;
    double lowest = p->get_position().y, highest = lowest;
    ObjectRef<Player> dying(p);  // freed with the level when the pause ends and it reloads
    for (int i = 0; i < 200 && h.tree().is_paused(); ++i) {
        h.step(1);
        if (!dying.is_valid()) break;
        lowest = std::max(lowest, dying->get_position().y);
        highest = std::min(highest, dying->get_position().y);
    }
    EXPECT_LT(highest, enemy_y - 32);  // he did rise and fall back past the enemy
    EXPECT_GT(lowest, enemy_y);
    EXPECT_EQ(stomps, 0);
    global->current_game_mode = Global::NONE;
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

using LevelCoins = PlayerWorld;

// A coin resting on a brick pops and counts when the player bumps the brick from below; the coin
// on the next brick stays.
TEST_F(LevelCoins, ACoinOnABumpedBrickIsCollected) {
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    auto* p = level->get_node_as<Player>(NodePath("Player"));
    auto* brick = level->get_node_as<Node2D>(NodePath("Brick8"));  // an empty brick
    ObjectRef<Node> coin(level->get_node_or_null(NodePath("Coin11")));
    ObjectRef<Node> neighbour(level->get_node_or_null(NodePath("Coin12")));
    ASSERT_TRUE(p && brick && coin.is_valid() && neighbour.is_valid());
    auto* on_brick = static_cast<Node2D*>(coin.get());
    ASSERT_NEAR(on_brick->get_position().x, brick->get_position().x, 0.5);
    p->set_position({brick->get_position().x, 0});
    h.step(10);
    const int coins = global->get_coins();
    press("jump");
    h.step(30);
    release("jump");
    h.step(30);
    EXPECT_FALSE(coin.is_valid());
    EXPECT_EQ(global->get_coins(), coins + 1);
    EXPECT_TRUE(neighbour.is_valid());
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

using LevelWater = PlayerWorld;

// Swimming in the pool of 1-1 breathes out an air bubble every second, 16 px above a small player.
TEST_F(LevelWater, ASwimmingPlayerBreathesOutBubbles) {
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    auto* p = level->get_node_as<Player>(NodePath("Player"));
    auto* pool = level->get_node_as<Node2D>(NodePath("Pool"));
    ASSERT_TRUE(p && pool);
    p->set_position({pool->get_position().x, -4});
    std::vector<ObjectID> seen;
    std::vector<int> born_at;
    for (int frame = 0; frame < 130; ++frame) {
        if (p->get_position().y > -6 && p->velocity.y > 0) press("jump");  // keep off the bottom
        h.step(1);
        release("jump");
        for (int i = 0; i < level->get_child_count(); ++i) {
            auto* bubble = dynamic_cast<Node2D*>(level->get_child(i));
            if (!bubble || !bubble->is_class("BubbleParticle")) continue;
            if (std::find(seen.begin(), seen.end(), bubble->get_instance_id()) != seen.end()) continue;
            seen.push_back(bubble->get_instance_id());
            born_at.push_back(frame);
            EXPECT_NEAR(bubble->get_position().x, p->get_position().x, 2.0);
            EXPECT_NEAR(bubble->get_position().y, p->get_position().y - 16.0, 4.0);
        }
        if (frame > 2) {
            ASSERT_TRUE(p->in_water) << "left the pool at frame " << frame;
        }
    }
    ASSERT_EQ(born_at.size(), 2u);
    EXPECT_NEAR(born_at[1] - born_at[0], 60, 1);
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

using LevelStopwatch = PlayerWorld;

// Headless time is frames: a practice run's stopwatch reads exactly the frames played, leaves
// out the frames in the pause panel, and so comes out the same on every run.
TEST_F(LevelStopwatch, CountsTheFramesPlayedNotTheWallClock) {
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    global->current_game_mode = Global::MARATHON_PRACTICE;
    global->can_pause = true;
    h.step(2);
    ASSERT_NE(SpeedrunHandler::get(), nullptr);
    SpeedrunHandler::get()->start_timer();
    h.step(120);
    EXPECT_NEAR(SpeedrunHandler::timer, 2.0, 0.002);
    Input::get().action_press("pause");
    h.step(1);
    Input::get().action_release("pause");
    ASSERT_TRUE(global->game_paused);
    h.step(299);
    EXPECT_NEAR(SpeedrunHandler::timer, 121 / 60.0, 0.002);  // the frame of the press was played
    SpeedrunHandler::timer_active = false;
    SpeedrunHandler::show_timer = false;
    global->current_game_mode = Global::NONE;
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

// Counts the nodes under `n` made from the packaged scene `path`.
int made_from(eng::Node* n, const std::string& path) {
    int count = SecondQuestReplacer::bare_path(n->get_scene_file_path()) == path;
    for (eng::Node* c : n->get_children()) count += made_from(c, path);
    return count;
}

// The second quest plays the campaign with its walkers and turtles swapped for their harder
// kin, each where the first quest has it.
TEST_F(LevelRun, TheSecondQuestSwapsWalkersAndTurtlesForHarderOnes) {
    const std::string walker = "Scenes/Prefabs/Entities/Enemies/Stumpel", tough = walker + "Tough";
    const std::string turtle = "Scenes/Prefabs/Entities/Enemies/TurrokMarchel", red = turtle + "Red";
    int walkers = 0, turtles = 0;
    for (bool second : {false, true}) {
        global->second_quest = second;
        Node* level = h.load_scene("Scenes/Levels/KTR1/World8/8-1");
        ASSERT_NE(level, nullptr);
        h.step(2);
        level = Level::current();
        ASSERT_NE(level, nullptr);
        if (!second) {
            walkers = made_from(level, walker);
            turtles = made_from(level, turtle);
            EXPECT_EQ(made_from(level, tough), 0);
            continue;
        }
        EXPECT_EQ(made_from(level, walker), 0);
        EXPECT_EQ(made_from(level, turtle), 0);
        EXPECT_EQ(made_from(level, tough), walkers);
        EXPECT_EQ(made_from(level, red), turtles);
    }
    EXPECT_GT(walkers, 0) << "8-1 has walkers to swap";
    EXPECT_GT(turtles, 0) << "8-1 has turtles to swap";
    global->second_quest = false;
}

}  // namespace
}  // namespace kestrin::test
