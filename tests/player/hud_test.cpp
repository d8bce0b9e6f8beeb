/*
 * Checks the numbers and pictures the HUD shows against the game state behind them. A test writes
 * that state straight into the global object or into static members of DiscoLevel,
 * ChallengeModeHandler and CharacterSelect, runs a frame so the HUD picks it up, then reads
 * labels, sprite frames and visibility back by node path. The clock tests instead call the HUD's
 * timer handler directly, or let frames pass when the pause itself is under test. Static state
 * outlives a test, so the larger fixture puts shared values back when it tears down.
 */
#include "core/audio_manager.h"
#include "core/settings.h"
#include "core/settings_appliers.h"
#include "engine/render/animation_player.h"
#include "engine/render/png_writer.h"
#include "engine/render/sprite2d.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "entities/block.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/character_select.h"
#include "level/disco_level.h"
#include "level/game_hud.h"
#include "player_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

TEST(GameHudText, ClassicFieldsArePaddedAndWorldsPastNineAreLetters) {
    struct Case {
        std::string got, want;
    };
    // Score pads to six digits but is not cut when longer, and a negative coin count shows as 00.
    // Worlds from 10 on count up from A, so 13 is the fourth letter, D; world 0 leaves a blank.
    // The time takes three digits after a space, and a second argument of 0 replaces them with
    // dashes.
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
    // Without this flag on_timeout leaves the time alone, as the next test shows.
    global->can_time_tick = true;

    // Starting one above the limit shows that the same tick both counts and warns: 101 becomes 100
    // and the warning music is already set.
    global->time = 101;
    hud->on_timeout();
    EXPECT_EQ(global->time, 100);
    EXPECT_EQ(audio->current_music_override, AudioManager::TIME_WARNING);
    hud->on_timeout();
    EXPECT_EQ(global->time, 99);

    // A tick that finds 0 must not go on to -1; it kills the player and leaves the time as it is.
    global->time = 0;
    hud->on_timeout();
    EXPECT_EQ(global->time, 0);
    EXPECT_TRUE(p->is_dead);

    // The label is read after a frame has run, not straight after the tick.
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
    // 250 is far from both 100 and 0, so neither the warning nor time-up can play a part here.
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
    // Read after the first 30 frames, so it holds whatever the level load and the running clock
    // have made of the time.
    const int64_t before = global->time;
    Input::get().action_press("pause");
    h.step(1);
    Input::get().action_release("pause");
    // Fatal, because the checks that follow prove nothing if the panel did not open.
    ASSERT_TRUE(h.tree().is_paused());
    h.step(600);
    EXPECT_EQ(global->time, before);
    // One tick at 0 would kill the player, so surviving 120 frames shows that the paused clock
    // does not tick at all, not just that it does not count.
    global->time = 0;
    h.step(120);
    EXPECT_FALSE(p->is_dead);
    // Put back before the panel closes; with 0 left, the first tick after resuming would be
    // time-up.
    global->time = before;
    global->get_node_as<Control>(NodePath("GameHUD/StoryPause"))->call("close");
    h.step(60);
    EXPECT_FALSE(h.tree().is_paused());
    EXPECT_LT(global->time, before);  // and it runs again
}

