/*
 * Steps a small simulated world and reads back where the camera handler puts the view, and what
 * Level and ChallengeNodes write into shared state when they enter the tree. The camera tests
 * build a level, spawn the player, hold inputs or set positions, then compare the view's centre,
 * which is camera_position plus camera_offset, with the level's bounds. Much of the state is
 * static or global (the right limit, first_load, the resource cache, settings, the game mode) and
 * outlives a single node, so several tests put values back at their end. Fields that are read on
 * entry must be set before add_child.
 */
#include "core/settings.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/title_screen.h"
#include "level/level_transition.h"
#include "player_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

using Camera = PlayerWorld;

TEST_F(Camera, RightLimitMarkerStopsTheViewAtItsX) {
    make_level();
    cell_floor(150, 60);
    auto* limit = new CameraRightLimit();
    limit->set_position({3000, 0});
    world->add_child(limit);
    // The limit is a static of Player that the marker sets on entering the tree, so it already
    // holds before a player is spawned.
    EXPECT_EQ(Player::camera_right_limit, 3000);
    spawn({2700, 0});
    press("move_right");
    press("run");
    tick(200);
    CameraHandler* c = player->camera_handler();
    EXPECT_DOUBLE_EQ(c->camera_offset.x, 8.0);
    // The picture is 256 px wide, so its centre stops 128 px short of the marker: 2864 here plus
    // the look-ahead of 8 gives 2872, and 2872 + 128 = 3000.
    EXPECT_DOUBLE_EQ(c->camera_position.x, 3000.0 - 8.0 - 128.0);
    EXPECT_DOUBLE_EQ(player->camera()->get_global_position().x, 3000.0 - 128.0);
    // The right screen-edge wall keeps the player inside the view.
    EXPECT_LE(player->get_position().x, 3000.0);
    // A marker leaving the tree lifts the limit.
    limit->queue_free();
    // queue_free only marks the node; the tick lets it really leave the tree, which is what resets
    // the limit.
    tick();
    EXPECT_EQ(Player::camera_right_limit, 99999999);
}

TEST_F(Camera, LeftClampAndNoBackScroll) {
    make_level();
    cell_floor(-20, 80);
    spawn({-200, 0});
    tick();
    CameraHandler* c = player->camera_handler();
    // That is -136; with the look-ahead of 8 the centre is -128. The player at -200 is left of
    // that centre, so the clamp and not the player decides the position.
    EXPECT_DOUBLE_EQ(c->camera_position.x, -256.0 - 8.0 + 128.0);  // the view's left edge at -256
    press("move_right");
    tick(120);
    release("move_right");
    tick(30);
    // Taken after 30 ticks without input, so the player has had time to slow down and later
    // scrolling cannot be blamed on leftover speed to the right.
    double cam = c->camera_position.x;
    EXPECT_GT(cam, -136.0);
    EXPECT_DOUBLE_EQ(c->camera_offset.x, 8.0);  // look-ahead 8 while walking right
    press("move_left");
    tick(60);
    EXPECT_DOUBLE_EQ(c->camera_position.x, cam);  // walking left never scrolls back
    EXPECT_LT(player->get_position().x, cam);
    // Long enough to walk into the view's left edge, which is cam + 8 - 128; the check allows 1 px
    // of overlap with the wall.
    tick(200);
    // The left wall keeps the player in view.
    EXPECT_GE(player->get_position().x, cam + 8.0 - 128.0 - 1.0);
}

TEST_F(Camera, BackScrollFollowsLeftWhenTheLevelAllowsIt) {
    Level* l = make_level();
    // Set after make_level because entering the tree can itself write this field.
    l->can_backscroll = true;
    cell_floor(-20, 80);
    spawn({300, 0});
    tick();
    double start = player->camera_handler()->camera_position.x;
    press("move_left");
    press("run");
    tick(90);
    EXPECT_LT(player->camera_handler()->camera_position.x, start - 100.0);
    EXPECT_LT(player->camera_handler()->camera_offset.x, 8.0);  // the look-ahead turns left
}

