/*
 * Checks the whole course of a pipe trip: entry at the mouth, the pending id that links two pipes,
 * the exit, and the change of scene between them. Entering stores the pipe's id in a static, an
 * exit-only pipe with that id lets the player out as its level enters the tree, and the end of the
 * walk sets it back to -1. Warp pipes, warp zones, the camera limit before a zone and the
 * minus-world wall build on the same fixture. Some tests assemble small levels by hand, others
 * load real ones, where the player must be looked up again after each scene change.
 */
#include "../level/flow_fixture.h"
#include "engine/render/canvas_layer.h"
#include "engine/ui/label.h"
#include "entities/pipe_area.h"
#include "entities/warp_zone.h"
#include "frontend/speedrun_handler.h"
#include "player/state_machine.h"

using namespace eng;

namespace kestrin::test {
namespace {

// Clears the static trip and warp flags around each test, since they survive the world that set
// them.
class Pipes : public FlowWorld {
public:
    void SetUp() override {
        FlowWorld::SetUp();
        PipeArea::exiting_pipe_id = -1;
        WarpPipeArea::has_warped = false;
        SpeedrunHandler::is_warp_run = false;
    }
    void TearDown() override {
        // Cleared here as well as in SetUp, so that later tests with another fixture do not
        // inherit a pending trip.
        PipeArea::exiting_pipe_id = -1;
        WarpPipeArea::has_warped = false;
        FlowWorld::TearDown();
    }
    // Direction, id and exit flag go in before add_child, because a pipe may act on the pending id
    // as it enters the tree. The node joins whatever `world` points to at that moment, which lets
    // a test fill a level that is not in the tree yet.
    template <class T = PipeArea>
    T* pipe(const std::string& prefab, Vector2 at, int dir, int id, bool exit_only = false) {
        auto scene = PackedScene::load("Scenes/Prefabs/Entities/Pipes/" + prefab);
        EXPECT_NE(scene, nullptr);
        auto node = scene->instantiate_as<T>();
        EXPECT_NE(node, nullptr);
        node->set_position(at);
        node->enter_direction = dir;
        node->pipe_id = id;
        node->exit_only = exit_only;
        return world->add_child(node.release());
    }
    std::string state() { return player->states()->get_state(); }
    // Finds the player of the scene now on screen; a pointer from before a scene change belongs to
    // the old scene.
    Player* level_player() { return screen()->get_node_as<Player>(NodePath("Player")); }
};

// One attempt to enter: where the player stands, the key held for one tick, and whether the pipe
// should take it.
struct EntryCase {
    const char* name;
    int dir;
    double off_x;  // the player's feet beside the entry box's centre
    bool floor;
    const char* hold;
    bool enters;
};

TEST_F(Pipes, APlayerEntersOnlyAtTheMouthHoldingThePipesDirection) {
    // The 5 px and 8 px rows bracket the sideways tolerance of a downward pipe. The airborne rows
    // show that an upward pipe takes a player in flight while downward and right-hand ones want
    // the floor.
    const EntryCase cases[] = {
        {"down, centred", PipeArea::DOWN, 0, true, "move_down", true},
        {"down, 5 px off", PipeArea::DOWN, 5, true, "move_down", true},
        {"down, 8 px off", PipeArea::DOWN, 8, true, "move_down", false},
        {"down, holding up", PipeArea::DOWN, 0, true, "move_up", false},
        {"down, in the air", PipeArea::DOWN, 0, false, "move_down", false},
        {"up, in the air", PipeArea::UP, 0, false, "move_up", true},
        {"right, standing", PipeArea::RIGHT, -3, true, "move_right", true},
        {"right, in the air", PipeArea::RIGHT, 0, false, "move_right", false},
        {"left, holding right", PipeArea::LEFT, 0, true, "move_right", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        make_level();
        // The entry box's centre is at (0, 0) (side pipes sit 14 px above it) or, in the air,
        // at (0, -64).
        bool side = c.dir == PipeArea::LEFT || c.dir == PipeArea::RIGHT;
        // Without a floor the whole setup moves 64 px up, so the player is in the air at the box's
        // centre when the key goes down.
        double centre_y = c.floor ? 0.0 : -64.0;
        if (c.floor) cell_floor(-4, 8);
        // A side pipe's box hangs 14 px below its origin, so the pipe is raised by as much: placed
        // at -14, its box centre is at -14 + 14 = 0, the height of the player's feet.
        PipeArea* p = pipe("PipeArea", {0, centre_y - (side ? 14.0 : 0.0)}, c.dir, 12);
        int entered = 0;
        p->pipe_entered.connect([&] { ++entered; });
        spawn({c.off_x, centre_y});
        tick(3);
        EXPECT_DOUBLE_EQ(p->get_node_as<Node2D>(NodePath("Hitbox"))->get_position().y, side ? 14.0 : 0.0);
        press(c.hold);
        tick(1);
        release(c.hold);
        // Acceptance shows in four places that must agree: the player's state, one signal, the
        // pending id, and the pipe closing itself to further entry. A refusal must leave all four
        // untouched.
        EXPECT_EQ(state() == "Pipe", c.enters);
        EXPECT_EQ(entered, c.enters ? 1 : 0);
        EXPECT_EQ(PipeArea::exiting_pipe_id, c.enters ? 12 : -1);
        EXPECT_EQ(p->can_enter, !c.enters);
        TearDown();
    }
}

TEST_F(Pipes, TheExitOnlyPipeWithThePendingIdLetsThePlayerOutAndEndsTheTrip) {
    // Set before the level exists, as if the player had gone into a pipe with this id in another
    // scene.
    PipeArea::exiting_pipe_id = 7;
    // The level is built first and enters as a whole, as a scene does.
    auto* level = new Level();
    level->set_scene_file_path("Scenes/Levels/KTR1/World1/1-1a");
    Node* outside = world;
    // Redirects the helpers, so the pipes and the player are added to the detached level. The old
    // value has to be back before the level itself is added, or it would be added to itself.
    world = level;
    // The decoy is exit-only but has another id, and the entry pipe has the right id but is not
    // exit-only. Only the middle one meets both conditions.
    PipeArea* decoy = pipe("PipeArea", {300, -14}, PipeArea::RIGHT, 6, true);
    PipeArea* exit = pipe("PipeArea", {100, -14}, PipeArea::RIGHT, 7, true);
    PipeArea* entry = pipe("PipeArea", {500, 0}, PipeArea::DOWN, 7);
    int decoy_exits = 0, exits = 0;
    decoy->pipe_exited.connect([&] { ++decoy_exits; });
    exit->pipe_exited.connect([&] { ++exits; });
    spawn({-100, 0});
    world = outside;
    // Entering the tree starts the exit at once: the checks below run without a tick in between.
    world->add_child(level);

    // Placed 24 px right of and 16 px below the pipe's point, hidden and frozen.
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(decoy_exits, 0);
    EXPECT_TRUE(entry->can_enter);
    EXPECT_EQ(state(), "Freeze");
    EXPECT_FALSE(player->is_visible());
    // The pipe is at (100, -14), so the player belongs at 100 + 24 = 124 and -14 + 16 = 2.
    EXPECT_NEAR(player->get_global_position().x, 124.0, 0.01);
    EXPECT_NEAR(player->get_global_position().y, 2.0, 0.01);
    EXPECT_FALSE(exit->can_enter);
    // Still hidden after 28 ticks and visible after 32, which puts the start of the walk at about
    // half a second.
    tick(28);
    EXPECT_FALSE(player->is_visible());
    tick(4);
    EXPECT_TRUE(player->is_visible());
    EXPECT_EQ(state(), "Pipe");
    int ticks = 0;
    while (state() == "Pipe" && ticks < 120) {
        // The id stays pending during the walk out and is dropped as the walk ends.
        EXPECT_EQ(PipeArea::exiting_pipe_id, 7);
        tick();
        ++ticks;
    }
    // 0.65 s walking left at 50 px/s.
    EXPECT_NEAR(ticks, 39, 2);
    EXPECT_EQ(state(), "Normal");
    // 0.65 s at 50 px/s is 32.5 px, and at 60 ticks a second it is the 39 ticks above.
    EXPECT_NEAR(player->get_global_position().x, 124.0 - 32.5, 1.5);
    EXPECT_EQ(PipeArea::exiting_pipe_id, -1);
    EXPECT_TRUE(exit->can_enter);
    EXPECT_TRUE(global->can_time_tick);
    EXPECT_TRUE(global->can_pause);
}

TEST_F(Pipes, ATripWithoutItsExitLetsNobodyOutAndTheCardEndsIt) {
    PipeArea::exiting_pipe_id = 9;
    auto* level = new Level();
    Node* outside = world;
    world = level;
    cell_floor(-10, 20);
    // Exit-only, but its id is 8 while the trip waits for 9.
    pipe("PipeArea", {100, 0}, PipeArea::DOWN, 8, true);
    spawn({-100, 0});
    world = outside;
    world->add_child(level);
    tick(90);
    EXPECT_NE(state(), "Freeze");
    EXPECT_TRUE(player->is_visible());
    EXPECT_NEAR(player->get_global_position().x, -100.0, 0.5);
    // The unanswered trip stays pending while the level runs; it takes the transition card below
    // to clear it.
    EXPECT_EQ(PipeArea::exiting_pipe_id, 9);
    global->transition_to_scene(LevelTransition::SCENE);
    ASSERT_TRUE(run_until_screen("LevelTransition"));
    EXPECT_EQ(PipeArea::exiting_pipe_id, -1);
}

TEST_F(Pipes, ATeleportPipeCoversTheJumpToItsPartnerAndForgetsTheCheckpoints) {
    make_level();
    cell_floor(-4, 24);
    auto* from = pipe<TeleportPipeArea>("TeleportPipeArea", {0, 0}, PipeArea::DOWN, 1);
    PipeArea* to = pipe("PipeArea", {240, 0}, PipeArea::DOWN, 2, true);
    // The path on the next line is relative to the teleport pipe, so it resolves only because both
    // pipes are siblings and the partner bears this name.
    to->set_name("Partner");
    from->connecting_pipe = NodePath("../Partner");
    auto* cover = from->get_node_as<CanvasLayer>(NodePath("Cover"));
    ASSERT_NE(cover, nullptr);
    // Seeded so that the check after entry can tell a cleared list from one that was empty all
    // along.
    Checkpoint::passed_checkpoints = Array{Variant("a")};
    spawn({3, 0});  // no distance test
    tick(3);
    press("move_down");
    tick();
    release("move_down");
    ASSERT_EQ(state(), "Pipe");
    EXPECT_TRUE(Checkpoint::passed_checkpoints.empty());
    EXPECT_EQ(PipeArea::exiting_pipe_id, 1);
    // Notes the ticks after entry at which the cover is up, so its start, end and any gap can be
    // checked afterwards.
    std::vector<int> covered;
    for (int t = 1; t <= 90; ++t) {
        tick();
        if (cover->is_visible()) covered.push_back(t);
    }
    // Shown from 1 s after entry to two ticks after the partner starts its exit (1.25 s).
    ASSERT_FALSE(covered.empty());
    // At 60 ticks a second, 1 s is tick 60. The partner's exit at 1.25 s is tick 75, and two more
    // give 77.
    EXPECT_NEAR(covered.front(), 60, 2);
    EXPECT_NEAR(covered.back(), 77, 2);
    // First and last tick fit the count only if the cover never blinked: from 60 to 77 there must
    // be 18 entries.
    EXPECT_EQ(int(covered.size()), covered.back() - covered.front() + 1);
    EXPECT_NEAR(player->get_global_position().x, 240.0, 0.5);
}

TEST_F(Pipes, AWarpPipeLeadsThroughTheCardToTheStartOfItsLevel) {
    global->current_game_mode = Global::CAMPAIGN;
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    player = level_player();
    auto scene = PackedScene::load("Scenes/Prefabs/Entities/Pipes/WarpPipeArea");
    auto warp = scene->instantiate_as<WarpPipeArea>();
    warp->world_num = 4;
    warp->level_num = 1;
    // 9 px is further off than the 8 px at which an ordinary downward pipe refuses the player.
    warp->set_position(player->get_position() + Vector2(9, 0));  // no distance test
    level->add_child(warp.release());
    Checkpoint::passed_checkpoints = Array{Variant("a")};
    tick(5);
    press("move_down");
    tick();
    release("move_down");
    ASSERT_EQ(state(), "Pipe");
    // The flags and the cleared checkpoints are in place as soon as the player enters, well before
    // the card appears.
    EXPECT_TRUE(WarpPipeArea::has_warped);
    EXPECT_TRUE(SpeedrunHandler::is_warp_run);
    EXPECT_TRUE(Level::first_load);
    EXPECT_TRUE(Checkpoint::passed_checkpoints.empty());
    ASSERT_TRUE(run_until_screen("LevelTransition", 150));
    EXPECT_EQ(global->world_num, 4);
    EXPECT_EQ(global->level_num, 1);
    // The path is made from the pipe's world and level numbers, 4 and 1, not from the level being
    // left.
    EXPECT_EQ(LevelTransition::level_to_transition_to, "Scenes/Levels/KTR1/World4/4-1");
    EXPECT_FALSE(WarpPipeArea::has_warped) << "the card clears the flag";
}

TEST_F(Pipes, ALevelsEndKeepsTheWorldAWarpChose) {
    for (bool warped : {false, true}) {
        SCOPED_TRACE(warped);
        SetUp();
        Level* level = make_level("Scenes/Levels/KTR1/World1/1-1");
        tick();
        // World and level now name the warp's goal while the level that ends is still 1-1, as
        // during a warp.
        global->world_num = 4;
        global->level_num = 1;
        WarpPipeArea::has_warped = warped;
        level->transition_to_next_level();
        // Without a warp the numbers follow the level's own path, so 1-1 leads on to 1-2. With
        // one, the chosen 4-1 must survive.
        EXPECT_EQ(global->world_num, warped ? 4 : 1);
        EXPECT_EQ(global->level_num, warped ? 1 : 2);
        TearDown();
    }
}

TEST_F(Pipes, APipeOf1_1LeadsIntoItsBonusRoomAndAnotherBackFurtherOn) {
    global->current_game_mode = Global::CAMPAIGN;
    ASSERT_NE(h.load_scene("Scenes/Levels/KTR1/World1/1-1"), nullptr);
    player = level_player();
    player->set_global_position({448, -49});
    // Time for the player to come to rest on the pipe; in the air a downward pipe would not take
    // it.
    tick(10);
    int time = global->time;
    press("move_down");
    tick(2);
    release("move_down");
    ASSERT_EQ(state(), "Pipe");
    // Kept so the wait below can tell when another scene has replaced this one.
    Node* main = screen();
    run_until_left(main, 150);
    ASSERT_EQ(screen()->get_name(), "1-1a");
    EXPECT_EQ(global->current_room, Global::BONUS_ROOM);
    player = level_player();
    EXPECT_NEAR(player->get_global_position().x, -208.0, 0.5) << "out of the ceiling";
    // Waits for the exit walk to finish, which clears the id; the cap keeps a stuck trip from
    // hanging the test.
    for (int t = 0; t < 120 && PipeArea::exiting_pipe_id != -1; ++t) tick();
    EXPECT_EQ(PipeArea::exiting_pipe_id, -1);
    EXPECT_EQ(state(), "Normal");
    // The clock counts down. It may lose up to 5 during the trip but must not start afresh with
    // the new room.
    EXPECT_LT(global->time, time + 1) << "the clock runs on";
    EXPECT_GE(global->time, time - 5);

    player->set_global_position({-32, -33});
    tick(10);
    press("move_down");
    tick(2);
    release("move_down");
    ASSERT_EQ(state(), "Pipe");
    Node* room = screen();
    run_until_left(room, 150);
    ASSERT_EQ(screen()->get_name(), "1-1");
    player = level_player();
    for (int t = 0; t < 120 && PipeArea::exiting_pipe_id != -1; ++t) tick();
    EXPECT_EQ(state(), "Normal");
    EXPECT_NEAR(player->get_global_position().x, 1824.0, 0.5);
    EXPECT_LT(player->get_global_position().y, -47.0) << "up out of the pipe";
    // The detour through the bonus room leaves the start path on the main level.
    EXPECT_EQ(Level::start_level_path, "Scenes/Levels/KTR1/World1/1-1");
    // Searching backwards from position 0 matches only at the very start, so this is a prefix
    // test.
    for (const auto& m : h.messages()) EXPECT_EQ(m.rfind("ERROR", 0), std::string::npos) << m;
}

// Letters start at 10, so 13 is the fourth one, D. Negative numbers are written out as they are.
TEST(WarpZoneLabels, DestinationsAboveNineAreLetters) {
    const std::pair<int, const char*> cases[] = {{1, "1"}, {9, "9"}, {10, "A"}, {13, "D"}, {-1, "-1"}};
    for (auto [world, text] : cases) EXPECT_EQ(WarpZone::destination_text(world), text) << world;
}

// Walking into the area in front of it activates a warp zone.
TEST_F(Pipes, AWarpZoneSetsItsPipesWorldsWhenActivated) {
    for (bool sides : {true, false}) {
        SCOPED_TRACE(sides);
        SetUp();
        make_level();
        auto zone = PackedScene::load("Scenes/Prefabs/Entities/Pipes/WarpZone")->instantiate_as<WarpZone>();
        ASSERT_NE(zone, nullptr);
        zone->enable_sides = sides;
        // The order is left, middle, right, as the checks on the three pipes below show.
        zone->pipe_destinations = Array{Variant(4), Variant(10), Variant(-1)};
        WarpZone* z = world->add_child(zone.release());
        auto* plant = world->add_child(new Node2D());
        plant->add_to_group("Plants");
        // Activation frees nodes of the "Plants" group, so the plant is watched through a
        // reference that notices its end.
        ObjectRef<Node2D> plant_ref(plant);
        tick();
        // With the sides switched off the outer pipes are missing from the tree altogether, not
        // merely hidden.
        EXPECT_EQ(z->get_node_or_null(NodePath("Pipes/Left")) != nullptr, sides);
        auto* middle_label = z->get_node_as<Label>(NodePath("Pipes/Middle/TextLabel"));
        EXPECT_EQ(middle_label->get_text(), "A");
        EXPECT_FALSE(middle_label->is_visible());
        cell_floor(-20, 40);
        spawn({-240, 0});
        tick(10);
        EXPECT_FALSE(middle_label->is_visible()) << "not before the player comes near";
        player->set_global_position({-112, -8});
        tick(2);
        EXPECT_TRUE(middle_label->is_visible());
        EXPECT_FALSE(plant_ref.is_valid());
        // The label reads "A" but the pipe itself holds the number 10, set only once the zone is
        // activated.
        EXPECT_EQ(z->get_node_as<WarpPipeArea>(NodePath("Pipes/Middle/Pipe"))->world_num, 10);
        if (sides) {
            EXPECT_EQ(z->get_node_as<WarpPipeArea>(NodePath("Pipes/Left/Pipe"))->world_num, 4);
            EXPECT_EQ(z->get_node_as<WarpPipeArea>(NodePath("Pipes/Right/Pipe"))->world_num, -1);
            EXPECT_EQ(z->get_node_as<Label>(NodePath("Pipes/Right/TextLabel"))->get_text(), "-1");
        }
        TearDown();
    }
}

TEST_F(Pipes, TheCameraStopsBeforeAWarpZoneUnlessItLooksPastItAlready) {
    // The marker at 1000 lies ahead of the player at 0 and sets the limit. The one at -500 is
    // already behind the view, where a limit would drag the camera back.
    for (auto [marker_x, engages] : {std::pair{1000, true}, std::pair{-500, false}}) {
        SCOPED_TRACE(marker_x);
        SetUp();
        make_level();
        cell_floor(-40, 120);
        spawn({0, 0});
        tick(3);
        auto* stop = world->add_child(new WarpZoneCameraLimit());
        stop->set_position({double(marker_x), 0});
        tick();
        // Called directly, so the test does not depend on the camera really reaching the marker.
        stop->enter_screen();
        tick();
        EXPECT_EQ(Player::camera_right_limit, engages ? marker_x : 999999);
        // Walking up to the marker gives the screen its old limit back.
        player->set_global_position({marker_x - 10.0, 0});
        tick();
        // 999999 is the limit from before the marker, so this holds in both passes, whether or not
        // the marker engaged.
        EXPECT_EQ(Player::camera_right_limit, 999999);
        TearDown();
    }
}

// A big player that comes crouching through the air facing left goes through the minus-world
// wall sideways; standing, it stops against it.
TEST_F(Pipes, TheMinusWorldWallLetsABigCrouchingJumperThrough) {
    for (bool crouch : {false, true}) {
        SCOPED_TRACE(crouch ? "crouching" : "standing");
        SetUp();
        make_level();
        cell_floor(-10, 20);
        std::vector<MinusWorldBlock*> wall;
        // Stacks four blocks from y -16 to -64 into a closed column at x -40, too tall to be
        // passed by landing on a lower block.
        for (int row = 1; row <= 4; ++row) {
            auto block = PackedScene::load("Scenes/Prefabs/Entities/Pipes/MinusWorldBlock")->instantiate_as<MinusWorldBlock>();
            ASSERT_NE(block, nullptr);
            block->set_position({-40, -16.0 * row});
            wall.push_back(world->add_child(block.release()));
        }
        // Set before the spawn, so the player comes into the world already big.
        global->player_power_states[0] = '1';
        spawn({0, -40});
        player->direction = -1;  // it jumped facing the wall
        press("move_left");
        for (int t = 0; t < 90; ++t) {
            // Set again before each tick, so the player's own update cannot leave another posture
            // for the next one.
            player->set_crouching(crouch);
            tick();
        }
        release("move_left");
        EXPECT_EQ(wall[0]->valid, crouch);
        if (crouch) {
            // The limits lie 8 px to either side of the column's centre at -40: beyond -48 the
            // player is through, and right of -32 it was held.
            EXPECT_LT(player->get_global_position().x, -48);
        } else {
            EXPECT_GT(player->get_global_position().x, -32);
        }
        TearDown();
    }
}

}  // namespace
}  // namespace kestrin::test
