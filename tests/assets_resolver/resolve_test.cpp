// Resolving documents: pack precedence, the shared caches, the five forms, animation sets,
// properties and the error texts.
#include "assets/animated_texture.h"
#include "engine/audio/audio_stream_interactive.h"
#include "engine/io/wav_writer.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/atlas_texture.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/sprite2d.h"
#include "resolver_fixture.h"

namespace {

using kestrin::ResourceSetterNew;

// The document and the picture it names are two separate lookups, each going through the enabled
// packs in order. Neither one ties the other to its pack.
TEST_F(ResolverFixture, FirstEnabledPackSuppliesDocumentAndImageIndependently) {
    packaged("Assets/Test/Block.json", R"({"variations": {"source": "Block.png"}})");
    packaged("Assets/Test/Block.png", png(WHITE));
    in_pack("A", "Test/Block.png", png(RED));
    in_pack("B", "Test/Block.png", png(GREEN));
    enable({"A", "B", "BaseAssets"});
    eng::Sprite2D* target = nullptr;
    auto* r = resolver("Assets/Test/Block.json", ResourceSetterNew::TEXTURE, "texture", &target);
    EXPECT_EQ(colour_of(target->get_texture()), RED);

    // Only B holds a document (naming another picture), only A holds that picture.
    in_pack("B", "Test/Block.json", R"({"variations": {"source": "Other.png"}})");
    // The chain is now B's document, since A has none, then "Other.png", which A holds. Blue can
    // appear only if the picture's lookup starts again from the first pack.
    in_pack("A", "Test/Other.png", png(BLUE));
    // Without this the update could be answered from the cache with the red picture resolved
    // before.
    ResourceSetterNew::clear_cache();
    r->update_resource();
    // This names the pack that supplied the document; the picture shown comes from A.
    EXPECT_EQ(r->current_resource_pack, "B");
    EXPECT_EQ(colour_of(target->get_texture()), BLUE);

    enable({"BaseAssets"});
    ResourceSetterNew::clear_cache();
    r->update_resource();
    EXPECT_EQ(r->current_resource_pack, "BaseAssets");
    EXPECT_EQ(colour_of(target->get_texture()), WHITE);
}

// The second resolver is served from the cache and never goes through the leaf itself. The
// properties must therefore be kept with the cached picture and applied to its own node, or p2
// would get the texture without the flip and the offset.
TEST_F(ResolverFixture, SharedCacheReappliesPropertiesToEachResolversOwnNode) {
    packaged("Assets/Test/Tint.json",
             R"({"variations": {"source": "Tint.png", "properties": {"flip_h": true, "offset": [3, 4]}}})");
    packaged("Assets/Test/Tint.png", png(WHITE));
    auto* p1 = h.tree().get_root()->add_child(new eng::Sprite2D());
    auto* p2 = h.tree().get_root()->add_child(new eng::Sprite2D());
    eng::Sprite2D *t1 = nullptr, *t2 = nullptr;
    resolver("Assets/Test/Tint.json", ResourceSetterNew::TEXTURE, "texture", &t1, p1);
    resolver("Assets/Test/Tint.json", ResourceSetterNew::TEXTURE, "texture", &t2, p2);
    EXPECT_EQ(t1->get_texture(), t2->get_texture()) << "a cache hit assigns the same object";
    for (auto* p : {p1, p2}) {
        EXPECT_TRUE(p->flip_h);
        EXPECT_EQ(p->offset, eng::Vector2(3, 4));
    }
}

// Forced properties replace the global state for one resolver, while the cache is shared by all.
// The forced one runs first, so if it stored its red picture, the plain resolver after it would
// show red instead of the default green.
TEST_F(ResolverFixture, ForcedResolverAndUnforcedOneKeepTheirOwnVariants) {
    packaged("Assets/Test/Wall.json",
             R"({"variations": {"Castle": {"source": "Castle.png"}, "default": {"source": "Wall.png"}}})");
    packaged("Assets/Test/Wall.png", png(GREEN));
    packaged("Assets/Test/Castle.png", png(RED));
    eng::Sprite2D *forced = nullptr, *plain = nullptr;
    resolver("Assets/Test/Wall.json", ResourceSetterNew::TEXTURE, "texture", &forced, nullptr,
             {{"Theme", "Castle"}});
    resolver("Assets/Test/Wall.json", ResourceSetterNew::TEXTURE, "texture", &plain);
    EXPECT_EQ(colour_of(forced->get_texture()), RED);
    EXPECT_EQ(colour_of(plain->get_texture()), GREEN);
    // And the other way round: the forced one never takes the cached entry.
    eng::Sprite2D* forced_late = nullptr;
    // By now the plain resolver has stored green for this document, which the forced one has to
    // pass over.
    resolver("Assets/Test/Wall.json", ResourceSetterNew::TEXTURE, "texture", &forced_late, nullptr,
             {{"Theme", "Castle"}});
    EXPECT_EQ(colour_of(forced_late->get_texture()), RED);
}

// The cached picture outlives a campaign change but not a change of theme time or room. Day is
// resolved and cached as white, the switch to KTRVX leaves it in place, and the new room finally
// lets the KTRVX entry be found.
TEST_F(ResolverFixture, ThemeTimeAndRoomClearTheCachesCampaignDoesNot) {
    packaged(
        "Assets/Test/Sky.json",
        R"({"variations": {"Night": {"source": "Night.png"}, "KTRVX": {"source": "Vx.png"}, "source": "Day.png"}})");
    packaged("Assets/Test/Day.png", png(WHITE));
    packaged("Assets/Test/Night.png", png(BLUE));
    packaged("Assets/Test/Vx.png", png(RED));
    eng::Sprite2D* t = nullptr;
    auto* r = resolver("Assets/Test/Sky.json", ResourceSetterNew::TEXTURE, "texture", &t);
    global->set_theme_time("Night");  // the broadcast re-resolves
    EXPECT_EQ(colour_of(t->get_texture()), BLUE);
    // Going back to Day resolves again and leaves the white picture in the cache for the campaign
    // check below.
    global->set_theme_time("Day");
    global->current_campaign = "KTRVX";
    r->update_resource();
    EXPECT_EQ(colour_of(t->get_texture()), WHITE) << "a campaign change alone keeps the cached picture";
    // The KTRVX entry has applied since the campaign changed; the room change is what makes the
    // resolver look at the document again.
    global->current_room = kestrin::Global::BONUS_ROOM;
    r->update_resource();
    EXPECT_EQ(colour_of(t->get_texture()), RED);
}

// Pictures and properties are cached apart, so one can be cleared while the other stays. The first
// resolve stores flip_v for this document, and the KTRVX leaf used later has no properties at all.
// Resolving that leaf must remove the stored entry, or the next cache hit would apply flip_v from
// a leaf no longer in use.
TEST_F(ResolverFixture, LeafWithoutPropertiesDropsTheOlderPropertyEntry) {
    packaged("Assets/Test/Coin.json", R"({"variations": {"KTRVX": {"source": "Coin.png"},
                                           "source": "Coin.png", "properties": {"flip_v": true}}})");
    packaged("Assets/Test/Coin.png", png(WHITE));
    auto* p1 = h.tree().get_root()->add_child(new eng::Sprite2D());
    resolver("Assets/Test/Coin.json", ResourceSetterNew::TEXTURE, "texture",
             static_cast<eng::Sprite2D**>(nullptr), p1);
    EXPECT_TRUE(p1->flip_v);
    // The campaign carousel clears only the resource cache.
    global->current_campaign = "KTRVX";
    ResourceSetterNew::clear_cache();
    auto* p2 = h.tree().get_root()->add_child(new eng::Sprite2D());
    auto* p3 = h.tree().get_root()->add_child(new eng::Sprite2D());
    // This resolver finds the picture cache empty and reads the KTRVX leaf, which is where the
    // older property entry has to go.
    resolver("Assets/Test/Coin.json", ResourceSetterNew::TEXTURE, "texture",
             static_cast<eng::Sprite2D**>(nullptr), p2);
    // This one hits the cache filled by p2, so it would be the one to receive a leftover flip_v.
    resolver("Assets/Test/Coin.json", ResourceSetterNew::TEXTURE, "texture",
             static_cast<eng::Sprite2D**>(nullptr), p3);
    EXPECT_FALSE(p2->flip_v);
    EXPECT_FALSE(p3->flip_v) << "a cache hit re-applied properties of an older leaf";
}