TEST_F(Camera, VerticalClampWithCrossedBoundsPicksTheBottom) {
    Level* l = make_level();
    // The top bound for the centre is -100 + 120 = 20 and the bottom bound is 32 - 120 = -88, so
    // the minimum lies below the maximum on screen and one must win.
    l->vertical_height = -100;  // the level (132 px) is shorter than the 240 px picture
    spawn({0, -50});
    CameraHandler* c = player->camera_handler();
    c->camera_position.y = -500;
    // Called directly, without a tick, so that only the clamp acts on the -500 and no following of
    // the player mixes in.
    c->do_limits();
    EXPECT_DOUBLE_EQ(c->camera_position.y, 32.0 - 120.0);
    // Now the level is exactly 240 px tall, from -208 to 32, and both bounds give the same centre,
    // -88.
    l->vertical_height = -208;
    c->camera_position.y = -500;
    c->do_limits();
    EXPECT_DOUBLE_EQ(c->camera_position.y, -208.0 + 120.0);
}

// ---------------------------------------------------------------------------------------------

using LevelBase = PlayerWorld;

TEST_F(LevelBase, SceneStringsNextLevelAndRoomTypes) {
    global->current_campaign = "KTR1";
    EXPECT_EQ(Level::get_scene_string(1, 1), "Scenes/Levels/KTR1/World1/1-1");
    // A negative world number keeps its sign in both the folder and the file name.
    EXPECT_EQ(Level::get_scene_string(-1, 1), "Scenes/Levels/KTR1/World-1/-1-1");
    EXPECT_EQ(Level::get_world_count(), 8);
    Level l;
    // Each row is world, level, next world, next level. Level 4 rolls over to level 1 of the next
    // world, and 8-4 gives 9-1: the world count of 8 does not cap it.
    const std::tuple<int, int, int, int> next[] = {{1, 1, 1, 2}, {1, 4, 2, 1}, {8, 4, 9, 1}, {3, 3, 3, 4}};
    for (auto [w, lv, nw, nl] : next) {
        l.world_id = w;
        l.level_id = lv;
        l.update_next_level_info();
        EXPECT_EQ(Level::next_world, nw);
        EXPECT_EQ(Level::next_level, nl);
        EXPECT_EQ(LevelTransition::level_to_transition_to, Level::get_scene_string(nw, nl));
    }
    // The bonus-room test reads the level's own campaign.
    l.set_scene_file_path("Scenes/Levels/KTRQ/World6/6-2b.scene.json");
    // Global still holds KTR1 here, so a bonus room can only come from the level's own field; the
    // same path is a main room once that field changes.
    l.campaign = "KTRQ";
    EXPECT_EQ(l.get_room_type(), Global::BONUS_ROOM);
    l.campaign = "KTR1";
    EXPECT_EQ(l.get_room_type(), Global::MAIN_ROOM);
    EXPECT_EQ(Level::THEME_IDXS().size(), 19u);
    EXPECT_EQ(Level::BONUS_ROOMS("KTRVX").size(), 14u);
}

TEST_F(LevelBase, AutoThemeReadsTheWorldOfGlobal) {
    struct Case {
        const char* campaign;
        int world;
        const char* theme;
        const char* time;
    };
    const Case cases[] = {{"KTR1", 6, "Snow", "Night"}, {"KTRNOX", 6, "Snow", "Night"},
                          {"KTRNOX", 2, "Desert", "Night"}, {"KTRQ", 3, "Beach", "Day"}, {"KTR1", 1, "Overworld", "Day"}};
    const std::string stale = ResourceSetterNew::cache_key("Assets/Sprites/Blocks/Brick.json", ResourceSetterNew::TEXTURE);
    for (const auto& c : cases) {
        global->current_campaign = c.campaign;
        global->world_num = c.world;
        // The test looks only at whether the key is present, so a null value is enough to stand
        // for an entry resolved under an earlier theme.
        ResourceSetterNew::cache[stale] = nullptr;
        Level l;
        l.auto_set_theme = true;
        l.update_theme();
        EXPECT_EQ(ResourceSetterNew::cache.count(stale), 0u) << "resolved for the last theme";
        EXPECT_EQ(global->get_level_theme(), c.theme) << c.campaign << c.world;
        EXPECT_EQ(TitleScreen::last_theme, c.theme);
        EXPECT_EQ(global->get_theme_time(), c.time) << c.campaign << c.world;
        EXPECT_EQ(l.campaign, c.campaign);
    }
    // A level with its own theme keeps what was resolved.
    ResourceSetterNew::cache[stale] = nullptr;
    Level fixed;
    fixed.update_theme();
    EXPECT_EQ(ResourceSetterNew::cache.count(stale), 1u);
    // Removes the null entry so that later tests do not find it in the shared cache.
    ResourceSetterNew::clear_cache();
}

