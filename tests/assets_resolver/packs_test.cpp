// Pack lookup and the older resolvers: mirrored paths, precedence, getters and pack nodes.
#include "assets/pack_paths.h"
#include "assets/themed_resource.h"
#include "engine/audio/audio_stream_wav.h"
#include "engine/io/wav_writer.h"
#include "engine/render/atlas_texture.h"
#include "engine/render/sprite2d.h"
#include "resolver_fixture.h"

#include <filesystem>

namespace {

using kestrin::ResourceGetter;
using kestrin::ResourceSetter;

// The enabled list stays A, B, BaseAssets while files appear one at a time. With no pack file the
// packaged path comes back unchanged, then B's file is found, and A's takes over as soon as it
// exists because A stands earlier in the list.
TEST_F(ResolverFixture, PathLookupTakesTheFirstPackHoldingTheFile) {
    const std::string sound = "Assets/Audio/SFX/Coin.wav";
    const std::string a = h.user_dir() + "/resource_packs/A/Audio/SFX/Coin.wav";
    const std::string b = h.user_dir() + "/resource_packs/B/Audio/SFX/Coin.wav";
    enable({"A", "B", "BaseAssets"});
    EXPECT_EQ(ResourceSetter::get_pure_resource_path(sound), sound);
    in_pack("B", "Audio/SFX/Coin.wav", "b");
    EXPECT_EQ(ResourceSetter::get_pure_resource_path(sound), b);
    in_pack("A", "Audio/SFX/Coin.wav", "a");
    EXPECT_EQ(ResourceSetter::get_pure_resource_path(sound), a);
    EXPECT_EQ(ResourceGetter::get_resource_path(sound), a);
    EXPECT_EQ(kestrin::ResourceSetterNew::get_resource_pack_path(sound, "B"), b);
    // An override path is composed from the pack's name without a lookup: C is neither enabled nor
    // holds the file. An empty pack name gives the path back as it was.
    EXPECT_EQ(ResourceSetter::get_override_resource_path(sound, "C"),
              h.user_dir() + "/resource_packs/C/Audio/SFX/Coin.wav");
    EXPECT_EQ(ResourceSetter::get_override_resource_path(sound, ""), sound);

    // A custom character's file mirrors below Sprites/Players/CustomCharacters.
    const std::string info = h.user_dir() + "/custom_characters/Mole/CharacterInfo.json";
    // This file lies in the user folder, not under Assets, and still takes part in the lookup. A
    // comes first but has no such file, so B supplies it below.
    EXPECT_EQ(ResourceSetter::get_pure_resource_path(info), info);
    in_pack("B", "Sprites/Players/CustomCharacters/Mole/CharacterInfo.json", "{}");
    EXPECT_EQ(ResourceSetter::get_pure_resource_path(info),
              h.user_dir() + "/resource_packs/B/Sprites/Players/CustomCharacters/Mole/CharacterInfo.json");

    // Pack names and paths from outside never leave the packs folder.
    enable({"../..", "/etc", "A"});
    // An empty string stands for a refused path, whether the ".." is in the path or in the pack's
    // name. The lookup passes over the first two enabled names and still reaches A.
    EXPECT_EQ(kestrin::packs::mirror_path("Assets/../../x", "A"), "");
    EXPECT_EQ(kestrin::packs::mirror_path(sound, "../.."), "");
    EXPECT_EQ(ResourceSetter::get_pure_resource_path(sound), a);
}

// A dot in a folder name does not count, so "My.Pack/Audio/Jump" has no extension. The result is
// in lower case without the dot, "Jump.WAV" giving "wav", and with several dots the last one
// decides.
TEST_F(ResolverFixture, ExtensionIsTheTextAfterTheLastDotOfTheFileName) {
    struct {
        const char* path;
        const char* ext;
    } cases[] = {{"/u/resource_packs/My.Pack/Audio/Jump", ""},
                 {"/u/resource_packs/v1.2/Audio/Jump.WAV", "wav"},
                 {"Assets/Audio/BGM/Castle.bgm", "bgm"},
                 {"Assets/Audio/x.tar.mp3", "mp3"},
                 {"plain", ""}};
    for (const auto& c : cases) EXPECT_EQ(kestrin::packs::file_extension(c.path), c.ext) << c.path;
}

// Three choices follow one another here: the theme picks a field of the themed resource, the
// campaign picks a field inside that one, and the packaged picture found this way is then looked
// up in the packs.
TEST_F(ResolverFixture, ThemedAndCampaignResourcesFallBackAndReachPacks) {
    packaged("Assets/Test/Ow.png", png(WHITE));
    packaged("Assets/Test/Snow.png", png(BLUE));
    in_pack("A", "Test/Snow.png", png(RED));
    enable({"A", "BaseAssets"});
    auto themed = std::make_shared<kestrin::ThemedResource>();
    auto campaign = std::make_shared<kestrin::CampaignResource>();
    campaign->set("KTR1", eng::Variant(eng::ResourceLoader::load("Assets/Test/Snow.png")));
    themed->set("Overworld", eng::Variant(eng::ResourceLoader::load("Assets/Test/Ow.png")));
    themed->set("Snow", eng::Variant(campaign));
    auto* sprite = h.tree().get_root()->add_child(new eng::Sprite2D());
    auto* setter = new ResourceSetter();
    setter->node_to_affect = sprite;
    setter->property_name = "texture";
    setter->themed_resource = themed;
    h.tree().get_root()->add_child(setter);
    // No theme has been set yet, so this shows the starting theme, whose field holds the white
    // picture.
    EXPECT_EQ(colour_of(sprite->get_texture()), WHITE);
    // Set before the theme, because the theme change is what makes the setter resolve again.
    global->current_campaign = "KTRQ";
    global->set_level_theme("Snow");  // the campaign without a field takes KTR1, then pack A
    EXPECT_EQ(colour_of(sprite->get_texture()), RED);
    // The cache is keyed by the packaged path, even though the picture came from pack A.
    EXPECT_TRUE(ResourceSetter::cache.count("Assets/Test/Snow.png"));

    // A theme without a field falls back to "Overworld". With that field emptied too, nothing is
    // left for "Desert", and the texture is cleared rather than left at the red picture of the
    // theme before.
    themed->set("Overworld", eng::Variant());
    global->set_level_theme("Desert");
    EXPECT_FALSE(sprite->get_texture());
}

TEST_F(ResolverFixture, RegionKeepsItsRegionOverAPackImage) {
    // In the pack's sheet a single pixel is red, at the region's origin (4, 2). A region that lost
    // its offset would start at (0, 0) and read green, and one still on the packaged sheet would
    // read white.
    eng::Image sheet(8, 8, WHITE);
    packaged("Assets/Test/Sheet.png", eng::encode_png(sheet));
    eng::Image replaced(8, 8, GREEN);
    replaced.set(4, 2, RED);
    in_pack("A", "Test/Sheet.png", eng::encode_png(replaced));
    enable({"A", "BaseAssets"});
    auto region = std::make_shared<eng::AtlasTexture>(
        eng::ResourceLoader::load_as<eng::Texture2D>("Assets/Test/Sheet.png"), eng::Rect2(4, 2, 2, 2));
    auto via_setter = std::dynamic_pointer_cast<eng::AtlasTexture>(ResourceSetter::get_resource(region));
    // The getter works through an instance and the setter through static calls; both must give the
    // same region over the pack's image.
    ResourceGetter getter;
    auto via_getter = std::dynamic_pointer_cast<eng::AtlasTexture>(getter.get_resource(region));
    for (const auto& r : {via_setter, via_getter}) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->region, eng::Rect2(4, 2, 2, 2));
        EXPECT_EQ(colour_of(r), RED);
    }
    // An animation set's frames are rebuilt the same way.
    auto frames = std::make_shared<eng::SpriteFrames>();
    // The duration of 2.0 differs from the default, so a rebuild that dropped it would show.
    frames->add_frame("default", region, 2.0);
    auto rebuilt = std::dynamic_pointer_cast<eng::SpriteFrames>(ResourceSetter::get_resource(frames));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(colour_of(rebuilt->get_frame_texture("default", 0)), RED);
    EXPECT_DOUBLE_EQ(rebuilt->get_frame_duration("default", 0), 2.0);
    // Given for a plain sprite, a set becomes its first frame.
    auto* sprite = h.tree().get_root()->add_child(new eng::Sprite2D());
    EXPECT_EQ(colour_of(std::dynamic_pointer_cast<eng::Texture2D>(
                  ResourceSetter::get_resource(frames, sprite, true))),
              RED);
}

