/*
 * Drives doors and pick-a-path teleporters through a ticking world and checks where the player
 * ends up. Doors share static state: the pending exit id, the found flag and the list of opened
 * ids, so the fixture clears these before building a level. A test then places its doors, spawns
 * the player, ticks so everything settles, and taps up to start a trip. The teleporter test skips
 * the input and calls the entry callbacks directly.
 */
#include "../level/flow_fixture.h"
#include "entities/door.h"
#include "entities/key_item.h"
#include "entities/pick_a_path.h"
#include "player/state_machine.h"

using namespace eng;

namespace kestrin::test {
namespace {

class Doors : public FlowWorld {
public:
    void SetUp() override {
        FlowWorld::SetUp();
        // Statics outlive the world, so a trip or an opened id from one test would otherwise reach
        // the next.
        Door::exiting_door_id = -1;
        Door::door_found = false;
        Door::unlocked_doors.clear();
        KeyItem::total_collected = 0;
        make_level();
        cell_floor(-4, 40);
    }
    // The id and lock flag are set before the door joins the world, so they are in place as it
    // enters. The world takes the released node; the returned pointer is only for looking at it.
    Door* door(double x, int id, bool start_locked = false) {
        auto d = PackedScene::load("Scenes/Prefabs/Entities/Doors/Door")->instantiate_as<Door>();
        EXPECT_NE(d, nullptr);
        d->set_position({x, 0});
        d->door_id = id;
        d->start_locked = start_locked;
        return world->add_child(d.release());
    }
    std::string state() { return player->states()->get_state(); }
    // Holds up for exactly one tick, so the key is no longer down when the player arrives at the
    // partner.
    void press_up() {
        press("move_up");
        tick();
        release("move_up");
    }
};

TEST_F(Doors, ADoorTakesThePlayerToItsPartnerInTheSameScene) {
    // Each pass makes its own world. The test framework has already called SetUp once and calls
    // TearDown again afterwards, so both must bear the extra call.
    for (bool fade : {false, true}) {
        SCOPED_TRACE(fade);
        SetUp();
        Door* entry = door(0, 3);
        door(100, 4);  // another id
        Door* partner = door(200, 3);
        spawn({0, 0});
        tick(3);
        global->fade_transition = fade;
        press_up();
        EXPECT_EQ(state(), "Freeze");
        EXPECT_EQ(Door::exiting_door_id, 3);
        EXPECT_TRUE(global->p_switch_timer_paused);
        // Starts at 1 because press_up has already run the first tick of the trip.
        int ticks = 1;
        // The cap of 120 turns a trip that never arrives into a failed check instead of an endless
        // loop.
        for (; ticks < 120 && player->get_global_position().x < 199.0; ++ticks) tick();
        // Half a second, and a quarter more with fades.
        EXPECT_NEAR(ticks, fade ? 45 : 30, 2);
        EXPECT_EQ(Door::exiting_door_id, -1);
        EXPECT_TRUE(Door::door_found);
        EXPECT_EQ(Door::same_scene_exiting_door(), nullptr);
        // The doors that are not the partner would put the player out a tick later had nobody
        // answered: the player stays at the partner.
        tick(2);
        EXPECT_NEAR(player->get_global_position().x, 200.0, 0.5);
        EXPECT_EQ(state(), "Freeze");
        tick(12);
        EXPECT_EQ(state(), "Normal");
        EXPECT_TRUE(partner->can_enter);
        EXPECT_TRUE(entry->can_enter);
        EXPECT_FALSE(global->p_switch_timer_paused);
        TearDown();
    }
}

TEST_F(Doors, UpInTheAirInFrontOfADoorDoesNothing) {
    door(0, 3);
    door(200, 3);
    spawn({0, -40});
    press_up();
    // Longer than the 30 ticks a trip without fades takes, so a trip wrongly begun would show in
    // x.
    tick(40);
    EXPECT_EQ(Door::exiting_door_id, -1);
    EXPECT_LT(player->get_global_position().x, 50.0);
}

TEST_F(Doors, ALockedDoorTakesAKeyAndOpensEveryDoorOfItsId) {
    // Two keys rather than one: the count of 1 left over proves that a single key was spent, not
    // the whole stock.
    for (int keys : {0, 2}) {
        SCOPED_TRACE(keys);
        SetUp();
        Door* locked = door(0, 5, true);
        Door* twin = door(100, 5, true);
        Door* other = door(300, 6, true);
        KeyItem::total_collected = keys;
        spawn({0, 0});
        tick(3);
        EXPECT_TRUE(locked->locked);
        press_up();
        if (keys == 0) {
            // Only the locked sound and shake.
            EXPECT_EQ(state(), "Normal");
            // Enough ticks for a trip to have finished, had the refused door started one.
            tick(60);
            EXPECT_TRUE(locked->locked);
            EXPECT_EQ(Door::exiting_door_id, -1);
            EXPECT_TRUE(Door::unlocked_doors.empty());
            EXPECT_NEAR(player->get_global_position().x, 0.0, 1.0);
        } else {
            EXPECT_EQ(KeyItem::total_collected, 1);
            EXPECT_EQ(state(), "Freeze");
            EXPECT_FALSE(locked->locked);
            EXPECT_FALSE(twin->locked);
            EXPECT_TRUE(other->locked);
            // The id is listed once although two doors carry it.
            EXPECT_EQ(Door::unlocked_doors, Array{Variant(5)});
            tick(90);
            // Through the opened twin, after the unlock's half second and the door's own.
            EXPECT_NEAR(player->get_global_position().x, 100.0, 0.5);
            EXPECT_EQ(Door::exiting_door_id, -1);
            EXPECT_EQ(state(), "Normal");
        }
        TearDown();
    }
}

TEST_F(Doors, ADoorThatEntersLaterOpensIfItsIdWasOpenedInTheAttempt) {
    Door::unlocked_doors = Array{Variant(7)};
    Door* opened = door(0, 7, true);
    Door* shut = door(40, 8, true);
    // The lock flag is still set on entry; the list of opened ids takes effect within the next two
    // ticks.
    EXPECT_TRUE(opened->locked) << "locked as it enters";
    tick(2);
    EXPECT_FALSE(opened->locked);
    EXPECT_TRUE(shut->locked);
}

TEST_F(Doors, APickAPathTeleporterSendsThePlayersBackUntilEveryPointIsCrossed) {
    spawn({300, 0});
    tick(2);
    auto load = [](const char* name) { return PackedScene::load(std::string("Scenes/Prefabs/Entities/PickAPath/") + name); };
    // Without points: back every time.
    auto* empty = world->add_child(load("PickAPathTeleport")->instantiate_as<PickAPathTeleport>().release());
    empty->reset_pos = {16, 0};
    // The reference can tell whether the node still exists, which a raw pointer cannot once it is
    // freed.
    ObjectRef<PickAPathTeleport> empty_ref(empty);
    int sent = 0;
    empty->player_teleported.connect([&] { ++sent; });
    for (int i = 0; i < 2; ++i) {
        empty->on_player_entered(player);
        // Lets one send-back run its course before the next entry.
        tick(70);
    }
    EXPECT_EQ(sent, 2);
    EXPECT_TRUE(empty_ref.is_valid());
    EXPECT_NEAR(player->get_global_position().x, 16.0, 1.0);

    auto* maze = world->add_child(load("PickAPathTeleport")->instantiate_as<PickAPathTeleport>().release());
    maze->reset_pos = {32, 0};
    ObjectRef<PickAPathTeleport> maze_ref(maze);
    // The points are children of the teleporter, which is what sets this one apart from the empty
    // one above.
    auto* a = maze->add_child(load("PickAPathPoint")->instantiate_as<PickAPathPoint>().release());
    auto* b = maze->add_child(load("PickAPathPoint")->instantiate_as<PickAPathPoint>().release());
    int back = 0;
    maze->player_teleported.connect([&] { ++back; });
    a->on_player_entered(player);
    EXPECT_TRUE(a->crossed);
    maze->on_player_entered(player);  // b missed
    EXPECT_EQ(back, 1);
    EXPECT_FALSE(a->crossed) << "a send-back resets the maze";
    tick(70);
    EXPECT_NEAR(player->get_global_position().x, 32.0, 1.0);
    a->on_player_entered(player);
    // The reset cleared the first point too, so both have to be crossed again before the
    // teleporter counts as solved.
    b->on_player_entered(player);
    maze->on_player_entered(player);
    tick();
    EXPECT_EQ(back, 1);
    EXPECT_FALSE(maze_ref.is_valid()) << "a solved maze's teleporter is gone";
}

}  // namespace
}  // namespace kestrin::test
