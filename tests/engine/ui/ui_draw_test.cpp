/*
 * Checks the interface drawing code in three ways: whole frames compared with stored golden
 * pictures, single pixels and measurements, and font texts fed to the parser. The drawing tests
 * build a small node tree under one viewport, set up the nodes, render a frame and compare it
 * last. The font tests mostly parse text held in memory with a page loader of their own, so they
 * need no files; one goes through real files and the resource loader. The default font and the
 * packaged roots are shared by the whole process, so the tests that change them put them back at
 * the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "../render/golden.h"
#include "engine/core/scene_tree.h"
#include "engine/io/files.h"
#include "engine/io/resource_loader.h"
#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/picture_rects.h"
#include "test_font.h"

using namespace eng;

namespace {

// A tree whose root is a viewport of the given size. The tree owns the viewport and vp only points
// at it, so vp is good for as long as the scene lives.
struct UiScene {
    SceneTree tree;
    Viewport* vp;
    UiScene(int w, int h) {
        auto v = std::make_unique<Viewport>();
        v->set_size({w, h});
        v->clear_colour = Color::from_rgba8(40, 50, 90);
        // Must be taken before the move below, which leaves v empty.
        vp = v.get();
        tree.set_root(std::move(v));
    }
    // Returns the node with its concrete type, so callers can go on setting fields such as texture
    // or color after it has joined the tree.
    template <class T>
    T* add(Node* parent, T* n, const std::string& name = "") {
        if (!name.empty()) n->set_name(name);
        parent->add_child(n);
        return n;
    }
    // Draws the tree as it stands now, so all nodes must be set up before the call. The result is
    // a reference, so the scene has to outlive its use.
    const Image& render() {
        Renderer::render_frame(*vp);
        return vp->get_picture();
    }
};

// 9x9 frame picture: 3 px corners (red, green, blue, white), yellow edges, grey centre.
Ref<Texture2D> frame_texture() {
    Image img(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            // Sorts each pixel into a 3x3 grid of cells: columns 0-2, 3-5 and 6-8 give cx 0, 1 and
            // 2, and rows do the same for cy.
            int cx = x < 3 ? 0 : x < 6 ? 1 : 2, cy = y < 3 ? 0 : y < 6 ? 1 : 2;
            uint32_t c = Image::rgba(120, 120, 120);
            if (cx != 1 && cy != 1) {
                static const uint32_t corners[4] = {Image::rgba(230, 40, 40), Image::rgba(40, 200, 60),
                                                    Image::rgba(50, 80, 240), Image::rgba(255, 255, 255)};
                // In a corner cx and cy are 0 or 2, so halving gives 0 or 1. The top right corner
                // (cx 2, cy 0) gives index 1, green; the bottom left gives 2, blue.
                c = corners[(cy / 2) * 2 + cx / 2];
            } else if (cx != 1 || cy != 1) {
                c = Image::rgba(240, 210, 40);
            }
            // Within the centre x + y runs from 6 to 10, so only the sum 8 matches: the diagonal
            // (3,5), (4,4), (5,3).
            if ((x + y) % 4 == 0 && cx == 1 && cy == 1) c = Image::rgba(90, 90, 90);  // a pattern shows tiling
            img.set(x, y, c);
        }
    return std::make_shared<Texture2D>(img);
}

}  // namespace

TEST(UiDraw, NinePatchAndBitmapLabelsWithShadowGolden) {
    UiScene s(96, 56);
    auto font = test::make_tiny_font();
    ASSERT_TRUE(font);
    Control::set_default_font(font);
    auto* np = s.add(s.vp, new NinePatchRect(), "Panel");
    np->texture = frame_texture();
    // The margins equal the 3 px corners of the picture, so a corner colour seen outside its
    // corner shows a wrong split.
    np->patch_margin_left = np->patch_margin_top = np->patch_margin_right = np->patch_margin_bottom = 3;
    np->set_position({2, 2});
    np->set_size({40, 20});
    auto* tiled = s.add(s.vp, new NinePatchRect(), "Tiled");
    tiled->texture = frame_texture();
    tiled->patch_margin_left = tiled->patch_margin_top = tiled->patch_margin_right = tiled->patch_margin_bottom = 3;
    tiled->axis_stretch_horizontal = tiled->axis_stretch_vertical = NinePatchRect::AxisStretch::TILE;
    tiled->set_position({2, 26});
    // Less the margins this leaves a middle of 22 by 8. Neither is a multiple of the 3 px tile, so
    // the golden picture also pins down what happens at the last, uneven tile.
    tiled->set_size({28, 14});
    auto* title = s.add(s.vp, new Label(), "Title");
    title->set_text("KESTRIN");
    title->set_position({48, 3});
    title->add_theme_color_override("font_color", Color::from_rgba8(250, 220, 60));
    title->set_font_shadow_color(Color(0, 0, 0, 1));
    auto* score = s.add(s.vp, new Label(), "Score");
    score->set_text("score *170");
    score->set_uppercase(true);
    score->horizontal_alignment = Label::HAlign::RIGHT;
    score->set_position({46, 14});
    // With right alignment the text ends against x = 94 (46 + 48), whatever its width.
    score->set_size({48, 7});
    auto* wrap = s.add(s.vp, new Label(), "Wrap");
    wrap->set_autowrap_mode(Label::Autowrap::WORD);
    wrap->set_text("HI THERE KIT");
    wrap->set_position({50, 26});
    wrap->set_size({30, 7});
    wrap->add_theme_constant_override("shadow_offset_x", 2);
    wrap->set_font_shadow_color(Color(0.8f, 0.1f, 0.1f, 1));
    auto* bar = s.add(s.vp, new ColorRect(), "Bar");
    bar->color = Color(0.2f, 0.8f, 0.9f, 0.5f);
    bar->set_position({34, 44});
    bar->set_size({60, 8});
    // One word to a line: neither "HI THERE" nor "THERE KIT" fits in 30 px.
    EXPECT_EQ(wrap->get_line_count(), 3);
    EXPECT_TRUE(test::matches_golden(s.render(), "ui_ninepatch_label"));
    // The default font is static, so it would otherwise carry over into later tests. The golden
    // check above is an EXPECT, so a mismatch still reaches this line.
    Control::set_default_font(nullptr);
}

TEST(UiFonts, MetricsGlyphQueryAndSwappableBaseFont) {
    auto tiny = test::make_tiny_font();
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->get_height(), 7);
    EXPECT_EQ(tiny->get_ascent(), 6);
    EXPECT_TRUE(tiny->has_char('K'));
    EXPECT_FALSE(tiny->has_char('z'));
    EXPECT_FALSE(tiny->has_char(0x221e));  // the infinity sign is not in it
    EXPECT_EQ(tiny->get_string_width("KIT"), 12);
    EXPECT_EQ(tiny->get_string_width("KzT"), 8);  // missing glyphs take no room

    SceneTree tree;
    auto wrapper = std::make_shared<FontVariation>();
    wrapper->set_base_font(tiny);
    auto* a = new Label();
    auto* b = new Label();
    tree.get_root()->add_child(a);
    tree.get_root()->add_child(b);
    a->add_theme_font_override("font", wrapper);
    b->add_theme_font_override("font", wrapper);
    a->set_text("KIT");
    b->set_text("KI");
    EXPECT_EQ(a->get_minimum_size(), Vector2(12, 7));  // one line of the font
    // A second font twice as wide: both labels follow the wrapper.
    std::string fnt = "common lineHeight=9 base=8 pages=1\npage id=0 file=\"w.png\"\n"
                      "char id=75 x=0 y=0 width=6 height=8 xadvance=8\nchar id=73 x=0 y=0 width=6 height=8 xadvance=8\n"
                      "char id=84 x=0 y=0 width=6 height=8 xadvance=8\nkerning first=75 second=73 amount=-2\n";
    // All three glyphs use the same 6x8 area, which fits this 8x8 page. The loader below returns
    // it for whatever name it is given, so no w.png has to exist.
    auto page = std::make_shared<Texture2D>(Image(8, 8, 0xffffffff));
    std::string err;
    auto wide = FontFile::parse(fnt, "wide.fnt", "", [&](const std::string&, std::string&) { return page; }, err);
    ASSERT_TRUE(wide) << err;
    // Neither label is touched after this, so the new sizes below can only come through the
    // wrapper they share.
    wrapper->set_base_font(wide);
    EXPECT_EQ(a->get_minimum_size().x, 22);  // 8 + (8 - 2 kerning) + 8
    EXPECT_EQ(b->get_minimum_size().x, 14);
    EXPECT_TRUE(wrapper->has_char('T'));
    EXPECT_FALSE(wrapper->has_char('A'));
    // The text is still set, but without a base font the label asks for no room at all.
    wrapper->set_base_font(nullptr);
    EXPECT_EQ(a->get_minimum_size(), Vector2(0, 0));
}

TEST(UiFonts, BadFontFilesAreRefusedWithTheirReason) {
    auto page = std::make_shared<Texture2D>(Image(8, 8));
    // Stands in for reading pages: a path containing "missing" fails with a reason, any other gets
    // the 8x8 page. The reason must come back in the parser's own error, with the folder F joined
    // to the file name.
    auto pages = [&](const std::string& path, std::string& e) -> Ref<Texture2D> {
        if (path.find("missing") != std::string::npos) {
            e = "missing page picture '" + path + "'";
            return nullptr;
        }
        return page;
    };
    // Each text breaks one rule. For the glyph outside its page, x = 4 plus width 8 ends at 12,
    // past the 8 px page; with pages=1 only page 0 exists, so ids 3 and 1 are refused.
    struct Case {
        std::string text, expect;
    } cases[] = {
        {"info face=x\n", "no common line"},
        {"common lineHeight=8 base=7 pages=1\npage id=0 file=\"../secret.png\"\n", "leaves the font's folder"},
        {"common lineHeight=8 base=7 pages=1\npage id=0 file=\"/etc/x.png\"\n", "leaves the font's folder"},
        {"common lineHeight=8 base=7 pages=1\npage id=0 file=\"missing.png\"\n", "missing page picture 'F/missing.png'"},
        {"common lineHeight=8 base=7 pages=1\npage id=3 file=\"a.png\"\n", "bad page id"},
        {"common lineHeight=eight base=7\n", "bad lineHeight"},
        {"common lineHeight=8 base=7 pages=1\npage id=0 file=\"a.png\"\nchar id=65 x=4 y=0 width=8 height=8\n",
         "char 65 lies outside its page"},
        {"common lineHeight=8 base=7 pages=1\npage id=0 file=\"a.png\"\nchar id=65 x=0 y=0 width=8 height=8 page=1\n",
         "bad page of char 65"},
        {"common lineHeight=8 base=7 pages=99\n", "bad page count"},
        {"char id=65 x=0 y=0 width=1 height=1\n", "char before common"},
    };
    for (auto& c : cases) {
        // Fresh for each case, so a reason left by the one before cannot satisfy the checks.
        std::string err;
        auto f = FontFile::parse(c.text, "Fonts/bad.fnt", "F", pages, err);
        EXPECT_FALSE(f) << c.text;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        // Searching backwards from position 0 can only match at the very start, so this tests that
        // the error begins with the font's path and a colon.
        EXPECT_EQ(err.rfind("Fonts/bad.fnt:", 0), 0u) << err;
    }
}

TEST(UiFonts, ScrambledFontTextNeverCrashes) {
    // Pieces of real lines, shuffled and cut: the parser either builds a font whose glyphs
    // all lie in their pages, or refuses it with a reason.
    const char* pieces[] = {"common", "lineHeight=8", "base=7", "pages=1", "pages=2", "page", "id=0", "id=1",
                            "file=\"p.png\"", "char", "id=65", "x=0", "y=0", "x=9999999999", "width=4", "height=4",
                            "width=-3", "page=1", "xadvance=5", "kerning", "first=65", "second=66", "amount=-1",
                            "\n", "\n", " ", "=", "\"", "id=", "x=4"};
    auto page = std::make_shared<Texture2D>(Image(8, 8));
    auto pages = [&](const std::string&, std::string&) { return page; };
    // The fixed seed makes a build try the same texts on each run, so a failing round can be
    // repeated.
    std::mt19937 rng(7);
    int built = 0;
    for (int round = 0; round < 2000; ++round) {
        // Starting from a valid common line lets some texts get far enough to build a font.
        std::string text = "common lineHeight=8 base=7 pages=1\n";
        int n = int(rng() % 30);
        // About one piece in three is joined to the next without a space, so "id=65" and "x=0" can
        // become "id=65x=0".
        for (int i = 0; i < n; ++i) text += std::string(pieces[rng() % std::size(pieces)]) + (rng() % 3 ? " " : "");
        // A quarter of the texts are cut, possibly inside the common line. The + 1 lets the cut
        // also fall at the full length.
        if (rng() % 4 == 0) text = text.substr(0, rng() % (text.size() + 1));
        std::string err;
        auto f = FontFile::parse(text, "fuzz.fnt", "", pages, err);
        if (!f) {
            EXPECT_FALSE(err.empty());
            continue;
        }
        ++built;
        for (uint32_t c = 0; c < 128; ++c)
            if (auto* g = f->get_glyph(c)) {
                EXPECT_LE(g->rect.position.x + g->rect.size.x, 8);
                EXPECT_LE(g->rect.position.y + g->rect.size.y, 8);
            }
    }
    // If every text were refused, the glyph checks above would never run and the test would pass
    // without testing them.
    EXPECT_GT(built, 0);
}

TEST(UiFonts, PackagedFontLoadsItsPageFromItsFolder) {
    namespace stdfs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folder.
    stdfs::path root = stdfs::temp_directory_path() / ("kestrin_font_" + std::to_string(::getpid()));
    stdfs::create_directories(root / "Assets/Fonts");
    Image page(4, 5, 0xffffffff);
    ASSERT_TRUE(write_png_file(page, (root / "Assets/Fonts/p.png").string()));
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the font is loaded.
    std::ofstream(root / "Assets/Fonts/ok.fnt") << "common lineHeight=6 base=5 pages=1\npage id=0 file=\"p.png\"\n"
                                                   "char id=88 x=0 y=0 width=4 height=5 xadvance=5\n";
    // The path leads back to the p.png that does exist, so a refusal comes from leaving the folder
    // and not from a missing picture.
    std::ofstream(root / "Assets/Fonts/evil.fnt") << "common lineHeight=6 base=5 pages=1\npage id=0 file=\"../Fonts/p.png\"\n";
    auto old_roots = fs::packaged_roots();
    fs::set_packaged_roots({root.string()});
    std::string err;
    auto f = ResourceLoader::load_as<FontFile>("Assets/Fonts/ok.fnt", &err);
    ASSERT_TRUE(f) << err;
    EXPECT_TRUE(f->has_char('X'));
    EXPECT_EQ(f->get_path(), "Assets/Fonts/ok.fnt");
    EXPECT_FALSE(ResourceLoader::load("Assets/Fonts/evil.fnt", &err));
    // The page line is the second line of the file, hence the 2.
    EXPECT_NE(err.find("Assets/Fonts/evil.fnt:2"), std::string::npos) << err;
    fs::set_packaged_roots(old_roots);
    stdfs::remove_all(root);
}

#include "engine/render/material.h"
#include "engine/render/sprite2d.h"

TEST(UiDraw, PaletteSwapOnASpriteAndAsAScreenPostProcessGolden) {
    UiScene s(64, 24);
    const uint32_t OUT = Image::rgba(20, 20, 20), MAIN = Image::rgba(200, 60, 40), HI = Image::rgba(250, 200, 150);
    Image art = test::image_from_rows({"..oooo..", ".ommmmo.", "ommhhmmo", "ommhmmmo", "ommmmmmo", "ommmmmmo",
                                       ".ommmmo.", "..oooo.."},
                                      {{'o', OUT}, {'m', MAIN}, {'h', HI}});
    // Palette rows: the keys, a green variant, a night variant.
    Image pal(3, 3);
    // The key row holds the exact colours of the sprite. A pixel's colour picks the column and
    // y_offset the row: MAIN is column 1, so row 1 turns it into (60, 180, 60).
    pal.set(0, 0, OUT), pal.set(1, 0, MAIN), pal.set(2, 0, HI);
    pal.set(0, 1, Image::rgba(10, 40, 10)), pal.set(1, 1, Image::rgba(60, 180, 60)), pal.set(2, 1, Image::rgba(200, 250, 160));
    pal.set(0, 2, Image::rgba(0, 0, 30)), pal.set(1, 2, Image::rgba(60, 60, 140)), pal.set(2, 2, Image::rgba(120, 140, 220));
    auto pal_tex = std::make_shared<Texture2D>(pal);
    auto art_tex = std::make_shared<Texture2D>(art);
    for (int i = 0; i < 7; ++i) {
        auto* spr = s.add(s.vp, new Sprite2D());
        spr->set_texture(art_tex);
        spr->centered = false;
        // Sprites are 8 px wide and stand 9 apart, from x = 2 to x = 56, so the seventh ends
        // exactly at the 64 px edge.
        spr->set_position({2.0 + i * 9, 2});
        spr->set_scale({1, 1});
        auto* spr2 = s.add(s.vp, new Sprite2D());
        spr2->set_texture(art_tex);
        spr2->centered = false;
        spr2->set_position({2.0 + i * 9, 13});
        if (i == 1 || i == 2) {
            // Each swapped sprite needs its own material because y_offset differs; i serves
            // directly as the palette row.
            auto m = std::make_shared<ShaderMaterial>();
            m->set_shader("palette_swap");
            m->set_shader_parameter("palette", pal_tex);
            m->set_shader_parameter("y_offset", i);
            spr->material = m;  // the top row: per-sprite swaps (rows 1 and 2)
        }
    }
    // The bottom-right quarter: a post-process rectangle swapping what is under it to row 2.
    auto* post = s.add(s.vp, new ColorRect());
    auto pm = std::make_shared<ShaderMaterial>();
    pm->set_shader("palette_swap");
    pm->set_shader_parameter("palette", pal_tex);
    pm->set_shader_parameter("y_offset", 2);
    pm->set_shader_parameter("screen", true);
    post->material = pm;
    // Covers x 32-63 and y 12-23. The fourth sprite of the lower row spans x 29-36, so the edge
    // runs through it and its left 3 px keep their colours.
    post->set_position({32, 12});
    post->set_size({32, 12});
    const Image& out = s.render();
    // All three probes read pixel (5, 4) of a sprite, an 'm' in the art. This one is the second
    // sprite of the top row.
    EXPECT_EQ(out.get(2 + 9 + 5, 2 + 4), Image::rgba(60, 180, 60));  // MAIN became green
    EXPECT_EQ(out.get(2 + 36 + 5, 13 + 4), Image::rgba(60, 60, 140));  // under the post-process
    // The first sprite of the lower row has no material and lies left of the rectangle, so it must
    // keep its own colour.
    EXPECT_EQ(out.get(2 + 5, 13 + 4), MAIN);
    EXPECT_TRUE(test::matches_golden(out, "ui_palette_swap"));
}