// The HUD of the packaged Global scene over the packaged 1-1.
class HudParts : public PlayerWorld {
public:
    void SetUp() override {
        PlayerWorld::SetUp();
        level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
        ASSERT_NE(level, nullptr);
        hud = global->get_node_as<GameHUD>(NodePath("GameHUD"));
        ASSERT_NE(hud, nullptr);
        // World and level count from 1 here while the challenge tables count from 0, so 1-1 is
        // entry [0][0] in the tests below.
        global->current_campaign = "KTR1";
        global->world_num = 1;
        global->level_num = 1;
    }
    void TearDown() override {
        CharacterSelect::characters = CharacterSelect::BUILT_IN();
        CharacterSelect::character_names = CharacterSelect::BUILT_IN_NAMES();
        // Keeps the first four icons and cuts what follows, where a custom character's index
        // starts.
        GameHUD::character_icons.resize(4);
        global->current_game_mode = Global::NONE;
        DiscoLevel::in_disco_level = false;
        ChallengeModeHandler::current_run_red_coins_collected = 0;
        ChallengeModeHandler::red_coins_collected = {};
        ChallengeModeHandler::top_challenge_scores = {};
        // Comes last, since the lines above still write to the global object.
        PlayerWorld::TearDown();
    }
    Sprite2D* sprite(const std::string& path) { return dynamic_cast<Sprite2D*>(hud->get_node_or_null(NodePath(path))); }
    int frame(const std::string& path) {
        Sprite2D* s = sprite(path);
        // -1 is no frame a test expects, so a missing sprite fails the comparison instead of
        // crashing.
        return s ? s->get_frame() : -1;
    }
    bool shown(const std::string& path) {
        auto* n = dynamic_cast<CanvasItem*>(hud->get_node_or_null(NodePath(path)));
        // A missing node counts as hidden, so only a true result shows that the path exists.
        return n && n->is_visible();
    }
    std::string text(const char* unique) { return hud->get_node_or_null(NodePath(std::string("%") + unique))->get("text").as_string(); }
    AnimationPlayer* radar(const char* unique) {
        Node* r = hud->get_node_or_null(NodePath(std::string("%") + unique));
        return r ? r->get_node_as<AnimationPlayer>(NodePath("AnimationPlayer")) : nullptr;
    }
    Node* level = nullptr;
    GameHUD* hud = nullptr;
};

// Coins of this attempt are full, coins of an earlier one faint, in both layouts and their
// shadows; the medal is full once the target is reached, faint once the tallied time would reach
// it; the egg shows the level's picture. Past world 8 the row keeps what it showed.
TEST_F(HudParts, ChallengeRowShowsThisAttemptEarlierOnesMedalAndEgg) {
    global->current_game_mode = Global::CHALLENGE;
    // Bit 0 is coin 1, up to bit 4 for coin 5, and bit 5 is the egg.
    ChallengeModeHandler::red_coins_collected[0][0] = 0b000110;    // coins 2 and 3 saved
    ChallengeModeHandler::current_run_red_coins_collected = 0b100011;  // coins 1, 2 and the egg now
    global->score = 20000;
    global->time = 300;  // 20000 + 300 x 50 reaches 1-1's 32000 only when tallied
    h.step(1);
    EXPECT_TRUE(shown("Main/RedCoins"));
    EXPECT_FALSE(shown("Main/CoinCount"));
    EXPECT_FALSE(shown("ModernHUD/TopLeft/CoinCount"));
    for (const char* row : {"Main/RedCoins/", "ModernHUD/TopLeft/RedCoins/"}) {
        SCOPED_TRACE(row);
        const std::string r = row;
        // Coin 2 is in both sets and shows full without its faint copy, so the current attempt
        // wins. Coin 3 is saved only: its sprite stays at frame 0 and the faint copy appears.
        const int full[] = {1, 1, 0, 0, 0};
        const bool faint[] = {false, false, true, false, false};
        for (int i = 0; i < 5; ++i) {
            const std::string coin = r + "Coin" + std::to_string(i + 1);
            EXPECT_EQ(frame(coin), full[i]) << coin;
            EXPECT_EQ(frame(coin + "/Shadow"), full[i]) << coin;
            EXPECT_EQ(shown(coin + "Transparent"), faint[i]) << coin;
            EXPECT_EQ(sprite(coin + "Transparent/Shadow")->is_visible(), faint[i]) << coin;
        }
        // 20000 alone is short of 32000, but 20000 + 15000 = 35000 is enough, so the medal stays
        // empty and its faint copy shows.
        EXPECT_EQ(frame(r + "ScoreMedal"), 0);
        EXPECT_TRUE(shown(r + "ScoreMedalTransparent"));
        EXPECT_EQ(frame(r + "ScoreMedalTransparent"), 1);
        EXPECT_EQ(frame(r + "TalvoEgg"), 1);
    }
    global->score = 32000;
    global->level_num = 3;
    h.step(1);
    EXPECT_EQ(frame("Main/RedCoins/ScoreMedal"), 1);
    EXPECT_FALSE(shown("Main/RedCoins/ScoreMedalTransparent"));
    EXPECT_EQ(frame("Main/RedCoins/TalvoEgg"), 3);
    global->world_num = 9;
    // Clearing the coins gives the check its force: a refreshed row would drop Coin1 to frame 0,
    // so frame 1 means the row was left alone.
    ChallengeModeHandler::current_run_red_coins_collected = 0;
    h.step(1);
    EXPECT_EQ(frame("Main/RedCoins/Coin1"), 1);
    EXPECT_EQ(frame("Main/RedCoins/TalvoEgg"), 3);
}

