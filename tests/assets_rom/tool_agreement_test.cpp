// The game's generator and the content tools' painter (which draws the contact sheet people
// look at) are two separate implementations of one painting rule; every listed sheet must come
// out the same from both.
#include <gtest/gtest.h>

#include "assets/resource_generator.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/testing/harness.h"
#include "painter.h"
#include "rom_fixture.h"

using kestrin::ResourceGenerator;
namespace gfx = kestrin::gfx;

// Paints each sheet in the sprite list twice and compares the results pixel by pixel:
// ResourceGenerator writes its version into a pack folder on disk, and gfx::paste_sprite builds
// the other in memory. Both work from the same tiles, because the painter reads the chr_rom that
// the generator holds after set_rom(), so that call has to succeed before the loop starts.
TEST(ToolAgreement, EveryListedSheetMatchesTheContactSheetPainter) {
    eng::testing::Harness h;
    ResourceGenerator gen;
    ASSERT_TRUE(gen.set_rom(rom_test::classic_rom()));
    const auto sheets = ResourceGenerator::read_sprite_list();
    ASSERT_FALSE(sheets.empty());
    // A palette file that cannot be read becomes an empty map here, so a gap shows up later as a
    // difference in the sheet.
    auto palettes = [](const std::string& name) {
        auto text = eng::fs::read_packaged(ResourceGenerator::palette_path(name));
        return text ? gfx::parse_palette_json(*text) : std::map<std::string, gfx::Palette4>{};
    };
    const std::string root = h.user_dir() + "/pack";
    for (const std::string& sheet : sheets) {
        SCOPED_TRACE(sheet);
        ASSERT_EQ(gen.generate_sheet(sheet, root), ResourceGenerator::SheetResult::HANDLED);
        auto ours = eng::decode_image(
            eng::fs::read_file(ResourceGenerator::destination_in(root, sheet)).value_or(""));
        ASSERT_TRUE(ours.ok());
        gfx::Image theirs = gfx::decode_png(eng::fs::read_packaged(sheet).value_or(""), sheet);
        // Paints in place over the decoded template, so theirs is the finished sheet only after
        // this call.
        gfx::paste_sprite(theirs, gen.chr_rom,
                          eng::fs::read_packaged(ResourceGenerator::png_path_to_json(sheet)).value_or(""),
                          palettes);
        ASSERT_EQ(ours.image.width, theirs.width);
        ASSERT_EQ(ours.image.height, theirs.height);
        // Counting gives one failure with a total per sheet instead of one per pixel; the size
        // checks above keep both pictures' coordinates in range.
        int differ = 0;
        for (int y = 0; y < theirs.height; ++y)
            for (int x = 0; x < theirs.width; ++x) {
                gfx::Rgba t = theirs.at(x, y);
                differ += ours.image.get(x, y) != eng::Image::rgba(t.r, t.g, t.b, t.a);
            }
        EXPECT_EQ(differ, 0);
    }
}
