#include <cmath>

#include "player/player_states.h"
#include "player_fixture.h"

using namespace eng;

namespace kestrin {
// What the player reads of a pipe (the pipes of the level give the same names).
class PipeStandIn : public eng::Node2D {
    ENG_CLASS(PipeStandIn, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<PipeStandIn>& b) {
        b.property("enter_direction", &PipeStandIn::enter_direction);
        b.property("pipe_id", &PipeStandIn::pipe_id);
        b.property("target_level", &PipeStandIn::target_level);
        b.property("target_sub_level", &PipeStandIn::target_sub_level);
    }
    int enter_direction = 0;
    int pipe_id = 0;
    std::string target_level;
    int target_sub_level = 0;
};
ENG_REGISTER(PipeStandIn)

// What the player reads of a vine.
class VineStandIn : public eng::Node2D {
    ENG_CLASS(VineStandIn, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<VineStandIn>& b) {
        b.property("can_tele", &VineStandIn::can_tele);
        b.property("top_point", &VineStandIn::top_point);
    }
    bool can_tele = false;
    double top_point = -400.0;
};
ENG_REGISTER(VineStandIn)
}  // namespace kestrin

namespace kestrin::test {
namespace {

class States : public PlayerWorld {
public:
    void SetUp() override {
        PlayerWorld::SetUp();
        cell_floor(-4, 40);
    }
    void tap(const std::string& action) {
        press(action);
        tick();
        release(action);
    }
    std::string state() const { return player->states()->get_state(); }
    template <class T>
    T* state_node(const char* name) {
        return player->states()->get_node_as<T>(NodePath(name));
    }
};

// The death freezes 0.5 s, then hops (or, in a pit, just falls) through the floor; a press
// during the freeze does nothing, a press during the fall reloads at once.
TEST_F(States, DeathFreezesThenHopsUnlessInAPit) {
    for (bool pit : {false, true}) {
        SCOPED_TRACE(pit);
        h.tree().set_pause(false);
        global->death_load = false;
        if (player) player->free();
        spawn({8, 0});
        tick();
        player->die(pit);
        ASSERT_EQ(state(), "Dead");
        EXPECT_EQ(player->is_visible(), !pit);
        EXPECT_EQ(player->z_index, 20);
        tap("jump");  // during the freeze
        tick(27);
        EXPECT_FALSE(global->death_load);
        EXPECT_FALSE(state_node<DeadState>("Dead")->can_fall);
        EXPECT_EQ(player->get_position(), Vector2(8, 0));
        tick(3);
        ASSERT_TRUE(state_node<DeadState>("Dead")->can_fall);
        if (pit)
            EXPECT_GT(player->velocity.y, 0.0);
        else
            EXPECT_LT(player->velocity.y, -250.0);
        tick(60);
        EXPECT_GT(player->get_position().y, 16.0);  // through the floor
        EXPECT_FALSE(global->death_load);
        tap("jump");
        EXPECT_TRUE(global->death_load);
    }
}

// Into a vertical pipe: no pause, the clock stops, unhurtable, hidden after 0.6 s, the pipe's
// level entered after 1 s; no death meanwhile.
TEST_F(States, EnteringAPipeStopsTheClockAndLeadsToItsLevel) {
    spawn({8, 0});
    tick();
    auto* pipe = new PipeStandIn();
    pipe->set_position({8, 0});
    pipe->pipe_id = 4;
    pipe->target_level = "Scenes/Test/StandInLevel";
    world->add_child(pipe);
    player->enter_pipe(pipe);
    EXPECT_EQ(state(), "Pipe");
    EXPECT_FALSE(global->can_pause);
    EXPECT_FALSE(global->can_time_tick);
    EXPECT_FALSE(player->can_hurt);
    tick(30);
    EXPECT_NEAR(player->get_position().y, 25.0, 1.0);  // 50 px/s down, through the floor
    EXPECT_TRUE(player->is_visible());
    player->die();
    EXPECT_FALSE(player->is_dead);
    tick(7);
    EXPECT_FALSE(player->is_visible());
    tick(40);
    ASSERT_NE(h.tree().get_current_scene(), nullptr);
    EXPECT_EQ(h.tree().get_current_scene()->get_name(), "StandInLevel");
}

// An exit pipe facing right puts the player 24 px right of and 16 px below its point; the
// player then walks 32.5 px left out of it and gets the clock and the pause back.
TEST_F(States, ComingOutOfASidewaysPipe) {
    spawn({8, 0});
    tick();
    auto* pipe = new PipeStandIn();
    pipe->set_position({100, -40});
    pipe->enter_direction = 3;
    world->add_child(pipe);
    global->can_pause = false;
    player->go_to_exit_pipe(pipe);
    EXPECT_EQ(state(), "Freeze");
    EXPECT_FALSE(player->is_visible());
    EXPECT_FALSE(global->can_time_tick);
    EXPECT_EQ(player->get_position(), Vector2(124, -24));
    tick(30);
    int exited = 0;
    player->pipe_exited.connect(player, [&] { ++exited; });
    player->exit_pipe(pipe);
    EXPECT_TRUE(player->is_visible());
    EXPECT_EQ(player->pipe_enter_direction, Vector2(-1, 0));
    EXPECT_EQ(player->direction, -1);
    tick(38);
    EXPECT_EQ(state(), "Pipe");
    tick();
    EXPECT_EQ(state(), "Normal");
    EXPECT_NEAR(player->get_position().x, 124.0 - 32.5, 0.01);
    EXPECT_TRUE(global->can_pause);
    EXPECT_TRUE(global->can_time_tick);
    EXPECT_TRUE(player->can_hurt);
    EXPECT_EQ(exited, 1);
}

// A teleport hides the player, moves it after 0.5 s and gives back its state after 1 s.
TEST_F(States, TeleportComesBackToTheStateItLeft) {
    for (const char* from : {"Normal", "Climb"}) {
        SCOPED_TRACE(from);
        if (player) player->free();
        spawn({8, 0});
        tick();
        player->states()->transition_to(from);
        player->teleport_player({200, -100});
        EXPECT_FALSE(player->is_visible());
        EXPECT_EQ(state(), "Freeze");
        tick(29);
        EXPECT_EQ(player->get_position(), Vector2(8, 0));
        tick(2);
        EXPECT_EQ(player->get_position(), Vector2(200, -100));
        tick(30);
        EXPECT_EQ(state(), from);
        EXPECT_TRUE(player->is_visible());
    }
}

// Free flight: only with debug mode; diagonal at 300 px/s (800 with run); jump only leaves.
TEST_F(States, NoClipTogglesOnlyInDebugAndFliesDiagonally) {
    spawn({8, 0});
    tick();
    tap("debug_noclip");
    EXPECT_EQ(state(), "Normal");
    global->debug_mode = true;
    tap("jump");
    tick(40);
    EXPECT_EQ(state(), "Normal");
    Input::get().action_press("debug_noclip");
    tick();
    Input::get().action_release("debug_noclip");
    EXPECT_EQ(state(), "NoClip");
    EXPECT_FALSE(player->can_hurt);
    press("move_right");
    press("move_down");
    tick();
    EXPECT_NEAR(player->velocity.x, 300.0 * std::sqrt(0.5), 0.01);
    EXPECT_NEAR(player->velocity.y, 300.0 * std::sqrt(0.5), 0.01);
    press("run");
    tick();
    EXPECT_NEAR(player->velocity.length(), 800.0, 0.01);
    tick(3);
    EXPECT_GT(player->get_position().y, 16.0);  // through the floor
    release("move_right");
    release("move_down");
    release("run");
    tap("jump");
    EXPECT_EQ(state(), "Normal");
    EXPECT_TRUE(player->can_hurt);
    EXPECT_EQ(player->get_collision_mask() & 3u, 3u);
}

// The flagpole slide: 125 px/s down, the hop to the far side at the foot, then at the level's
// completion the walk right into the castle, unhurtable, through the camera's right wall.
TEST_F(States, FlagPoleSlideThenTheWalkToTheCastle) {
    spawn({8, -64});
    tick();
    player->states()->transition_to("FlagPole");
    tick();
    EXPECT_DOUBLE_EQ(player->velocity.y, 125.0);
    tick(40);
    EXPECT_NEAR(player->get_position().x, 18.0, 0.01);
    EXPECT_EQ(player->direction, -1);
    tick(10);
    EXPECT_NEAR(player->get_position().x, 18.0, 0.01);  // the hop happens once
    global->level_complete_begin.emit();
    EXPECT_EQ(state(), "LevelExit");
    EXPECT_FALSE(player->can_hurt);
    auto* wall = player->get_node_as<CollisionObject2D>(NodePath("CameraCenterJoint/RightWall"));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->get_collision_layer() & 1u, 0u);
    press("run");
    press("jump");
    tick(60);
    EXPECT_NEAR(player->velocity.x, 96.0, 0.01);  // walking, never running
    EXPECT_GE(player->velocity.y, 0.0);            // no jump
    player->is_posing = true;
    tick();
    EXPECT_DOUBLE_EQ(player->velocity.x, 0.0);
    release("run");
    release("jump");
}

// On a vine: pressing right puts the player on the vine's right, facing it; up climbs at
// 50 px/s; near the top of a warping vine it climbs on alone; jump lets go.
TEST_F(States, ClimbingAVine) {
    spawn({8, -100});
    tick();
    auto* vine = new VineStandIn();
    vine->set_position({40, 0});
    vine->can_tele = true;
    vine->top_point = -150.0;
    world->add_child(vine);
    player->states()->transition_to("Climb", Dictionary{{"Vine", Variant(static_cast<Object*>(vine))}});
    press("move_right");
    tick();
    release("move_right");
    EXPECT_EQ(player->direction, -1);
    EXPECT_DOUBLE_EQ(player->get_position().x, 46.0);
    press("move_up");
    tick(2);
    EXPECT_DOUBLE_EQ(player->velocity.y, -50.0);
    release("move_up");
    tick();  // y is about -102: 64 px above it lies past the top, so the climb goes on alone
    EXPECT_TRUE(state_node<ClimbState>("Climb")->auto_climb);
    EXPECT_DOUBLE_EQ(player->velocity.y, -50.0);
    tap("jump");
    EXPECT_EQ(state(), "Normal");
    EXPECT_LT(player->velocity.y, -250.0);
}

}  // namespace
}  // namespace kestrin::test