// One document gives a different kind of object in each mode, a frame set or a texture. If both
// modes shared an entry, the sprite resolved second would be handed the frame set.
TEST_F(ResolverFixture, CacheKeepsOneEntryPerMode) {
    packaged("Assets/Test/Both.json", R"({"variations": {"source": "Both.png"}})");
    packaged("Assets/Test/Both.png", png(GREEN));
    eng::AnimatedSprite2D* anim = nullptr;
    eng::Sprite2D* sprite = nullptr;
    resolver("Assets/Test/Both.json", ResourceSetterNew::SPRITE_FRAMES, "sprite_frames", &anim);
    resolver("Assets/Test/Both.json", ResourceSetterNew::TEXTURE, "texture", &sprite);
    ASSERT_TRUE(anim->get_sprite_frames());
    // A document without animations still gives a usable set: one animation called "default" with
    // the picture as its frame.
    EXPECT_EQ(colour_of(anim->get_sprite_frames()->get_frame_texture("default", 0)), GREEN);
    EXPECT_EQ(colour_of(sprite->get_texture()), GREEN);
    // Nothing here calls play(); assigning the set through the resolver starts the animation.
    EXPECT_TRUE(anim->is_playing());
}

TEST_F(ResolverFixture, SpriteFramesTakeDocumentAnimationsAndLeafOverrides) {
    eng::Image sheet(16, 8, WHITE);
    // Each pixel's colour is its own position, y * 16 + x, so a colour read back tells exactly
    // where on the sheet a frame begins.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) sheet.set(x, y, 0xff000000u | uint32_t(y * 16 + x));
    packaged("Assets/Test/Walker.png", eng::encode_png(sheet));
    packaged("Assets/Test/Walker.json", R"({
      "animations": {"walk": {"frames": [[0, 0, 4, 4], [4, 0, 4, 4]], "speed": 8, "loop": true},
                     "die": {"frames": [[0, 4, 4, 4]], "speed": 1, "loop": false}},
      "variations": {"source": "Walker.png", "rect": [8, 0, 8, 8],
                     "animations": {"ignored": {"frames": [[0, 0, 1, 1]], "speed": 1, "loop": true}},
                     "animation_overrides": {"die": {"frames": [[4, 4, 4, 4]], "speed": 2, "loop": false},
                                             "jump": {"frames": [[2, 2, 2, 2]], "speed": 3, "loop": true}}}})");
    eng::AnimatedSprite2D* t = nullptr;
    resolver("Assets/Test/Walker.json", ResourceSetterNew::SPRITE_FRAMES, "sprite_frames", &t);
    auto frames = t->get_sprite_frames();
    ASSERT_TRUE(frames);
    // The document's own animations come first and in their order. The override of "die" takes its
    // place without moving it, "jump" is new and goes to the end, and the leaf's "ignored" is left
    // out because the document already has animations.
    EXPECT_EQ(frames->get_animation_names(), (std::vector<std::string>{"walk", "die", "jump"}));
    EXPECT_EQ(frames->get_frame_count("walk"), 2);
    EXPECT_DOUBLE_EQ(frames->get_animation_speed("walk"), 8.0);
    EXPECT_FALSE(frames->get_animation_loop("die"));
    EXPECT_DOUBLE_EQ(frames->get_animation_speed("die"), 2.0);
    // Frames are relative to the rect and clipped to their own rectangle.
    EXPECT_EQ(frames->get_frame_texture("walk", 1)->get_region(), eng::Rect2i(12, 0, 4, 4));
    // The override's (4, 4) gives (12, 4). The replaced frame at (0, 4) would have given (8, 4).
    EXPECT_EQ(frames->get_frame_texture("die", 0)->get_region(), eng::Rect2i(12, 4, 4, 4));
    EXPECT_EQ(colour_of(frames->get_frame_texture("jump", 0)), 0xff000000u | uint32_t(2 * 16 + 10));
}

