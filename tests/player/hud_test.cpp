#include "core/audio_manager.h"
#include "level/game_hud.h"
#include "player_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

TEST(GameHudText, ClassicFieldsArePaddedAndWorldsPastNineAreLetters) {
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {GameHUD::score_text(0), "000000"},
        {GameHUD::score_text(1234567), "1234567"},
        {GameHUD::coin_text(7), "*07"},
        {GameHUD::coin_text(-3), "*00"},
        {GameHUD::level_text(1, 1), "1-1"},
        {GameHUD::level_text(10, 2), "A-2"},
        {GameHUD::level_text(13, 4), "D-4"},
        {GameHUD::level_text(0, 3), " -3"},
        {GameHUD::time_text(5, 1), " 005"},
        {GameHUD::time_text(400, 2), " 400"},
        {GameHUD::time_text(5, 0), " ---"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

using HudClock = PlayerWorld;

// The clock warns once at 100 and kills the players each tick it finds at 0.
TEST_F(HudClock, CountsDownWarnsAt100AndRunsOut) {
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    auto* hud = global->get_node_as<GameHUD>(NodePath("GameHUD"));
    ASSERT_NE(hud, nullptr);
    auto* audio = h.tree().get_root()->get_node_as<AudioManager>(NodePath("AudioManager"));
    ASSERT_NE(audio, nullptr);
    auto* p = level->get_node_as<Player>(NodePath("Player"));
    ASSERT_NE(p, nullptr);
    global->can_time_tick = true;

    global->time = 101;
    hud->on_timeout();
    EXPECT_EQ(global->time, 100);
    EXPECT_EQ(audio->current_music_override, AudioManager::TIME_WARNING);
    hud->on_timeout();
    EXPECT_EQ(global->time, 99);

    global->time = 0;
    hud->on_timeout();
    EXPECT_EQ(global->time, 0);
    EXPECT_TRUE(p->is_dead);

    h.step(1);
    auto* label = hud->get_node_or_null(NodePath("%Time"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get("text").as_string(), " 000");
}

// A frozen clock (the level's end, a transition) never counts.
TEST_F(HudClock, StandsStillWhenTheClockMayNotTick) {
    ASSERT_NE(h.load_scene("Scenes/Levels/KTR1/World1/1-1"), nullptr);
    auto* hud = global->get_node_as<GameHUD>(NodePath("GameHUD"));
    ASSERT_NE(hud, nullptr);
    global->time = 250;
    global->can_time_tick = false;
    hud->on_timeout();
    EXPECT_EQ(global->time, 250);
}

// The pause panel stops the clock: it neither counts down nor calls time-up until the game runs.
TEST_F(HudClock, StopsWhileTheGameIsPaused) {
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    auto* p = level->get_node_as<Player>(NodePath("Player"));
    ASSERT_NE(p, nullptr);
    global->can_time_tick = true;
    global->can_pause = true;
    h.step(30);
    const int64_t before = global->time;
    Input::get().action_press("pause");
    h.step(1);
    Input::get().action_release("pause");
    ASSERT_TRUE(h.tree().is_paused());
    h.step(600);
    EXPECT_EQ(global->time, before);
    global->time = 0;
    h.step(120);
    EXPECT_FALSE(p->is_dead);
    global->time = before;
    global->get_node_as<Control>(NodePath("GameHUD/StoryPause"))->call("close");
    h.step(60);
    EXPECT_FALSE(h.tree().is_paused());
    EXPECT_LT(global->time, before);  // and it runs again
}

}  // namespace
}  // namespace kestrin::test
