/*
 * Drives the display nodes in small trees built in code, then steps whole frames and checks what
 * happened to the labels, containers and listed nodes beside them. Paths handed to a node start at
 * that node, so "../Plain" means a sibling, and siblings need their names before the frame runs.
 * Settings are the main input: the shadow and font tests change one and then emit a signal of
 * Global, which makes the nodes look again. The last test works on the packaged scenes instead and
 * compares the classes they place with the list of display nodes.
 */
#include "core/display_nodes.h"
#include "core_fixture.h"
#include "engine/scene/packed_scene.h"

#include <algorithm>
#include "engine/io/image_codec.h"
#include "engine/ui/label.h"
#include "engine/ui/picture_rects.h"

using namespace eng;
using namespace kestrin;

class DisplayNodes : public CoreFixture {
protected:
    void SetUp() override { boot(); }
};

// Both changers aim at one label, so the result depends on who writes last. Adding a before b lets
// the red override win. Once the setting is 0 the override counts for nothing either: both nodes
// and the label end fully transparent.
TEST_F(DisplayNodes, TextShadowsFollowTheSetting) {
    auto* box = h.tree().get_root()->add_child(new Control());
    auto* plain = box->add_child(new Label());
    plain->set_name("Plain");
    auto* a = new TextShadowColourChanger();
    a->labels = Array{"../Plain"};
    auto* b = new TextShadowColourChanger();
    b->labels = Array{"../Plain"};
    b->override_shadow_colour = Color(1, 0, 0, 1);
    box->add_child(a);
    box->add_child(b);
    h.step(1);
    EXPECT_EQ(plain->get_font_shadow_color(), Color(1, 0, 0, 1));  // the override, set last
    settings->set_setting("visuals", "text_shadows", 0);
    // No frame is stepped between the emit and the checks, so the handlers must finish their work
    // inside the emit itself.
    global->text_shadow_changed.emit();
    EXPECT_EQ(plain->get_font_shadow_color(), Color(0, 0, 0, 0));
    EXPECT_EQ(a->text_shadow_colour, Color(0, 0, 0, 0));
    EXPECT_EQ(b->text_shadow_colour, Color(0, 0, 0, 0));
}

// The text is 140 wide in a view of 100, which leaves 40 px to scroll. At 60 frames a second, 150
// frames are 2.5 s, and 2.5 * 16 = 40; the check accepts 39 for rounding.
TEST_F(DisplayNodes, MarqueeScrollsRestsAndReturns) {
    auto* marquee = new AutoScrollContainer();
    marquee->is_active = true;
    h.tree().get_root()->add_child(marquee);
    auto* text = marquee->add_child(new ColorRect());
    text->set_custom_minimum_size(Vector2(140, 10));
    marquee->set_size(Vector2(100, 10));
    h.step(1);
    // Everything below relies on this width: without the 40 px of overflow there would be nothing
    // to scroll.
    ASSERT_EQ(text->get_size().x, 140);
    h.step(150);  // 40 px at 16 px/s
    EXPECT_GE(marquee->get_scroll_horizontal(), 39);
    h.step(70);  // about a second of rest at the end, then back
    EXPECT_EQ(marquee->move_direction, -1);
    // Losing focus sends the marquee home within one frame, although it was only starting its way
    // back.
    marquee->is_focused = false;
    h.step(1);  // back to the start at the end of the frame
    EXPECT_EQ(marquee->get_scroll_horizontal(), 0);
    EXPECT_LT(marquee->scroll_pos, 1.0);

    // 50 px of content fit into 100, so a full second of frames must leave the position at exactly
    // 0, even with is_active set.
    auto* fits = new AutoScrollContainer();
    fits->is_active = true;
    h.tree().get_root()->add_child(fits);
    fits->add_child(new ColorRect())->set_custom_minimum_size(Vector2(50, 10));
    fits->set_size(Vector2(100, 10));
    h.step(60);
    EXPECT_EQ(fits->scroll_pos, 0.0);
}

TEST_F(DisplayNodes, SettingAndSecondQuestNodesRemoveWhatTheyList) {
    auto* scene = h.tree().get_root()->add_child(new Node());
    auto* pipes = scene->add_child(new Node());
    pipes->set_name("ColourPipes");
    auto* extra = scene->add_child(new Node());
    extra->set_name("Extra");
    auto* gate = new SettingObjectNode();
    gate->setting_key = "visuals";
    gate->setting_title = "colour_pipes";
    gate->nodes_to_delete = Array{"../ColourPipes"};
    auto* missing = new SettingObjectNode();
    missing->setting_key = "visuals";
    missing->setting_title = "no_such_key";
    missing->nodes_to_delete = Array{"../Extra"};
    auto* quest = new SecondQuestNode();
    quest->enabled = false;
    quest->nodes_to_delete = Array{"../Extra"};
    // The step frees some of these nodes, and a raw pointer could not be asked afterwards whether
    // its node still lives. The references are therefore taken before the tree runs.
    ObjectRef<Node> rp(pipes), re(extra), rg(gate), rm(missing), rq(quest);
    scene->add_child(gate);
    scene->add_child(missing);
    scene->add_child(quest);
    h.step(1);
    EXPECT_FALSE(rp.is_valid());  // colour_pipes is 1: removed
    EXPECT_TRUE(rg.is_valid());
    EXPECT_TRUE(re.is_valid());   // a missing key and the first quest leave it
    // A node that has nothing to remove goes away itself, while the gate that did remove its pipes
    // stays.
    EXPECT_FALSE(rm.is_valid());
    EXPECT_FALSE(rq.is_valid());
}

