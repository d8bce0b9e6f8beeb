/*
 * Computes the rectangles of interface controls, tracks which control has the focus in each
 * viewport, and resolves clicks and theme overrides. A rectangle has two forms, anchors with
 * offsets and position with size: update_layout goes from the first to the second,
 * offsets_from_rect goes back, and code that sets the rectangle directly must rewrite the offsets
 * or the next layout undoes it. Size changes made by layout pass through set_rect_internal, which
 * applies the minimum and hands over to propagate_resize for the children. Minimum size changes
 * travel the other way, from child to parent. Focus lives in one map shared by all controls, and
 * focus search and clicks both work on the list built by collect_controls.
 */
#include "engine/ui/control.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/render/viewport.h"

namespace eng {

ENG_REGISTER(Control)

namespace {
// Keyed by the viewport's instance id, so each viewport has its own focus.
std::unordered_map<ObjectID, ObjectRef<Control>>& focus_map() {
    static std::unordered_map<ObjectID, ObjectRef<Control>> m;
    return m;
}
Ref<Font>& default_font() {
    static Ref<Font> f;
    return f;
}
// Gives 0 for a null node or one without a viewport, so lookups for such nodes share the key 0.
ObjectID viewport_id(const Node* n) {
    Node* v = n ? n->get_viewport_node() : nullptr;
    return v ? v->get_instance_id() : 0;
}
// Lists controls in tree order, parents before their children; both the next/previous focus order
// and the click order depend on this. A nested viewport or a hidden canvas item is skipped with
// its whole subtree, while nodes that are not controls are still searched for controls below them.
// The starting node itself is not added.
void collect_controls(Node* n, std::vector<Control*>& out) {
    for (Node* c : n->get_children()) {
        if (c->is_viewport()) continue;
        if (auto* ci = dynamic_cast<CanvasItem*>(c); ci && !ci->is_visible()) continue;
        if (auto* ctl = dynamic_cast<Control*>(c)) out.push_back(ctl);
        collect_controls(c, out);
    }
}
bool focusable(const Control* c) {
    return c->focus_mode != Control::FocusMode::NONE && c->is_visible_in_tree() && !c->is_queued_for_deletion();
}
}  // namespace

void Control::bind(ClassBuilder<Control>& b) {
    b.property("anchor_left", &Control::get_anchor_left, &Control::set_anchor_left);
    b.property("anchor_top", &Control::get_anchor_top, &Control::set_anchor_top);
    b.property("anchor_right", &Control::get_anchor_right, &Control::set_anchor_right);
    b.property("anchor_bottom", &Control::get_anchor_bottom, &Control::set_anchor_bottom);
    b.property("offset_left", &Control::get_offset_left, &Control::set_offset_left);
    b.property("offset_top", &Control::get_offset_top, &Control::set_offset_top);
    b.property("offset_right", &Control::get_offset_right, &Control::set_offset_right);
    b.property("offset_bottom", &Control::get_offset_bottom, &Control::set_offset_bottom);
    // Position, size and global position follow from the anchors and offsets bound above, so they
    // are marked as not stored.
    b.property("position", &Control::get_position, &Control::set_position).storage = false;
    b.property("size", &Control::get_size, &Control::set_size).storage = false;
    b.property("global_position", &Control::get_global_position, &Control::set_global_position).storage = false;
    b.property("rotation", &Control::rotation);
    b.property("scale", &Control::scale);
    b.property("pivot_offset", &Control::pivot_offset);
    b.property("custom_minimum_size", &Control::get_custom_minimum_size, &Control::set_custom_minimum_size);
    // The labels are in bit order: Fill 1, Expand 2, Shrink Center 4, Shrink End 8. A value of 3
    // is therefore Fill with Expand.
    b.property("size_flags_horizontal", &Control::size_flags_horizontal, PropertyHint::FLAGS, "Fill,Expand,Shrink Center,Shrink End");
    b.property("size_flags_vertical", &Control::size_flags_vertical, PropertyHint::FLAGS, "Fill,Expand,Shrink Center,Shrink End");
    b.property("size_flags_stretch_ratio", &Control::size_flags_stretch_ratio);
    b.property("clip_contents", &Control::clip_contents);
    // The labels must stay in the order of the enum values, here and for focus_mode.
    b.property("mouse_filter", &Control::mouse_filter, PropertyHint::ENUM, "Stop,Pass,Ignore");
    b.property("focus_mode", &Control::focus_mode, PropertyHint::ENUM, "None,Click,All");
    b.property("focus_neighbor_left", &Control::focus_neighbor_left);
    b.property("focus_neighbor_top", &Control::focus_neighbor_top);
    b.property("focus_neighbor_right", &Control::focus_neighbor_right);
    b.property("focus_neighbor_bottom", &Control::focus_neighbor_bottom);
    b.property("focus_next", &Control::focus_next);
    b.property("focus_previous", &Control::focus_previous);
    b.property("theme_font_overrides", &Control::fonts_);
    b.property("theme_color_overrides", &Control::colours_);
    b.property("theme_constant_overrides", &Control::constants_);
    b.method("grab_focus", &Control::grab_focus);
    b.method("release_focus", &Control::release_focus);
    b.method("has_focus", &Control::has_focus);
    b.method("get_rect", &Control::get_rect);
    b.method("get_global_rect", &Control::get_global_rect);
    b.method("get_combined_minimum_size", &Control::get_combined_minimum_size);
    b.method("add_theme_font_override", &Control::add_theme_font_override);
    b.method("remove_theme_font_override", &Control::remove_theme_font_override);
    b.method("add_theme_color_override", &Control::add_theme_color_override);
    b.method("add_theme_constant_override", &Control::add_theme_constant_override);
    b.method("set_anchors_and_offsets_preset", &Control::set_anchors_and_offsets_preset);
    b.signal("resized", &Control::resized);
    b.signal("minimum_size_changed", &Control::minimum_size_changed);
    b.signal("focus_entered", &Control::focus_entered);
    b.signal("focus_exited", &Control::focus_exited);
    b.signal("mouse_entered", &Control::mouse_entered);
    b.signal("mouse_exited", &Control::mouse_exited);
}

Control::Control() = default;
Control::~Control() = default;

// Looks at the direct parent only, so a plain node in between ends the chain. A null result makes
// the control use the viewport for its anchors, ignore container layout and inherit no fonts.
Control* Control::parent_control() const { return top_level ? nullptr : dynamic_cast<Control*>(get_parent()); }

// With neither a parent control nor a viewport the area is zero, and the offsets alone give the
// rectangle.
Vector2 Control::get_parent_area_size() const {
    if (Control* p = parent_control()) return p->size_;
    if (auto* vp = dynamic_cast<Viewport*>(get_viewport_node())) return vp->get_visible_rect().size;
    return Vector2();
}

Transform2D Control::get_transform() const {
    if (rotation == 0.0 && scale == Vector2(1, 1)) return Transform2D(Vector2(1, 0), Vector2(0, 1), position_);
    // Rotation and scale turn around the pivot.
    Transform2D rs = Transform2D::make(Vector2(), rotation, scale);
    Transform2D t = rs;
    // Chosen so that the pivot stays where it would be without rotation and scale. With position
    // (100, 50), pivot (10, 10), scale 2 and no rotation, the origin is (90, 40), and the pivot
    // maps to (110, 60), which is position plus pivot.
    t.origin = position_ + pivot_offset - rs.basis_xform(pivot_offset);
    return t;
}

// The offsets stay as they are, so the side moves with its anchor. Inside a container the value is
// only stored, because update_layout returns early there.
void Control::set_anchor(Side s, double v) {
    anchors_[int(s)] = v;
    update_layout();
}

void Control::set_offset(Side s, double v) {
    offsets_[int(s)] = v;
    update_layout();
}

// Only stores the anchors; the rectangle does not move until something runs update_layout. Equal
// anchors on an axis pin the control to a point, different ones stretch it with the parent.
void Control::set_anchors_preset(LayoutPreset p) {
    double l = 0, t = 0, r = 0, bm = 0;
    switch (p) {
        case LayoutPreset::TOP_LEFT: break;
        case LayoutPreset::TOP_RIGHT: l = r = 1; break;
        case LayoutPreset::BOTTOM_LEFT: t = bm = 1; break;
        case LayoutPreset::BOTTOM_RIGHT: l = r = t = bm = 1; break;
        case LayoutPreset::CENTER_LEFT: t = bm = 0.5; break;
        case LayoutPreset::CENTER_TOP: l = r = 0.5; break;
        case LayoutPreset::CENTER_RIGHT: l = r = 1, t = bm = 0.5; break;
        case LayoutPreset::CENTER_BOTTOM: l = r = 0.5, t = bm = 1; break;
        case LayoutPreset::CENTER: l = r = t = bm = 0.5; break;
        case LayoutPreset::LEFT_WIDE: bm = 1; break;
        case LayoutPreset::TOP_WIDE: r = 1; break;
        case LayoutPreset::RIGHT_WIDE: l = r = bm = 1; break;
        case LayoutPreset::BOTTOM_WIDE: t = bm = r = 1; break;
        case LayoutPreset::VCENTER_WIDE: t = bm = 0.5, r = 1; break;
        case LayoutPreset::HCENTER_WIDE: l = r = 0.5, bm = 1; break;
        case LayoutPreset::FULL_RECT: r = bm = 1; break;
    }
    anchors_[0] = l, anchors_[1] = t, anchors_[2] = r, anchors_[3] = bm;
}

void Control::set_anchors_and_offsets_preset(LayoutPreset p) {
    Vector2 sz = size_;
    set_anchors_preset(p);
    Vector2 ps = get_parent_area_size();
    // Offsets that put the current size at the anchors (stretched sides get 0 offsets).
    auto axis = [&](int lo, int hi, double parent, double size) {
        // Stretched axis: zero offsets put both sides exactly on their anchors, so the old size is
        // dropped on this axis.
        if (anchors_[lo] != anchors_[hi]) {
            offsets_[lo] = offsets_[hi] = 0;
        } else if (anchors_[lo] == 0) {
            offsets_[lo] = 0, offsets_[hi] = size;
        } else if (anchors_[lo] == 1) {
            offsets_[lo] = -size, offsets_[hi] = 0;
        } else {
            // Centred axis: rounding half the size down keeps the first offset whole. A size of
            // 101 gives offsets -50 and 51, which are still 101 apart.
            offsets_[lo] = -std::floor(size / 2), offsets_[hi] = offsets_[lo] + size;
        }
        (void)parent;
    };
    axis(0, 2, ps.x, sz.x);
    axis(1, 3, ps.y, sz.y);
    update_layout();
}

// Each side is its anchor times the parent size plus its offset. With a parent 800 wide, both
// horizontal anchors at 0.5 and offsets -50 and 51, the sides are at 350 and 451. A container's
// child is left alone, since its container decides the rectangle.
void Control::update_layout() {
    if (Control* p = parent_control(); p && p->lays_out_children()) return;
    Vector2 ps = get_parent_area_size();
    Vector2 a(anchors_[0] * ps.x + offsets_[0], anchors_[1] * ps.y + offsets_[1]);
    Vector2 b(anchors_[2] * ps.x + offsets_[2], anchors_[3] * ps.y + offsets_[3]);
    set_rect_internal(a, b - a);
}

// The inverse of update_layout for the current anchors. With a parent 800 wide, right anchor 1,
// position 600 and width 150, the right offset becomes 750 - 800 = -50.
void Control::offsets_from_rect() {
    Vector2 ps = get_parent_area_size();
    offsets_[0] = position_.x - anchors_[0] * ps.x;
    offsets_[1] = position_.y - anchors_[1] * ps.y;
    offsets_[2] = position_.x + size_.x - anchors_[2] * ps.x;
    offsets_[3] = position_.y + size_.y - anchors_[3] * ps.y;
}

// A size below the minimum, even a negative one from crossed sides, is raised with the position
// kept, so the control grows right and down.
void Control::set_rect_internal(const Vector2& pos, const Vector2& size_in) {
    Vector2 min = get_combined_minimum_size();
    Vector2 sz(std::max(size_in.x, min.x), std::max(size_in.y, min.y));
    position_ = pos;
    // A pure move ends here: children are placed relative to this control, so they need no new
    // layout, and resized is not emitted. This also ends the recursion once sizes settle.
    if (sz == size_) return;
    size_ = sz;
    propagate_resize();
}

void Control::propagate_resize() {
    if (in_layout_) return;  // a resize while laying out is picked up by the running layout
    in_layout_ = true;
    // Containers place their children in this call, which is why the loop below is only for
    // controls that do not.
    _size_changed();
    if (!lays_out_children())
        for (Node* c : get_children())
            if (auto* ctl = dynamic_cast<Control*>(c)) ctl->update_layout();
    // Cleared before the signal, so a handler of resized that changes the size again gets a full
    // pass. By then the children are already placed.
    in_layout_ = false;
    resized.emit();
}

// The size is unchanged, so no layout is run; the offsets are rewritten so that the next
// update_layout gives the same position.
void Control::set_position(const Vector2& p) {
    position_ = p;
    offsets_from_rect();
}

void Control::set_size(const Vector2& s) {
    // The offsets take the new rect first: laying out the children may ask this control to
    // lay itself out again from its offsets.
    Vector2 min = get_combined_minimum_size();
    Vector2 old = size_;
    size_ = Vector2(std::max(s.x, min.x), std::max(s.y, min.y));
    offsets_from_rect();
    // The old size is put back so that set_rect_internal sees a difference; otherwise it would
    // return early and neither the children nor resized would hear of the change.
    size_ = old;
    set_rect_internal(position_, s);
    // Done again because laying out the children may have left a size other than the one computed
    // above.
    offsets_from_rect();
}

void Control::set_global_position(const Vector2& p) {
    // The global transform is the parent's times the local one, so multiplying by the inverse of
    // the local one leaves the parent's, whatever kind of node the parent is.
    Transform2D parent = get_global_transform() * get_transform().affine_inverse();
    set_position(parent.affine_inverse().xform(p));
}

// Rewrites the offsets against the unchanged anchors, so both forms of the rectangle agree after a
// container has placed the control.
void Control::fit_child_in_rect(const Rect2& rect) {
    set_rect_internal(rect.position, rect.size);
    offsets_from_rect();
}

void Control::set_custom_minimum_size(const Vector2& s) {
    custom_minimum_size = s;
    update_minimum_size();
}

// Taken per axis: an own minimum of (80, 20) and a custom one of (50, 30) give (80, 30).
Vector2 Control::get_combined_minimum_size() const {
    Vector2 own = get_minimum_size();
    return Vector2(std::max(own.x, custom_minimum_size.x), std::max(own.y, custom_minimum_size.y));
}

void Control::update_minimum_size() {
    minimum_size_changed.emit();
    Control* p = parent_control();
    if ((!p || !p->lays_out_children()) && is_inside_tree()) {
        // A control placed by its anchors takes its rect from them again, so that a smaller
        // minimum lets it shrink back.
        update_layout();
    } else {
        // In a container or outside the tree the rectangle only grows here; shrinking is left to
        // the container's layout or to the update on entering the tree.
        Vector2 min = get_combined_minimum_size();
        if (size_.x < min.x || size_.y < min.y) set_rect_internal(position_, size_);
    }
    // Comes last, so the parent lays out with this control's rectangle already updated.
    notify_parent_layout();
}

void Control::notify_parent_layout() {
    if (Control* p = parent_control()) p->_child_layout_changed();
}

void Control::_enter_tree() {
    viewport_ = dynamic_cast<Viewport*>(get_viewport_node());
    // Only a control without a parent control listens to the viewport; the others are reached
    // through their parent's propagate_resize.
    if (!parent_control() && viewport_)
        viewport_conn_ = viewport_->size_changed.connect(this, [this] { update_layout(); });
    vis_conn_ = visibility_changed.connect(this, [this] {
        if (!is_visible() && has_focus()) release_focus();
        notify_parent_layout();
    });
    // The viewport's size may be unknown before this point, so anchors and offsets set earlier
    // take effect here.
    update_layout();
    notify_parent_layout();
}

void Control::_exit_tree() {
    // The viewport is checked as well as the connection, since the reference may no longer point
    // to one.
    if (viewport_conn_ && viewport_) viewport_->size_changed.disconnect(viewport_conn_);
    viewport_conn_ = 0;
    visibility_changed.disconnect(vis_conn_);
    vis_conn_ = 0;
    if (has_focus()) release_focus();
    // Deferred so that the parent lays out after this exit has run, not in the middle of it.
    if (Control* p = parent_control())
        p->call_deferred([p] { p->_child_layout_changed(); });
    viewport_.reset();
}

// ---------------------------------------------------------------------------------------------
// Focus

Control* Control::get_focus_owner(const Node* n) {
    auto it = focus_map().find(viewport_id(n));
    if (it == focus_map().end()) return nullptr;
    Control* c = it->second.get();
    // A control that is gone or outside the tree counts as no focus. Its entry stays in the map
    // until the next grab_focus in that viewport replaces it.
    if (!c || !c->is_inside_tree()) return nullptr;
    return c;
}

bool Control::has_focus() const { return is_inside_tree() && get_focus_owner(this) == this; }

void Control::grab_focus() {
    if (!is_inside_tree() || focus_mode == FocusMode::NONE) return;
    Control* old = get_focus_owner(this);
    if (old == this) return;
    // The map changes before the signals, so handlers of both already see the new owner. The old
    // owner's focus_exited comes before the new one's focus_entered.
    focus_map()[viewport_id(this)] = this;
    if (old) old->focus_exited.emit();
    focus_entered.emit();
}

void Control::release_focus() {
    // Without this check a control could clear the focus of another one in the same viewport.
    if (!has_focus()) return;
    focus_map().erase(viewport_id(this));
    focus_exited.emit();
}

Control* Control::find_neighbor(Side dir) const {
    // The order must match the values of Side, which index the array.
    const NodePath* explicit_path[] = {&focus_neighbor_left, &focus_neighbor_top, &focus_neighbor_right,
                                       &focus_neighbor_bottom};
    const NodePath& p = *explicit_path[int(dir)];
    // An explicit path is final: if it leads to nothing focusable, the result is null and no
    // nearest control is searched for.
    if (!p.is_empty()) {
        auto* c = dynamic_cast<Control*>(get_node_or_null(p));
        return c && focusable(c) ? c : nullptr;
    }
    Node* root = get_viewport_node();
    if (!root) return nullptr;
    std::vector<Control*> all;
    collect_controls(root, all);
    Vector2 d = dir == Side::LEFT ? Vector2(-1, 0) : dir == Side::RIGHT ? Vector2(1, 0)
              : dir == Side::TOP  ? Vector2(0, -1) : Vector2(0, 1);
    Vector2 from = get_global_transform().xform(size_ * 0.5);
    Control* best = nullptr;
    double best_score = 0;
    for (Control* c : all) {
        if (c == this || !focusable(c)) continue;
        Vector2 v = c->get_global_transform().xform(c->size_ * 0.5) - from;
        double along = v.dot(d);
        // Drops controls whose centre is behind this one or level with it, measured along the
        // direction.
        if (along <= 0.5) continue;
        // Straight ahead wins over sideways.
        double score = along + std::abs(v.cross(d)) * 2.0;
        // The lowest score wins, and sideways distance counts double. Going right, a centre at
        // (100, 0) scores 100 and one at (40, 40) scores 40 + 80 = 120, so the first is chosen
        // though it is farther away. On a tie the earlier one in tree order stays.
        if (!best || score < best_score) best = c, best_score = score;
    }
    return best;
}

Control* Control::find_next_valid_focus() const {
    // Unlike the directional neighbours, a path that leads to nothing focusable falls through to
    // the tree order.
    if (!focus_next.is_empty())
        if (auto* c = dynamic_cast<Control*>(get_node_or_null(focus_next)); c && focusable(c)) return c;
    Node* root = get_viewport_node();
    if (!root) return nullptr;
    std::vector<Control*> all;
    collect_controls(root, all);
    auto it = std::find(all.begin(), all.end(), this);
    size_t start = it == all.end() ? 0 : size_t(it - all.begin());
    // Visits each entry once, wrapping at the end: with 4 controls and start 2 the order is 3, 0,
    // 1, 2. An empty list skips the loop, so the modulo never divides by zero.
    for (size_t k = 1; k <= all.size(); ++k) {
        Control* c = all[(start + k) % all.size()];
        if (c != this && focusable(c)) return c;
    }
    return nullptr;
}

Control* Control::find_prev_valid_focus() const {
    if (!focus_previous.is_empty())
        if (auto* c = dynamic_cast<Control*>(get_node_or_null(focus_previous)); c && focusable(c)) return c;
    Node* root = get_viewport_node();
    if (!root) return nullptr;
    std::vector<Control*> all;
    collect_controls(root, all);
    auto it = std::find(all.begin(), all.end(), this);
    size_t start = it == all.end() ? 0 : size_t(it - all.begin());
    for (size_t k = 1; k <= all.size(); ++k) {
        // The list size is added before subtracting because the indices are unsigned. With 4
        // controls, start 1 and k 2 this is (1 + 4 - 2) % 4 = 3, the last entry.
        Control* c = all[(start + all.size() - k) % all.size()];
        if (c != this && focusable(c)) return c;
    }
    return nullptr;
}

bool Control::ui_action(const Node* n, const std::string& action) {
    Control* owner = get_focus_owner(n);
    // With no focused control nothing happens, so the first focus must come from grab_focus or a
    // click.
    if (!owner) return false;
    if (owner->_ui_action(action)) return true;
    Control* next = nullptr;
    if (action == "ui_left") next = owner->find_neighbor(Side::LEFT);
    else if (action == "ui_right") next = owner->find_neighbor(Side::RIGHT);
    else if (action == "ui_up") next = owner->find_neighbor(Side::TOP);
    else if (action == "ui_down") next = owner->find_neighbor(Side::BOTTOM);
    else if (action == "ui_focus_next") next = owner->find_next_valid_focus();
    else if (action == "ui_focus_prev") next = owner->find_prev_valid_focus();
    else return false;
    // False here tells the caller that the action is still unused, for example at the edge of a
    // menu.
    if (!next) return false;
    next->grab_focus();
    return true;
}

bool Control::click_at(Node* root, const Vector2& point) {
    std::vector<Control*> all;
    collect_controls(root, all);
    // Later controls draw on top, so they are asked first.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Control* c = *it;
        if (c->mouse_filter == MouseFilter::IGNORE || !c->is_visible_in_tree()) continue;
        // The point is brought into the control's own coordinates, so rotated and scaled controls
        // are tested against their real shape.
        Vector2 local = c->get_global_transform().affine_inverse().xform(point);
        if (!Rect2(Vector2(), c->size_).has_point(local)) continue;
        // Focus moves before _click runs, so the handler already sees this control as the owner.
        if (c->focus_mode != FocusMode::NONE) c->grab_focus();
        c->_click(local);
        // A control with PASS gets the click and the search goes on below it. If only such
        // controls were hit, the result is false.
        if (c->mouse_filter == MouseFilter::STOP) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Theme

void Control::add_theme_font_override(const std::string& name, const Ref<Font>& f) {
    fonts_.set(name, Variant(f));
    update_minimum_size();
}
void Control::remove_theme_font_override(const std::string& name) {
    fonts_.erase(name);
    update_minimum_size();
}
// Colours do not affect sizes, so no layout is triggered, unlike fonts and constants.
void Control::add_theme_color_override(const std::string& name, const Color& c) { colours_.set(name, c); }
void Control::add_theme_constant_override(const std::string& name, int v) {
    constants_.set(name, v);
    update_minimum_size();
    // update_minimum_size tells the parent, not this control. A container needs this call to place
    // its own children again with the new constant.
    _child_layout_changed();
}

Ref<Font> Control::get_theme_font(const std::string& name) const {
    // The nearest override wins. An entry that holds no font counts as missing, and the search
    // goes on to the parent.
    for (const Control* c = this; c; c = c->parent_control())
        if (auto f = c->fonts_.get(name).as_res<Font>()) return f;
    return default_font();
}

Color Control::get_theme_color(const std::string& name, const Color& def) const {
    const Variant& v = colours_.get(name);
    return v.is_nil() ? def : v.as_color();
}

int Control::get_theme_constant(const std::string& name, int def) const {
    const Variant& v = constants_.get(name);
    return v.is_nil() ? def : int(v.as_int());
}

// Replaces the shared font without updating any minimum size, so controls already laid out keep
// their rectangles until their next layout.
void Control::set_default_font(const Ref<Font>& f) { default_font() = f; }
Ref<Font> Control::get_default_font() { return default_font(); }

}  // namespace eng
