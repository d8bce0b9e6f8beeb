#include <cmath>
#include <set>

#include "block_fixture.h"
#include "assets/asset_ripper.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/scene/packed_scene.h"
#include "editor/level_editor.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/render/sprite2d.h"
#include "entities/music_note_block.h"
#include "entities/note_block.h"
#include "player/normal_state.h"

using namespace eng;

namespace kestrin::test {
namespace {

using NoteBlocks = BlockWorld;

// A player landing on a note block is thrown: higher with jump held (and jump gravity).
TEST_F(NoteBlocks, LandingPlayerIsThrownByWhetherJumpIsHeld) {
    struct Case {
        bool hold_jump;
        double speed;
    };
    for (Case c : {Case{false, -300.0}, Case{true, -350.0}}) {
        SCOPED_TRACE(c.hold_jump ? "jump held" : "no jump");
        auto* note = block<NoteBlock>("NoteBlock", {8, 0}, "Scenes/Test/PlainThing", 1);
        int bounces = 0;
        note->bounced.connect(note, [&] { ++bounces; });
        spawn({8, -40});
        if (c.hold_jump) press("jump");
        double thrown = 0.0;
        for (int t = 0; t < 60 && thrown == 0.0; ++t) {
            tick();
            if (player->velocity.y <= -299.0) thrown = player->velocity.y;
        }
        EXPECT_DOUBLE_EQ(thrown, c.speed);
        EXPECT_DOUBLE_EQ(player->gravity, c.hold_jump ? player->JUMP_GRAVITY : player->FALL_GRAVITY);
        EXPECT_FALSE(player->spring_bouncing);
        EXPECT_EQ(bounces, 1);
        // The item came out downward once; a note block never becomes empty.
        auto items = all<TestItem>();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->velocity.y, 100.0);
        EXPECT_EQ(items[0]->get_global_position(), Vector2(8, 8));
        EXPECT_TRUE(ObjectRef<NoteBlock>(note).is_valid());
        eng::Input::get().reset();
        for (Node* n : std::vector<Node*>(world->get_children())) n->queue_free();
        tick();
    }
}

// A hit from below bounces it once (further hits during the bounce are ignored), gives the
// item upward and throws any other body at 200 px/s, except that a Crushard stops.
TEST_F(NoteBlocks, HitFromBelowDispensesUpOnceAndOtherBodiesGet200) {
    auto* note = block<NoteBlock>("NoteBlock", {8, 0}, "Scenes/Test/PlainThing", 2);
    note->player_block_hit.emit(nullptr);
    EXPECT_TRUE(note->bouncing);
    note->shell_block_hit.emit(nullptr);
    tick(20);
    EXPECT_FALSE(note->bouncing);
    auto items = all<TestItem>();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->velocity.y, -150.0);
    EXPECT_EQ(items[0]->get_global_position(), Vector2(8, -8));
    EXPECT_EQ(note->item_amount, 1);
    auto* walker = new TestItem();
    world->add_child(walker);
    auto crusher_scene = PackedScene::load("Scenes/Prefabs/Entities/Enemies/Crushard");
    ASSERT_NE(crusher_scene, nullptr);
    auto* crusher = world->add_child(crusher_scene->instantiate_as<CharacterBody2D>().release());
    crusher->velocity = {20, 120};
    note->bodies.emplace_back(walker);
    note->bodies.emplace_back(crusher);
    note->bounce_bodies();
    EXPECT_EQ(walker->velocity.y, -200.0);
    EXPECT_EQ(crusher->velocity, Vector2()) << "a Crushard is stopped, not thrown";
    EXPECT_TRUE(note->bodies.empty());
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

// Pitch by note and octave: C in octave 2 plays the sample unchanged.
// Each block kind shows its own cell of the terrain sheet: the cell its sprite cuts out holds
// the kind's own four tiles of the tile set, so it is painted in every theme from the ROM.
TEST(BlockPictures, NoteAndTurnBlocksShowTheirOwnTerrainCells) {
    eng::testing::Harness h;
    const std::string map_path = "Resources/AssetRipper/Sprites/Tilesets/Terrain.json";
    auto text = fs::read_packaged(map_path);
    ASSERT_TRUE(text) << map_path;
    JsonParse map = json_parse(*text);
    ASSERT_TRUE(map.ok()) << map.error;
    std::map<std::pair<int, int>, int> tile_at;  // top-left of each 8x8 tile of the first theme → tile index
    AssetRipper::visit_tiles(map.value.as_dictionary(), map_path, {512, 32 * 10},
                             [&](int index, const Vector2i& at, const auto&, bool, bool) {
                                 if (at.x < 128 && at.y < 32) tile_at[{at.x, at.y}] = index;
                             });
    struct Case {
        const char* scene;
        const char* sprite;
        int first_tile;
    };
    const Case cases[] = {{"Blocks/NoteBlock", "Visuals", 300},
                          {"Blocks/MusicNoteBlock", "Visuals", 300},
                          {"Blocks/TurnBlock", "Visuals", 304},
                          {"Blocks/SpinningTurnBlock", "Sprite", 304}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        auto scene = PackedScene::load(std::string("Scenes/Prefabs/Entities/") + c.scene);
        ASSERT_NE(scene, nullptr);
        auto root = scene->instantiate();
        auto* sprite = root ? root->get_node_as<Sprite2D>(NodePath(c.sprite)) : nullptr;
        ASSERT_NE(sprite, nullptr);
        ASSERT_TRUE(sprite->region_enabled);
        const int x = int(sprite->region_rect.position.x), y = int(sprite->region_rect.position.y);
        const int want[4][3] = {{0, 0, 0}, {8, 0, 1}, {0, 8, 2}, {8, 8, 3}};
        for (const auto& [dx, dy, k] : want) {
            auto it = tile_at.find({x + dx, y + dy});
            ASSERT_NE(it, tile_at.end()) << "no tile at " << x + dx << "," << y + dy;
            EXPECT_EQ(it->second, c.first_tile + k) << "at " << x + dx << "," << y + dy;
        }
    }
}

TEST(MusicNotePitch, SemitonesFromCInOctaveTwo) {
    struct Case {
        int note, octave;
        double semitones;
    };
    const Case cases[] = {{3, 2, 0}, {3, 1, -12}, {3, 3, 12}, {0, 1, -15}, {11, 5, 44}, {4, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.note) + "/" + std::to_string(c.octave));
        EXPECT_NEAR(MusicNoteBlock::pitch_for(c.note, c.octave), std::pow(2.0, c.semitones / 12.0), 1e-12);
    }
}