// The radar flashes at 250 / distance below 512 px from the egg's block, stays on when an earlier
// attempt found the egg, and rests once this attempt has it.
TEST_F(HudParts, EggRadarFlashesFasterNearTheEggsBlock) {
    global->current_game_mode = Global::CHALLENGE;
    auto* p = level->get_node_as<Player>(NodePath("Player"));
    ASSERT_NE(p, nullptr);
    auto block_scene = PackedScene::load("Scenes/Prefabs/Entities/Blocks/QuestionBlock");
    ASSERT_TRUE(block_scene);
    // release() gives up the test's ownership as the block joins the level, so the test must not
    // delete it.
    auto* block = dynamic_cast<Block*>(level->add_child(block_scene->instantiate().release()));
    ASSERT_NE(block, nullptr);
    block->set_item(PackedScene::load(GameHUD::TALVO_EGG_SCENE));
    struct Case {
        double distance;
        bool saved;
        const char* anim;
        double speed;
    };
    // 250 / 250 gives speed 1 and 250 / 125 gives 2. At 600 px the block is out of range and the
    // saved egg alone decides the animation; a speed of 0 means the speed is not compared.
    const Case cases[] = {{250, false, "Flash", 1}, {125, false, "Flash", 2}, {600, false, "", 0}, {600, true, "AlwaysOn", 0}};
    for (const Case& c : cases) {
        ChallengeModeHandler::red_coins_collected[0][0] = c.saved ? 0b100000 : 0;
        // Straight above the player, so the offset is the whole distance. It is set anew from the
        // player's current position for each case; a 5 px drift at 250 would give 250 / 245 =
        // 1.02, within the tolerance.
        block->set_global_position(p->get_global_position() + Vector2(0, -c.distance));
        h.step(1);
        for (const char* name : {"Radar", "ModernRadar"}) {
            AnimationPlayer* ap = radar(name);
            ASSERT_NE(ap, nullptr);
            const std::string want = c.anim[0] ? c.anim : "RESET";
            // Compares the assigned name, not whether it plays: RESET stays assigned after it has
            // stopped, as the end of this test checks.
            EXPECT_EQ(ap->get_assigned_animation(), want) << name << " at " << c.distance;
            if (c.speed > 0) {
                EXPECT_NEAR(ap->get_playing_speed(), c.speed, 0.05) << name << " at " << c.distance;
            }
        }
        EXPECT_EQ(frame("%Radar"), 1);
    }
    // At 100 px the radar would flash at 2.5, and the last case left the egg saved, so resting
    // here shows that the egg in hand overrides both Flash and AlwaysOn.
    block->set_global_position(p->get_global_position() + Vector2(0, -100));
    ChallengeModeHandler::current_run_red_coins_collected = 0b100000;
    h.step(1);
    EXPECT_EQ(radar("Radar")->get_assigned_animation(), "RESET");
    EXPECT_FALSE(radar("Radar")->is_playing());
    EXPECT_FALSE(sprite("%Radar")->is_visible());
}

// In the fourth campaign the combo, the meter (purple until a combo runs out) and the live rank's
// medal show under the top line.
TEST_F(HudParts, ComboPartFollowsTheScoringState) {
    h.step(1);
    EXPECT_FALSE(shown("%Combo"));
    DiscoLevel::in_disco_level = true;
    DiscoLevel::combo_amount = 3;
    DiscoLevel::combo_meter = 40;
    DiscoLevel::combo_breaks = 0;
    DiscoLevel::current_rank = "A";
    h.step(1);
    EXPECT_TRUE(shown("%Combo"));
    EXPECT_EQ(text("ComboAmount"), "Combo*3");
    auto* meter = dynamic_cast<ProgressBar*>(hud->get_node_or_null(NodePath("%ComboMeter")));
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->get_value(), 40);
    // The colour follows combo_breaks and not the rank: it is P's colour while the rank is A, and
    // turns white below when the rank is P.
    EXPECT_EQ(meter->get_theme_color("fill_color", Color(0, 0, 0, 0)), GameHUD::RANK_COLOURS().at("P"));
    EXPECT_EQ(frame("%MedalIcon"), 5);
    DiscoLevel::combo_breaks = 1;
    DiscoLevel::current_rank = "P";
    h.step(1);
    EXPECT_EQ(meter->get_theme_color("fill_color", Color(0, 0, 0, 0)), Color(1, 1, 1, 1));
    EXPECT_EQ(frame("%MedalIcon"), 7);
}

