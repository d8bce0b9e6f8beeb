#include "core/settings.h"
#include "level/disco_level.h"
#include "level/level_transition.h"
#include "player_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

// The end screens a death leads to are stand-ins here (named <screen>StandIn).
class Power : public PlayerWorld {
public:
    Power() : PlayerWorld({std::string(KESTRIN_PLAYER_TEST_DIR) + "/fixtures_power"}) {}
    void SetUp() override {
        PlayerWorld::SetUp();
        cell_floor(-4, 12);
    }
    // A player standing on the floor with the named power, the game running.
    void fresh(const std::string& power) {
        h.tree().set_pause(false);
        if (player) player->free();
        int digit = 0;
        for (int i = 0; i < 3; ++i)
            if (Player::POWER_STATES()[size_t(i)] == power) digit = i;
        global->player_power_states[0] = char('0' + digit);
        spawn({8, 0});
        tick();
    }
    std::string power() const { return player->get_power_state()->state_name; }
    void set(const char* section, const char* key, int v) { Settings::get()->set_setting(section, key, v); }
    void tap(const std::string& action) {
        press(action);
        tick();
        release(action);
        tick();
    }
};

// What a pick-up leads to under both damage rules and both transformation styles: the points
// always, the transformation (a paused game that takes no hits) only for a higher power.
TEST_F(Power, PowerUpsRaiseNeverLowerAndPayTheirPointsAlways) {
    struct Case {
        const char* from;
        const char* item;
        int damage_style;
        int transform_style;
        bool points;
        const char* to;
        bool transforms;
    };
    const Case cases[] = {
        {"Small", "Big", 1, 0, true, "Big", true},     {"Big", "Big", 1, 0, true, "Big", false},
        {"Fire", "Big", 1, 0, true, "Fire", false},    {"Small", "Fire", 1, 0, true, "Fire", true},
        {"Small", "Fire", 0, 0, true, "Big", true},    {"Big", "Fire", 0, 0, true, "Fire", true},
        {"Big", "Fire", 1, 1, true, "Fire", true},     {"Small", "Big", 1, 1, false, "Big", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " + " + c.item + " damage_style " + std::to_string(c.damage_style) +
                     " transform_style " + std::to_string(c.transform_style));
        set("difficulty", "damage_style", c.damage_style);
        set("visuals", "transform_style", c.transform_style);
        fresh(c.from);
        global->score = 0;
        player->get_power_up(c.item, c.points);
        EXPECT_EQ(global->score, c.points ? 1000 : 0);
        EXPECT_EQ(h.tree().is_paused(), c.transforms);
        EXPECT_EQ(player->can_hurt, !c.transforms);
        tick(60);  // every transformation lasts 0.8 s at most
        EXPECT_FALSE(h.tree().is_paused());
        EXPECT_TRUE(player->can_hurt);
        EXPECT_EQ(power(), c.to);
        EXPECT_EQ(global->player_power_states[0], char('0' + player->power_state_index(player->get_power_state())));
    }
}

TEST_F(Power, APlayerThatDiedTakesNoPowerUp) {
    fresh("Small");
    player->die();
    global->score = 0;
    player->get_power_up("Fire");
    EXPECT_EQ(global->score, 0);
    EXPECT_FALSE(player->transforming);
}

// A second pick-up while a transformation runs scores but starts no second transformation.
TEST_F(Power, ASecondPickUpDuringATransformationOnlyScores) {
    fresh("Small");
    global->score = 0;
    player->get_power_up("Big");
    player->get_power_up("Fire");
    EXPECT_EQ(global->score, 2000);
    tick(60);
    EXPECT_EQ(power(), "Big");
    EXPECT_FALSE(h.tree().is_paused());
    EXPECT_TRUE(player->can_hurt);
}

