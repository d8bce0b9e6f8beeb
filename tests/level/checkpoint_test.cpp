/*
 * Runs checkpoints, and the record of used objects that they save and restore, inside a small
 * scene tree. A checkpoint takes its id as it enters the tree, so the tests set the level path,
 * position, parent name, flags and settings first and add the node last. A crossing copies live
 * statics (keys, unlocked doors, used objects) into Checkpoint's own statics, and a rebuilt level
 * that finds its ids among the passed ones reads them back. Since this state is static and
 * outlives a level, each case sets the values it depends on.
 */
#include "core/settings.h"
#include "entities/door.h"
#include "entities/key_item.h"
#include "flow_fixture.h"

using namespace eng;

namespace kestrin {
// Stands in for the level editor: only its sublevel number is read.
class EditorProbe : public eng::Node {
    ENG_CLASS(EditorProbe, eng::Node)
public:
    static void bind(eng::ClassBuilder<EditorProbe>& b) {
        b.property("sub_level_id", &EditorProbe::sub_level_id);
    }
    int sub_level_id = 0;
};
ENG_REGISTER(EditorProbe)
}  // namespace kestrin

namespace kestrin::test {
namespace {

// Serves both as the scene path of the test level and as the text its checkpoint ids begin with,
// so the two have to stay equal.
constexpr const char* LEVEL_1_2 = "Scenes/Levels/KTR1/World1/1-2";

class Checkpoints : public FlowWorld {
protected:
    // Statics, settings and the editor pointer would carry over into the next test. They are reset
    // before the base teardown, while the global object and the tree are still in use; the probe
    // node hangs under the tree's root, so level_editor must not outlive it.
    void TearDown() override {
        Level::vine_return_level = "";
        KeyItem::total_collected = 0;
        Door::unlocked_doors.clear();
        global->level_editor = nullptr;
        for (const char* key : {"checkpoint_style", "extra_checkpoints"})
            Settings::get()->set_setting("difficulty", key, 0);
        FlowWorld::TearDown();
    }
    // Returns a node without a parent, which the caller has to add to the tree or free. Position
    // and the is_flag mark are set here because entering the tree already uses them: the id holds
    // the position, and the mark decides whether the checkpoint stays.
    static Checkpoint* checkpoint(const Vector2& at, bool flag = false) {
        auto scene = PackedScene::load("Scenes/Prefabs/Checkpoint");
        EXPECT_NE(scene, nullptr);
        Checkpoint* c = scene->instantiate_as<Checkpoint>().release();
        c->set_position(at);
        if (flag) c->set_meta("is_flag", true);
        return c;
    }
    // The name has to be in place before a checkpoint is added below, as it becomes the last part
    // of that checkpoint's id.
    static Node2D* group(const std::string& name) {
        auto* n = new Node2D();
        n->set_name(name);
        return n;
    }
    void difficulty(const std::string& key, int v) { Settings::get()->set_setting("difficulty", key, v); }
};

// The coordinates lose their fraction and are not floored: -48.7 gives -48 and -3.9 gives -3,
// where flooring would give -49 and -4. The parent's name keeps apart two checkpoints at the same
// spot.
TEST_F(Checkpoints, IdNamesTheLevelThePositionCutTowardZeroAndTheParent) {
    Level* level = make_level(LEVEL_1_2);
    struct Case {
        Vector2 at;
        const char* parent;
        bool in_editor;
        const char* want;
    };
    const Case cases[] = {
        {{1232.5, -48.7}, "P", false, "Scenes/Levels/KTR1/World1/1-2,(1232, -48),P"},
        {{1232.5, -48.7},
         "Q",
         false,
         "Scenes/Levels/KTR1/World1/1-2,(1232, -48),Q"},  // same place, another parent
        {{-3.9, 16.2}, "P", false, "Scenes/Levels/KTR1/World1/1-2,(-3, 16),P"},
        {{1232.5, -48.7}, "P", true, "2,(1232, -48),P"},  // the editor's sublevel stands in for the scene
    };
    auto* editor = h.tree().get_root()->add_child(new EditorProbe());
    editor->sub_level_id = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        // Set before the checkpoint is added, since the id is compared right after. With the probe
        // in place the id starts with its number 2 instead of the scene path.
        global->level_editor = c.in_editor ? editor : nullptr;
        Node2D* parent = level->add_child(group(c.parent));
        Checkpoint* cp = parent->add_child(checkpoint(c.at));
        EXPECT_EQ(cp->id, c.want);
        EXPECT_EQ(cp->get_id(), c.want);
        // Frees the checkpoint with its group at once. The cases share one level and the name P
        // comes up three times, so an old group must not still hold it.
        parent->free();
    }
}

// Walking through the hidden checkpoint records the crossing once, snapshots keys, doors and the
// use record, and makes the level's scene the restart point.
TEST_F(Checkpoints, APlayerCrossingRecordsOnceAndSnapshotsTheLevelState) {
    Level* level = make_level(LEVEL_1_2);
    cell_floor(-4, 30);
    Checkpoint* cp = level->add_child(checkpoint({96, 0}));
    int crossings = 0;
    Node* by = nullptr;
    cp->crossed.connect(cp, [&](Node* p) {
        ++crossings;
        by = p;
    });
    // Values that differ from an empty state, so that the snapshot checks below can only pass if
    // the crossing really copied them. The restart path likewise starts at another level, 1-1.
    KeyItem::total_collected = 2;
    Door::unlocked_doors = Array{"door-a"};
    LevelPersistance::active_nodes = {Array{"used-1"}, Array{"used-2"}};
    Level::start_level_path = "Scenes/Levels/KTR1/World1/1-1";
    spawn({40, 0});
    tick(10);
    EXPECT_FALSE(cp->passed);
    EXPECT_FALSE(cp->is_visible());  // the hidden kind
    press("move_right");
    // Walks until the crossing happens, for at most 120 ticks, so a checkpoint that never triggers
    // ends in the failed assertion below and not in an endless loop.
    for (int i = 0; i < 120 && !cp->passed; ++i) tick();
    release("move_right");
    ASSERT_TRUE(cp->passed);
    EXPECT_EQ(crossings, 1);
    EXPECT_EQ(by, player);
    EXPECT_EQ(Checkpoint::passed_checkpoints, Array{cp->id});
    EXPECT_EQ(Checkpoint::keys_collected, 2);
    EXPECT_EQ(Checkpoint::unlocked_doors, Array{"door-a"});
    EXPECT_EQ(Checkpoint::old_state.first, Array{"used-1"});
    EXPECT_EQ(Checkpoint::old_state.second, Array{"used-2"});
    EXPECT_EQ(Level::start_level_path, LEVEL_1_2);
    // Back and through again: nothing more is recorded.
    player->set_position({40, -1});
    tick(2);
    // Calls the handler directly, so the repeat is tested without depending on a second overlap
    // being reported.
    cp->on_area_entered(player->hitbox());
    EXPECT_EQ(crossings, 1);
    EXPECT_EQ(Checkpoint::passed_checkpoints.size(), 1u);
}

// After a reload every passed checkpoint restores the use record; only the last one crossed
// places the players, removes its nodes and restores the keys.
TEST_F(Checkpoints, TheLastPassedCheckpointRespawnsThePlayersAfterAReload) {
    // Written out by hand in the form the checkpoints build for themselves: level path, position,
    // parent name. They must match the nodes made below, or neither would count as passed.
    const std::string a = std::string(LEVEL_1_2) + ",(64, 0),Checkpoints";
    const std::string b = std::string(LEVEL_1_2) + ",(160, 0),Checkpoints";
    struct Case {
        const char* what;
        Global::GameMode mode;
        const char* vine_return;
        bool moves;
    };
    const Case cases[] = {
        {"campaign", Global::CAMPAIGN, "", true},
        {"editor play-test", Global::LEVEL_EDITOR, "", false},
        {"coming back from coin heaven", Global::CAMPAIGN, "Scenes/Levels/KTR1/CoinHeaven", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters: b stands last, so b alone may move the player, although both count as
        // passed.
        Checkpoint::passed_checkpoints = Array{a, b};
        Checkpoint::old_state = {Array{"brick"}, Array{}};
        Checkpoint::keys_collected = 3;
        KeyItem::total_collected = 0;
        LevelPersistance::active_nodes = {};
        Level::vine_return_level = c.vine_return;
        global->current_game_mode = c.mode;
        // Built whole, then entered at once, as a scene load does.
        auto* level = new Level();
        // The level is not yet in the tree, so the path is known when the checkpoints below enter
        // and build their ids.
        level->set_scene_file_path(LEVEL_1_2);
        auto* gone = level->add_child(new Node2D());
        gone->set_name("Gone");
        Node2D* checkpoints = level->add_child(group("Checkpoints"));
        Checkpoint* ca = checkpoints->add_child(checkpoint({64, 0}));
        Checkpoint* cb = checkpoints->add_child(checkpoint({160, 0}));
        // The path starts at the checkpoint itself: one step up is the Checkpoints group, two is
        // the level, and Gone lies beneath that.
        cb->nodes_to_delete = Array{NodePath("../../Gone")};
        int respawns_a = 0, respawns_b = 0;
        ca->respawned.connect(ca, [&] { ++respawns_a; });
        cb->respawned.connect(cb, [&] { ++respawns_b; });
        auto scene = PackedScene::load("Scenes/Prefabs/Entities/Player");
        Player* p = level->add_child(scene->instantiate_as<Player>().release());
        p->set_position({16, 0});
        // Tracks the node without owning it, so its removal can be checked without touching a
        // freed pointer.
        ObjectRef<Node> gone_ref(gone);
        h.tree().get_root()->add_child(level);
        EXPECT_TRUE(ca->passed);
        EXPECT_TRUE(cb->passed);
        EXPECT_EQ(LevelPersistance::active_nodes.first, Array{"brick"});
        EXPECT_EQ(respawns_a, 0);
        EXPECT_EQ(respawns_b, c.moves ? 1 : 0);
        // 160 is the x of checkpoint b, and 16 is where the player was put before the level
        // entered the tree.
        EXPECT_DOUBLE_EQ(p->get_global_position().x, c.moves ? 160.0 : 16.0);
        EXPECT_EQ(KeyItem::total_collected, c.moves ? 3 : 0);
        tick();
        // Checked after a tick, so the result holds whether the node is removed at once or at the
        // end of the frame.
        EXPECT_EQ(gone_ref.is_valid(), !c.moves);
        level->queue_free();
        tick();
    }
}

// Style 0 keeps the hidden kind and style 1 the flag kind, but a custom level keeps its flag even
// under style 0. Challenge, marathon practice and the fourth campaign drop a checkpoint that the
// plain campaign would keep, and an optional one also needs the extras setting.
TEST_F(Checkpoints, WhichCheckpointsExistByModeCampaignAndDifficulty) {
    Level* level = make_level(LEVEL_1_2);
    struct Case {
        const char* what;
        Global::GameMode mode;
        const char* campaign;
        bool flag, optional;
        int style, extra;
        bool kept;
    };
    const Case cases[] = {
        {"hidden, classic style", Global::CAMPAIGN, "KTR1", false, false, 0, 0, true},
        {"hidden, flag style", Global::CAMPAIGN, "KTR1", false, false, 1, 0, false},
        {"flag, classic style", Global::CAMPAIGN, "KTR1", true, false, 0, 0, false},
        {"flag, classic style, custom level", Global::CUSTOM_LEVEL, "KTR1", true, false, 0, 0, true},
        {"flag, flag style", Global::CAMPAIGN, "KTR1", true, false, 1, 0, true},
        {"challenge", Global::CHALLENGE, "KTR1", false, false, 0, 0, false},
        {"marathon practice", Global::MARATHON_PRACTICE, "KTR1", false, false, 0, 0, false},
        {"fourth campaign", Global::CAMPAIGN, "KTRNOX", false, false, 0, 0, false},
        {"optional without extras", Global::CAMPAIGN, "KTR1", false, true, 0, 0, false},
        {"optional with extras", Global::CAMPAIGN, "KTR1", false, true, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        global->current_game_mode = c.mode;
        global->current_campaign = c.campaign;
        difficulty("checkpoint_style", c.style);
        difficulty("extra_checkpoints", c.extra);
        Checkpoint* cp = checkpoint({64, 0}, c.flag);
        cp->optional = c.optional;
        ObjectRef<Checkpoint> ref(cp);
        level->add_child(cp);
        tick();
        // Has to be an assertion that stops the test: after a wrong removal, cp would point to
        // freed memory in the lines below.
        ASSERT_EQ(ref.is_valid(), c.kept);
        if (c.kept) {
            EXPECT_EQ(cp->is_visible(), c.flag);
            cp->free();
        }
    }
}

// With the flag style that powers up, a flag checkpoint makes a small player big, without
// points; the hammer's area and areas of other owners are not players.
TEST_F(Checkpoints, FlagStyleTwoRaisesASmallPlayerAndOnlyPlayersCross) {
    Level* level = make_level(LEVEL_1_2);
    cell_floor(-4, 30);
    difficulty("checkpoint_style", 2);
    Checkpoint* cp = level->add_child(checkpoint({300, 0}, true));
    spawn({40, 0});
    tick(2);
    auto* stranger = level->add_child(new Area2D());
    auto* hammer = player->get_node_as<Area2D>(NodePath("HammerHitbox"));
    ASSERT_NE(hammer, nullptr);
    // Neither area may count as a crossing: the first has no player behind it, and the second
    // belongs to the player but is the hammer's. The player's own hitbox then shows that the same
    // call does work.
    cp->on_area_entered(stranger);
    cp->on_area_entered(hammer);
    EXPECT_FALSE(cp->passed);
    ASSERT_EQ(global->player_power_states, "0000");
    int64_t score = global->score;
    cp->on_area_entered(player->hitbox());
    EXPECT_TRUE(cp->passed);
    tick(60);  // the growth runs with the game paused
    ASSERT_NE(player->get_power_state(), nullptr);
    EXPECT_EQ(player->get_power_state()->get_name(), "Big");
    EXPECT_EQ(global->score, score);
}

TEST_F(Checkpoints, UseRecordKeysByLevelAndEighthsAndSkipsNoPersistOwners) {
    make_level("Scenes/Levels/KTR1/World1/1-1");
    auto make_owner = [&](const Vector2& at, bool no_persist) {
        auto* owner = world->add_child(new Node2D());
        owner->set_position(at);
        if (no_persist) owner->set_meta("no_persist", true);
        auto* rec = new LevelPersistance();
        // The owner is set before the record enters the tree, because the key is built from the
        // owner's position and its no_persist mark counts from then on.
        rec->set_owner(owner);
        return owner->add_child(rec);  // ready at once: the key is made then
    };
    LevelPersistance* brick = make_owner({1250, -44}, false);
    // Each coordinate is divided by 8 and cut toward zero: 1250 / 8 = 156.25 gives 156, and -44 /
    // 8 = -5.5 gives -5.
    EXPECT_EQ(brick->path, "Scenes/Levels/KTR1/World1/1-1(156, -5)");
    brick->set_as_active();
    brick->set_as_active();
    brick->set_as_active_2();
    // Two calls leave a single entry, so marking an object again does not make the list grow. The
    // second kind of mark goes into a list of its own.
    EXPECT_EQ(LevelPersistance::active_nodes.first, Array{brick->path});
    EXPECT_EQ(LevelPersistance::active_nodes.second, Array{brick->path});
    EXPECT_TRUE(brick->is_active(0));
    LevelPersistance* quiet = make_owner({64, 0}, true);
    quiet->set_as_active();
    quiet->set_as_active_2();
    EXPECT_FALSE(quiet->is_active(0));
    EXPECT_EQ(LevelPersistance::active_nodes.first.size(), 1u);
    // Fills the checkpoint's snapshot as well, to show that the reset clears both; a snapshot left
    // behind could bring the old marks back at the next respawn.
    Checkpoint::old_state = LevelPersistance::active_nodes;
    LevelPersistance::reset_states();
    EXPECT_TRUE(LevelPersistance::active_nodes.first.empty());
    EXPECT_TRUE(Checkpoint::old_state.first.empty());
    EXPECT_FALSE(brick->is_active(0));
}

}  // namespace
}  // namespace kestrin::test