// The life icon and name follow player 0's character, a custom one with its own picture; hidden
// in a race. Centred, both layouts keep the narrow picture's width in the middle.
TEST_F(HudParts, LifeIconNameAndPlacement) {
    ASSERT_TRUE(fs::write_user_file("custom_characters/Wisp/CharacterInfo.json", R"({"name": "WISP"})"));
    ASSERT_TRUE(fs::write_user_file("custom_characters/Wisp/LifeIcon.json",
                                    R"({"variations": {"default": {"source": "Head.png"}}})"));
    // 12 px wide against the built-in icon's 16, so the width tells which picture is shown.
    ASSERT_TRUE(write_png_file(Image(12, 6, 0xff0000ff), fs::user_path("custom_characters/Wisp/Head.png")));
    global->set_player_characters({1, 0, 0, 0});
    h.step(1);
    EXPECT_EQ(text("CharacterName"), "YARREL");
    Sprite2D* icon = sprite("%CharacterIcon");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->get_texture(), nullptr);
    EXPECT_EQ(icon->get_texture()->get_width(), 16);
    // The carousel lists the custom folders as it opens.
    CharacterSelect carousel;
    // Must run before index 4 is used: the built-in characters take 0 to 3, and this listing adds
    // the custom one after them.
    carousel.get_custom_characters();
    global->set_player_characters({4, 0, 0, 0});
    h.step(1);
    EXPECT_EQ(text("CharacterName"), "WISP");
    ASSERT_NE(icon->get_texture(), nullptr);
    EXPECT_EQ(icon->get_texture()->get_width(), 12);
    EXPECT_EQ(sprite("%CharacterIcon/Shadow")->get_texture(), icon->get_texture());
    global->current_game_mode = Global::WISPEL_RACE;
    h.step(1);
    EXPECT_FALSE(icon->is_visible());

    auto* main = dynamic_cast<Control*>(hud->get_node_or_null(NodePath("Main")));
    ASSERT_NE(main, nullptr);
    // Taken in the full-width layout, as the base for the checks of both layouts.
    const double full_left = main->get_offset(Side::LEFT), full_right = main->get_offset(Side::RIGHT);
    Settings::get()->set_setting("video", "hud_size", int64_t(1));
    h.step(1);
    EXPECT_EQ(main->get_anchor(Side::LEFT), 0.5);
    // Offsets now count from the middle: a left offset of 8 would become 8 - 128 = -120.
    EXPECT_EQ(main->get_offset(Side::LEFT), full_left - 128);
    EXPECT_EQ(main->get_offset(Side::RIGHT), full_right + 128);
    Settings::get()->set_setting("video", "hud_size", int64_t(0));
    h.step(1);
    EXPECT_EQ(main->get_anchor(Side::RIGHT), 1.0);
    // Back at exactly the first value, so switching layouts does not pile up shifts.
    EXPECT_EQ(main->get_offset(Side::LEFT), full_left);
}

// The HUD's texts carry shadows, gone the moment the setting turns them off.
TEST_F(HudParts, TextShadowsFollowTheSetting) {
    h.step(1);
    auto* score = dynamic_cast<Label*>(hud->get_node_or_null(NodePath("%Score")));
    auto* combo = dynamic_cast<Label*>(hud->get_node_or_null(NodePath("%ComboAmount")));
    ASSERT_TRUE(score && combo);
    EXPECT_EQ(score->get_font_shadow_color(), Color(0, 0, 0, 1));
    EXPECT_EQ(combo->get_font_shadow_color(), Color(0, 0, 0, 1));
    VisualsSetter visuals;
    // No frame runs between this call and the checks, so the labels must change within the call
    // itself.
    visuals.text_shadows_changed(0);
    // Only the alpha matters for a hidden shadow, so the other channels are left unchecked.
    EXPECT_EQ(score->get_font_shadow_color().a, 0);
    EXPECT_EQ(combo->get_font_shadow_color().a, 0);
    visuals.text_shadows_changed(1);
    EXPECT_EQ(score->get_font_shadow_color(), Color(0, 0, 0, 1));
}

}  // namespace
}  // namespace kestrin::test
