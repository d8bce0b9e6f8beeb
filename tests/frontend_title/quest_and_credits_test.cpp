#include "frontend/credits_level.h"
#include "frontend/quest_select.h"
#include "level/level_transition.h"
#include "title_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

using Quest = TitleWorld;

// Back restores the quest the panel opened with, whatever button had the focus; confirm makes
// the focused quest the run's quest.
TEST_F(Quest, BackRestoresTheQuestAndConfirmTakesTheFocusedOne) {
    open_title();
    auto* quest = title->get_node_as<QuestSelect>(NodePath("QuestSelect"));
    ASSERT_NE(quest, nullptr);
    list("Options1")->close();
    int picked = 0, cancelled = 0;
    quest->selected.connect([&] { ++picked; });
    quest->cancelled.connect([&] { ++cancelled; });

    global->second_quest = false;
    quest->open();
    h.step(2);
    ASSERT_TRUE(quest->active);
    quest->set_index(true);  // the focus moved to the second quest
    tap("ui_back");
    EXPECT_FALSE(global->second_quest);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(quest->is_visible());

    quest->open();
    h.step(2);
    EXPECT_EQ(quest->selected_index, 0);
    quest->set_index(true);
    tap("ui_accept");
    EXPECT_TRUE(global->second_quest);
    EXPECT_EQ(picked, 1);
    EXPECT_FALSE(quest->is_visible());

    // Reopened on the second quest, the second quest's button has the focus.
    quest->open();
    h.step(2);
    EXPECT_TRUE(quest->get_node_as<Control>(NodePath("Buttons/SecondQuest"))->has_focus());
    tap("ui_back");
    EXPECT_TRUE(global->second_quest);
}

// A beaten campaign asks for the quest before the story options; cancelling it returns to the
// campaign's menu without opening them.
TEST_F(Quest, BeatenCampaignAsksForTheQuestFirst) {
    write_save("KTR1", {{"GameWin", true}, {"World", 2}});
    open_title();
    title->campaign_selected();
    h.step(2);
    tap("ui_accept");  // STORY MODE
    auto* quest = title->get_node_as<QuestSelect>(NodePath("QuestSelect"));
    TitleScreenOptions* story = list("StoryMode/StoryOptions");
    EXPECT_TRUE(quest->is_visible());
    EXPECT_FALSE(story->is_visible());
    h.step(2);
    tap("ui_back");
    h.step(2);
    EXPECT_FALSE(story->is_visible());
    EXPECT_TRUE(list("Options2")->active);

    tap("ui_accept");  // STORY MODE again, then the second quest
    h.step(2);
    quest->set_index(true);
    tap("ui_accept");
    EXPECT_TRUE(global->second_quest);
    EXPECT_TRUE(story->is_visible());
    EXPECT_FALSE(list("Options2")->is_visible());
}

// A new game in a beaten campaign goes quest, then character, then 1-1 with fresh stats.
TEST_F(Quest, NewGameInABeatenCampaignChainsQuestAndCharacter) {
    write_save("KTR1", {{"GameWin", true}, {"World", 6}, {"Level", 2}, {"Score", 9000}, {"Lives", 7}});
    open_title();
    title->campaign_selected();
    h.step(2);
    tap("ui_accept");  // STORY MODE: the quest first
    h.step(2);
    tap("ui_accept");  // first quest
    TitleScreenOptions* story = list("StoryMode/StoryOptions");
    ASSERT_TRUE(story->is_visible());
    h.step();
    story->selected_index = 0;
    tap("ui_accept");  // NEW GAME: the quest again, for this run
    auto* quest = title->get_node_as<QuestSelect>(NodePath("StoryMode/QuestSelect"));
    ASSERT_TRUE(quest->is_visible());
    h.step(2);
    quest->set_index(true);
    tap("ui_accept");
    auto* picker = title->get_node_or_null(NodePath("StoryMode/NoBeatenCharSelect"));
    ASSERT_TRUE(picker->get("visible").as_bool());
    h.step();
    tap("ui_accept");
    EXPECT_TRUE(reach_screen("1-1"));
    EXPECT_TRUE(saw_card);
    EXPECT_TRUE(global->second_quest);
    EXPECT_EQ(global->score, 0);
    EXPECT_EQ(global->lives, 3);
    EXPECT_EQ(global->current_game_mode, Global::CAMPAIGN);
}

