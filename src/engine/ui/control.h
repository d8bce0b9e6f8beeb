// Control: the base of interface elements. A control's rectangle follows its anchors (fractions
// of the parent control's rectangle, or of the viewport when the parent is not a control) plus
// its offsets in pixels; containers place their children themselves. The size never goes below
// the combined minimum size (custom_minimum_size and what the control itself needs).
//
// Focus: one control per viewport has the focus. ui_action() takes the "ui_" actions (the
// input layer calls it for every action pressed this frame): ui_left/right/up/down move the
// focus to the neighbour in that direction (the explicit focus_neighbor_* path, else the
// nearest focusable control that way), ui_focus_next/prev follow the tree order, and the
// focused control gets the action first (a control that uses it returns true).
#pragma once

#include <string>

#include "engine/core/node2d.h"
#include "engine/render/child_clip.h"
#include "engine/render/font.h"

namespace eng {

class Viewport;

enum class Side { LEFT, TOP, RIGHT, BOTTOM };

class Control : public CanvasItem, public ChildClip {
    ENG_CLASS(Control, CanvasItem)
public:
    enum SizeFlags { SIZE_SHRINK_BEGIN = 0, SIZE_FILL = 1, SIZE_EXPAND = 2, SIZE_EXPAND_FILL = 3,
                     SIZE_SHRINK_CENTER = 4, SIZE_SHRINK_END = 8 };
    enum class FocusMode { NONE, CLICK, ALL };
    enum class MouseFilter { STOP, PASS, IGNORE };
    enum class LayoutPreset { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, CENTER_LEFT, CENTER_TOP,
                              CENTER_RIGHT, CENTER_BOTTOM, CENTER, LEFT_WIDE, TOP_WIDE, RIGHT_WIDE,
                              BOTTOM_WIDE, VCENTER_WIDE, HCENTER_WIDE, FULL_RECT };
    static void bind(ClassBuilder<Control>& b);
    Control();
    ~Control() override;

    Signal<> resized;
    Signal<> minimum_size_changed;
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> mouse_entered;
    Signal<> mouse_exited;

    // Anchors and offsets.
    double get_anchor(Side s) const { return anchors_[int(s)]; }
    // Moves one anchor (the rectangle follows).
    void set_anchor(Side s, double v);
    // One offset in pixels.
    double get_offset(Side s) const { return offsets_[int(s)]; }
    // Moves one side by its offset.
    void set_offset(Side s, double v);
    // One accessor pair per side, for scene files.
#define ENG_SIDE_ACCESSORS(NAME, ARR, IDX, SETTER)                   \
    double get_##NAME() const { return ARR[IDX]; }                   \
    void set_##NAME(double v) { SETTER(Side(IDX), v); }
    ENG_SIDE_ACCESSORS(anchor_left, anchors_, 0, set_anchor)
    ENG_SIDE_ACCESSORS(anchor_top, anchors_, 1, set_anchor)
    ENG_SIDE_ACCESSORS(anchor_right, anchors_, 2, set_anchor)
    ENG_SIDE_ACCESSORS(anchor_bottom, anchors_, 3, set_anchor)
    ENG_SIDE_ACCESSORS(offset_left, offsets_, 0, set_offset)
    ENG_SIDE_ACCESSORS(offset_top, offsets_, 1, set_offset)
    ENG_SIDE_ACCESSORS(offset_right, offsets_, 2, set_offset)
    ENG_SIDE_ACCESSORS(offset_bottom, offsets_, 3, set_offset)
#undef ENG_SIDE_ACCESSORS
    // Sets anchors (and offsets, keeping the current size where the preset allows) by preset.
    void set_anchors_and_offsets_preset(LayoutPreset p);
    // Sets the anchors of a preset, leaving the offsets.
    void set_anchors_preset(LayoutPreset p);

    // The rectangle relative to the parent (position and size change the offsets).
    Vector2 get_position() const { return position_; }
    // Moves the control (keeps its size).
    void set_position(const Vector2& p);
    // Size in pixels.
    Vector2 get_size() const { return size_; }
    // Resizes the control (not below its minimum).
    void set_size(const Vector2& s);
    // Position and size relative to the parent.
    Rect2 get_rect() const { return Rect2(position_, size_); }
    // Position on the canvas.
    Vector2 get_global_position() const { return get_global_transform().origin; }
    // Moves the control to a canvas position.
    void set_global_position(const Vector2& p);
    // Rectangle on the canvas.
    Rect2 get_global_rect() const { return Rect2(get_global_position(), size_); }
    double rotation = 0.0;
    Vector2 scale{1.0, 1.0};
    Vector2 pivot_offset;
    Transform2D get_transform() const override;