// A hit shrinks by the power's damage state, or always to Small under the classic rules; a hit
// while small kills.
TEST_F(Power, HitsFollowTheDamageStateOrTheClassicRule) {
    struct Case {
        const char* from;
        int damage_style;
        const char* to;  // "" dies
    };
    for (const Case& c : {Case{"Big", 1, "Small"}, Case{"Fire", 1, "Big"}, Case{"Fire", 0, "Small"},
                          Case{"Big", 0, "Small"}, Case{"Small", 1, ""}}) {
        SCOPED_TRACE(std::string(c.from) + " damage_style " + std::to_string(c.damage_style));
        set("difficulty", "damage_style", c.damage_style);
        fresh(c.from);
        DiscoLevel::combo_meter = 80.0;
        player->damage();
        EXPECT_TRUE(h.tree().is_paused());
        if (!*c.to) {
            EXPECT_TRUE(player->is_dead);
            EXPECT_TRUE(player->states()->is_state("Dead"));
            continue;
        }
        EXPECT_DOUBLE_EQ(DiscoLevel::combo_meter, 30.0);
        tick(60);
        EXPECT_FALSE(player->is_dead);
        EXPECT_EQ(power(), c.to);
        EXPECT_EQ(global->player_power_states[0], std::string(c.to) == "Small" ? '0' : '1');
        EXPECT_FALSE(player->can_hurt);  // flickering
    }
}

// No second hit while the shrink runs or the player flickers; once the flicker ends the hurt
// area is met afresh (off for a tick, then on) and the next hit counts.
TEST_F(Power, HitsDuringTheShrinkOrTheFlickerDoNothing) {
    fresh("Fire");
    player->damage();
    player->damage();  // during the transformation
    tick(60);
    ASSERT_EQ(power(), "Big");
    bool hidden_once = false;
    int ticks = 0;
    while (!player->can_hurt && ticks < 400) {
        player->damage();
        hidden_once |= !player->sprite()->is_visible();
        tick();
        ++ticks;
    }
    EXPECT_EQ(power(), "Big");
    EXPECT_TRUE(hidden_once);
    EXPECT_TRUE(player->sprite()->is_visible());
    EXPECT_FALSE(player->hitbox()->is_monitoring());
    tick();
    EXPECT_TRUE(player->hitbox()->is_monitoring());
    player->damage();
    tick(60);
    EXPECT_EQ(power(), "Small");
}

// The flicker lasts 2 s of game time to the tick, blinking every 0.04 s; a pause stops it.
TEST_F(Power, TheFlickerLastsTwoSecondsOfGameTime) {
    fresh("Big");
    player->do_i_frames();
    int blinks = 0;
    bool visible = true;
    auto count = [&](int n) {
        for (int i = 0; i < n; ++i) {
            tick();
            if (player->sprite()->is_visible() != visible) ++blinks, visible = !visible;
        }
    };
    visible = player->sprite()->is_visible();
    EXPECT_FALSE(visible);
    count(60);
    h.tree().set_pause(true);
    count(300);
    EXPECT_FALSE(player->can_hurt);
    h.tree().set_pause(false);
    count(59);
    EXPECT_FALSE(player->can_hurt);
    count(1);
    EXPECT_TRUE(player->can_hurt);
    EXPECT_TRUE(player->sprite()->is_visible());
    EXPECT_EQ(blinks, 49);  // 25 times hidden, each time shown again
}

// A pit death and a hit in the same moment count one death; the press during the fall and the
// end of the wait both reach the reload, which happens once.
TEST_F(Power, TwoDeathsAtOnceReloadOnce) {
    make_level("Scenes/Test/StandInLevel");
    Level::start_level_path = "Scenes/Test/StandInLevel";
    global->current_game_mode = Global::CAMPAIGN;
    global->lives = 3;
    global->time = 0;  // the time-up screen keeps the reload's guard up (the card would lower it)
    fresh("Small");
    int64_t deaths = global->total_deaths;
    player->die(true);
    player->damage();
    EXPECT_EQ(global->total_deaths - deaths, 1);
    EXPECT_FALSE(player->is_visible());
    player->death_load();
    player->death_load();
    EXPECT_EQ(global->lives, 2);
    tick(400);
    EXPECT_EQ(global->lives, 2);
    ASSERT_NE(h.tree().get_current_scene(), nullptr);
    EXPECT_EQ(h.tree().get_current_scene()->get_name(), "TimeUpStandIn");
    global->current_game_mode = Global::NONE;
}

