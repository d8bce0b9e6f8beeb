/*
 * Checks what happens after a level is won at a castle: pure decision functions are run through
 * tables, and placed castles are run tick by tick. The tables cover how many fireworks go off and
 * where the exit leads. The placed castles start from the fixture's clock of 163, 3 lives and no
 * points, so each expected score can be worked out by hand. A touch on the pole starts the slide,
 * then come the tally, the fireworks and the exit, and waits are counted at 60 ticks to the
 * second.
 */
#include "assets/resource_setter_new.h"
#include "core/settings.h"
#include "engine/io/files.h"
#include "engine/render/png_writer.h"
#include "engine/render/sprite2d.h"
#include "level/end_castle.h"
#include "level_end_fixture.h"
#include "player/state_machine.h"

using namespace eng;

namespace kestrin::test {
namespace {

// Outside KTRVX the clock's last digit decides: 1, 3 and 6 give that many fireworks, so 296 gives
// 6 and 162 none. The KTRVX rows fit another rule: the last digits of coins and clock must match,
// an even digit gives 6 and an odd one 3, and the bonus also needs two equal coin digits. So 22
// coins at 252 give 6 with the bonus, 12 at 132 give 6 without it, and 21 at 163 give none.
TEST(CastleFireworks, ByTheClockAndInTheSecondCampaignByTheCoins) {
    struct Case {
        const char* campaign;
        int64_t coins, time;
        int count;
        bool bonus;
    } cases[] = {
        {"KTR1", 0, 163, 3, false},  {"KTR1", 0, 160, 0, false},  {"KTR1", 5, 161, 1, false},
        {"KTRQ", 0, 296, 6, false},  {"KTR1", 0, 162, 0, false},  {"KTRVX", 22, 252, 6, true},
        {"KTRVX", 12, 132, 6, false}, {"KTRVX", 0, 300, 6, true}, {"KTRVX", 33, 93, 3, true},
        {"KTRVX", 7, 93, 0, false},  {"KTRVX", 21, 163, 0, false},
    };
    for (const auto& c : cases) {
        auto f = EndCastle::fireworks_for(c.campaign, c.coins, c.time);
        EXPECT_EQ(f.count, c.count) << c.campaign << " coins " << c.coins << " time " << c.time;
        EXPECT_EQ(f.bonus, c.bonus) << c.campaign << " coins " << c.coins << " time " << c.time;
    }
}

// The testing modes win over the campaign: KTRNOX leads to its disco results in campaign play, but
// to the marathon results in marathon practice and back to the editor from a test run.
TEST(CastleExit, WhereTheCastleLeadsByGameMode) {
    struct Case {
        int mode;
        const char* campaign;
        EndCastle::ExitAction action;
    } cases[] = {
        {Global::CAMPAIGN, "KTR1", EndCastle::NEXT_LEVEL},
        {Global::NONE, "KTRQ", EndCastle::NEXT_LEVEL},
        {Global::CHALLENGE, "KTR1", EndCastle::NEXT_LEVEL},  // the level sends it to its results
        {Global::WISPEL_RACE, "KTR1", EndCastle::NEXT_LEVEL},
        {Global::MARATHON, "KTR1", EndCastle::NEXT_LEVEL},
        {Global::MARATHON_PRACTICE, "KTRNOX", EndCastle::MARATHON_RESULTS},
        {Global::CUSTOM_LEVEL, "KTR1", EndCastle::CUSTOM_LEVEL_MENU},
        {Global::LEVEL_EDITOR, "KTRNOX", EndCastle::STOP_TESTING},
        {Global::CAMPAIGN, "KTRNOX", EndCastle::DISCO_RESULTS},
        {Global::DISCO, "KTRNOX", EndCastle::DISCO_RESULTS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndCastle::exit_action(c.mode, c.campaign), c.action) << "mode " << c.mode << " " << c.campaign;
}

using Castle = LevelEndWorld;

// Touch, tally, 3 fireworks for a clock ending in 3, then the next level's card; a second
// castle in the same level never leaves a second time.
TEST_F(Castle, TheWholeLevelEndLeadsToTheNextLevelOnce) {
    place_pole();
    EndCastle* castle = place_castle();
    // Both castles hear the same level end, so each runs its own fireworks and tries to leave.
    EndCastle* second = place_castle(CASTLE_X + 200);
    spawn({POLE_X - 64, 0});
    tick(2);
    int tallies = 0;
    global->score_tally_finished.connect([&tallies]() { ++tallies; });
    touch_at(-20.0);
    ASSERT_EQ(global->score, 100);
    auto* overlay = castle->get_node_as<CanvasItem>(NodePath("Overlay"));
    EXPECT_FALSE(overlay->is_visible());
    // 95 ticks are just past the 1.5 s slide, and the tally has not yet begun to drain the clock.
    tick(95);
    EXPECT_TRUE(overlay->is_visible());
    // The castle keeps its own copy of the clock, because the tally runs the shared one down to 0
    // before the fireworks are counted from its last digit.
    EXPECT_EQ(castle->time_save, 163);
    // The player walks into the castle and stays inside it.
    tick(60 * 4);
    EXPECT_GT(player->get_position().x, CASTLE_X - 8);
    EXPECT_LT(player->get_position().x, CASTLE_X + 40);
    // It posed at the door (the fixture's sprite set has the pose) and went behind the castle.
    EXPECT_FALSE(player->can_pose);
    EXPECT_FALSE(player->is_posing);
    EXPECT_EQ(player->z_index, -2);
    EXPECT_EQ(tallies, 1);
    // 100 for the touch and 163 * 50 = 8150 for the clock make 8250. The exact match also shows
    // that no firework has gone off yet.
    EXPECT_EQ(global->score, 100 + 163 * 50);
    const int64_t before = global->score;
    // The cap of 8 seconds ends the loop if neither castle leaves, and the check that exactly one
    // has left then fails.
    int frames = 0;
    while (!castle->has_left() && !second->has_left() && frames < 60 * 8) tick(), ++frames;
    // Each castle sets off its own three.
    EXPECT_EQ(global->score, before + 2 * 3 * EndCastle::FIREWORK_POINTS);
    EXPECT_TRUE(castle->has_left() != second->has_left());
    // Three more seconds give the other castle time to leave as well, if nothing held it back.
    tick(60 * 3);
    EXPECT_FALSE(castle->has_left() && second->has_left());
    EXPECT_EQ(LevelTransition::level_to_transition_to, "Scenes/Levels/KTR1/World1/1-2");
    EXPECT_EQ(global->level_num, 2);
}

// The castle draws its tiles, or the one picture of a pack whose description says so; the front
// overlay is only for the tiles.
TEST_F(Castle, APackMayDrawTheCastleAsOnePicture) {
    // The packaged look comes first, so the second pass also shows that a pack replaces a picture
    // already loaded.
    for (bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "pack" : "packaged");
        if (pack) {
            ASSERT_TRUE(fs::write_user_file("resource_packs/Keep/Sprites/LevelEnd/Castle.json",
                                            R"({"variations": {"default": {"source": "Keep.png"}},
                                                "properties": {"use_sprite": true}})"));
            // The width of 80 is what the texture check below looks for, to tell that the picture
            // came from the pack.
            ASSERT_TRUE(write_png_file(Image(80, 80, 0x808080ff), fs::user_path("resource_packs/Keep/Sprites/LevelEnd/Keep.png")));
            Settings::get()->set_setting("visuals", "resource_packs", Array{"Keep"});
            ResourceSetterNew::clear_cache(true);
        }
        EndCastle* castle = place_castle();
        tick(2);
        auto* visual = castle->get_node_as<CastleVisual>(NodePath("SmallCastleVisual"));
        ASSERT_NE(visual, nullptr);
        EXPECT_EQ(visual->use_sprite, pack);
        auto* sprite = visual->get_node_as<Sprite2D>(NodePath("Sprite"));
        EXPECT_EQ(sprite->is_visible(), pack);
        EXPECT_EQ(visual->get_node_as<CanvasItem>(NodePath("Tiles"))->is_visible(), !pack);
        // The level end turns the overlay's visibility on after the slide, so a pack's castle
        // hides it through its alpha, which showing it does not undo.
        EXPECT_EQ(castle->get_node_as<CanvasItem>(NodePath("Overlay"))->modulate.a, pack ? 0.0 : 1.0);
        if (pack) {
            ASSERT_NE(sprite->get_texture(), nullptr);
            EXPECT_EQ(sprite->get_texture()->get_width(), 80);
        }
        // The castle must be gone before the next pass places another at the same spot.
        castle->queue_free();
        tick();
    }
    // The settings and the resource cache outlive this test, so the pack is taken out of both for
    // the tests that follow.
    Settings::get()->set_setting("visuals", "resource_packs", Array{});
    ResourceSetterNew::clear_cache(true);
}

// A clock of 163 would otherwise earn three fireworks and 8150 points, so a score still at 100
// shows that both were skipped.
TEST_F(Castle, TheRaceShowsNoFireworksAndLeavesSooner) {
    global->current_game_mode = Global::WISPEL_RACE;
    place_pole();
    EndCastle* castle = place_castle();
    spawn({POLE_X - 64, 0});
    tick(2);
    touch_at(-20.0);
    // 1.5 s slide, 3.5 s music, 1 s wait, then the next frame rule (21 ticks at most).
    tick(int((1.5 + 3.5 + 1.0) * 60) - 10);
    EXPECT_FALSE(castle->has_left());
    // 350 + 40 = 390 ticks, past the latest exit at 360 + 21 = 381.
    tick(40);
    EXPECT_TRUE(castle->has_left());
    EXPECT_EQ(global->score, 100);
    EXPECT_EQ(global->time, 163);
}

// 22 coins at a clock of 152 match on an even last digit and have two equal digits: six fireworks
// and the bonus, which takes the lives from 3 to 4.
TEST_F(Castle, ASecondCampaignBonusGivesALifeOrPointsWithoutLives) {
    global->current_campaign = "KTRVX";
    global->set_coins(22);
    global->time = 152;
    EndCastle* castle = place_castle();
    spawn({CASTLE_X - 64, 0});
    tick(2);
    // Without a pole the level end is announced by hand, so no touch or clock points mix with
    // those of the fireworks.
    global->level_complete_begin.emit();
    tick(int((5.5 + 1.0 + 6 * 0.5) * 60) + 5);
    EXPECT_EQ(global->lives, 4);
    EXPECT_EQ(global->score, 6 * EndCastle::FIREWORK_POINTS);
    ASSERT_NE(castle, nullptr);
}

// Bare nodes stand in for the scene's children, which the visual finds by the names Tiles and
// Sprite. The picture is off by default, and update_visibility is called again after the flag
// changes.
TEST(CastleVisualTest, ExactlyOneOfTilesAndSpriteIsVisible) {
    CastleVisual v;
    auto* tiles = v.add_child(new Node2D());
    tiles->set_name("Tiles");
    auto* sprite = v.add_child(new Node2D());
    sprite->set_name("Sprite");
    v.update_visibility();
    EXPECT_TRUE(tiles->is_visible());
    EXPECT_FALSE(sprite->is_visible());
    v.use_sprite = true;
    v.update_visibility();
    EXPECT_FALSE(tiles->is_visible());
    EXPECT_TRUE(sprite->is_visible());
}

}  // namespace
}  // namespace kestrin::test
