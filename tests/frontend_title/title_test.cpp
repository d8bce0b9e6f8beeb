#include "engine/audio/audio_stream_player.h"
#include "engine/ui/label.h"
#include "frontend/character_select.h"
#include "frontend/settings_menu.h"
#include "level/game_hud.h"
#include "level/level_transition.h"
#include "title_fixture.h"

using namespace eng;

namespace kestrin::test {

namespace {

using Title = TitleWorld;

// The title takes over the run as it enters: saves are written from now on, the mode is none,
// the campaign is the stored one; leaving clears the title flag.
TEST_F(Title, EnteringTakesOverTheRunAndANewGameStartsTheFirstLevel) {
    global->debugged_in = true;
    global->current_game_mode = Global::MARATHON;
    write_save("KTR1", {{"World", 3}, {"Level", 2}, {"Score", 0}});
    open_title();
    EXPECT_TRUE(global->in_title_screen);
    EXPECT_FALSE(global->debugged_in);
    EXPECT_EQ(global->current_game_mode, Global::NONE);
    EXPECT_EQ(global->current_room, Global::TITLE_SCREEN);
    EXPECT_EQ(global->current_level.get(), nullptr);
    EXPECT_EQ(global->world_num, 3);  // the save's world themes the view
    EXPECT_EQ(global->get_level_theme(), "Snow");
    EXPECT_FALSE(global->can_time_tick);

    // The cursor follows the active list's selected label.
    auto* cursor = title->get_node_as<Control>(NodePath("Cursor"));
    auto* play = list("Options1")->option_at(0);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(cursor->get_global_position(), play->get_global_position() + Vector2(-8, 4));

    tap("ui_accept");  // PLAY
    h.step();
    tap("ui_accept");  // the campaign carousel stands on the save's campaign
    EXPECT_FALSE(list("Options1")->is_visible());
    EXPECT_TRUE(list("Options2")->is_visible());
    tap("ui_accept");  // STORY MODE
    TitleScreenOptions* story = list("StoryMode/StoryOptions");
    EXPECT_TRUE(story->is_visible());
    EXPECT_EQ(story->selected_index, 1);  // a save that has gone somewhere: continue
    EXPECT_EQ(title->get_node_as<Label>(NodePath("StoryMode/StoryOptions/HighScore"))->get_text(), "TOP- 000000");
    tap("ui_up");
    tap("ui_accept");  // NEW GAME, then the second character
    auto* picker = title->get_node_as<CharacterSelect>(NodePath("StoryMode/NewUnbeatenGame/NoBeatenCharSelect"));
    ASSERT_TRUE(picker->is_visible());
    h.step();
    tap("ui_right");
    EXPECT_EQ(picker->get_node_as<Label>(NodePath("CharacterName"))->get_text(), "YARREL");
    tap("ui_accept");  // fresh stats from 1-1
    EXPECT_EQ(global->get_player_characters()[0], 1);
    EXPECT_TRUE(reach_screen("1-1"));
    EXPECT_TRUE(saw_card);
    EXPECT_EQ(global->current_game_mode, Global::CAMPAIGN);
    EXPECT_EQ(global->world_num, 1);
    EXPECT_EQ(global->level_num, 1);
    EXPECT_EQ(global->lives, 3);
    EXPECT_FALSE(global->in_title_screen);
}

// Choices that lead to screens or levels the game does not hold yet are reported by name and
// leave the player on the title with the list taking input again.
TEST_F(Title, MissingScenesAndLevelsAreReportedAndTheMenuStays) {
    // The third campaign's levels are not written yet.
    write_save("KTRQ", {{"World", 5}, {"Level", 3}, {"Score", 1200}});
    open_title();
    global->current_campaign = "KTRQ";
    title->campaign_selected();
    h.step(2);
    title->open_story_options();
    h.step(2);
    TitleScreenOptions* story = list("StoryMode/StoryOptions");
    EXPECT_EQ(story->selected_index, 1);
    tap("ui_accept");  // CONTINUE at 5-3, which is not packaged
    h.step();
    tap("ui_accept");  // the stored character
    h.step(60);
    EXPECT_EQ(screen(), "TitleScreen");
    EXPECT_TRUE(shown("Scenes/Levels/KTRQ/World5/5-3")) << "the missing level is named";
    EXPECT_EQ(global->current_game_mode, Global::NONE);
    EXPECT_TRUE(story->active);
    EXPECT_EQ(title->active_options.get(), story);

    struct Case {
        const char* op;
        const char* message;
    };
    // A build without the challenge's world picker: the choice is reported, not stepped over.
    if (eng::Node* picker = title->get_node_or_null(eng::NodePath("ChallengeHunt/WorldSelect"))) {
        auto gone = picker->get_parent()->remove_child(picker);
    }
    // (The race menu exists now; tests/frontend_modes checks that the title reaches it.)
    for (const Case c : {Case{"challenge_hunt_selected", "that choice"}}) {
        SCOPED_TRACE(c.op);
        story->active = false;  // as when the option was chosen
        title->call(c.op);
        h.step(30);
        EXPECT_EQ(screen(), "TitleScreen");
        EXPECT_TRUE(story->active);
        EXPECT_TRUE(shown(c.message));
        EXPECT_EQ(global->current_game_mode, Global::NONE);
    }
}

// A save at a world the campaign lacks is clamped when the title is ready and again when a
// list opens.
TEST_F(Title, WorldsBeyondTheCampaignAreClamped) {
    write_save("KTR1", {{"World", 13}, {"Level", 2}});
    open_title();
    EXPECT_EQ(global->world_num, 8);
    EXPECT_EQ(global->get_level_theme(), Level::WORLD_THEMES("KTR1", 8));
    global->world_num = 11;
    list("Options1")->open();
    EXPECT_EQ(global->world_num, 8);
}

// The same campaign keeps the run as it stands; another campaign loads its own save and the
// fourth campaign gets the stripped menu.
TEST_F(Title, CampaignChoiceReloadsOnlyAnotherCampaign) {
    write_save("KTRNOX", {{"World", 2}, {"Score", 4000}});
    open_title();
    global->score = 777;
    title->campaign_selected();
    h.step(2);
    EXPECT_EQ(global->score, 777);
    EXPECT_TRUE(list("Options2")->is_visible());

    list("Options2")->close();
    global->current_campaign = "KTRNOX";
    title->campaign_selected();
    h.step(2);
    EXPECT_EQ(global->score, 4000);
    EXPECT_EQ(global->world_num, 2);
    EXPECT_EQ(title->last_campaign, "KTRNOX");
    EXPECT_EQ(global->get_theme_time(), "Night");
    EXPECT_TRUE(list("Options2Stripped")->is_visible());
    EXPECT_FALSE(list("Options2")->is_visible());
    // Back from its story options returns to the stripped menu.
    tap("ui_accept");
    EXPECT_FALSE(list("Options2Stripped")->is_visible());
    tap("ui_back");
    h.step();
    EXPECT_TRUE(list("Options2Stripped")->active);
    EXPECT_FALSE(list("Options2")->is_visible());
}

// The cursor keeps to the visible options; back leaves only a list that may be left.
TEST_F(Title, CursorKeepsToVisibleOptions) {
    open_title();
    TitleScreenOptions* more = list("ExtraOptions");
    struct Case {
        int hidden;  // options hidden from the end
        int downs;
        int want;
    };
    for (const Case c : {Case{0, 1, 1}, Case{0, 5, 2}, Case{2, 1, 0}, Case{1, 3, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.hidden << " hidden, " << c.downs << " downs");
        for (int i = 0; i < 3; ++i) more->option_at(i)->set_visible(i < 3 - c.hidden);
        list("Options1")->close();
        more->selected_index = 0;
        more->open();
        h.step();
        for (int i = 0; i < c.downs; ++i) tap("ui_down");
        EXPECT_EQ(more->selected_index, c.want);
        more->close();
    }
    TitleScreenOptions* first = list("Options1");
    first->open();
    h.step();
    tap("ui_back");
    EXPECT_TRUE(first->is_visible());
    EXPECT_TRUE(first->active);
    bool closed = false;
    more->closed.connect([&] { closed = true; });
    more->open();
    h.step();
    tap("ui_back");
    EXPECT_TRUE(closed);
    EXPECT_FALSE(more->is_visible());
}

// An achievement unlocked since the last announcement holds the menu music back for a while,
// and is announced only once.
TEST_F(Title, NewAchievementIsAnnouncedOnceAndHoldsTheMusic) {
    global->achievements[Global::KTR1_CLEAR] = '1';
    open_title();
    EXPECT_TRUE(title->has_achievements_to_unlock);
    EXPECT_EQ(AchievementMenu::unlocked_achievements, global->achievements);
    auto* bgm = title->get_node_as<AudioStreamPlayer>(NodePath("BGM"));
    auto* stars = title->get_node_as<Control>(NodePath("AchievementStars"));
    EXPECT_TRUE(stars->is_visible());
    EXPECT_TRUE(stars->get_child(0)->get("visible").as_bool());
    EXPECT_FALSE(stars->get_child(1)->get("visible").as_bool());
    EXPECT_EQ(stars->get_position(), Vector2(96, 12));
    h.step(60);
    EXPECT_FALSE(bgm->is_playing());
    auto* popup = title->get_node_or_null(NodePath("AchievementUnlock"));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->get("visible").as_bool());
    // The music starts when the popup has had its say.
    for (int i = 0; i < 900 && !bgm->is_playing(); ++i) h.step();
    EXPECT_TRUE(bgm->is_playing());

    open_title();
    EXPECT_FALSE(title->has_achievements_to_unlock);
    h.step(2);
    EXPECT_TRUE(title->get_node_as<AudioStreamPlayer>(NodePath("BGM"))->is_playing());
}

// The settings screen holds the first list's input (and the cursor) until it is closed, and
// the HUD leaves the picture while it covers the title.
TEST_F(Title, SettingsScreenHoldsTheListUntilClosed) {
    open_title();
    auto* menu = title->get_node_as<SettingsMenu>(NodePath("SettingsMenu"));
    ASSERT_NE(menu, nullptr);
    GameHUD* hud = GameHUD::get();
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->is_visible());
    tap("ui_down");
    tap("ui_accept");  // SETTINGS
    EXPECT_TRUE(menu->is_visible());
    EXPECT_FALSE(hud->is_visible());
    TitleScreenOptions* first = list("Options1");
    h.step(5);
    EXPECT_FALSE(first->active);
    EXPECT_FALSE(title->get_node_as<Control>(NodePath("Cursor"))->is_visible());
    tap("ui_back");
    h.step(2);
    EXPECT_FALSE(menu->is_visible());
    EXPECT_TRUE(hud->is_visible());
    EXPECT_TRUE(first->active);
    EXPECT_TRUE(title->get_node_as<Control>(NodePath("Cursor"))->is_visible());
}

// Beating a campaign opens its next quest from the first level in the story options; beating
// the second campaign also opens its extra world under MORE.
TEST_F(Title, BeatenCampaignsOpenTheNextQuestAndTheSecondOneItsExtraWorld) {
    write_save("KTR1", {{"World", 4}, {"GameWin", false}});
    write_save("KTRVX", {{"World", 6}, {"Level", 3}, {"GameWin", true}});
    open_title();
    auto* next = title->get_node_as<CanvasItem>(NodePath("StoryMode/StoryOptions/List/NextQuest"));
    auto* extra = title->get_node_as<CanvasItem>(NodePath("MoreOptions/List/World9"));
    ASSERT_TRUE(next && extra);
    EXPECT_FALSE(next->is_visible());
    EXPECT_FALSE(extra->is_visible());

    global->current_campaign = "KTRVX";
    title->campaign_selected();
    h.step(2);
    EXPECT_TRUE(next->is_visible());
    EXPECT_TRUE(extra->is_visible());
    list("Options2")->close();
    auto* more = list("MoreOptions");
    more->open();
    h.step(2);
    tap("ui_down");
    tap("ui_down");
    tap("ui_accept");  // WORLD 9
    EXPECT_EQ(global->world_num, 9);
    EXPECT_EQ(global->level_num, 1);
    EXPECT_EQ(global->current_game_mode, Global::CAMPAIGN);
    EXPECT_TRUE(title->get_node_as<CanvasItem>(NodePath("ExtraWorldSelect"))->is_visible());
    title->get_node_or_null(NodePath("ExtraWorldSelect"))->call("close");
    h.step(2);

    auto* story = list("StoryMode/StoryOptions");
    story->open();
    h.step(2);
    tap("ui_down");
    tap("ui_down");
    tap("ui_accept");  // NEXT QUEST: from 1-1, through the quest choice
    EXPECT_EQ(global->world_num, 1);
    EXPECT_EQ(LevelTransition::level_to_transition_to, "Scenes/Levels/KTRVX/World1/1-1");
    EXPECT_TRUE(title->get_node_as<CanvasItem>(NodePath("StoryMode/QuestSelect"))->is_visible());
}

// On the first list, holding back for the quit dialog's whole animation quits the game; letting
// go before its end, or pressing back on a list that closes, never does.
TEST_F(Title, HoldingBackOnTheFirstListQuits) {
    open_title();
    auto* dialog = title->get_node_as<CanvasItem>(NodePath("QuitDialog"));
    ASSERT_NE(dialog, nullptr);
    auto hold = [&](int frames) {
        Input::get().action_press("ui_back");
        h.step(frames);
        Input::get().action_release("ui_back");
        h.step(2);
    };
    hold(30);
    EXPECT_FALSE(h.tree().is_quit_requested());
    EXPECT_FALSE(dialog->get("is_active").as_bool());
    tap("ui_accept");  // PLAY: the campaign carousel
    h.step();
    tap("ui_accept");  // its campaign: the second list, whose back closes it
    ASSERT_TRUE(list("Options2")->active);
    hold(120);
    EXPECT_FALSE(h.tree().is_quit_requested());
    EXPECT_TRUE(list("Options1")->active);
    hold(100);
    EXPECT_TRUE(h.tree().is_quit_requested());
}

}  // namespace
}  // namespace kestrin::test
