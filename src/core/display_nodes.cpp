/*
 * Keeps fonts, text shadows, scrolling and scene variants in step with the settings, the packs and
 * the game viewport. Theme changes drive the fonts: FontUpdater swaps the base inside two
 * process-wide wrappers, so a label holding a wrapper changes without being visited. Shadow
 * colours are recomputed on signals, while the text copier, the palette node and the shadow
 * renderers read their sources again on each frame or tick. The nodes that prune a scene decide
 * once, in _ready. Nodes are looked up leniently, so a missing one skips the step that needs it.
 */
#include "core/display_nodes.h"

#include <algorithm>
#include <cmath>

#include "assets/resource_setter.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/io/resource_loader.h"
#include "engine/render/camera2d.h"
#include "engine/render/material.h"
#include "engine/render/viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(FontUpdater)
ENG_REGISTER(LabelFontChanger)
ENG_REGISTER(SpinBoxContextDisabler)
ENG_REGISTER(TextShadowColourChanger)
ENG_REGISTER(AutoScrollContainer)
ENG_REGISTER(SwapContainer)
ENG_REGISTER(SecondQuestNode)
ENG_REGISTER(SettingObjectNode)
ENG_REGISTER(LabelTextCopier)
ENG_REGISTER(PostProcessingNode)
ENG_REGISTER(DropShadowRenderer)
ENG_REGISTER(DropShadowRendererSmooth)

// The nodes a list of node paths names, skipping those that are gone.
static std::vector<Node*> nodes_of(const Node& from, const Array& paths) {
    std::vector<Node*> out;
    for (const auto& p : paths)
        if (Node* n = from.get_node_or_null(p.as_node_path())) out.push_back(n);
    return out;
}

// Accepts a null node, a node without a material and a material that is not a shader material, and
// then does nothing, so callers pass lookup results unchecked. The value goes into the material
// object, so nodes sharing that material share the change.
static void set_material_parameter(Node* n, const std::string& param, const Variant& value) {
    if (!n || !n->has_property("material")) return;
    if (auto m = n->get("material").as_res<ShaderMaterial>()) m->set_shader_parameter(param, value);
}

// Null when there is no Global yet or its game viewport is not a Viewport; callers treat both as
// no game to show.
static Viewport* game_viewport() {
    Global* g = Global::get();
    return g ? dynamic_cast<Viewport*>(g->get_game_viewport()) : nullptr;
}

// ---------------------------------------------------------------------------------------------

static Ref<FontVariation> shared_font(const char* cache_path, const char* packaged) {
    // A wrapper already known under cache_path is reused; otherwise a new one is made around the
    // packaged font and registered under that path, so that resources naming the path and this
    // code hold the same object.
    if (auto f = ResourceLoader::load_as<FontVariation>(cache_path)) return f;
    auto wrapper = std::make_shared<FontVariation>();
    wrapper->set_base_font(ResourceLoader::load_as<Font>(packaged));
    ResourceLoader::cache(cache_path, wrapper);
    return wrapper;
}

Ref<FontVariation> font_main() {
    // The static keeps one wrapper for the life of the process. Labels hold this very object, so a
    // font change must replace its base and never the wrapper.
    static Ref<FontVariation> f = shared_font("Resources/ThemedResources/FontMain.tres", "Assets/Sprites/UI/Font.fnt");
    return f;
}

Ref<FontVariation> score_font() {
    static Ref<FontVariation> f =
        shared_font("Resources/ThemedResources/ScoreFont.tres", "Assets/Sprites/UI/ScoreFont.fnt");
    return f;
}

// Metadata wins, then the search goes down through nested variations, and a font that is neither
// marked nor wrapping anything answers with its own path. A null font gives an empty string. A
// plain wrapper around a font read from Assets/Sprites/UI/Font.fnt therefore gives that path.
std::string font_base_path(const Ref<Font>& font) {
    if (!font) return "";
    if (font->has_meta("base_path")) return font->get_meta("base_path").as_string();
    if (auto v = std::dynamic_pointer_cast<FontVariation>(font); v && v->get_base_font())
        return font_base_path(v->get_base_font());
    return font->get_path();
}

void FontUpdater::bind(ClassBuilder<FontUpdater>& b) {
    b.property("main_font", &FontUpdater::main_font);
    b.property("score_font", &FontUpdater::score_font);
    b.method("update_fonts", &FontUpdater::update_fonts);
}