TEST_F(LevelBase, EnteringAfreshOrAsASublevel) {
    global->world_num = 5;
    global->level_num = 3;
    global->time = 12;
    Level::first_load = true;
    Level::can_set_time = true;
    // make_level puts the level into the tree, which uses up both flags set above. The fields
    // assigned afterwards come too late: world_num becomes 1 and not 2, and the clock 400 and not
    // 300.
    Level* l = make_level("Scenes/Levels/KTR1/World2/2-1");
    l->world_id = 2;
    l->time_limit = 300;
    EXPECT_EQ(global->current_level.get(), l);
    EXPECT_EQ(Level::start_level_path, "Scenes/Levels/KTR1/World2/2-1");
    EXPECT_EQ(global->world_num, 1);  // copied from the level's fields as they were on entry
    EXPECT_EQ(global->time, 400);
    EXPECT_FALSE(Level::first_load);
    EXPECT_FALSE(Level::can_set_time);
    // A sublevel keeps the clock and takes its numbers from Global.
    global->world_num = 4;
    global->level_num = 2;
    global->time = 77;
    auto* sub = new Level();
    sub->set_scene_file_path("Scenes/Levels/KTR1/World4/4-2a");
    // first_load is now false, so the numbers flow the other way, from Global into the level, and
    // the start path stays that of the first level.
    world->add_child(sub);
    EXPECT_EQ(sub->world_id, 4);
    EXPECT_EQ(sub->level_id, 2);
    EXPECT_EQ(global->time, 77);
    EXPECT_EQ(Level::start_level_path, "Scenes/Levels/KTR1/World2/2-1");
    // The difficulty setting back_scroll turns back-scrolling on outside custom levels.
    Settings::get()->set_setting("difficulty", "back_scroll", 1);
    auto* third = new Level();
    world->add_child(third);
    EXPECT_TRUE(third->can_backscroll);
    global->current_game_mode = Global::CUSTOM_LEVEL;
    auto* custom = new Level();
    world->add_child(custom);
    EXPECT_FALSE(custom->can_backscroll);
    global->current_game_mode = Global::NONE;
}