TEST_F(ResolverFixture, PackNodeFollowsPacksFromThePackagedResource) {
    packaged("Assets/Test/Icon.png", png(WHITE));
    in_pack("A", "Test/Icon.png", png(RED));
    enable({"A", "BaseAssets"});
    // The node is given the packaged texture before it enters the tree and shows the pack's
    // picture once inside.
    auto* node = new kestrin::PackSprite();
    node->set_texture(eng::ResourceLoader::load_as<eng::Texture2D>("Assets/Test/Icon.png"));
    h.tree().get_root()->add_child(node);
    EXPECT_EQ(colour_of(node->get_texture()), RED);
    enable({"BaseAssets"});
    // The cached result still belongs to pack A, so it is dropped by hand before the signal makes
    // the node resolve again. White can come back because the node starts from the packaged
    // texture, not from the replacement it was showing.
    ResourceGetter::cache.clear();
    global->level_theme_changed.emit();
    EXPECT_EQ(colour_of(node->get_texture()), WHITE);
}

TEST_F(ResolverFixture, GetterReplacesWavAndMp3ButNotOgg) {
    // The length tells the two sounds apart: 480 samples at 48000 Hz last 0.01 s, while the pack's
    // 960 last 0.02 s.
    std::string wav = eng::encode_wav(std::vector<int16_t>(480, 100), 1, 48000);
    packaged("Assets/Audio/SFX/Bump.wav", wav);
    packaged("Assets/Audio/SFX/Kick.ogg", "not read");
    in_pack("A", "Audio/SFX/Bump.wav", eng::encode_wav(std::vector<int16_t>(960, 5), 1, 48000));
    in_pack("A", "Audio/SFX/Kick.ogg", "pack ogg");
    enable({"A", "BaseAssets"});
    auto bump = eng::ResourceLoader::load("Assets/Audio/SFX/Bump.wav");
    ASSERT_TRUE(bump);
    ResourceGetter g1;
    auto replaced = std::dynamic_pointer_cast<eng::AudioStream>(g1.get_resource(bump));
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced, bump);
    EXPECT_NEAR(replaced->get_length(), 0.02, 1e-6);

    // The stream is a WAV object that merely carries an .ogg path. Pack A does hold a file for
    // that path, yet the very same object must come back, from the getter and from the setter's
    // override alike.
    auto kick = std::make_shared<eng::AudioStreamWAV>();
    kick->set_path("Assets/Audio/SFX/Kick.ogg");
    ResourceGetter g2;
    EXPECT_EQ(g2.get_resource(kick), kick);
    EXPECT_EQ(ResourceSetter::get_override_resource(kick, "A"), kick);
}