void FontUpdater::_ready() {
    // A theme change resolves first and updates second, because update_fonts only reads the two
    // fields that resolve_fonts fills.
    if (Global* g = Global::get())
        g->level_theme_changed.connect(this, [this] {
            resolve_fonts();
            update_fonts();
        });
    resolve_fonts();
    update_fonts();
}

void FontUpdater::resolve_fonts() {
    // The packaged fonts wrapped once more, so the packs' copies never touch the shared ones.
    auto pack_font = [](const char* packaged) -> Ref<Font> {
        auto plain = std::make_shared<FontVariation>();
        auto base = ResourceLoader::load_as<Font>(packaged);
        // A null result leaves the field null, and update_fonts then keeps the font already in the
        // shared wrapper.
        if (!base) return nullptr;
        plain->set_base_font(base);
        auto got = std::dynamic_pointer_cast<Font>(ResourceSetter::get_resource(plain));
        // Each resolve starts from a new wrapper, so comparing objects would not show whether the
        // font really changed. The path stored here is what update_fonts compares: two resolves
        // that both end at Assets/Sprites/UI/Font.fnt count as equal.
        if (got) got->set_meta("base_path", font_base_path(got));
        return got;
    };
    main_font = pack_font("Assets/Sprites/UI/Font.fnt");
    score_font = pack_font("Assets/Sprites/UI/ScoreFont.fnt");
}

void FontUpdater::update_fonts() {
    auto main = font_main();
    // An equal font is not put in again: swapping would re-measure every text for nothing.
    if (main_font) {
        auto current = main->get_base_font();
        std::string now = current ? font_base_path(current) : "";
        if (now != font_base_path(main_font)) main->set_base_font(main_font);
    }
    // The score font is put in each time, without the comparison above. The namespace must be
    // written out because the member score_font hides the function of that name.
    if (score_font) kestrin::score_font()->set_base_font(score_font);
}

void LabelFontChanger::bind(ClassBuilder<LabelFontChanger>& b) {
    b.property("labels", &LabelFontChanger::labels);
    b.method("update_labels", &LabelFontChanger::update_labels);
}

void LabelFontChanger::_ready() {
    if (Global* g = Global::get()) g->level_theme_changed.connect(this, [this] { update_labels(); });
    update_labels();
}

void LabelFontChanger::update_labels() {
    for (Node* n : nodes_of(*this, labels))
        if (auto* label = dynamic_cast<Label*>(n)) {
            // The label's own font goes first, then the shared wrapper takes its place under the
            // same key. Later base swaps reach the label through that wrapper.
            label->remove_theme_font_override("font");
            label->add_theme_font_override("font", font_main());
        }
}

void SpinBoxContextDisabler::_ready() {
    // This override replaces the base class's _ready, so the base setup is called by hand, before
    // the text field is asked for.
    SpinBox::_ready();
    if (LineEdit* edit = get_line_edit()) edit->context_menu_enabled = false;
}

// ---------------------------------------------------------------------------------------------

void TextShadowColourChanger::bind(ClassBuilder<TextShadowColourChanger>& b) {
    b.property("labels", &TextShadowColourChanger::labels);
    b.property("shadow_node", &TextShadowColourChanger::shadow_node);
    b.property("override_shadow_colour", &TextShadowColourChanger::override_shadow_colour);
    b.method("handle_shadow_colours", &TextShadowColourChanger::handle_shadow_colours);
}

void TextShadowColourChanger::_ready() {
    if (Global* g = Global::get()) {
        g->level_theme_changed.connect(this, [this] { handle_shadow_colours(); });
        g->text_shadow_changed.connect(this, [this] { handle_shadow_colours(); });
    }
    handle_shadow_colours();
}

void TextShadowColourChanger::handle_shadow_colours() {
    Color c = global_text_shadow_color;
    // Fully transparent black stands for "no override". The setting is tested last and beats both
    // colours: an override of (1, 0, 0, 1) with text_shadows at 0 still ends as (0, 0, 0, 0).
    if (override_shadow_colour != Color(0, 0, 0, 0)) c = override_shadow_colour;
    if (Settings::get_int("visuals", "text_shadows", 1) == 0) c = Color(0, 0, 0, 0);
    text_shadow_colour = c;
    for (Node* n : nodes_of(*this, labels))
        if (auto* label = dynamic_cast<Label*>(n)) label->set_font_shadow_color(c);
    if (shadow_node.is_empty()) return;
    Node* shadow = get_node_or_null(shadow_node);
    // The shadow node's opacity follows the colour's alpha, so switching text shadows off also
    // makes this node transparent.
    if (auto* item = dynamic_cast<CanvasItem*>(shadow)) item->modulate.a = c.a;
    set_material_parameter(shadow, "shadow_colour", c);
}

