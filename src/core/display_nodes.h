// Small nodes that scenes of every part of the game carry to keep the display consistent:
// the shared fonts that follow the resource packs, labels that take them, text shadows that follow the settings, a marquee for texts too long for their box, a
// container that swaps a wide layout for a narrow one, nodes that remove scene parts in the
// second quest or under a setting, a label mirror, a palette post-process and the two
// drop-shadow renderers. Lists of nodes in their settings are node paths relative to the node.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/render/bmfont.h"
#include "engine/ui/containers.h"
#include "engine/ui/spin_box.h"

namespace kestrin {

// The shared fonts every text uses: the interface font (also every label's default) and the
// score font. Each wraps a base font, so swapping the base re-fonts every label at once. Made
// on first use from the packaged fonts.
eng::Ref<eng::FontVariation> font_main();
eng::Ref<eng::FontVariation> score_font();
// Where a font was read from: its "base_path" metadata, else its own path or its base's.
std::string font_base_path(const eng::Ref<eng::Font>& font);

// Puts the enabled packs' fonts into the shared fonts, when ready and on each theme change.
class FontUpdater : public eng::Node {
    ENG_CLASS(FontUpdater, eng::Node)
public:
    static void bind(eng::ClassBuilder<FontUpdater>& b);
    eng::Ref<eng::Font> main_font;
    eng::Ref<eng::Font> score_font;
    // Fills main_font and score_font from the first enabled pack holding them.
    void resolve_fonts();
    void update_fonts();
    void _ready() override;
};

// Makes its labels drop their own font for the shared interface font.
class LabelFontChanger : public eng::Node {
    ENG_CLASS(LabelFontChanger, eng::Node)
public:
    static void bind(eng::ClassBuilder<LabelFontChanger>& b);
    eng::Array labels;  // node paths of labels
    void update_labels();
    void _ready() override;
};

// A number box whose text field offers no context menu.
class SpinBoxContextDisabler : public eng::SpinBox {
    ENG_CLASS(SpinBoxContextDisabler, eng::SpinBox)
public:
    void _ready() override;
};

class TextShadowColourChanger : public eng::Node {
    ENG_CLASS(TextShadowColourChanger, eng::Node)
public:
    static void bind(eng::ClassBuilder<TextShadowColourChanger>& b);
    static inline eng::Color global_text_shadow_color{0, 0, 0, 1};
    eng::Array labels;       // node paths of labels
    eng::NodePath shadow_node;  // a drawable whose opacity follows the shadow, or empty
    eng::Color override_shadow_colour{0, 0, 0, 0};
    eng::Color text_shadow_colour{0, 0, 0, 1};
    // Recolours the labels' shadows from the settings.
    void handle_shadow_colours();
    void _ready() override;
};

// A marquee: scrolls its one child to and fro at 16 px/s while focused, resting about a second
// at each end.
class AutoScrollContainer : public eng::ScrollContainer {
    ENG_CLASS(AutoScrollContainer, eng::ScrollContainer)
public:
    static void bind(eng::ClassBuilder<AutoScrollContainer>& b);
    AutoScrollContainer();
    int direction = 0;  // 0 along the width, 1 along the height
    bool is_active = false;
    bool auto_connect_focus = true;
    bool auto_minimum_resize = false;
    bool is_focused = false;
    double scroll_pos = 0.0;
    double scroll_speed = 16.0;
    int move_direction = 1;
    void _ready() override;
    void _physics_process(double delta) override;

private:
    void put_back();
};

// Shows test_node when it fits in the container's width, else dummy_node.
class SwapContainer : public eng::HBoxContainer {
    ENG_CLASS(SwapContainer, eng::HBoxContainer)
public:
    static void bind(eng::ClassBuilder<SwapContainer>& b);
    eng::NodePath test_node;
    eng::NodePath dummy_node;
    void _ready() override;
    void update_swap();
};

// In the second quest (or when enabled) removes the listed nodes; otherwise removes itself.
class SecondQuestNode : public eng::Node {
    ENG_CLASS(SecondQuestNode, eng::Node)
public:
    static void bind(eng::ClassBuilder<SecondQuestNode>& b);
    bool enabled = true;
    eng::Array nodes_to_delete;
    void _ready() override;
};

// When a setting has the valid value removes the listed nodes; otherwise removes itself.
class SettingObjectNode : public eng::Node {
    ENG_CLASS(SettingObjectNode, eng::Node)
public:
    static void bind(eng::ClassBuilder<SettingObjectNode>& b);
    std::string setting_key = "difficulty";
    std::string setting_title;
    int valid_value = 1;
    eng::Array nodes_to_delete;
    void _ready() override;
};

// Every frame each value label takes the text of its key label.
class LabelTextCopier : public eng::Node {
    ENG_CLASS(LabelTextCopier, eng::Node)
public:
    static void bind(eng::ClassBuilder<LabelTextCopier>& b);
    LabelTextCopier();
    eng::Dictionary labels;  // node path of the source label → node path of the copy
    void _process(double delta) override;
};

// Passes the colour-palette row to its colour rectangle's palette shader every frame.
class PostProcessingNode : public eng::Node {
    ENG_CLASS(PostProcessingNode, eng::Node)
public:
    static void bind(eng::ClassBuilder<PostProcessingNode>& b);
    PostProcessingNode();
    void _process(double delta) override;
};

// Draws the game world a second time as a black silhouette, shifted by offset, behind the
// picture (a viewport container with a silhouette material over a sub-viewport sharing the
// game's world).
class DropShadowRenderer : public eng::Node2D {
    ENG_CLASS(DropShadowRenderer, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<DropShadowRenderer>& b);
    DropShadowRenderer();
    eng::Vector2 offset;
    eng::Color shadow_colour{0, 0, 0, 1};
    void _process(double delta) override;
};

// The shadow at a finer scale: a sub-viewport of the game's world shown through a container
// scaled down by a whole factor.
class DropShadowRendererSmooth : public eng::Node {
    ENG_CLASS(DropShadowRendererSmooth, eng::Node)
public:
    static void bind(eng::ClassBuilder<DropShadowRendererSmooth>& b);
    DropShadowRendererSmooth();
    static constexpr const char* DAY_COLOUR = "000000";
    void _ready() override;
    void _physics_process(double delta) override;

private:
    bool shared_ = false;
};

// Every display-node class above. A class no packaged scene places leaves its setting without
// effect, so the scene check names such classes.
const std::vector<std::string>& DISPLAY_NODE_CLASSES();
// The display-node classes missing from a set of placed classes, in the order above.
std::vector<std::string> unplaced_display_nodes(const std::set<std::string>& placed);

}  // namespace kestrin