// A user folder named relative to the working folder (as on the command line) still tells pack
// files from packaged ones: the folder is made absolute once, when it is set.
TEST_F(ResolverFixture, RelativeUserFolderStillReachesThePacks) {
    packaged("Assets/Test/Block.json", R"({"variations": {"source": "Block.png"}})");
    packaged("Assets/Test/Block.png", png(WHITE));
    in_pack("A", "Test/Block.png", png(RED));
    const std::string absolute = h.user_dir();
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::path user(absolute);
    // From the parent folder the user folder can be named by its last part alone: "/tmp/u" would
    // be passed as "u/./".
    std::filesystem::current_path(user.parent_path());
    eng::fs::set_user_dir(user.filename().string() + "/./");
    // The working folder is put back before anything is checked, so a user folder that was still
    // relative would now point to another place. The added "/./" must be gone from the stored path
    // too.
    std::filesystem::current_path(before);
    EXPECT_EQ(eng::fs::user_dir(), absolute);
    EXPECT_EQ(eng::fs::user_path("settings.cfg"), absolute + "/settings.cfg");

    enable({"A", "BaseAssets"});
    eng::Sprite2D* target = nullptr;
    // The document is packaged and its picture comes from pack A, so this resolve needs both kinds
    // of path to be told apart.
    resolver("Assets/Test/Block.json", kestrin::ResourceSetterNew::TEXTURE, "texture", &target);
    EXPECT_EQ(colour_of(target->get_texture()), RED);
}

}  // namespace