// ---------------------------------------------------------------------------------------------

void AutoScrollContainer::bind(ClassBuilder<AutoScrollContainer>& b) {
    b.property("direction", &AutoScrollContainer::direction, PropertyHint::ENUM, "Horizontal,Vertical");
    b.property("is_active", &AutoScrollContainer::is_active);
    b.property("auto_connect_focus", &AutoScrollContainer::auto_connect_focus);
    b.property("auto_minimum_resize", &AutoScrollContainer::auto_minimum_resize);
    // These last three are running state: reachable as properties, but marked as not stored.
    b.property("is_focused", &AutoScrollContainer::is_focused).storage = false;
    b.property("scroll_pos", &AutoScrollContainer::scroll_pos).storage = false;
    b.property("move_direction", &AutoScrollContainer::move_direction).storage = false;
}

AutoScrollContainer::AutoScrollContainer() { set_physics_process(true); }

// Returns the first child that is a Control and ignores the rest; null when there is none.
static Control* only_child(const Node& n) {
    for (Node* c : n.get_children())
        if (auto* ctl = dynamic_cast<Control*>(c)) return ctl;
    return nullptr;
}

void AutoScrollContainer::_ready() {
    // The scroll axes are set from direction only here, while _physics_process reads direction on
    // each tick, so direction has to be set before the node is ready.
    horizontal_enabled = direction == 0;
    vertical_enabled = direction == 1;
    if (is_active) is_focused = true;
    // Focus is taken from the scene owner, not from this container. Its focus_exited also ends the
    // scrolling that is_active started.
    if (auto_connect_focus)
        if (auto* owner = dynamic_cast<Control*>(get_owner())) {
            owner->focus_entered.connect(this, [this] { is_focused = true; });
            owner->focus_exited.connect(this, [this] { is_focused = false; });
        }
    if (auto_minimum_resize)
        if (Control* child = only_child(*this))
            child->resized.connect(this, [this, child] {
                // The minimum width follows the child up to 100: a child 60 wide asks for 60, one
                // 250 wide for 100 and the rest is scrolled. Nothing is set until the child's
                // first resize after this point.
                double w = std::clamp(child->get_size().x, 0.0, 100.0);
                set_custom_minimum_size(Vector2(w, custom_minimum_size.y));
            });
}

void AutoScrollContainer::put_back() {
    set_scroll_horizontal(0);
    set_scroll_vertical(0);
}

void AutoScrollContainer::_physics_process(double delta) {
    // Without focus the position restarts from 0 on each tick. The code below still runs, but a
    // tick of 1/60 s adds only about 0.27, which truncates to offset 0. move_direction is kept, so
    // after losing focus on the way back the marquee first counts down to -16 before it moves
    // forward.
    if (!is_focused) {
        scroll_pos = 0.0;
        call_deferred([this] { put_back(); });
    }
    Control* child = only_child(*this);
    if (!child) return;
    // The range is how far the child overhangs the box, less 8 along the height: a child 200 high
    // in a box 100 high gives 92. Zero or less means that it fits and stays still.
    double range = direction == 0 ? child->get_size().x - get_size().x : child->get_size().y - get_size().y - 8.0;
    if (range <= 0.0) return;
    // The position runs 16 past each end while the clamped offset stands still, which makes the
    // pause. With a range of 40, the offset stays 40 while scroll_pos goes from 40 to just over 56
    // and back. The step after a turn retraces the one before it, so with even ticks the position
    // is inside the limits again and does not turn twice.
    if (scroll_pos > range + 16.0 || scroll_pos <= -16.0) move_direction = -move_direction;
    scroll_pos += scroll_speed * move_direction * delta;
    int offset = int(std::clamp(scroll_pos, 0.0, range));
    if (direction == 0)
        set_scroll_horizontal(offset);
    else
        set_scroll_vertical(offset);
}

// ---------------------------------------------------------------------------------------------

void SwapContainer::bind(ClassBuilder<SwapContainer>& b) {
    b.property("test_node", &SwapContainer::test_node);
    b.property("dummy_node", &SwapContainer::dummy_node);
}