class Credits : public TitleWorld {
protected:
    CreditsLevel* credits = nullptr;
    Node* line(int i) { return credits->get_node_or_null(NodePath("Labels/Line" + std::to_string(i))); }
    void open_credits() {
        if (Node* old = h.tree().get_current_scene()) {
            old->queue_free();
            h.step();
        }
        credits = dynamic_cast<CreditsLevel*>(h.load_scene("Scenes/Levels/Credits"));
        ASSERT_NE(credits, nullptr);
    }
    void TearDown() override {
        CreditsLevel::go_to_title_screen = true;
        TitleWorld::TearDown();
    }
};

// Each label stays for its own time (4 s without one) and 0.5 s pass before the next; the run
// state is left alone and the HUD is hidden while the credits run.
TEST_F(Credits, LabelsStayForTheirTimeInTurn) {
    global->world_num = 3;
    global->level_num = 2;
    open_credits();
    line(1)->set_meta("time", 2.5);
    h.step(1);
    EXPECT_EQ(global->world_num, 3);
    EXPECT_EQ(global->level_num, 2);
    EXPECT_FALSE(global->get_node_or_null(NodePath("GameHUD"))->get("visible").as_bool());
    EXPECT_FALSE(line(1)->get("visible").as_bool());
    // Frames counted from the load, 60 a second: the first label shows from 1 s to 3.5 s.
    int elapsed = 1;
    auto visible_at = [&](int frame, int label) {
        h.step(frame - elapsed);
        elapsed = frame;
        return line(label)->get("visible").as_bool();
    };
    EXPECT_TRUE(visible_at(62, 1));
    EXPECT_TRUE(visible_at(208, 1));
    EXPECT_FALSE(visible_at(212, 1));
    EXPECT_FALSE(visible_at(238, 2));
    EXPECT_TRUE(visible_at(242, 2));  // 4.0 s
    EXPECT_TRUE(visible_at(478, 2));  // until 8.0 s
    EXPECT_FALSE(visible_at(482, 2));
}

// One confirm only shows the hint; a second one while it shows skips to the title screen.
TEST_F(Credits, TwoConfirmsWithinTheHintSkip) {
    open_credits();
    h.step(70);
    auto* skip = credits->get_node_or_null(NodePath("Skip"));
    tap("ui_accept");
    EXPECT_TRUE(skip->get("visible").as_bool());
    h.step(125);  // the hint has gone again
    EXPECT_FALSE(skip->get("visible").as_bool());
    tap("ui_accept");
    h.step(30);
    EXPECT_EQ(screen(), "Credits");
    tap("ui_accept");
    h.step(120);
    EXPECT_EQ(screen(), "TitleScreen");
    EXPECT_TRUE(global->get_node_or_null(NodePath("GameHUD"))->get("visible").as_bool());
}

// After the second campaign's ending the credits hand over to world 9 as world 8-4 would.
TEST_F(Credits, AfterTheSecondCampaignTheyContinueAtWorldNine) {
    global->debugged_in = false;
    global->current_campaign = "KTRVX";
    global->current_game_mode = Global::CAMPAIGN;
    CreditsLevel::go_to_title_screen = false;
    open_credits();
    h.step(2);
    credits->exit();
    EXPECT_EQ(global->world_num, 9);
    EXPECT_EQ(global->level_num, 1);
    EXPECT_EQ(LevelTransition::level_to_transition_to, "Scenes/Levels/KTRVX/World9/9-1");
    std::string save = fs::read_file(fs::user_path("saves/KTRVX.sav")).value_or("");
    EXPECT_NE(save.find("\"World\": 9"), std::string::npos) << save;
}

}  // namespace
}  // namespace kestrin::test