// The new set has "idle" but not the "run" the sprite is on, so the sprite must move to an
// animation that exists and play it. Here the animations stand in the leaf and are used, since the
// document has none at its top level.
TEST_F(ResolverFixture, SpriteKeepsPlayingWhenItsAnimationLeavesTheSet) {
    packaged("Assets/Test/Swap.json", R"({"variations": {"source": "Swap.png",
        "animations": {"idle": {"frames": [[0, 0, 2, 2]], "speed": 1, "loop": true}}}})");
    packaged("Assets/Test/Swap.png", png(RED));
    // The resolver is put together by hand because the sprite needs its old set and animation
    // before the resolver enters the tree.
    auto* sprite = h.tree().get_root()->add_child(new eng::AnimatedSprite2D());
    auto old = std::make_shared<eng::SpriteFrames>();
    old->add_animation("run");
    sprite->set_sprite_frames(old);
    sprite->set_animation("run");
    auto* r = new ResourceSetterNew();
    r->node_to_affect = sprite;
    r->property_name = "sprite_frames";
    r->set_resource_json(kestrin::JsonDocument::at("Assets/Test/Swap.json"));
    h.tree().get_root()->add_child(r);
    EXPECT_EQ(sprite->get_animation(), "idle");
    EXPECT_TRUE(sprite->is_playing());
}

