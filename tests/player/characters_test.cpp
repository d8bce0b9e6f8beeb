// Characters: the palette shader's star colours, custom character folders (good and bad files),
// hitbox scales, the sound map, the checkpoint indicator and the replay ghost.
#include <gtest/gtest.h>

#include <set>

#include "core/audio_manager.h"
#include "engine/render/atlas_texture.h"
#include "engine/render/png_writer.h"
#include "engine/ui/label.h"
#include "frontend/speedrun_handler.h"
#include "player/better_animated_sprite.h"
#include "player/character_folder.h"
#include "player_fixture.h"
#include "player/player_ghost.h"
#include "player/scalable_collision.h"

namespace kestrin::test {

using namespace eng;

class Characters : public PlayerWorld {
protected:
    void write_custom(const std::string& id, const std::string& file, const std::string& text) {
        ASSERT_TRUE(fs::write_user_file("custom_characters/" + id + "/" + file, text));
    }
    // The key colours of the player's art and a star row, as the shader sees them.
    std::string log_text() const {
        std::string out;
        for (const auto& m : h.messages()) out += m + "\n";
        return out;
    }
    static uint32_t at(const Ref<Texture2D>& t, int x, int y) { return t->get_image().get(x, y); }
};

// The star swaps exactly the art's key colours for the star row the shader shows; transparent
// and unrelated pixels stay; off again, the sprite's own colours come back.
TEST_F(Characters, StarPaletteSwapsTheKeyColours) {
    make_level();
    cell_floor(0, 4);
    spawn({24, 0});
    tick();
    AnimatedSprite2D* sprite = player->sprite();
    ASSERT_NE(player->colour_palette, nullptr) << "the generated player palettes are missing";
    const Ref<Texture2D> pal = player->colour_palette;
    ASSERT_EQ(pal->get_height(), 4);
    const uint32_t outline = at(pal, 1, 0), clothes = at(pal, 2, 0), other = 0xff123456;

    player->is_invincible = true;
    std::set<int> rows;
    for (int i = 0; i < 8; ++i) {
        tick();
        const int row = player->palette_row();
        ASSERT_GE(row, 1);
        ASSERT_LE(row, 3);
        rows.insert(row);
        ASSERT_NE(sprite->material, nullptr);
        const raster::Effect& fx = sprite->material->effect();
        ASSERT_EQ(fx.kind, raster::Effect::Kind::PALETTE);
        EXPECT_EQ(fx.map->map(outline), at(pal, 1, row));
        EXPECT_EQ(fx.map->map(clothes), at(pal, 2, row));
        EXPECT_EQ(fx.map->map(other), other);
    }
    EXPECT_EQ(rows.size(), 3u) << "the rainbow steps through every star row";

    player->is_invincible = false;
    tick();
    EXPECT_EQ(player->palette_row(), 0);
    EXPECT_EQ(sprite->material->effect().kind, raster::Effect::Kind::NONE);
}

// The fire art has its own key row: the palette is rebuilt for it.
TEST_F(Characters, FirePaletteUsesTheFireKeyRow) {
    make_level();
    cell_floor(0, 4);
    spawn({24, 0});
    tick();
    const uint32_t small_clothes = at(player->colour_palette, 2, 0);
    player->set_power_state(player->find_power_state("Fire"));
    player->transforming = true;
    tick();
    EXPECT_NE(at(player->colour_palette, 2, 0), small_clothes);
    EXPECT_GE(player->palette_row(), 1);
}

// A custom character with a broken CharacterInfo.json keeps the defaults and the error names the
// file and the field; a good one gets its tunables and hitbox scales.
TEST_F(Characters, CustomCharacterInfoTable) {
    struct Case {
        const char* info;
        const char* error_part;  // "" for a good file
    } cases[] = {
        {R"({"name": "Wisp", "physics": {"WALK_SPEED": 120}, "small_hitbox_scale": [1.5, 0.5]})", ""},
        {R"({"physics": {"WALK_SPEED": 120}})", "\"name\""},
        {R"({"name": "Wisp", "physics": {"WALK_SPEED": "fast"}})", "\"WALK_SPEED\""},
        {R"({"name": "Wisp", "small_hitbox_scale": [0, 1]})", "\"small_hitbox_scale\" is out of range"},
        {R"({"name": "Wisp", "big_crouch_scale": 7})", "\"big_crouch_scale\""},
        {R"({"name": "Wisp",)", "CharacterInfo.json: line"},
    };
    make_level();
    cell_floor(0, 4);
    global->set_player_characters({4, 0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        h.clear_messages();
        write_custom("Wisp", "CharacterInfo.json", c.info);
        spawn({24, 0});
        tick();
        EXPECT_EQ(player->character, "Wisp");
        const bool good = std::string(c.error_part).empty();
        if (good) {
            EXPECT_DOUBLE_EQ(player->WALK_SPEED, 120.0);
            EXPECT_EQ(player->small_hitbox_scale, Vector2(1.5, 0.5));
            auto* small = player->get_node_as<CollisionShapeNode2D>(NodePath("SmallCollision"));
            EXPECT_EQ(small->get_scale(), Vector2(1.5, 0.5));
        } else {
            EXPECT_TRUE(h.logged("custom_characters/Wisp/CharacterInfo.json")) << log_text();
            EXPECT_TRUE(h.logged(c.error_part)) << log_text();
            EXPECT_DOUBLE_EQ(player->WALK_SPEED, 96.0);
            EXPECT_EQ(player->small_hitbox_scale, Vector2(1, 1));
        }
        player->free();
        player = nullptr;
    }
}

// Crouching shrinks each body shape toward its bottom edge by the crouch factor; a shape whose
// metadata says it is not scalable keeps its height and place but follows the width scale.
TEST_F(Characters, CrouchShrinksShapesTowardTheirBottom) {
    make_level();
    cell_floor(0, 4);
    global->player_power_states[0] = '1';
    spawn({24, 0});
    tick();
    auto* big = player->get_node_as<ScalableCollisionPolygon>(NodePath("BigCollision"));
    auto* hurt = player->get_node_as<ScalableCollisionShape>(NodePath("Hitbox/BigShape"));
    ASSERT_NE(big, nullptr);
    ASSERT_NE(hurt, nullptr);
    auto bottom = [](const Node2D* n, double h) { return n->get_position().y + h / 2 * n->get_scale().y; };
    player->set_crouching(true);
    player->handle_power_up_states();
    EXPECT_DOUBLE_EQ(big->get_scale().y, 0.5);
    EXPECT_DOUBLE_EQ(bottom(big, big->height), 0.0);
    EXPECT_DOUBLE_EQ(hurt->get_scale().y, 0.5);
    EXPECT_DOUBLE_EQ(bottom(hurt, 28), 0.0);

    big->set_meta("scalable", false);
    set_scalable_hitbox(big, {2.0, 0.5, 0.5});
    EXPECT_EQ(big->get_scale(), Vector2(2.0, 1.0));
    EXPECT_DOUBLE_EQ(big->get_position().y, -7.0) << "a fixed shape is not moved";
}

// Folder names from outside cannot leave the user folder, an oversized file is refused, and the
// custom ids are the folders that hold a CharacterInfo.json, in name order.
TEST_F(Characters, CustomFoldersStayInside) {
    EXPECT_EQ(CharacterFolder::file_path("..", true, "CharacterInfo.json"), "");
    EXPECT_EQ(CharacterFolder::file_path("Wisp", true, "../../settings.cfg"), "");
    EXPECT_EQ(CharacterFolder::file_path("a/b", true, "SFX.json"), "");
    write_custom("Zed", "CharacterInfo.json", R"({"name": "Zed"})");
    write_custom("Amy", "CharacterInfo.json", R"({"name": "Amy"})");
    ASSERT_TRUE(fs::write_user_file("custom_characters/Empty/readme.txt", "x"));
    EXPECT_EQ(CharacterFolder::custom_ids(), (std::vector<std::string>{"Amy", "Zed"}));
    EXPECT_EQ(CharacterFolder::id_for_index(5), "Zed");
    EXPECT_EQ(CharacterFolder::id_for_index(9), "Ferrow");
    write_custom("Big", "CharacterInfo.json", std::string(CharacterFolder::MAX_DOCUMENT_BYTES + 10, ' '));
    std::string error;
    EXPECT_FALSE(CharacterFolder::read_info(CharacterFolder::file_path("Big", true, "CharacterInfo.json"), &error));
    EXPECT_NE(error.find("Big/CharacterInfo.json: larger than"), std::string::npos) << error;
}

// A custom character's own sound file wins over the game's of the same name; an entry that
// names a path is skipped; a missing SFX.json gives an empty map.
TEST_F(Characters, CustomSoundMap) {
    write_custom("Wisp", "CharacterInfo.json", R"({"name": "Wisp"})");
    std::string error;
    EXPECT_EQ(CharacterFolder::sfx_map("Wisp", true, &error).size(), 0u);
    // The game has a SmallJump.wav of its own; the character's file of that name still wins.
    ASSERT_TRUE(fs::packaged_exists("Assets/Audio/SFX/SmallJump.wav"));
    write_custom("Wisp", "SmallJump.wav", "RIFF");
    write_custom("Wisp", "SFX.json", R"({"small_jump": "SmallJump.wav", "stomp": "Stomp.wav", "bump": "../x.wav"})");
    error.clear();
    Dictionary map = CharacterFolder::sfx_map("Wisp", true, &error);
    EXPECT_EQ(map.get("small_jump").as_string(), fs::user_path("custom_characters/Wisp/SmallJump.wav"));
    EXPECT_EQ(map.get("stomp").as_string(), "Assets/Audio/SFX/Stomp.wav");
    EXPECT_FALSE(map.has("bump"));
    EXPECT_NE(error.find("bump"), std::string::npos);
}

// A custom character draws its own sprite sets and palette from its folder; a power state
// without a sprite-set file leaves the sprite without frames and says which file is missing.
TEST_F(Characters, CustomCharacterArt) {
    write_custom("Wisp", "CharacterInfo.json", R"({"name": "Wisp"})");
    write_custom("Wisp", "Small.json", R"({"variations": {"default": {"source": "Art.png"}},
        "animations": {"Idle": {"frames": [[0, 0, 8, 12]], "speed": 5, "loop": true},
                       "Move": {"frames": [[8, 0, 8, 12]], "speed": 8, "loop": true}}})");
    write_custom("Wisp", "ColourPalette.json", R"({"variations": {"default": {"source": "Palette.png"}}})");
    const uint32_t key = 0xff0000ff, star1 = 0xff00ffff, star2 = 0xffff00ff;
    Image art(16, 12, key);
    ASSERT_TRUE(write_png_file(art, fs::user_path("custom_characters/Wisp/Art.png")));
    Image palette(1, 3, key);
    palette.set(0, 1, star1);
    palette.set(0, 2, star2);
    ASSERT_TRUE(write_png_file(palette, fs::user_path("custom_characters/Wisp/Palette.png")));

    make_level();
    cell_floor(0, 4);
    global->set_player_characters({4, 0, 0, 0});
    spawn({24, 0});
    tick();
    ASSERT_EQ(player->character, "Wisp");
    EXPECT_EQ(player->get_character_sprite_path(), fs::user_path("custom_characters/Wisp/Small.json"));
    AnimatedSprite2D* sprite = player->sprite();
    ASSERT_NE(sprite->get_sprite_frames(), nullptr);
    EXPECT_TRUE(sprite->get_sprite_frames()->has_animation("Move"));
    EXPECT_EQ(sprite->get_sprite_frames()->get_frame_texture("Idle", 0)->get_height(), 12);
    EXPECT_DOUBLE_EQ(sprite->offset.y, -6.0);

    // Two star rows: the rainbow steps through both and maps the key colour onto them.
    player->is_invincible = true;
    std::set<uint32_t> seen;
    for (int i = 0; i < 6; ++i) {
        tick();
        ASSERT_NE(sprite->material, nullptr);
        const raster::Effect& fx = sprite->material->effect();
        ASSERT_EQ(fx.kind, raster::Effect::Kind::PALETTE);
        seen.insert(fx.map->map(key));
    }
    EXPECT_EQ(seen, (std::set<uint32_t>{star1, star2}));
    player->is_invincible = false;

    h.clear_messages();
    player->set_power_state(player->find_power_state("Big"));
    EXPECT_EQ(sprite->get_sprite_frames(), nullptr);
    EXPECT_TRUE(h.logged("custom_characters/Wisp/Big.json")) << log_text();
    tick();  // animation requests on a sprite without frames do nothing
}

// The indicator's label shows the player number only with more than one player, in that
// player's colour, and sits 24 px (small) or 40 px (big) above the origin.
TEST_F(Characters, CheckpointIndicator) {
    make_level();
    cell_floor(0, 4);
    for (int players : {1, 2}) {
        SCOPED_TRACE(players);
        global->connected_players = players;
        spawn({24, 0});
        tick();
        auto* label = player->get_node_as<Label>(NodePath("Checkpoint/Label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->get_text(), "1");
        EXPECT_EQ(label->is_visible(), players > 1);
        Color blue;
        ASSERT_TRUE(Color::from_html("5050FF", blue));
        EXPECT_EQ(label->get_font_color().to_rgba8(), blue.to_rgba8());
        auto* indicator = player->get_node_as<Node2D>(NodePath("Checkpoint"));
        EXPECT_DOUBLE_EQ(indicator->get_position().y, -24.0);
        player->set_power_state(player->find_power_state("Big"));
        tick();
        EXPECT_DOUBLE_EQ(indicator->get_position().y, -40.0);
        player->passed_checkpoint();
        EXPECT_TRUE(player->get_node_as<AnimationPlayer>(NodePath("Checkpoint/Animation"))->is_playing());
        player->free();
        player = nullptr;
    }
}

// The ghost follows the recorded samples: place, power (its sprite set), animation, frame and
// facing; it shows only in the level the sample names; bad samples hide it.
TEST_F(Characters, GhostFollowsSamples) {
    make_level("Scenes/Levels/KTR1/World1/1-1");
    SpeedrunHandler::levels = {"Scenes/Levels/KTR1/World1/1-1", "Scenes/Levels/KTR1/World1/1-2"};
    SpeedrunHandler::anim_list = {"Idle", "Move", "Jump", "Nonexistent"};
    SpeedrunHandler::ghost_idx = 0;
    // The ghost is the one Global holds, in the group the title screen and the card call.
    auto* ghost = dynamic_cast<PlayerGhost*>(global->player_ghost.get());
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(ghost->is_in_group("PlayerGhosts"));
    ASSERT_NE(ghost->sprite(), nullptr);
    tick();

    ghost->apply_data(Variant("40=-16=0=1=2=-1=0"));
    EXPECT_TRUE(ghost->is_visible());
    EXPECT_EQ(ghost->get_position(), Vector2(40, -16));
    EXPECT_EQ(ghost->sprite()->get_animation(), "Move");
    EXPECT_EQ(ghost->sprite()->get_frame(), 2);
    EXPECT_DOUBLE_EQ(ghost->sprite()->get_scale().x, -1.0);

    // Recorded as a fire player: the fire sprite set (second row of the big art).
    ghost->apply_data(Variant("41=-16=2=2=0=1=0"));
    EXPECT_EQ(ghost->current_power_state, "2");
    EXPECT_EQ(ghost->sprite()->get_animation(), "Jump");
    auto tex = std::dynamic_pointer_cast<AtlasTexture>(ghost->sprite()->get_current_texture());
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->get_region().position.y, 32);
    EXPECT_DOUBLE_EQ(ghost->sprite()->offset.y, -16.0);

    // The facing may be written with a decimal part; its whole part counts.
    ghost->apply_data(Variant("41=-16=2=2=0=-1.0=0"));
    EXPECT_TRUE(ghost->is_visible());
    EXPECT_DOUBLE_EQ(ghost->sprite()->get_scale().x, -1.0);

    ghost->apply_data(Variant("50=0=0=0=0=1=1"));
    EXPECT_FALSE(ghost->is_visible()) << "another level's sample";
    for (const char* bad : {"", "1=2=3", "x=0=0=0=0=1=0", "1=1=0=9=0=1=0", "1=1=0=0=0=1=-1", "1=1=0=0=0=1=7",
                            "1.5=1=0=0=0=1=0", "1=1=0=0=0=1.=0"}) {
        ghost->apply_data(Variant("40=-16=0=1=2=-1=0"));
        ghost->apply_data(Variant(bad));
        EXPECT_FALSE(ghost->is_visible()) << bad;
    }
    SpeedrunHandler::ghost_idx = 61;
    ghost->apply_data(Variant("40=-16=0=1=0=1=0"));
    EXPECT_FALSE(ghost->get_node_as<CanvasItem>(NodePath("Label"))->is_visible());

    PlayerGhost::idx = 5;
    h.tree().call_group("PlayerGhosts", "delete");
    EXPECT_EQ(PlayerGhost::idx, 0);
    global->current_level = ObjectRef<Node>();
    ghost->apply_data(Variant("40=-16=0=1=2=-1=0"));
    EXPECT_FALSE(ghost->is_visible());
    SpeedrunHandler::levels.clear();
    SpeedrunHandler::anim_list.clear();
    SpeedrunHandler::ghost_idx = -1;
}

}  // namespace kestrin::test

namespace kestrin::test {

// Frames of different heights all stand on the sprite's origin; with do_offset off it stays put.
TEST_F(Characters, BetterSpriteStandsOnItsOrigin) {
    auto frames = std::make_shared<SpriteFrames>();
    frames->add_animation("Short");
    frames->add_frame("Short", Texture2D::create_from_image(Image(16, 16, 0)));
    frames->add_animation("Tall");
    frames->add_frame("Tall", Texture2D::create_from_image(Image(16, 32, 0)));
    auto* sprite = world->add_child(new BetterAnimatedSprite2D());
    sprite->set_sprite_frames(frames);
    sprite->play("Tall");
    tick();
    EXPECT_DOUBLE_EQ(sprite->get_position().y, -16.0);
    sprite->play("Short");
    tick();
    EXPECT_DOUBLE_EQ(sprite->get_position().y, -8.0);
    sprite->do_offset = false;
    sprite->play("Tall");
    tick();
    EXPECT_DOUBLE_EQ(sprite->get_position().y, -8.0);
}

}  // namespace kestrin::test
