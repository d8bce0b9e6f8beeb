// The --map option: the whole level in one picture, stitched screen by screen, without the HUD.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/io/image_codec.h"
#include "source_text.h"

namespace {

std::string run_map(const std::string& scene, const std::string& name, int& status) {
    const std::string dir = std::string(KESTRIN_MAP_TEST_DIR) + "/" + name;
    std::filesystem::create_directories(dir);
    const std::string png = dir + "/map.png";
    std::filesystem::remove(png);
    std::string cmd = std::string("\"") + KESTRIN_BINARY + "\" --headless --user-dir \"" + dir + "/user\" --scene " + scene +
                      " --map \"" + png + "\" > \"" + dir + "/out.txt\" 2>&1";
    status = std::system(cmd.c_str());
    return png;
}

}  // namespace

TEST(LevelMap, DrawsTheWholeLevelBelowItsSkyWithoutTheHud) {
    int status = 0;
    std::string png = run_map("Scenes/Levels/KTR1/World1/1-1", "first", status);
    ASSERT_EQ(status, 0);
    auto decoded = eng::decode_image(kestrin::gfx::read_file(png), 16384);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    const eng::Image& map = decoded.image;
    // From the level's top (208 px above the ground line) to the bottom of the ground, and
    // many screens wide: the level whole, not the one screen the camera shows.
    EXPECT_EQ(map.height, 240);
    EXPECT_GT(map.width, 6 * 384);
    // Where the HUD's score and clock would be, every screen up to the flagpole (whose top
    // reaches up there) shows only the sky.
    const uint32_t sky = eng::Image::rgba(0x5c, 0x94, 0xfc);
    int hud_pixels = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 6 * 384; ++x) hud_pixels += map.get(x, y) != sky;
    EXPECT_EQ(hud_pixels, 0);
    // The ground runs along the bottom on every screen, the last one included.
    for (int x : {8, 400, 800, map.width - 8}) EXPECT_NE(map.get(x, map.height - 4), sky) << "x " << x;
}

TEST(LevelMap, RefusesAScreenThatIsNoLevel) {
    int status = 0;
    std::string png = run_map("Scenes/Levels/GameOver", "screen", status);
    EXPECT_NE(status, 0);
    EXPECT_FALSE(std::filesystem::exists(png));
    std::string out = kestrin::gfx::read_file(std::string(KESTRIN_MAP_TEST_DIR) + "/screen/out.txt");
    EXPECT_NE(out.find("--map needs a level scene"), std::string::npos) << out;
}