TEST_F(LevelBase, ChallengeNodesExistOnlyInChallengeMode) {
    global->current_game_mode = Global::NONE;
    auto* a = new ChallengeNodes();
    world->add_child(a);
    ObjectRef<ChallengeNodes> ra(a);
    // The node removes itself outside challenge mode, but the weak reference turns invalid only
    // once the deferred free has run.
    tick();
    EXPECT_FALSE(ra.is_valid());
    auto* b = new ChallengeNodes();
    b->force_on = true;
    auto* doomed = new Node();
    doomed->set_name("Doomed");
    world->add_child(doomed);
    // Paths are resolved from the ChallengeNodes node, so "../Doomed" is its sibling, which must
    // already be in the tree. The empty entry checks that a null path is passed over.
    b->nodes_to_delete = Array{Variant(), Variant("../Doomed")};
    // The coin count follows the attempt (coins 1, 3 and the egg), not the saved coins.
    global->world_num = 1;
    global->level_num = 1;
    ChallengeModeHandler::red_coins_collected[0][0] = 31;
    // The value 42 sets bits 1, 3 and 5. The expected count of 2 shows that bit 5, the egg, is
    // left out; the saved 31 would have given 5.
    ChallengeModeHandler::current_run_red_coins_collected = 2 | 8 | 32;
    world->add_child(b);
    ObjectRef<ChallengeNodes> rb(b);
    ObjectRef<Node> rd(doomed);
    tick();
    // force_on does more than keep the node: it also switches the global game mode, which is why
    // the mode is reset at the end.
    EXPECT_EQ(global->current_game_mode, Global::CHALLENGE);
    EXPECT_TRUE(rb.is_valid());
    EXPECT_FALSE(rd.is_valid());
    EXPECT_EQ(ChallengeModeHandler::red_coins, 2);
    ChallengeModeHandler::red_coins_collected = {};
    ChallengeModeHandler::current_run_red_coins_collected = 0;
    global->current_game_mode = Global::NONE;
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

TEST_F(PlayerWorld, PictureSizeChangeRecentresTheCamera) {
    make_level();
    spawn({600, 0});
    tick();
    CameraHandler* c = player->camera_handler();
    c->camera_position.x = 0;
    // No tick follows, so the handler must react to the size change at once, replacing the 0 set
    // just before.
    static_cast<Viewport*>(h.tree().get_root())->set_size({384, 240});
    EXPECT_DOUBLE_EQ(c->camera_position.x, c->get_global_position().x + 8.0);  // on the handler, plus the look-ahead
    EXPECT_DOUBLE_EQ(c->picture_size().x, 384.0);
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

TEST_F(PlayerWorld, FlipScreenMovesTheViewByWholeScreens) {
    for (int style : {1, 2}) {
        SCOPED_TRACE(style);
        Settings::get()->set_setting("visuals", "ktrq_scroll", style);
        // Freed at once and not queued, so the old player is gone before the next style spawns its
        // own.
        if (player) player->free();
        spawn({400, -1000});
        tick();
        CameraHandler* c = player->camera_handler();
        double start = c->camera_position.x;
        // 113 px is one more than half of the 224 px the view moves, enough to start a flip to the
        // right on the next tick.
        player->set_position({start + 113.0, -1000});
        player->velocity = {};
        tick();
        EXPECT_TRUE(c->sp_scrolling);
        EXPECT_TRUE(h.tree().is_paused());
        // If this second call counted, the view would end at start + 448 instead of start + 224.
        c->flip_screen(1);  // ignored while one runs
        // The cut jumps under the transition cover; the slide shows its way.
        Node* cover = global->get_node_or_null(NodePath("Transition"));
        ASSERT_NE(cover, nullptr);
        tick(30);
        EXPECT_EQ(cover->get("visible").as_bool(), style == 2);
        if (style == 2) {
            EXPECT_EQ(cover->get_node_or_null(NodePath("TransitionBlock"))->get_indexed("modulate:a").as_float(), 1.0);
        }
        // 62 ticks in all, just over a second. The flip has to finish while the tree is paused,
        // since it is also what lifts the pause.
        tick(32);
        EXPECT_FALSE(cover->get("visible").as_bool());
        EXPECT_FALSE(c->sp_scrolling);
        EXPECT_FALSE(h.tree().is_paused());
        EXPECT_NEAR(c->camera_position.x, start + 224.0, 1e-6);
    }
    Settings::get()->set_setting("visuals", "ktrq_scroll", 0);
}

TEST_F(PlayerWorld, ReturnCameraToNormalGlidesBackToThePlayer) {
    make_level();
    auto* limit = new CameraRightLimit();
    limit->set_position({600, 0});
    limit->reset_on_delete = false;
    world->add_child(limit);
    cell_floor(30, 40);
    spawn({560, 0});
    tick();
    CameraHandler* c = player->camera_handler();
    double held = player->camera()->get_global_position().x;
    EXPECT_DOUBLE_EQ(held, 600.0 - 128.0);
    h.tree().call_group("CameraLimits", "return_camera_to_normal");
    // Seven nines, where a marker leaving the tree sets eight; code that tests for "no limit" by
    // equality would have to know both.
    EXPECT_EQ(Player::camera_right_limit, 9999999);
    EXPECT_DOUBLE_EQ(player->camera()->get_global_position().x, held);  // no jump
    // A view moved away from its place (as by a door) slides back over 0.5 s.
    double place = c->camera_position.x + c->camera_offset.x;
    player->camera()->set_global_position({place + 90.0, player->camera()->get_global_position().y});
    // The view must be displaced before this call, because the glide starts from where the camera
    // stands at that moment; the 90 px gap is still whole right after it.
    player->reset_camera_to_center();
    EXPECT_NEAR(player->camera()->get_global_position().x, place + 90.0, 1e-6);
    // 15 ticks are 0.25 s, half of the glide, and half of the 90 px is left, so the motion is
    // linear and not eased.
    tick(15);
    EXPECT_NEAR(player->camera()->get_global_position().x, place + 45.0, 1e-6);
    tick(15);
    EXPECT_NEAR(player->camera()->get_global_position().x, place, 1e-6);
}

}  // namespace
}  // namespace kestrin::test
