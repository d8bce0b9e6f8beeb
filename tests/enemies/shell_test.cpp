// The turtle and its shell: stomps, kicks and their points, the chain, waking, block strikes.
#include "enemy_fixture.h"
#include "entities/shell.h"

namespace kestrin::test {
namespace {

// Follows a turtle's shell through its life: it comes out of a stomped or struck turtle, is
// kicked, stopped, run into walkers and blocks, and at last turns back into a turtle. The tests
// call the entities' handlers directly and move time on with tick(), 60 to the second, so waits
// can be checked to the tick. Score, lives, game mode and quest sit in the shared global, so a
// test sets what it compares just before the step it measures.
class ShellWorld : public EnemyWorld {
public:
    // A still shell from the green turtle, ready to be kicked (its first 4 ticks are over).
    Shell* still_shell(double x = 128, const char* turtle = "TurrokMarchel") {
        auto* t = enemy<TurrokMarchel>(turtle, {x, GROUND});
        tick();
        // Calling summon_shell() directly needs no player and no stomp; the turtle is then freed
        // by hand, which leaves the shell alone on the floor.
        Shell* s = t->summon_shell();
        t->queue_free();
        tick(5);
        return s;
    }
};

TEST_F(ShellWorld, AStompedTurtleLeavesAShellThatWaitsBeforeItCanBeKicked) {
    ground(-64, 320);
    auto* t = enemy<TurrokMarchel>("TurrokMarchel", {128, GROUND});
    spawn({40, GROUND});
    tick(2);
    // The turtle frees itself during the next tick, so t may not be read after it; the reference
    // can still be asked.
    eng::ObjectRef<eng::Node> turtle(t);
    t->stomped_on(player);
    EXPECT_TRUE(t->dead);
    t->stomped_on(player);  // a second stomp before the shell appears does nothing
    EXPECT_TRUE(all<Shell>().empty()) << "the shell comes one tick later";
    tick();
    EXPECT_TRUE(gone(turtle));
    auto shells = all<Shell>();
    ASSERT_EQ(shells.size(), 1u);
    Shell* s = shells[0];
    EXPECT_FALSE(s->flipped) << "the turtle stood on the floor";
    ASSERT_NE(s->get_old_entity(), nullptr);
    // Still 1 after two stomps, so the ignored one did not count either.
    EXPECT_EQ(DiscoLevel::combo_amount, 1);
    // The player stands 18 px left of the shell, which is why the kick must send it right.
    player->set_position({110, GROUND});
    s->on_player_hit(player);
    EXPECT_FALSE(s->moving) << "not in its first 4 ticks";
    tick(4);
    ASSERT_TRUE(s->can_kick);
    s->on_player_hit(player);
    EXPECT_TRUE(s->moving);
    EXPECT_EQ(s->direction, 1) << "away from the player";
    EXPECT_FALSE(s->can_kick);
    tick(2);
    EXPECT_FALSE(s->can_kick) << "3 ticks after a kick";
    tick();
    EXPECT_TRUE(s->can_kick);
    tick(5);
    EXPECT_NEAR(s->velocity.x, 192.0, 1e-9);
    EXPECT_FALSE(s->get_collision_layer_value(6)) << "a sliding shell leaves layer 6";
}

TEST_F(ShellWorld, AWingedTurtleLosesItsWingsFirstAndComesBackWinged) {
    ground(-64, 320);
    auto* t = enemy<TurrokMarchel>("TurrokMarchelWinged", {128, GROUND});
    spawn({60, GROUND});
    tick(2);
    t->stomped_on(player);
    EXPECT_FALSE(t->winged);
    EXPECT_FALSE(t->dead);
    EXPECT_EQ(t->direction, -1) << "turned toward the player";
    // Knocked over from below while winged, it comes back winged.
    auto* w = enemy<TurrokMarchel>("TurrokMarchelWinged", {200, GROUND});
    tick();
    w->block_bounced();
    tick();
    Shell* s = nullptr;
    // The first turtle lost only its wings and left no shell, so the shell found here comes from
    // w; with none, s stays null and the assert ends the test.
    for (Shell* c : all<Shell>()) s = c;
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->flipped);
    EXPECT_TRUE(s->can_air_kick);
    EXPECT_LT(s->velocity.y, 0.0);
    auto* back = dynamic_cast<TurrokMarchel*>(s->get_old_entity());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->winged);
}