void SwapContainer::_ready() {
    resized.connect(this, [this] { update_swap(); });
    update_swap();
}

void SwapContainer::update_swap() {
    auto* test = dynamic_cast<Control*>(get_node_or_null(test_node));
    auto* dummy = dynamic_cast<Control*>(get_node_or_null(dummy_node));
    if (!test) return;
    // The test node's minimum size is compared, not its current one, so the answer does not depend
    // on how it is laid out now. An exact match counts as too narrow: 200 against 200 shows the
    // dummy.
    bool fits = get_size().x > test->get_combined_minimum_size().x;
    test->set_visible(fits);
    if (dummy) dummy->set_visible(!fits);
}

// ---------------------------------------------------------------------------------------------

void SecondQuestNode::bind(ClassBuilder<SecondQuestNode>& b) {
    b.property("enabled", &SecondQuestNode::enabled);
    b.property("nodes_to_delete", &SecondQuestNode::nodes_to_delete);
}

void SecondQuestNode::_ready() {
    bool second = Global::get() && Global::get()->second_quest;
    // enabled starts as true, so the listed nodes go in either quest unless the scene clears it.
    if (second || enabled) {
        for (Node* n : nodes_of(*this, nodes_to_delete)) n->queue_free();
    } else {
        queue_free();
    }
}

void SettingObjectNode::bind(ClassBuilder<SettingObjectNode>& b) {
    b.property("setting_key", &SettingObjectNode::setting_key);
    b.property("setting_title", &SettingObjectNode::setting_title);
    b.property("valid_value", &SettingObjectNode::valid_value);
    b.property("nodes_to_delete", &SettingObjectNode::nodes_to_delete);
}

void SettingObjectNode::_ready() {
    Variant v = Settings::get_value(setting_key, setting_title);
    // A missing or non-numeric setting counts as no match. The choice is made once, so a later
    // change of the setting has no effect on a scene already loaded.
    if (v.is_num() && v.as_int() == valid_value) {
        for (Node* n : nodes_of(*this, nodes_to_delete)) n->queue_free();
    } else {
        queue_free();
    }
}

void LabelTextCopier::bind(ClassBuilder<LabelTextCopier>& b) { b.property("labels", &LabelTextCopier::labels); }

LabelTextCopier::LabelTextCopier() { set_process(true); }

void LabelTextCopier::_process(double) {
    for (size_t i = 0; i < labels.size(); ++i) {
        // Paths are resolved anew each frame, so either node may come and go; a pair with one end
        // missing is skipped. Pairs run in dictionary order: with a to b listed before b to c, a
        // new text reaches c in the same frame.
        Node* from = get_node_or_null(labels.key_at(i).as_node_path());
        Node* to = get_node_or_null(labels.value_at(i).as_node_path());
        if (from && to) to->set("text", from->get("text"));
    }
}

// ---------------------------------------------------------------------------------------------

void PostProcessingNode::bind(ClassBuilder<PostProcessingNode>&) {}

PostProcessingNode::PostProcessingNode() { set_process(true); }

void PostProcessingNode::_process(double) {
    // The run state holds no palette row of its own: the visuals "palette" option stands for it.
    Node* rect = find_child("ColorRect", true, false);
    set_material_parameter(rect, "y_offset", Settings::get_int("visuals", "palette", 0));
}

// ---------------------------------------------------------------------------------------------

void DropShadowRenderer::bind(ClassBuilder<DropShadowRenderer>& b) {
    b.property("offset", &DropShadowRenderer::offset);
    b.property("shadow_colour", &DropShadowRenderer::shadow_colour);
}

DropShadowRenderer::DropShadowRenderer() { set_process(true); }

