/*
 * Drives small helper components through scenes placed in a shared test world, then reads the
 * results back from the scene tree and the global game state. Settings, quest mode and scores are
 * set before the tick or call that reads them, so the order of those lines matters. Replacement
 * and removal show up after a tick, which is why nodes that may go away are held through ObjectRef
 * handles and tested for validity. The cases cover score notes, second-quest replacement, timer
 * dials and starters, and handing a grabbed node to its owner.
 */
#include "entities/moving_platforms.h"
#include "entities/score_note_spawner.h"
#include "entities/second_quest_replacer.h"
#include "entities/tile_grabber.h"
#include "entities/timer_sprite.h"
#include "item_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

using Components = ItemWorld;

// A null note or a missing label yields a marker text, so the comparison fails with a readable
// message instead of a crash.
std::string note_text(Node2D* note) {
    auto* label = note ? note->get_node_as<Label>(NodePath("Container/Label")) : nullptr;
    return label ? label->get_text() : "<no label>";
}

// The amount rule: the second amount wins when it is not 0 or the first is no whole number.
TEST_F(Components, ScoreNoteShowsTheChosenAmountAndAddsItOnlyWhenAsked) {
    // Row by row: 500 has no second amount and stands; an object is no whole number, so 1000 wins;
    // with no arguments the first amount defaults to 100; 2.5 is no whole number, so the absent
    // second amount gives 0; 8000 is not 0 and beats 200.
    struct Case {
        Array args;
        bool add;
        const char* shown;
    } cases[] = {
        {{Variant(int64_t(500))}, false, "500"},
        {{Variant(global), Variant(int64_t(1000))}, true, "1000"},
        {{}, true, "100"},
        {{Variant(2.5)}, false, "0"},
        {{Variant(int64_t(200)), Variant(int64_t(8000))}, true, "8000"},
    };
    auto* owner = place("Scenes/Test/Noted", {40, -24});
    auto* spawner = owner->get_node_as<ScoreNoteSpawner>(NodePath("ScoreNoteSpawner"));
    ASSERT_NE(spawner, nullptr);
    for (const Case& c : cases) {
        global->score = 0;
        spawner->add_score = c.add;
        // Calling by name with an argument array lets one loop vary both the number and the types
        // of the arguments.
        Variant placed = spawner->call("spawn_note", c.args);
        auto* note = placed.as<Node2D>();
        ASSERT_NE(note, nullptr) << c.shown;
        EXPECT_EQ(note_text(note), c.shown);
        EXPECT_EQ(note->get_parent(), world) << "the note belongs to the level";
        // The owner stands at y -24, so the note starts 8 px above it.
        EXPECT_EQ(note->get_global_position(), Vector2(40, -32));
        EXPECT_EQ(global->score, c.add ? std::stoll(c.shown) : 0) << c.shown;
    }
}

// An entity freed at once leaves its note on screen; notes then float away and go by themselves.
TEST_F(Components, NotesOutliveTheirOwnerAndRemoveThemselves) {
    auto* owner = place("Scenes/Test/Noted", {0, 0});
    auto* spawner = owner->get_node_as<ScoreNoteSpawner>(NodePath("ScoreNoteSpawner"));
    // Notes are siblings of the owner, not its children, so freeing the owner does not take them
    // along.
    ObjectRef<Node2D> note(spawner->spawn_note(int64_t(400)));
    ObjectRef<Node2D> one_up(spawner->spawn_one_up_note());
    ASSERT_TRUE(note.is_valid());
    ASSERT_TRUE(one_up.is_valid());
    EXPECT_EQ(one_up->get_parent(), owner->get_parent());
    owner->queue_free();
    tick(2);
    ASSERT_TRUE(note.is_valid());
    // The owner was at y 0 and a note starts at -8, so a smaller y proves it has already risen.
    EXPECT_LT(note->get_global_position().y, -8.0);
    tick(120);
    EXPECT_FALSE(note.is_valid());
    EXPECT_FALSE(one_up.is_valid());
}

// Rotation and z_index are changed after placing but before the tick, and the replacement still
// carries them, so the swap reads the owner's state during that tick.
TEST_F(Components, SecondQuestReplacesTheOwnerInPlaceButNeverWithItself) {
    struct Case {
        const char* scene;
        bool second_quest;
        bool replaced;
    } cases[] = {
        {"Scenes/Test/EasyThing", false, false},
        {"Scenes/Test/EasyThing", true, true},
        {"Scenes/Test/SelfThing", true, false},
    };
    for (const Case& c : cases) {
        global->second_quest = c.second_quest;
        auto* owner = place(c.scene, {24, -40});
        owner->set_rotation(0.5);
        owner->z_index = 7;
        ObjectRef<Node2D> ref(owner);
        // Counted with the owner already in the world: one node out and one in must leave the same
        // number.
        const int before = world->get_child_count();
        tick();
        if (!c.replaced) {
            ASSERT_TRUE(ref.is_valid()) << c.scene;
            // The component removes itself even when its owner stays.
            EXPECT_EQ(owner->get_node_or_null(NodePath("SecondQuestReplacer")), nullptr) << c.scene;
            owner->queue_free();
            tick();
            continue;
        }
        EXPECT_FALSE(ref.is_valid());
        ASSERT_EQ(world->get_child_count(), before);
        auto* hard = dynamic_cast<Node2D*>(world->get_child(-1));
        ASSERT_NE(hard, nullptr);
        EXPECT_TRUE(hard->has_meta("hard"));
        EXPECT_EQ(hard->get_global_position(), Vector2(24, -40));
        EXPECT_NEAR(hard->get_global_rotation(), 0.5, 1e-9);
        EXPECT_EQ(hard->z_index, 7) << "listed properties are copied";
        hard->queue_free();
        tick();
    }
}

