// The nodes that scenes carry for music: MusicSetter (a level's music by world) and ExtraBGM
// (an alternative track behind a setting).
#include <gtest/gtest.h>

#include "assets/json_document.h"
#include "core/extra_bgm.h"
#include "core/global.h"
#include "core/music_setter.h"
#include "core/settings.h"
#include "engine/testing/harness.h"

namespace kestrin {
// Checks that MusicSetter and ExtraBGM replace the music of the level they belong to. Two small
// levels take the music in both forms a level can hold it: a path string and a JsonDocument
// reference. A test sets the campaign, world or setting first and brings the helper node into the
// tree last, because the result is read straight afterwards, with no frame stepped in between.
class HelperTestLevel : public eng::Node {
    ENG_CLASS(HelperTestLevel, eng::Node)
public:
    static void bind(eng::ClassBuilder<HelperTestLevel>& b) { b.property("music", &HelperTestLevel::music); }
    std::string music = "Assets/Audio/BGM/FromTheScene.json";
};
ENG_REGISTER(HelperTestLevel)
// A level that holds its music as a document resource.
class HelperDocLevel : public eng::Node {
    ENG_CLASS(HelperDocLevel, eng::Node)
public:
    static void bind(eng::ClassBuilder<HelperDocLevel>& b) { b.property("music", &HelperDocLevel::music); }
    // Starts null, so a document found here after the setter has joined can only have come from
    // it.
    eng::Ref<JsonDocument> music;
};
ENG_REGISTER(HelperDocLevel)
}  // namespace kestrin

namespace {

using namespace eng;

class MusicHelpers : public ::testing::Test {
protected:
    MusicHelpers() {
        global = h.tree().get_root()->add_child(new kestrin::Global());
        settings = h.tree().get_root()->add_child(new kestrin::Settings());
    }
    eng::testing::Harness h;
    kestrin::Global* global = nullptr;
    kestrin::Settings* settings = nullptr;
};

TEST_F(MusicHelpers, MusicSetterPicksTheWorldsTrack) {
    struct Case {
        const char* campaign;
        int world;
        const char* music;  // "" leaves the scene's music
    };
    const Case cases[] = {
        {"KTR1", 1, "Overworld"}, {"KTR1", 2, "Desert"},    {"KTRVX", 9, "Space"},  {"KTRNOX", 11, "Pipeland"},
        {"KTR1", 8, "Overworld"}, {"KTRQ", 2, "Garden"},    {"KTRQ", 3, ""},        {"KTR1", 12, ""},
        {"KTR1", -1, ""},         {"Unknown", 1, ""},
    };
    // KTR1 world 2 wants Desert. A world with no track (KTRQ 3, KTR1 12 or -1) and an unknown
    // campaign must leave the scene's own path.
    for (const Case& c : cases) {
        global->current_campaign = c.campaign;
        global->world_num = c.world;
        auto* level = h.tree().get_root()->add_child(new kestrin::HelperTestLevel());
        // Must come before the setter is added, since the setter's result is already checked
        // without a frame step.
        global->current_level = level;
        level->add_child(new kestrin::MusicSetter());
        std::string want = *c.music ? std::string("Assets/Audio/BGM/") + c.music + ".json"
                                    : std::string("Assets/Audio/BGM/FromTheScene.json");
        EXPECT_EQ(level->music, want) << c.campaign << " world " << c.world;
        level->free();
    }
}

TEST_F(MusicHelpers, ALevelHoldingADocumentResourceGetsOne) {
    global->world_num = 9;
    auto* level = h.tree().get_root()->add_child(new kestrin::HelperDocLevel());
    global->current_level = level;
    level->add_child(new kestrin::MusicSetter());
    ASSERT_TRUE(level->music);
    EXPECT_EQ(level->music->get_path(), "Assets/Audio/BGM/Space.json");
    // An empty path must drop the reference, not leave the Space document in place.
    kestrin::set_level_music(level, "");
    EXPECT_FALSE(level->music);
}

TEST_F(MusicHelpers, ExtraBGMGivesItsOwnerTheTrackWhenTheSettingIsOn) {
    for (int setting : {1, 0}) {
        settings->set_setting("audio", "extra_bgm", setting);
        auto* level = new kestrin::HelperTestLevel();
        auto* extra = new kestrin::ExtraBGM();
        extra->extra_track = "Assets/Audio/BGM/Athletic.json";
        // Child and owner are both set while the level is still outside the tree, so ExtraBGM
        // finds its owner when it enters.
        level->add_child(extra);
        extra->set_owner(level);
        h.tree().get_root()->add_child(level);
        EXPECT_EQ(level->music, setting ? "Assets/Audio/BGM/Athletic.json" : "Assets/Audio/BGM/FromTheScene.json")
            << "extra_bgm " << setting;
        level->free();
    }
}

}  // namespace