// Where the reload after a death leads, by game mode, lives, clock and infinite lives.
TEST_F(Power, ReloadAfterDeathByGameMode) {
    struct Case {
        Global::GameMode mode;
        int lives;
        int time;
        int inf_lives;
        const char* screen;  // the stand-in screen entered, "" for a reload of the level
        int lives_after;
        int death_load_after;  // -1: the level's reload (through the card) owns the guard
    };
    const Case cases[] = {
        {Global::CAMPAIGN, 3, 300, 0, "", 2, -1},
        {Global::CAMPAIGN, 1, 300, 0, "GameOverStandIn", 0, 0},
        {Global::CAMPAIGN, 1, 0, 0, "GameOverStandIn", 0, 0},  // no lives beats the clock
        {Global::CAMPAIGN, 3, 0, 0, "TimeUpStandIn", 2, 1},
        {Global::MARATHON, 1, 300, 1, "", 1, -1},  // infinite lives: no life taken, no game over
        {Global::CHALLENGE, 3, 300, 0, "ChallengeMissStandIn", 3, 1},
        {Global::NONE, 1, 300, 0, "", 1, -1},  // lives only count in campaign and marathon runs
    };
    make_level("Scenes/Test/StandInLevel");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + " lives " + std::to_string(c.lives) + " time " +
                     std::to_string(c.time) + " inf " + std::to_string(c.inf_lives));
        if (Node* old = h.tree().get_current_scene()) old->free();
        h.tree().set_current_scene(nullptr);
        set("difficulty", "inf_lives", c.inf_lives);
        global->current_game_mode = c.mode;
        global->lives = c.lives;
        global->time = c.time;
        global->death_load = false;
        global->player_power_states = "2100";
        Level::start_level_path = "Scenes/Test/StandInLevel";
        LevelTransition::level_to_transition_to = "";
        fresh("Fire");
        player->death_load();
        EXPECT_EQ(power(), "Small");
        EXPECT_EQ(global->player_power_states, "0000");
        EXPECT_EQ(global->lives, c.lives_after);
        if (c.death_load_after >= 0) {
            EXPECT_EQ(global->death_load, c.death_load_after == 1);
        }
        tick(30);
        Node* now = h.tree().get_current_scene();
        if (*c.screen) {
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(now->get_name(), c.screen);
        } else {
            EXPECT_EQ(LevelTransition::level_to_transition_to, "Scenes/Test/StandInLevel");
        }
    }
    global->current_game_mode = Global::NONE;
}

// A death in the race clears the run and restarts the race's level at once after 5 s.
TEST_F(Power, ARaceDeathRestartsTheLevelWithTheRunCleared) {
    make_level("Scenes/Test/StandInLevel");
    global->current_game_mode = Global::WISPEL_RACE;
    global->score = 1234;
    global->lives = 7;
    fresh("Big");
    player->die();
    tick(290);  // 4.83 s
    EXPECT_EQ(global->score, 1234);
    tick(30);
    EXPECT_EQ(global->score, 0);
    EXPECT_EQ(global->lives, 3);
    EXPECT_FALSE(global->death_load);
    EXPECT_EQ(Level::start_level_path, "Scenes/Test/StandInLevel");
    tick(30);
    ASSERT_NE(h.tree().get_current_scene(), nullptr);
    EXPECT_EQ(h.tree().get_current_scene()->get_name(), "StandInLevel");
    global->current_game_mode = Global::NONE;
}

// A second star restarts the timer; the first one's late second does not end the second star.
TEST_F(Power, ASecondStarOutlastsTheFirstsLateSecond) {
    fresh("Small");
    auto* timer = player->get_node_as<Timer>(NodePath("StarTimer"));
    ASSERT_NE(timer, nullptr);
    timer->set_wait_time(2.0);
    player->super_star();
    EXPECT_TRUE(player->is_invincible);
    tick(125);  // the first star ran out; its extra second runs
    player->super_star();
    tick(65);  // past the first star's extra second
    EXPECT_TRUE(player->is_invincible);
    EXPECT_DOUBLE_EQ(DiscoLevel::combo_meter, 100.0);  // held full while invincible
    player->damage();
    EXPECT_FALSE(player->is_dead);
    tick(130);  // the second star's 2 s and its extra second are over
    EXPECT_FALSE(player->is_invincible);
}