// A replaced rope elevator side stays paired: its partner now points at the replacement, and the
// pair still balances (the side that sinks lifts the other).
TEST_F(Components, SecondQuestReplacementKeepsARopeElevatorPaired) {
    global->second_quest = true;
    auto* left = place<RopeElevatorPlatform>("Scenes/Test/EasyLift", {0, 0});
    auto* right = place<RopeElevatorPlatform>("Scenes/Test/Lift", {96, 0});
    left->set_name("Left");
    right->set_name("Right");
    // The paths are relative to each platform, so they depend on the sibling names set just above.
    left->linked_platform = NodePath("../Right");
    right->linked_platform = NodePath("../Left");
    ObjectRef<Node> old(left);
    tick();
    ASSERT_FALSE(old.is_valid());
    auto* hard = dynamic_cast<RopeElevatorPlatform*>(world->get_child(-1));
    ASSERT_TRUE(hard && hard != right);
    EXPECT_EQ(hard->partner(), right);
    EXPECT_EQ(right->partner(), hard);
    right->velocity = 40;  // the right side sinks
    tick();
    EXPECT_LT(hard->velocity, 0.0);
    // Compared with the partner's current speed rather than 40, because the tick may change both.
    EXPECT_DOUBLE_EQ(hard->velocity, -right->velocity);
    global->second_quest = false;
}

// max_value 10: 10 is frame 0, 5 frame 3, 2.9 warns once, 0 is frame 6 and hidden.
TEST_F(Components, TimerDialShowsTheFillAndWarnsOncePerCrossing) {
    set_setting("visuals", "visible_timers", 1);
    set_setting("audio", "extra_sfx", 1);
    spawn({0, 0});  // the warning sounds at the centre of the camera
    auto* holder = place("Scenes/Test/Dial");
    auto* dial = holder->get_node_as<TimerSprite>(NodePath("TimerSprite"));
    ASSERT_NE(dial, nullptr);
    // The frames fit 6 * (1 - value / 10) rounded down: 2.9 gives 4.26 and 2.0 gives 4.8, both
    // frame 4. Falling from 5 to 2.9 warns, going on to 2.0 does not, and climbing back to 5 arms
    // the warning again.
    struct Step {
        double value;
        int frame;
        bool visible;
        bool warns;
    } steps[] = {
        {10, 0, true, false}, {5, 3, true, false}, {2.9, 4, true, true},
        {2.0, 4, true, false}, {5, 3, true, false}, {2.9, 4, true, true}, {0, 6, false, false},
    };
    for (const Step& s : steps) {
        // Cleared before each step so that a warning found afterwards belongs to that step.
        hush("timer_warning");
        global->p_switch_timer = s.value;
        tick();
        EXPECT_EQ(dial->get_frame(), s.frame) << s.value;
        EXPECT_EQ(holder->is_visible(), s.visible) << s.value;
        EXPECT_EQ(playing("timer_warning") != nullptr, s.warns) << s.value;
    }
    // Without the setting the dial stays hidden and never warns.
    set_setting("visuals", "visible_timers", 0);
    set_setting("audio", "extra_sfx", 0);
    // Going from 9 to 1 makes a downward crossing that would warn with the settings on.
    global->p_switch_timer = 9;
    tick();
    global->p_switch_timer = 1;
    tick();
    EXPECT_FALSE(holder->is_visible());
    EXPECT_EQ(playing("timer_warning"), nullptr);
}

TEST_F(Components, TimerStarterStartsEveryChildTimer) {
    auto* starter = place<TimerStarter>("Scenes/Test/Starter");
    ASSERT_NE(starter, nullptr);
    auto* a = starter->get_node_as<Timer>(NodePath("A"));
    auto* b = starter->get_node_as<Timer>(NodePath("B"));
    // No start call comes before this: placing the starter already sets its timers running.
    EXPECT_FALSE(a->is_stopped());
    EXPECT_DOUBLE_EQ(b->get_time_left(), 3.0);
    a->stop();
    starter->start_timers();
    // A restart begins from the full wait time, and the exact comparison holds because no tick
    // passes in between.
    EXPECT_DOUBLE_EQ(a->get_time_left(), 2.0);
}

// The grabbed node lands in the owner's named property; with delete_grabbed it then leaves.
TEST_F(Components, TileGrabberHandsTheNodeToItsOwner) {
    auto* owner = place<TimerSprite>("Scenes/Test/Grabber");
    ASSERT_NE(owner, nullptr);
    auto* grabber = owner->get_node_as<TileGrabber>(NodePath("TileGrabber"));
    auto* grabbed = new Timer();
    owner->get_parent()->add_child(grabbed);
    ObjectRef<Timer> grabbed_ref(grabbed);
    grabber->tile_grabbed(grabbed);
    EXPECT_EQ(owner->timer.get(), grabbed);
    EXPECT_EQ(grabber->saved_node.get(), grabbed);
    // The grabbed node is still alive for the two pointer checks above and is gone after one tick.
    tick(1);
    EXPECT_FALSE(grabbed_ref.is_valid());

    // With an unknown property name the grabber still remembers the node in saved_node, and
    // without delete_grabbed the node keeps its place in the tree.
    grabber->value_name = "no_such_property";
    grabber->delete_grabbed = false;
    auto* kept = new Timer();
    owner->get_parent()->add_child(kept);
    grabber->tile_grabbed(kept);
    EXPECT_EQ(grabber->saved_node.get(), kept);
    tick(1);
    EXPECT_EQ(kept->get_parent(), owner->get_parent());
}

}  // namespace
}  // namespace kestrin::test