TEST_F(DisplayNodes, LabelTextCopierMirrorsEveryFrame) {
    auto* box = h.tree().get_root()->add_child(new Control());
    auto* from = box->add_child(new Label());
    from->set_name("From");
    auto* to = box->add_child(new Label());
    to->set_name("To");
    auto* copier = box->add_child(new LabelTextCopier());
    copier->labels = Dictionary{{"../From", "../To"}};
    // The text is set after the copier has entered the tree, so a single copy made on entry would
    // not pass; the frame has to carry it over.
    from->set_text("SCORE 100");
    h.step(1);
    EXPECT_EQ(to->get_text(), "SCORE 100");
}

// The shared interface font follows the first enabled pack holding a font, and every label
// listed by a font changer drops its own font for it.
TEST_F(DisplayNodes, SharedFontsFollowThePacksAndLabelsTakeThem) {
    std::string dir = h.user_dir() + "/resource_packs/A/Sprites/UI/";
    fs::make_dirs(dir);
    ASSERT_TRUE(fs::write_file_atomic(
        dir + "Font.fnt",
        "info face=\"Pack\" size=12\ncommon lineHeight=12 base=10 scaleW=4 scaleH=4 pages=1\n"
        "page id=0 file=\"Font_0.png\"\nchars count=1\nchar id=65 x=0 y=0 width=4 height=4 xoffset=0 "
        "yoffset=0 xadvance=5 page=0 chnl=15\n"));
    ASSERT_TRUE(fs::write_file_atomic(dir + "Font_0.png", encode_png(Image(4, 4, 0xFFFFFFFF))));
    // Remembered before a pack is enabled, as the last check compares against it; an empty path
    // would make that comparison worthless.
    const std::string packaged = font_base_path(font_main());
    ASSERT_FALSE(packaged.empty());

    settings->set_setting("visuals", "resource_packs", Array{"A"});
    auto* box = h.tree().get_root()->add_child(new Control());
    auto* label = box->add_child(new Label());
    label->set_name("Text");
    // Gives the label a font of its own, so that finding font_main() on it later proves the
    // override was replaced.
    label->add_theme_font_override("font", std::make_shared<FontVariation>());
    auto* changer = new LabelFontChanger();
    changer->labels = Array{"../Text"};
    box->add_child(changer);
    auto* updater = box->add_child(new FontUpdater());
    EXPECT_EQ(label->get_theme_font(), font_main());
    // The path and the height of 12, which is the lineHeight written above, show that the pack's
    // file is really in use.
    EXPECT_EQ(font_base_path(font_main()), dir + "Font.fnt");
    EXPECT_EQ(font_main()->get_height(), 12);

    // The same font again is not swapped in.
    int swaps = 0;
    // Connected to the shared font object itself. It still fires after the pack is dropped, so the
    // object stays and only its base is exchanged.
    font_main()->changed.connect(updater, [&] { ++swaps; });
    global->level_theme_changed.emit();
    EXPECT_EQ(swaps, 0);

    settings->set_setting("visuals", "resource_packs", Array{});
    global->level_theme_changed.emit();
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(font_base_path(font_main()), packaged);
}

// The scene check gathers what the packaged scenes place: the text shadows and the setting gate
// are among them; what is missing is named in the list's own order.
TEST_F(DisplayNodes, SceneCheckNamesTheDisplayNodesNoScenePlaces) {
    std::set<std::string> placed;
    // This suite links only the core classes: the scenes' other classes are reported unknown.
    validate_scenes("Scenes", &placed);
    const auto unplaced = unplaced_display_nodes(placed);
    for (const char* c : {"TextShadowColourChanger", "SettingObjectNode", "FontUpdater", "AutoScrollContainer"}) {
        EXPECT_TRUE(placed.count(c)) << c;
        EXPECT_EQ(std::count(unplaced.begin(), unplaced.end(), c), 0) << c;
    }
    std::vector<std::string> all_but_two;
    for (const auto& c : DISPLAY_NODE_CLASSES())
        if (c != "FontUpdater" && c != "DropShadowRenderer") all_but_two.push_back(c);
    // Comparing whole vectors checks the order as well. Label is passed too and takes nothing out
    // of the result.
    EXPECT_EQ(unplaced_display_nodes({"FontUpdater", "DropShadowRenderer", "Label"}), all_but_two);
}
