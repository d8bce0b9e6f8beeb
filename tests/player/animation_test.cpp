/*
 * Tests how the player's animation is chosen and shown, in three stages: a situation gives a name,
 * the name falls back to one the sprite set has, and the sprite plays it with a speed and a
 * facing. The first test swaps in small sprite sets to walk the fallback chains, the second sets
 * the player's fields and asks for the name without ticking, and the last drives real input across
 * the floor and off its end.
 */
#include "engine/render/sprite_frames.h"
#include "player_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

class Animation : public PlayerWorld {
public:
    void SetUp() override {
        PlayerWorld::SetUp();
        // Forty cells of 16 px starting at cell -4, so the floor ends at (-4 + 40) * 16 = 576.
        cell_floor(-4, 40);
    }
    // Replaces the sprite set by one that holds only the named animations.
    void only(const std::vector<std::string>& names) {
        auto frames = std::make_shared<SpriteFrames>();
        for (const auto& n : names) {
            // A name may be present already, for instance when the list repeats it; then it only
            // gains frames.
            if (!frames->has_animation(n)) frames->add_animation(n);
            // The frames carry no texture, as the tests compare names and not pictures.
            frames->add_frame(n, nullptr, 1.0);
            frames->add_frame(n, nullptr, 1.0);
        }
        player->sprite()->set_sprite_frames(frames);
    }
};

TEST_F(Animation, FallbacksFollowTheChainToWhatTheSetHas) {
    spawn({8, 0});
    // Pins the size of the table, so adding or dropping a fallback means changing this number too.
    EXPECT_EQ(Player::ANIMATION_FALLBACKS().size(), 41u);
    struct Case {
        std::vector<std::string> set;
        const char* requested;
        const char* played;
    };
    // The first two rows ask for the same name: with "Crouch" in the set the chain stops there,
    // without it the search goes on to "Idle". The last row shows that a name the set has is used
    // as it is.
    const Case cases[] = {
        {{"Idle", "Crouch"}, "WaterCrouchMove", "Crouch"},
        {{"Idle"}, "WaterCrouchMove", "Idle"},
        {{"Idle", "Jump"}, "RunJumpFall", "Jump"},
        {{"Idle", "Move"}, "PipeWalk", "Move"},
        {{"Idle", "Die"}, "DieFreeze", "Die"},
        {{"Idle", "Climb"}, "FlagSlide", "Climb"},
        {{"Idle", "Attack"}, "CrouchAttack", "Attack"},
        {{"Idle", "Fall"}, "Fall", "Fall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        only(c.set);
        EXPECT_EQ(player->get_fallback_animation(c.requested), c.played);
        player->play_animation(c.requested);
        EXPECT_EQ(player->sprite()->get_animation(), c.played);
    }
    // A name without an entry that the set lacks plays nothing new.
    only({"Idle"});
    // Puts a known animation on the sprite, so the next call can be seen to leave it alone.
    player->play_animation("Idle");
    player->play_animation("Nope");
    EXPECT_EQ(player->sprite()->get_animation(), "Idle");
}

// The name for each situation, first match winning.
TEST_F(Animation, NameFitsTheSituation) {
    struct Case {
        const char* label;
        bool on_floor;
        double vx;
        double vy;
        double vx_jump;
        bool has_jumped, attacking, invincible, skidding, crouching;
        const char* want;
    };
    // Run or walk jump depends on the speed stored at take-off, not the present one: the second
    // row moves at 200 but left the ground at 149, one below the 150 that gives "RunJump".
    const Case cases[] = {
        {"rising from a run jump", false, 0, -100, 150, true, false, false, false, false, "RunJump"},
        {"rising from a walk jump", false, 200, -100, 149, true, false, false, false, false, "Jump"},
        {"falling after a jump", false, 0, 50, 0, true, false, false, false, false, "JumpFall"},
        {"star jump", false, 0, -100, 0, true, false, true, false, false, "StarJump"},
        {"off a ledge", false, 0, 50, 0, false, false, false, false, false, "Fall"},
        {"throwing in the air", false, 0, 50, 0, true, true, false, false, false, "AirAttack"},
        {"walking", true, 100, 0, 0, false, false, false, false, false, "Walk"},
        {"running", true, 150, 0, 0, false, false, false, false, false, "Run"},
        {"creeping counts as standing", true, 4, 0, 0, false, false, false, false, false, "Idle"},
        {"skidding", true, 120, 0, 0, false, false, false, true, false, "Skid"},
        {"throwing while walking", true, 100, 0, 0, false, true, false, false, false, "WalkAttack"},
        {"crouched", true, 0, 0, 0, false, false, false, false, true, "Crouch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row spawns a new player, so the one from the row before has to go first.
        if (player) player->free();
        global->player_power_states[0] = '1';  // big: the set can crouch
        // 120 px up leaves the player airborne through the two ticks that follow.
        spawn({8, c.on_floor ? 0.0 : -120.0});
        tick(2);
        ASSERT_EQ(player->is_actually_on_floor(), c.on_floor);
        // These fields are written after the ticks and read without another, since a tick would
        // let the player's own update change them.
        player->velocity = {c.vx, c.vy};
        player->velocity_x_jump_stored = c.vx_jump;
        player->has_jumped = c.has_jumped;
        player->attacking = c.attacking;
        player->is_invincible = c.invincible;
        player->skidding = c.skidding;
        player->set_crouching(c.crouching);
        EXPECT_EQ(normal().get_animation_name(), c.want);
    }
}

// Walking plays at speed |vx| / 40 and faces the input; walking off a ledge without a "Fall"
// holds the walking pose the player left in.
TEST_F(Animation, WalkSpeedFacingAndTheHeldLedgePose) {
    spawn({500, 0});  // the floor ends at x 576
    tick();
    press("move_left");
    tick(30);
    // After half a second the player walks at 96 px/s, which gives 96 / 40 = 2.4.
    EXPECT_NEAR(player->sprite()->speed_scale, 96.0 / 40.0, 1e-9);
    EXPECT_EQ(player->sprite()->get_animation(), "Move");
    // Facing left is a mirrored sprite, so the sign of the x scale tells the direction.
    EXPECT_LT(player->sprite()->get_scale().x, 0.0);
    release("move_left");
    press("move_right");
    tick(60);
    EXPECT_GT(player->sprite()->get_scale().x, 0.0);
    int frame = -1;
    for (int t = 0; t < 300 && player->get_position().y < 8.0; ++t) {
        // Keeps the frame from the last tick on the floor; the -1 it starts with would show that
        // the floor was never touched.
        if (player->is_actually_on_floor()) frame = player->sprite()->get_frame();
        tick();
    }
    ASSERT_GT(player->get_position().y, 8.0);  // off the ledge
    ASSERT_GE(frame, 0);
    int held = player->sprite()->get_frame();
    tick(10);
    EXPECT_EQ(player->sprite()->get_animation(), "Move");
    // Ten ticks at walking speed would have moved the animation on, so an equal frame means the
    // pose is held.
    EXPECT_EQ(player->sprite()->get_frame(), held);
    release("move_right");
}

}  // namespace
}  // namespace kestrin::test