using MusicNotes = BlockWorld;

// Loading sets the settings without a sound; the note shows on the block's two sprites, and
// any music note block leaving the level stops previews until the next one is ready.
TEST_F(MusicNotes, SettingsShowOnTheSpritesAndPreviewsWaitForReady) {
    MusicNoteBlock::can_play = false;
    auto* music = block<MusicNoteBlock>("MusicNoteBlock", {8, 0});
    music->set_note(0);
    music->set_octave(1);
    EXPECT_FALSE(MusicNoteBlock::can_play);
    EXPECT_NEAR(music->get_pitch(), std::pow(2.0, -15.0 / 12.0), 1e-12);
    tick(7);
    EXPECT_TRUE(MusicNoteBlock::can_play);
    EXPECT_EQ(music->get_node_as<Sprite2D>(NodePath("Note"))->get_frame(), 0);
    EXPECT_EQ(music->get_node_as<Sprite2D>(NodePath("Octave"))->get_frame(), 13);
    music->set_note(11);
    music->set_octave(5);
    tick();
    EXPECT_EQ(music->get_node_as<Sprite2D>(NodePath("Note"))->get_frame(), 11);
    EXPECT_EQ(music->get_node_as<Sprite2D>(NodePath("Octave"))->get_frame(), 17);
    EXPECT_NEAR(music->get_node_as<AudioStreamPlayer2D>(NodePath("Instrument"))->get_pitch_scale(),
                std::pow(2.0, 44.0 / 12.0), 1e-12);
    music->queue_free();
    tick();
    EXPECT_FALSE(MusicNoteBlock::can_play);
}

// Each instrument plays its own packaged sample; a block set to play on load sounds when it comes
// on screen only while the editor's play-test runs.
TEST_F(MusicNotes, InstrumentsHaveTheirSamplesAndPlayOnLoadWaitsForThePlayTest) {
    auto* music = block<MusicNoteBlock>("MusicNoteBlock", {8, 0});
    tick(7);
    ASSERT_TRUE(MusicNoteBlock::can_play);
    auto* player = music->get_node_as<AudioStreamPlayer2D>(NodePath("Instrument"));
    ASSERT_NE(player, nullptr);
    std::set<std::string> samples;
    for (int i = 0; i < MusicNoteBlock::INSTRUMENT_COUNT; ++i) {
        music->set_instrument(i);
        ASSERT_NE(player->get_stream(), nullptr) << MusicNoteBlock::instrument_path(i);
        EXPECT_EQ(player->get_stream()->get_path(), MusicNoteBlock::instrument_path(i));
        EXPECT_TRUE(player->is_playing());
        samples.insert(player->get_stream()->get_path());
    }
    EXPECT_EQ(samples.size(), size_t(MusicNoteBlock::INSTRUMENT_COUNT));

    music->play_on_load = true;
    for (bool testing : {false, true}) {
        player->stop();
        LevelEditor::playing_level = testing;
        music->on_screen_entered();
        EXPECT_EQ(player->is_playing(), testing);
    }
    LevelEditor::playing_level = false;
}

}  // namespace
}  // namespace kestrin::test