// The properties stand beside "variations" here, not in the leaf, and apply all the same. Three
// entries are valid. The others are refused one by one: an unknown name, a string for a bool, an
// unknown member of the material, a path into a vector, and a rectangle of two numbers. A refused
// entry does not stop the valid ones.
TEST_F(ResolverFixture, PropertiesSetOnlyRegisteredPropertiesOfTheirType) {
    packaged("Assets/Test/Props.png", png(WHITE));
    packaged("Assets/Test/Props.json", R"({"variations": {"source": "Props.png"}, "properties": {
        "offset": [5, 6], "hframes": 2, "material.shader": "silhouette",
        "nope": 1, "flip_h": "yes", "material.nothing": 3, "position.x": 1, "region_rect": [1, 2]}})");
    auto shared = std::make_shared<eng::ShaderMaterial>();
    auto* p = h.tree().get_root()->add_child(new eng::Sprite2D());
    auto* other = h.tree().get_root()->add_child(new eng::Sprite2D());
    // Both sprites hold one material object. Setting "material.shader" on p must give p a material
    // of its own, or the other sprite would turn into a silhouette with it.
    p->material = other->material = shared;
    resolver("Assets/Test/Props.json", ResourceSetterNew::TEXTURE, "texture",
             static_cast<eng::Sprite2D**>(nullptr), p);
    EXPECT_EQ(p->offset, eng::Vector2(5, 6));
    EXPECT_EQ(p->get_hframes(), 2);
    ASSERT_TRUE(p->material);
    EXPECT_EQ(p->material->get_shader(), "silhouette");
    EXPECT_NE(p->material, shared) << "the shared material was changed in place";
    EXPECT_EQ(shared->get_shader(), "");
    EXPECT_FALSE(p->flip_h);
    // Each refused entry must be named in the log together with its document.
    for (const char* bad :
         {"\"nope\"", "\"flip_h\"", "\"material.nothing\"", "\"position.x\"", "\"region_rect\""})
        EXPECT_TRUE(h.logged(std::string("Property ") + bad + " of Assets/Test/Props.json")) << bad;
}

// In this mode the document needs no "variations" and no property name is given; the properties
// reach the node and the target's texture stays empty.
TEST_F(ResolverFixture, RawDocumentAppliesPropertiesAndAssignsNothing) {
    packaged("Assets/Test/Raw.json", R"({"properties": {"flip_v": true}})");
    auto* p = h.tree().get_root()->add_child(new eng::Sprite2D());
    eng::Sprite2D* t = nullptr;
    resolver("Assets/Test/Raw.json", ResourceSetterNew::RAW, "", &t, p);
    EXPECT_TRUE(p->flip_v);
    EXPECT_FALSE(t->get_texture());
}