// The hammer shows, strikes on layer 1 and ends with its timer or on leaving "Normal"; a death
// stops both timers without their time-out actions.
TEST_F(Power, HammerLastsItsTimerOrUntilNormalIsLeft) {
    fresh("Big");
    auto* hammer_area = player->get_node_as<Area2D>(NodePath("HammerHitbox"));
    auto* hammer = player->get_node_as<Node2D>(NodePath("Hammer"));
    ASSERT_TRUE(hammer_area && hammer);
    EXPECT_EQ(hammer_area->get_collision_layer(), 0u);
    player->hammer_get();
    tick();
    EXPECT_EQ(hammer_area->get_collision_layer(), 1u);
    EXPECT_TRUE(hammer->is_visible());
    player->states()->transition_to("Freeze");
    tick();
    EXPECT_FALSE(player->has_hammer);
    EXPECT_EQ(hammer_area->get_collision_layer(), 0u);
    EXPECT_FALSE(hammer->is_visible());

    player->states()->transition_to("Normal");
    player->get_node_as<Timer>(NodePath("HammerTimer"))->set_wait_time(0.5);
    player->hammer_get();
    tick(35);
    EXPECT_FALSE(player->has_hammer);

    player->hammer_get();
    player->super_star();
    player->stop_all_timers();
    tick(1200);
    EXPECT_TRUE(player->has_hammer);
    EXPECT_TRUE(player->is_invincible);
}

// At most two of the player's fireballs fly; when one leaves, the next press throws again.
TEST_F(Power, FireThrowsAtMostTwoFireballs) {
    fresh("Fire");
    auto* fire = dynamic_cast<Fire*>(player->get_power_state());
    ASSERT_NE(fire, nullptr);
    fire->fireball_scene = "Scenes/Test/StandInFireball";
    auto balls = [&] {
        std::vector<CharacterBody2D*> out;
        for (Node* c : world->get_children())
            if (c->get_name().rfind("StandInFireball", 0) == 0) out.push_back(dynamic_cast<CharacterBody2D*>(c));
        return out;
    };
    tap("action");
    ASSERT_EQ(balls().size(), 1u);
    CharacterBody2D* first = balls()[0];
    EXPECT_EQ(first->get_global_position(), player->get_global_position() + Vector2(4, -16));
    EXPECT_DOUBLE_EQ(first->velocity.y, 100.0);
    tick(6);  // the attack pose lasts 0.1 s
    EXPECT_FALSE(player->attacking);
    tap("action");
    tap("action");
    EXPECT_EQ(balls().size(), 2u);
    EXPECT_EQ(fire->fireball_amount, 2);
    first->free();
    EXPECT_EQ(fire->fireball_amount, 1);
    tap("action");
    EXPECT_EQ(balls().size(), 2u);
    // Out of "Normal" nothing is thrown.
    balls()[0]->free();
    player->states()->transition_to("Freeze");
    tap("action");
    EXPECT_EQ(balls().size(), 1u);
}

// The packaged fireball leaves with the thrower's character and facing.
TEST_F(Power, ThePackagedFireballTakesTheCharacterAndFacing) {
    fresh("Fire");
    player->direction = -1;
    player->character = "Yarrel";
    tap("action");
    Node* ball = nullptr;
    for (Node* c : world->get_children())
        if (c->is_class("FireBall")) ball = c;
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->get("direction").as_int(), -1);
    EXPECT_EQ(ball->get("character").as_string(), "Yarrel");
    EXPECT_EQ(dynamic_cast<Fire*>(player->get_power_state())->fireball_amount, 1);
}

TEST_F(Power, AMissingFireballSceneLogsItsPathAndThrowsNothing) {
    fresh("Fire");
    auto* fire = dynamic_cast<Fire*>(player->get_power_state());
    ASSERT_NE(fire, nullptr);
    fire->fireball_scene = "Scenes/Test/NoSuchFireball";
    h.clear_messages();
    tap("action");
    EXPECT_EQ(fire->fireball_amount, 0);
    int errors = 0;
    for (const auto& m : h.messages())
        if (m.rfind("ERROR", 0) == 0) {
            ++errors;
            EXPECT_NE(m.find("Scenes/Test/NoSuchFireball"), std::string::npos) << m;
        }
    EXPECT_EQ(errors, 1);
}

// A player who grew under a low ceiling comes out crouched, standing where it grew.
TEST_F(Power, GrowingUnderALowCeilingCrouches) {
    fresh("Small");
    box({8, -28}, {32, 16});  // bottom at y -20: room for a small or crouched player only
    tick();
    player->get_power_up("Big");
    for (int t = 0; t < 60 && h.tree().is_paused(); ++t) tick();
    tick(2);
    EXPECT_EQ(power(), "Big");
    EXPECT_TRUE(player->get_crouching());
    EXPECT_NEAR(player->get_position().y, 0.0, 0.5);
}

}  // namespace
}  // namespace kestrin::test