    // Minimum sizes.
    Vector2 custom_minimum_size;
    // Sets the minimum size given by the scene.
    void set_custom_minimum_size(const Vector2& s);
    // The minimum size given by the scene.
    Vector2 get_custom_minimum_size() const { return custom_minimum_size; }
    // What the control itself needs (text, children of a container...).
    virtual Vector2 get_minimum_size() const { return Vector2(); }
    // The larger of the custom minimum and get_minimum_size.
    Vector2 get_combined_minimum_size() const;
    // Call when get_minimum_size may have changed: the parent container lays out again.
    void update_minimum_size();

    int size_flags_horizontal = SIZE_FILL;
    int size_flags_vertical = SIZE_FILL;
    double size_flags_stretch_ratio = 1.0;
    bool clip_contents = false;
    MouseFilter mouse_filter = MouseFilter::STOP;

    // Focus.
    FocusMode focus_mode = FocusMode::NONE;
    NodePath focus_neighbor_left, focus_neighbor_top, focus_neighbor_right, focus_neighbor_bottom;
    NodePath focus_next, focus_previous;
    // Takes the focus of its viewport (controls with a focus mode only).
    void grab_focus();
    // Gives up the focus.
    void release_focus();
    // Whether this control has its viewport's focus.
    bool has_focus() const;
    // The control that has the focus in the viewport of `n` (null when none).
    static Control* get_focus_owner(const Node* n);
    // The control the focus goes to from here in a direction (null when none).
    Control* find_neighbor(Side direction) const;
    // The next focusable control in tree order (focus_next first).
    Control* find_next_valid_focus() const;
    // The previous focusable control in tree order (focus_previous first).
    Control* find_prev_valid_focus() const;
    // Gives a "ui_" action to the focused control of the viewport of `n`, then moves the focus
    // for the direction and next/previous actions. Returns whether the action was used.
    static bool ui_action(const Node* n, const std::string& action);
    // Handling of an action by the focused control itself; true when used.
    virtual bool _ui_action(const std::string& /*action*/) { return false; }
    // A press of the primary mouse button (or a tap) at a point in the control's coordinates.
    virtual void _click(const Vector2& /*local*/) {}
    // Clicks the topmost visible control under a point of the viewport; true when one took it.
    static bool click_at(Node* viewport_root, const Vector2& viewport_point);

    // Theme overrides by name: fonts, colours and constants that drawing reads.
    void add_theme_font_override(const std::string& name, const Ref<Font>& f);
    void remove_theme_font_override(const std::string& name);
    void add_theme_color_override(const std::string& name, const Color& c);
    void add_theme_constant_override(const std::string& name, int v);
    // The override, then the parent controls' overrides, then the default.
    Ref<Font> get_theme_font(const std::string& name = "font") const;
    // A colour override of this control, or def.
    Color get_theme_color(const std::string& name, const Color& def) const;
    // A constant override of this control, or def.
    int get_theme_constant(const std::string& name, int def) const;
    bool has_theme_font_override(const std::string& name) const { return fonts_.has(name); }
    // The font used when no override is found anywhere.
    static void set_default_font(const Ref<Font>& f);
    // The font used when no override is found.
    static Ref<Font> get_default_font();

    // ChildClip
    bool clips_children() const override { return clip_contents; }
    Rect2 get_clip_rect() const override { return Rect2(Vector2(), size_); }

    // Parent rectangle the anchors refer to (size only; the origin is the parent's).
    Vector2 get_parent_area_size() const;
    // Places the control inside its parent; used by containers (anchors are left alone).
    void fit_child_in_rect(const Rect2& rect);
    // Recomputes the rectangle from anchors and offsets.
    void update_layout();

    void _enter_tree() override;
    void _exit_tree() override;

protected:
    // Containers place their children themselves (anchors of the children are not used).
    virtual bool lays_out_children() const { return false; }
    // Called after the size changed (containers lay out their children here).
    virtual void _size_changed() {}
    // Called when a child control was added, removed, shown, hidden or changed its minimum.
    virtual void _child_layout_changed() {}
    Dictionary fonts_;
    Dictionary colours_;
    Dictionary constants_;

private:
    double anchors_[4] = {0, 0, 0, 0};
    double offsets_[4] = {0, 0, 0, 0};
    Vector2 position_;
    Vector2 size_;
    bool in_layout_ = false;
    uint64_t viewport_conn_ = 0;
    uint64_t vis_conn_ = 0;
    ObjectRef<Viewport> viewport_;
    // Sets the rectangle (raised to the minimum), telling children on a resize.
    void set_rect_internal(const Vector2& pos, const Vector2& size);
    // Recomputes the offsets from the rectangle and anchors.
    void offsets_from_rect();
    // The parent when it is a control (and this is not top level).
    Control* parent_control() const;
    // Tells a parent control that this child's layout changed.
    void notify_parent_layout();
    // Runs the resize work: the container layout, the children's anchors, resized.
    void propagate_resize();
};

}  // namespace eng
