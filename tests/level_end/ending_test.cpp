/*
 * Checks the ending scene: which screen follows it, how remaining lives turn into points, and what
 * loading it does to the campaign's progress. The exit choice is a pure function checked by table.
 * The tally is started by hand on a bare node, while the last test loads the real scene and lets
 * it run until a press is accepted.
 */
#include "frontend/credits_level.h"
#include "engine/ui/label.h"
#include "level/vexholt_ending.h"
#include "level_end_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

// The credits need all of it at once: KTRVX, not seen before, world 8 and campaign mode. Changing
// any one of the last three gives the title screen, while KTRNOX goes to its results even when the
// ending was seen.
TEST(VexholtEndingExit, CreditsOnlyTheFirstTimeInCampaignPlay) {
    struct Case {
        const char* campaign;
        bool seen;
        int world, mode;
        VexholtEnding::Exit exit;
    } cases[] = {
        {"KTRVX", false, 8, Global::CAMPAIGN, VexholtEnding::CREDITS},
        {"KTRVX", true, 8, Global::CAMPAIGN, VexholtEnding::TITLE_SCREEN},
        {"KTRVX", false, 13, Global::CAMPAIGN, VexholtEnding::TITLE_SCREEN},
        {"KTRVX", false, 8, Global::MARATHON, VexholtEnding::TITLE_SCREEN},
        {"KTRNOX", true, 8, Global::CAMPAIGN, VexholtEnding::DISCO_RESULTS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VexholtEnding::ending_exit(c.campaign, c.seen, c.world, c.mode), c.exit)
            << c.campaign << " seen " << c.seen << " world " << c.world << " mode " << c.mode;
}

using Ending = FlowWorld;

// The first life pays at once and each later one half a second after the last, so four are paid by
// tick 91. The lives are only counted, not spent.
TEST_F(Ending, FourLivesGiveFourHundredThousandPointsInTwoSeconds) {
    global->score = 0;
    global->lives = 4;
    auto* ending = world->add_child(new VexholtEnding());
    ending->start_tally_score();
    EXPECT_EQ(global->score, 100000);
    tick(31);
    EXPECT_EQ(global->score, 200000);
    tick(60);
    EXPECT_EQ(global->score, 400000);
    tick(60);
    EXPECT_EQ(global->score, 400000);
    EXPECT_EQ(global->lives, 4);
}

TEST_F(Ending, EveryLifeCountsAlsoPastNinetyNine) {
    global->score = 0;
    global->lives = 120;
    auto* ending = world->add_child(new VexholtEnding());
    ending->start_tally_score();
    // The last of 120 lives is due after 119 * 30 = 3570 ticks, and 3630 leave a little room.
    tick(60 * 60 + 30);
    EXPECT_EQ(global->score, 120 * 100000);
}

TEST_F(Ending, TheSceneBeatsTheCampaignShowsTheSpudgesAndAPressGoesToTheCredits) {
    global->current_game_mode = Global::CAMPAIGN;
    global->game_beaten = false;
    // A single life keeps the tally to one step.
    global->lives = 1;
    Node* scene = h.load_scene("Scenes/Levels/VexholtEnding");
    auto* ending = dynamic_cast<VexholtEnding*>(scene);
    ASSERT_NE(ending, nullptr);
    // The ending notes whether the game was beaten before it marks it so; read afterwards, the
    // first showing would count as seen and skip the credits.
    EXPECT_FALSE(ending->seen);
    EXPECT_TRUE(global->game_beaten);
    EXPECT_FALSE(global->can_time_tick);
    EXPECT_EQ(global->current_campaign, "KTRVX");
    EXPECT_EQ(Level::next_world, 9);
    EXPECT_EQ(Level::next_level, 1);
    auto* hero = ending->get_node_as<Label>(NodePath("Text2/Hero"));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->get_text().find("{PLAYER}"), std::string::npos);
    int frames = 0;
    while (!ending->can_exit && frames < 60 * 12) tick(), ++frames;
    ASSERT_TRUE(ending->can_exit);
    for (Node* s : ending->get_node_or_null(NodePath("Spudges"))->get_children())
        EXPECT_TRUE(static_cast<CanvasItem*>(s)->is_visible()) << s->get_name();
    EXPECT_EQ(global->score % 100000, 0);
    EXPECT_GE(global->score, 100000);
    // Set to the opposite first, so that finding it false shows the press cleared it.
    CreditsLevel::go_to_title_screen = true;
    tap("jump_0");
    EXPECT_FALSE(CreditsLevel::go_to_title_screen);
    EXPECT_TRUE(run_until_screen("CreditsLevel", 120));
}

}  // namespace
}  // namespace kestrin::test