TEST_F(ResolverFixture, ErrorTextsNameTheFileAndEmptyTheTarget) {
    packaged("Assets/Test/Ok.png", png(WHITE));
    packaged("Assets/Test/Broken.json", "{\"variations\": ");
    // The leaf is found but has a rect and no source, which is reported as a failure to get the
    // variation.
    packaged("Assets/Test/NoSource.json", R"({"variations": {"Overworld": {"rect": [0, 0, 1, 1]}}})");
    packaged("Assets/Test/Climb.json", R"({"variations": {"source": "../Secret/x.png"}})");
    // One bad entry in a list of sources refuses the whole list, even though "Ok.png" before it
    // exists.
    packaged("Assets/Test/Abs.json", R"({"variations": {"source": ["Ok.png", "/etc/passwd"]}})");
    // "NULL.png" is a way to ask for no picture: the target is emptied as with the errors, but the
    // table lists no message for it.
    packaged("Assets/Test/Null.json", R"({"variations": {"source": "NULL.png"}})");
    // The two animations fail differently: "bad" has a frame of three numbers instead of four, and
    // "partial" lacks "frames" and "loop".
    packaged("Assets/Test/Anim.json", R"({"variations": {"source": "Ok.png",
        "animations": {"bad": {"frames": [[0, 0, 1]], "speed": 1, "loop": true}, "partial": {"speed": 1}}}})");
    struct Case {
        const char* doc;
        const char* error;
    } cases[] = {
        {"Assets/Test/Broken.json", "Error parsing Assets/Test/Broken.json!"},
        {"Assets/Test/NoSource.json", "Error getting variations! Assets/Test/NoSource.json"},
        {"Assets/Test/Climb.json", "Bad source \"../Secret/x.png\" in "},
        {"Assets/Test/Abs.json", "Bad source \"/etc/passwd\" in "},
        {"Assets/Test/Null.json", nullptr},
        {"Assets/Test/Missing.json", "Error parsing Assets/Test/Missing.json!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        eng::Sprite2D* t = nullptr;
        auto* r = resolver("Assets/Test/Ok.json", ResourceSetterNew::TEXTURE, "texture", &t);
        // The target gets a texture first, so finding it empty afterwards proves that the failed
        // resolve cleared it.
        t->set_texture(std::make_shared<eng::Texture2D>(eng::Image(1, 1)));
        // Messages from the setup and from earlier cases are dropped, so a match below must come
        // from this document.
        h.clear_messages();
        r->set_resource_json(kestrin::JsonDocument::at(c.doc));
        EXPECT_FALSE(t->get_texture());
        if (c.error) {
            EXPECT_TRUE(h.logged(c.error)) << (h.messages().empty() ? "" : h.messages().back());
        }
    }
    eng::AnimatedSprite2D* a = nullptr;
    resolver("Assets/Test/Anim.json", ResourceSetterNew::SPRITE_FRAMES, "sprite_frames", &a);
    // Frames are counted from 0 in the message.
    EXPECT_TRUE(h.logged("Frame 0 of animation \"bad\" of Assets/Test/Anim.json is not [x, y, w, h]"));
    EXPECT_TRUE(
        h.logged("Animation \"partial\" of Assets/Test/Anim.json needs \"frames\", \"speed\" and \"loop\""));
}

// Bringing a resolver up is enough to repair the setting, even when its document does not exist.
// BaseAssets, missing from the list, is put in front and A and B keep their order.
TEST_F(ResolverFixture, SafetyCheckPutsBaseAssetsFirst) {
    enable({"A", "B"});
    resolver("Assets/Test/None.json", ResourceSetterNew::RAW, "");
    EXPECT_EQ(kestrin::Settings::get_value("visuals", "resource_packs"),
              (eng::Variant(eng::Array{"BaseAssets", "A", "B"})));
}

// A list of sources makes an animated texture, and each of its frames is looked up in the packs by
// itself: f0 stays packaged while f1 comes from A.
TEST_F(ResolverFixture, AnimatedTextureFramesComeFromPacksOneByOne) {
    packaged("Assets/Test/Flag.json",
             R"({"variations": {"source": ["f0.png", "f1.png"], "rect": [1, 1, 2, 2]}})");
    packaged("Assets/Test/f0.png", png(WHITE));
    packaged("Assets/Test/f1.png", png(WHITE));
    in_pack("A", "Test/f1.png", png(RED));
    enable({"A", "BaseAssets"});
    eng::Sprite2D* t = nullptr;
    resolver("Assets/Test/Flag.json", ResourceSetterNew::TEXTURE, "texture", &t);
    // The rect is laid once over the whole animated texture, not over each frame, so the region is
    // the outer object and the animation is its atlas.
    auto region = std::dynamic_pointer_cast<eng::AtlasTexture>(t->get_texture());
    ASSERT_TRUE(region);
    auto animated = std::dynamic_pointer_cast<kestrin::AnimatedTexture>(region->atlas);
    ASSERT_TRUE(animated);
    ASSERT_EQ(animated->get_frame_count(), 2);
    EXPECT_EQ(colour_of(animated->frames[0]), WHITE);
    EXPECT_EQ(colour_of(animated->frames[1]), RED);
    EXPECT_EQ(region->get_size(), eng::Vector2(2, 2));
}

