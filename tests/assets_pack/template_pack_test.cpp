/*
 * Runs TemplatePackCreator to the end of a request and compares what it wrote below
 * resource_packs/new_pack with the packaged assets and the base pack. The work is spread over
 * frames, so make_template() starts it and steps the harness until pack_created fires. Both tests
 * put Global into the tree before the creator and reach the results through read(), which works
 * relative to the user folder.
 */
#include <gtest/gtest.h>

#include "assets/template_pack_creator.h"
#include "core/global.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/testing/harness.h"

using namespace eng;
using kestrin::TemplatePackCreator;

namespace {
// The fallback text differs from the "?" used for packaged files, so a file absent on both sides
// does not pass as an equal pair.
std::string read(const std::string& rel) { return fs::read_file(fs::user_path(rel)).value_or("<missing>"); }

// Runs one template request to its end.
void make_template(eng::testing::Harness& h, TemplatePackCreator* creator) {
    // The 600 steps are an upper limit: a request that never signals its end fails the check below
    // instead of hanging the test.
    int done = 0;
    uint64_t c = creator->pack_created.connect([&] { ++done; });
    creator->create_template();
    for (int i = 0; i < 600 && done == 0; ++i) h.step(1);
    // The lambda holds a reference to the local counter, while the creator lives on and may be run
    // again, so the connection has to go before this function returns.
    creator->pack_created.disconnect(c);
    ASSERT_EQ(done, 1);
}
}  // namespace

TEST(TemplatePack, CopiesEveryAssetWithTheBasePacksPaintedSheets) {
    eng::testing::Harness h;
    h.tree().get_root()->add_child(new kestrin::Global());
    // A painted sheet in the base pack: the template takes it instead of the green template.
    Image painted(4, 4, Image::rgba(200, 40, 40));
    std::string painted_png = encode_png(painted);
    // The sheet must be in the base pack before the request starts, since its exact bytes are
    // looked for in the new pack.
    ASSERT_TRUE(fs::write_user_file("resource_packs/BaseAssets/Sprites/Items/Coin.png", painted_png));
    auto* creator = h.tree().get_root()->add_child(new TemplatePackCreator());
    make_template(h, creator);

    EXPECT_EQ(read("resource_packs/new_pack/Sprites/Items/Coin.png"), painted_png);
    // A packaged picture not in the base pack is re-encoded as PNG with the same pixels.
    auto terrain = decode_image(read("resource_packs/new_pack/Sprites/Tilesets/Terrain.png"));
    auto packaged = decode_image(fs::read_packaged("Assets/Sprites/Tilesets/Terrain.png").value_or(""));
    // Without this check two failed decodes could compare as equal empty images.
    ASSERT_TRUE(terrain.ok() && packaged.ok());
    EXPECT_EQ(terrain.image, packaged.image);
    // Documents and fonts are copied byte for byte.
    EXPECT_EQ(read("resource_packs/new_pack/Audio/BGM/Overworld.json"),
              fs::read_packaged("Assets/Audio/BGM/Overworld.json").value_or("?"));
    EXPECT_EQ(read("resource_packs/new_pack/Sprites/UI/Font.fnt"),
              fs::read_packaged("Assets/Sprites/UI/Font.fnt").value_or("?"));
    EXPECT_EQ(read("resource_packs/new_pack/Audio/SFX/Coin.wav"),
              fs::read_packaged("Assets/Audio/SFX/Coin.wav").value_or("?"));
    // The text is compared whole: tab indentation, keys in alphabetical order and no line break at
    // the end.
    EXPECT_EQ(read("resource_packs/new_pack/pack_info.json"),
              "{\n\t\"author\": \"Me, until you change it\",\n\t\"description\": \"Template, give me a description!\",\n"
              "\t\"name\": \"New Pack\",\n\t\"version\": \"1.0\"\n}");
}

TEST(TemplatePack, ASecondRunWritesOverTheFirstAndKeepsOtherFiles) {
    eng::testing::Harness h;
    h.tree().get_root()->add_child(new kestrin::Global());
    auto* creator = h.tree().get_root()->add_child(new TemplatePackCreator());
    make_template(h, creator);
    // Two kinds of file are put in between the runs: one that the template also writes, which must
    // be replaced, and one it knows nothing of, which must survive.
    ASSERT_TRUE(fs::write_user_file("resource_packs/new_pack/Sprites/Items/Coin.png", "edited by the author"));
    ASSERT_TRUE(fs::write_user_file("resource_packs/new_pack/Notes.txt", "mine"));
    make_template(h, creator);
    EXPECT_NE(read("resource_packs/new_pack/Sprites/Items/Coin.png"), "edited by the author");
    EXPECT_EQ(read("resource_packs/new_pack/Notes.txt"), "mine");
    auto dirs = fs::list_dirs(fs::user_path("resource_packs"));
    EXPECT_EQ(std::count(dirs.begin(), dirs.end(), "new_pack"), 1);
}