// One row: the state set just before a single kick, then the score (from 0) and lives (from 3)
// expected after it.
struct KickCase {
    const char* name;
    int stomp_combo;
    double wake_meter;
    bool air_kick;
    Global::GameMode mode;
    int64_t points, lives;
};

class KickTest : public ShellWorld, public ::testing::WithParamInterface<KickCase> {};

TEST_P(KickTest, PaysByChainAndWakeMeter) {
    const KickCase& c = GetParam();
    ground(-64, 320);
    Shell* s = still_shell();
    spawn({100, GROUND});
    tick();
    global->current_game_mode = c.mode;
    global->score = 0;
    global->lives = 3;
    player->stomp_combo = c.stomp_combo;
    // Set last, with no tick before the kick, so the shell's own waking cannot move the meter off
    // the row's value.
    s->wake_meter = c.wake_meter;
    s->can_air_kick = c.air_kick;
    s->on_player_hit(player);
    EXPECT_TRUE(s->moving);
    EXPECT_EQ(global->score, c.points);
    EXPECT_EQ(global->lives, c.lives);
    // A failed EXPECT does not leave the test, so the mode is put back for the CHALLENGE row in
    // any case.
    global->current_game_mode = Global::NONE;
}

// The rows also fix which rule wins: with a chain of 8, a meter of 6.3 still pays 500 and an air
// kick 8000, and neither gives the life that the chain alone would. The row names become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, KickTest,
    ::testing::Values(KickCase{"fresh", 0, 0, false, Global::NONE, 400, 3},
                      KickCase{"chain_of_5", 5, 0, false, Global::NONE, 4000, 3},
                      KickCase{"chain_of_8_gives_a_life", 8, 0, false, Global::NONE, 0, 4},
                      KickCase{"chain_of_8_in_challenge", 8, 0, false, Global::CHALLENGE, 10000, 3},
                      KickCase{"waking_soon", 8, 6.3, false, Global::NONE, 500, 3},
                      KickCase{"waking_sooner", 8, 6.8, false, Global::NONE, 1000, 3},
                      KickCase{"waking_now", 0, 6.97, false, Global::NONE, 8000, 3},
                      KickCase{"air_kick", 8, 0, true, Global::NONE, 8000, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Stomping a sliding shell stops it; the bounce scores only after 0.1 s of sliding.
TEST_F(ShellWorld, StompingASlidingShellStopsIt) {
    ground(-64, 320);
    Shell* s = still_shell();
    spawn({100, GROUND});
    tick();
    s->on_player_hit(player);
    tick(3);
    int64_t score = global->score;
    s->on_player_stomped_on(player);
    EXPECT_FALSE(s->moving);
    EXPECT_EQ(global->score, score) << "slid only 3 ticks";
    tick(4);
    s->on_player_stomped_on(player);  // still: kicked again
    ASSERT_TRUE(s->moving);
    // 12 ticks are 0.2 s, past the 0.1 s limit; the 3 ticks of the first slide were 0.05 s.
    tick(12);
    score = global->score;
    player->stomp_combo = 0;
    s->on_player_stomped_on(player);
    EXPECT_FALSE(s->moving);
    EXPECT_EQ(global->score, score + 100);
}

// A sliding shell knocks out the walkers it meets for 500, then 800; a still one only makes a
// walker turn back; a sliding shell hurts the player from the side.
TEST_F(ShellWorld, ASlidingShellKnocksOutWalkersOnARisingChain) {
    ground(-64, 320);
    Shell* s = still_shell(60);
    auto* a = enemy("Stumpel", {150, GROUND});
    auto* b = enemy("Stumpel", {190, GROUND});
    auto& a_kills = record_kills(a);
    eng::ObjectRef<eng::Node> a_ref(a), b_ref(b);
    tick(2);
    global->score = 0;
    // A kick with no player has nobody to be sent away from, so the direction is set first.
    s->direction = 1;
    s->kick(nullptr);
    // Cleared again after the kick, so that only the walkers' points are counted.
    global->score = 0;
    // At 192 px/s the shell covers up to 192 px in 60 ticks, enough to pass both walkers from x
    // 60.
    tick(60);
    EXPECT_TRUE(gone(a_ref));
    EXPECT_TRUE(gone(b_ref));
    ASSERT_EQ(a_kills.size(), 1u);
    EXPECT_EQ(a_kills[0], 1) << "flies away from the shell";
    EXPECT_EQ(global->score, 500 + 800 + 100 + 100) << "the chain and each walker's own kill note";
    EXPECT_EQ(s->combo, 2);
}

TEST_F(ShellWorld, AStillShellTurnsAWalkerAndWakesAfterSevenSeconds) {
    ground(-64, 320);
    Shell* s = still_shell(100);
    auto* w = enemy("Stumpel", {150, GROUND});
    eng::ObjectRef<eng::Node> w_ref(w), s_ref(s);
    tick(150);
    EXPECT_TRUE(w_ref.is_valid());
    EXPECT_EQ(w->direction, 1) << "bumped into the still shell and turned";
    EXPECT_EQ(child<eng::AnimatedSprite2D>(s, "Sprite")->get_animation(), "Idle");
    // With the 5 ticks in still_shell() this makes 325, about 5.4 s; the next 100 bring it to 425,
    // just past the 420 ticks of 7 s.
    tick(170);
    EXPECT_EQ(child<eng::AnimatedSprite2D>(s, "Sprite")->get_animation(), "Wake") << "after 5 s";
    tick(100);
    EXPECT_FALSE(s_ref.is_valid());
    auto turtles = all<TurrokMarchel>();
    ASSERT_EQ(turtles.size(), 1u);
    EXPECT_NEAR(turtles[0]->get_position().x, 100.0, 4.0) << "where the shell lay, a few ticks of walking on";
    EXPECT_FALSE(h.logged("has no hitbox")) << "the turtle that comes back is whole";
}

TEST_F(ShellWorld, InTheSecondQuestAShellWakesAfterThreeAndAHalfSeconds) {
    global->second_quest = true;
    ground(-64, 320);
    // The red turtle: in the second quest it is what a green one becomes.
    Shell* s = still_shell(128, "TurrokMarchelRed");
    eng::ObjectRef<eng::Node> s_ref(s);
    // 205 ticks with those of still_shell(), just short of the 210 that make 3.5 s; 12 more pass
    // it.
    tick(200);
    EXPECT_TRUE(s_ref.is_valid());
    tick(12);
    EXPECT_FALSE(s_ref.is_valid());
    EXPECT_EQ(all<TurrokMarchel>().size(), 1u);
}

// A sliding shell strikes every tick the blocks above it that its hit area touches, never those
// beside it.
TEST_F(ShellWorld, ASlidingShellStrikesBlocksAboveIt) {
    ground(-64, 320);
    Shell* s = still_shell(60);
    auto* above = block("QuestionBlock", {100, GROUND - 24});
    auto* beside = block("QuestionBlock", {200, GROUND - 8});
    int above_hits = 0, beside_hits = 0;
    above->shell_block_hit.connect(above, [&](eng::Object*) { ++above_hits; });
    beside->shell_block_hit.connect(beside, [&](eng::Object*) { ++beside_hits; });
    s->direction = 1;
    s->kick(nullptr);
    // At 3.2 px a tick, 50 ticks are 160 px of travel: under the first block, then up to the
    // second, 140 px away, and back.
    tick(50);
    EXPECT_GE(above_hits, 2);
    EXPECT_EQ(beside_hits, 0);
    EXPECT_EQ(s->direction, -1) << "bounced off the block beside it";
}

}  // namespace
}  // namespace kestrin::test