TEST_F(ResolverFixture, FontAndAudioFormsComeFromPacks) {
    packaged("Assets/Sprites/UI/FontDoc.json", R"({"variations": {"source": "Font.fnt"}})");
    packaged("Assets/Audio/SFX/Ping.json",
             R"({"variations": {"Castle": {"source": "Ping.bgm"}, "source": "Ping.wav"}})");
    packaged("Assets/Audio/SFX/Ping.wav", eng::encode_wav(std::vector<int16_t>(480, 1), 1, 48000));
    packaged("Assets/Audio/SFX/Ping.bgm", R"({"normal": "x"})");
    enable({"A", "BaseAssets"});
    // These resolvers have neither a property name nor a target; get_resource() is called directly
    // and its result is examined.
    auto* font_r = resolver("Assets/Sprites/UI/FontDoc.json", ResourceSetterNew::FONT, "");
    auto packaged_font =
        std::dynamic_pointer_cast<eng::Font>(font_r->get_resource(font_r->get_resource_json()));
    ASSERT_TRUE(packaged_font);
    // "base_path" records the file the font was read from, which shows whether it is the packaged
    // font or a pack's.
    EXPECT_EQ(packaged_font->get_meta("base_path").as_string(), "Assets/Sprites/UI/Font.fnt");

    // The pack's font has one glyph, and its page picture must lie beside it under the name in the
    // "page" line. Its lineHeight of 12 is the height checked below.
    in_pack("A", "Sprites/UI/Font.fnt",
            "info face=\"Pack\" size=12\ncommon lineHeight=12 base=10 scaleW=4 scaleH=4 pages=1\n"
            "page id=0 file=\"Font_0.png\"\nchars count=1\nchar id=65 x=0 y=0 width=4 height=4 xoffset=0 "
            "yoffset=0 xadvance=5 page=0 chnl=15\n");
    in_pack("A", "Sprites/UI/Font_0.png", png(WHITE));
    // The packaged font was resolved before the pack had one, so the cache has to be emptied for
    // the new file to be seen.
    ResourceSetterNew::clear_cache();
    auto pack_font = std::dynamic_pointer_cast<eng::Font>(font_r->get_resource(font_r->get_resource_json()));
    ASSERT_TRUE(pack_font);
    EXPECT_EQ(pack_font->get_height(), 12);
    EXPECT_EQ(pack_font->get_meta("base_path").as_string(),
              h.user_dir() + "/resource_packs/A/Sprites/UI/Font.fnt");

    // The pack's 4800 samples at 48000 Hz last 0.1 s, ten times the packaged sound's 0.01 s.
    in_pack("A", "Audio/SFX/Ping.wav", eng::encode_wav(std::vector<int16_t>(4800, 1), 1, 48000));
    auto* sound_r = resolver("Assets/Audio/SFX/Ping.json", ResourceSetterNew::AUDIO, "");
    auto sound =
        std::dynamic_pointer_cast<eng::AudioStream>(sound_r->get_resource(sound_r->get_resource_json()));
    ASSERT_TRUE(sound);
    EXPECT_NEAR(sound->get_length(), 0.1, 1e-6);

    // Music documents are handed to the audio manager's builder.
    std::string seen;
    // The builder gets the parsed document and the path it was read from. Writing both into one
    // string checks them together, and the empty stream returned just has to be non-null.
    ResourceSetterNew::music_stream_builder = [&](const eng::Variant& doc, const std::string& path) {
        seen = path + " " + doc.as_dictionary().get("normal").as_string();
        return eng::Ref<eng::AudioStream>(std::make_shared<eng::AudioStreamInteractive>());
    };
    // Forcing the Castle theme selects "Ping.bgm" and also keeps the resolver from taking the
    // cached WAV.
    sound_r->force_properties = {{"Theme", "Castle"}};
    EXPECT_TRUE(sound_r->get_resource(sound_r->get_resource_json()));
    // The builder is shared by all resolvers and captures a local by reference, so it must be
    // reset before this test ends.
    ResourceSetterNew::music_stream_builder = nullptr;
    EXPECT_EQ(seen, "Assets/Audio/SFX/Ping.bgm x");
}

}  // namespace

namespace {

// Scenes name documents by packaged path; the loader only checks the file is there.
TEST_F(ResolverFixture, DocumentsLoadByPackagedPath) {
    // The picture "x.png" is never created: loading the document does not touch what it names.
    packaged("Assets/Test/Named.json", R"({"variations": {"source": "x.png"}})");
    auto doc = eng::ResourceLoader::load_as<kestrin::JsonDocument>("Assets/Test/Named.json");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->get_path(), "Assets/Test/Named.json");
    std::string error;
    // A missing document gives null, and the error text names the path.
    EXPECT_FALSE(eng::ResourceLoader::load("Assets/Test/Absent.json", &error));
    EXPECT_NE(error.find("Assets/Test/Absent.json"), std::string::npos) << error;
    ResourceSetterNew r;
    // The document is set by property name, and the typed getter must return the same object.
    r.set("resource_json", eng::Variant(doc));
    EXPECT_EQ(r.get_resource_json(), doc);
}

}  // namespace