void DropShadowRenderer::_process(double) {
    // Hidden first and shown again only when the setting allows it, so switching drop_shadows
    // takes effect on the next frame in both directions.
    hide();
    if (Settings::get_int("video", "drop_shadows", 1) == 0) return;
    show();
    Viewport* game = game_viewport();
    Camera2D* game_cam = game ? game->get_camera_2d() : nullptr;
    if (!game_cam) return;
    Node* container = find_child("SubViewportContainer", true, false);
    auto* sub = dynamic_cast<SubViewport*>(find_child("SubViewport", true, false));
    if (!container || !sub) return;
    // The world is handed over only when it differs, which also picks up a game viewport that has
    // changed its world.
    if (sub->get_world_2d() != game->get_world_2d()) sub->set_world_2d(game->get_world_2d());
    set_material_parameter(container, "shadow_colour", shadow_colour);
    Rect2 visible = game->get_visible_rect();
    // The picture is slightly larger than the visible area: 256 by 240 gives 265 by 242, and the
    // box then sits at (-132, -121). Flooring keeps that position on whole pixels.
    const Vector2i size{int(visible.size.x) + 9, int(visible.size.y) + 2};
    sub->set_size(size);
    // The picture's centre, which the sub-viewport's camera looks at, lies on this node.
    if (auto* box = dynamic_cast<Control*>(container)) {
        box->set_position({-std::floor(size.x / 2.0), -std::floor(size.y / 2.0)});
        box->set_size({double(size.x), double(size.y)});
    }
    // The node takes the offset but the sub-viewport's camera does not. Both pictures therefore
    // show the same part of the world, and only the place where the shadow is drawn is shifted;
    // moving both would cancel the effect inside the picture.
    Vector2 centre = game_cam->get_screen_center_position();
    set_global_position(centre + offset);
    // The pattern matches any name, so the first node found under the sub-viewport has to be the
    // camera.
    if (auto* cam = dynamic_cast<Camera2D*>(sub->find_child("*", true, false)))
        cam->set_global_position(centre);
}

void DropShadowRendererSmooth::bind(ClassBuilder<DropShadowRendererSmooth>&) {}

DropShadowRendererSmooth::DropShadowRendererSmooth() { set_physics_process(true); }

void DropShadowRendererSmooth::_ready() {}

void DropShadowRendererSmooth::_physics_process(double) {
    Viewport* game = game_viewport();
    auto* sub = dynamic_cast<SubViewport*>(find_child("SubViewport", true, false));
    // From the first tick on, the shadow picture shows the game's world.
    if (!shared_ && game && sub) {
        sub->set_world_2d(game->get_world_2d());
        // Set only once both viewports exist; until then each tick tries again.
        shared_ = true;
    }
    Camera2D* game_cam = game ? game->get_camera_2d() : nullptr;
    auto* cam = dynamic_cast<Camera2D*>(get_node_or_null(NodePath("%Camera")));
    auto* point = dynamic_cast<Node2D*>(get_node_or_null(NodePath("%Point")));
    auto* container = dynamic_cast<Control*>(get_node_or_null(NodePath("%Container")));
    // Only the two cameras are required; the point and the container may be missing, and each use
    // below allows for that.
    if (!game_cam || !cam) return;
    cam->set_global_position(game_cam->get_screen_center_position());
    if (container) {
        Vector2 s = container->scale;
        // The zoom undoes the container's scale in whole steps: a scale of 0.25 gives 4, and 0.3
        // gives 3 after truncation. A scale of 0 would divide by zero and gives 1 instead.
        cam->zoom = Vector2(s.x != 0 ? std::trunc(1.0 / s.x) : 1.0, s.y != 0 ? std::trunc(1.0 / s.y) : 1.0);
    }
    // Reads the camera's position, so it must come after the camera has been moved for this tick.
    if (point) point->set_global_position(cam->get_global_position());
    Color day;
    Color::from_html(DAY_COLOUR, day);
    set_material_parameter(container, "shadow_colour", day);
}

// ---------------------------------------------------------------------------------------------

const std::vector<std::string>& DISPLAY_NODE_CLASSES() {
    // The names are kept by hand beside the registrations at the top. A new display node must be
    // added here too, or unplaced_display_nodes cannot report it.
    static const std::vector<std::string> classes = {
        "FontUpdater",       "LabelFontChanger",  "TextShadowColourChanger", "AutoScrollContainer",
        "SwapContainer",     "SecondQuestNode",   "SettingObjectNode",       "LabelTextCopier",
        "SpinBoxContextDisabler", "PostProcessingNode", "DropShadowRenderer", "DropShadowRendererSmooth"};
    return classes;
}

// The result follows the order of the class list, not the sorted set, and names in placed that are
// not display nodes are ignored. If only SwapContainer is absent from placed, it alone is
// returned.
std::vector<std::string> unplaced_display_nodes(const std::set<std::string>& placed) {
    std::vector<std::string> out;
    for (const std::string& c : DISPLAY_NODE_CLASSES())
        if (!placed.count(c)) out.push_back(c);
    return out;
}

}  // namespace kestrin
