#include "entities/fireball.h"
#include "entities/power_up_item.h"
#include "entities/score_note_spawner.h"
#include "item_fixture.h"
#include "level/disco_level.h"

using namespace eng;

namespace kestrin::test {
namespace {

constexpr const char* ITEMS = "Scenes/Prefabs/Entities/Items/";

class PowerUps : public ItemWorld {
public:
    void SetUp() override {
        ItemWorld::SetUp();
        DiscoLevel::combo_amount = 0;
        set_setting("difficulty", "inf_lives", 0);
        for (int i = -6; i < 14; ++i) box({i * 16.0 + 8.0, 8.0}, {16, 16});
    }
    template <class T = PowerUpItem>
    T* item(const std::string& name, const Vector2& at = {64, 0}) {
        return place<T>(std::string(ITEMS) + name, at);
    }
    // Lets an item be touched by the player standing on the ground beside it.
    void touch(PowerUpItem* it) {
        if (!player) {
            spawn({-60, 0});
            tick();
        }
        it->on_area_entered(player->hitbox());
    }
    std::vector<std::string> notes_shown() {
        std::vector<std::string> out;
        for (auto* n : deep<FloatingNote>())
            if (auto* l = n->get_node_as<Label>(NodePath("Container/Label"))) out.push_back(l->get_text());
            else out.push_back("1UP");
        return out;
    }
};

// A power-up comes out of a question block hidden, rises 15 px over a second behind the block,
// then walks off on its own.
TEST_F(PowerUps, MushroomRisesOutOfTheBlockThenWalks) {
    Block* q = block("QuestionBlock", {8, -40}, std::string(ITEMS) + "SuperMushroom", 2);
    q->shell_block_hit.emit(nullptr);
    tick(7);
    auto mushrooms = deep<SuperMushroom>();
    ASSERT_EQ(mushrooms.size(), 1u);
    SuperMushroom* m = mushrooms[0];
    EXPECT_TRUE(m->is_rising());
    EXPECT_TRUE(m->is_visible());
    EXPECT_EQ(m->z_index, -2);
    EXPECT_FALSE(m->is_physics_processing());
    EXPECT_NE(playing("item_appear"), nullptr);
    const double start_y = m->get_position().y;
    EXPECT_NEAR(start_y, -40 - 1 + 8, 0.5);
    touch(m);
    EXPECT_EQ(player->get_power_state()->get_name(), "Small") << "no pick-up while it rises";
    tick(62);
    EXPECT_FALSE(m->is_rising());
    EXPECT_DOUBLE_EQ(m->get_position().y, -48.0);
    EXPECT_EQ(m->z_index, 0);
    EXPECT_TRUE(m->is_physics_processing());
    EXPECT_EQ(m->direction, 1) << "its own block's bounce during the rise is no hop";
    // Standing on the block as it is bumped again, it hops off.
    tick(2);
    q->shell_block_hit.emit(nullptr);
    tick(2);
    EXPECT_LT(m->velocity.y, -100.0);
    tick(30);
    EXPECT_GT(m->get_position().x, 8.0 + 20.0) << "it walks right at its own speed";
}

TEST_F(PowerUps, HopsAwayFromTheCentreOfABouncingBlock) {
    auto* m = item<SuperMushroom>("SuperMushroom", {32, -40});
    struct Case {
        double block_x;
        int direction;
    } cases[] = {{40, -1}, {24, 1}, {32, -1}};
    for (const Case& c : cases) {
        Node2D b;
        b.set_position({c.block_x, -24});
        m->direction = 0;
        m->block_bounce_up(&b);
        EXPECT_EQ(m->direction, c.direction) << c.block_x;
        EXPECT_DOUBLE_EQ(m->velocity.y, -200.0);
    }
}

// What each item does to a player that touches it; the star gives no points of its own.
TEST_F(PowerUps, EachItemGivesWhatItShould) {
    struct Case {
        const char* scene;
        int collected;  // how often `collected` is emitted
        int64_t score;  // points the pick-up gives (the player's own for a power change)
        int combo;
        std::vector<std::string> notes;
        std::function<bool(PowerUps&)> check;
    } cases[] = {
        // The power changes once the paused transformation is over.
        {"SuperMushroom", 1, 1000, 1, {"1000"}, [](PowerUps& w) {
             w.tick(60);
             return w.player->get_power_state()->get_name() == "Big";
         }},
        {"FireFlower", 1, 1000, 1, {"1000"}, [](PowerUps& w) {
             w.tick(60);
             return w.player->get_power_state()->get_name() == "Fire";
         }},
        {"SuperStar", 1, 0, 0, {}, [](PowerUps& w) {
             return w.player->is_invincible && w.audio->current_music_override == AudioManager::STAR;
         }},
        {"Hammer", 0, 1000, 1, {"1000"}, [](PowerUps& w) { return w.player->has_hammer; }},
        {"Wespin", 0, 8000, 1, {"8000"}, [](PowerUps& w) { return w.playing("wespin") != nullptr; }},
        {"OneUpMushroom", 0, 0, 1, {"1UP"}, [](PowerUps& w) { return w.global->lives == 4 && w.playing("1_up"); }},
    };
    for (const Case& c : cases) {
        player = nullptr;
        SetUp();  // a fresh level and player for each item
        auto* it = item(c.scene);
        ASSERT_NE(it, nullptr) << c.scene;
        ObjectRef<PowerUpItem> ref(it);
        int collected = 0;
        it->collected.connect(it, [&] { ++collected; });
        touch(it);
        touch(it);
        EXPECT_EQ(collected, c.collected) << c.scene;
        EXPECT_EQ(global->score, c.score) << c.scene;
        EXPECT_EQ(DiscoLevel::combo_amount, c.combo) << c.scene;
        EXPECT_EQ(notes_shown(), c.notes) << c.scene;
        EXPECT_TRUE(c.check(*this)) << c.scene;
        tick();
        EXPECT_FALSE(ref.is_valid()) << c.scene;
    }
}

// A poison mushroom hurts like an enemy's side contact and gives nothing.
TEST_F(PowerUps, PoisonMushroomHurtsAndIsGone) {
    auto* m = item<SuperMushroom>("PoisonMushroom");
    ObjectRef<PowerUpItem> ref(m);
    int collected = 0, deaths = 0;
    m->collected.connect(m, [&] { ++collected; });
    spawn({-60, 0});
    tick();
    player->dead.connect(player, [&] { ++deaths; });
    touch(m);
    EXPECT_EQ(deaths, 1) << "a small player hit dies";
    EXPECT_EQ(collected, 0);
    EXPECT_EQ(global->score, 0);
    tick();
    EXPECT_FALSE(ref.is_valid());
}

// In the timed modes and with infinite lives the extra life is 2000 points instead.
TEST_F(PowerUps, ExtraLifeIsPointsWhereLivesDoNotCount) {
    struct Case {
        Global::GameMode mode;
        int inf_lives;
        int64_t lives, score;
    } cases[] = {
        {Global::CAMPAIGN, 0, 4, 0},
        {Global::CHALLENGE, 0, 3, 2000},
        {Global::WISPEL_RACE, 0, 3, 2000},
        {Global::CAMPAIGN, 1, 3, 2000},
    };
    for (const Case& c : cases) {
        global->lives = 3;
        global->score = 0;
        global->current_game_mode = c.mode;
        set_setting("difficulty", "inf_lives", c.inf_lives);
        auto* m = item<SuperMushroom>("OneUpMushroom");
        touch(m);
        EXPECT_EQ(global->lives, c.lives) << c.mode << " " << c.inf_lives;
        EXPECT_EQ(global->score, c.score) << c.mode << " " << c.inf_lives;
        tick();
    }
}

// The clock adds 100 to the level clock, stops at 999, is taken once and goes after its label.
TEST_F(PowerUps, ClockAddsTimeUpTo999Once) {
    for (int64_t start : {int64_t(950), int64_t(300)}) {
        global->time = start;
        global->score = 0;
        auto* clock = item<ClockItem>("Clock");
        ObjectRef<ClockItem> ref(clock);
        touch(clock);
        touch(clock);
        EXPECT_EQ(global->time, std::min<int64_t>(start + 100, 999));
        EXPECT_EQ(global->score, 1000);
        EXPECT_NE(playing("clock_get"), nullptr);
        tick();
        ASSERT_TRUE(ref.is_valid()) << "it stays while its label shows the bonus";
        EXPECT_TRUE(clock->get_node_as<Control>(NodePath("Label"))->is_visible());
        tick(60);
        EXPECT_FALSE(ref.is_valid());
    }
}

// A fireball flies at 220 px/s, bounces at -125 px/s on every floor, never falls faster than
// 150 px/s, and bursts with "bump" on a wall; an enemy's silent hit bursts it without a sound.
TEST_F(PowerUps, FireballBouncesAndBurstsOnAWall) {
    box({200, -40}, {16, 96});
    auto* fb = item<FireBall>("Fireball", {0, -60});
    ASSERT_NE(fb, nullptr);
    ObjectRef<FireBall> ref(fb);
    double fastest_fall = 0;
    int bounces = 0;
    for (int t = 0; t < 120 && ref.is_valid(); ++t) {
        const double vy_before = fb->velocity.y;
        tick();
        if (!ref.is_valid()) break;
        fastest_fall = std::max(fastest_fall, fb->velocity.y);
        if (fb->velocity.y == FireBall::BOUNCE_SPEED && vy_before != FireBall::BOUNCE_SPEED) ++bounces;
        if (!fb->is_on_wall()) {
            EXPECT_DOUBLE_EQ(fb->velocity.x, 220.0);
        }
    }
    EXPECT_FALSE(ref.is_valid()) << "it burst on the wall";
    EXPECT_GE(bounces, 2);
    EXPECT_LE(fastest_fall, 150.0);
    EXPECT_NE(playing("bump"), nullptr);
    EXPECT_EQ(all<CPUParticles2D>().size(), 1u) << "the explosion";

    hush("bump");
    auto* quiet = item<FireBall>("Fireball", {0, -20});
    quiet->hit(false);
    quiet->hit(true);
    EXPECT_EQ(playing("bump"), nullptr);
}

}  // namespace
}  // namespace kestrin::test
