/*
 * Containers size and place their child controls. Each class pairs get_minimum_size(), which
 * combines the children's minimum sizes, with _sort(), which gives each child a rectangle inside
 * the current size. Both work from layout_children() and the same theme constants, and have to
 * stay in step or children will not fit the size that was asked for. queue_sort() drives the
 * placing, and most layouts finish through fit_child(), which applies the child's size flags.
 */
#include "engine/ui/containers.h"

#include <algorithm>
#include <cmath>

namespace eng {

ENG_REGISTER(Container)
ENG_REGISTER(BoxContainer)
ENG_REGISTER(HBoxContainer)
ENG_REGISTER(VBoxContainer)
ENG_REGISTER(CenterContainer)
ENG_REGISTER(MarginContainer)
ENG_REGISTER(ScrollContainer)
ENG_REGISTER(GridContainer)

std::vector<Control*> Container::layout_children() const {
    std::vector<Control*> out;
    for (Node* n : get_children()) {
        auto* c = dynamic_cast<Control*>(n);
        // Children skipped here take no space and leave no gap. The order of the rest is the child
        // order, which box and grid layouts turn into positions.
        if (!c || !c->is_visible() || c->top_level || c->is_queued_for_deletion() || !c->is_inside_tree()) continue;
        out.push_back(c);
    }
    return out;
}

// Despite the name, the sort runs at once, before this returns. Only a call made from inside a
// running sort is put off, to the next pass.
void Container::queue_sort() {
    if (sorting_) {
        // A child changed its minimum while being placed (a wrapped label): place again.
        resort_ = true;
        return;
    }
    sorting_ = true;
    // The limit of four passes ends the loop even if the children keep changing their minimum
    // sizes in response to being placed.
    for (int pass = 0; pass < 4; ++pass) {
        resort_ = false;
        _sort();
        if (!resort_) break;
    }
    // Cleared before the signal, so a sort_children handler that calls queue_sort() gets a real
    // sort and not just a resort mark. The signal comes once, after the last pass.
    sorting_ = false;
    sort_children.emit();
}

void Container::_child_layout_changed() {
    update_minimum_size();
    queue_sort();
}

void Container::fit_child(Control* c, const Rect2& rect) {
    Vector2 min = c->get_combined_minimum_size();
    Rect2 r = rect;
    // Works on one axis. SIZE_FILL takes the whole slot and wins over the shrink flags; with no
    // flag set the child keeps its minimum size at the start of the slot. For a slot of 100 and a
    // child of 41, centring moves it by floor(29.5) = 29 and shrinking to the end by 59.
    auto place = [](int flags, double& pos, double& size, double want) {
        if (flags & Control::SIZE_FILL) return;
        if (flags & Control::SIZE_SHRINK_CENTER)
            pos += std::floor((size - want) / 2);
        else if (flags & Control::SIZE_SHRINK_END)
            pos += size - want;
        size = want;
    };
    place(c->size_flags_horizontal, r.position.x, r.size.x, min.x);
    place(c->size_flags_vertical, r.position.y, r.size.y, min.y);
    c->fit_child_in_rect(r);
}

// ---------------------------------------------------------------------------------------------

void BoxContainer::bind(ClassBuilder<BoxContainer>& b) {
    b.property("vertical", &BoxContainer::vertical);
    b.property("alignment", &BoxContainer::alignment, PropertyHint::ENUM, "Begin,Center,End");
}

// Adds up lengths along the main axis and takes the largest across it. The separation goes between
// children only: three children 20 wide with separation 4 need 68.
Vector2 BoxContainer::get_minimum_size() const {
    auto kids = layout_children();
    int sep = get_theme_constant("separation", 4);
    Vector2 m;
    for (size_t i = 0; i < kids.size(); ++i) {
        Vector2 k = kids[i]->get_combined_minimum_size();
        if (vertical) {
            m.y += k.y + (i ? sep : 0);
            m.x = std::max(m.x, k.x);
        } else {
            m.x += k.x + (i ? sep : 0);
            m.y = std::max(m.y, k.y);
        }
    }
    return m;
}

// Starts each child at its minimum length, then hands out the spare length either to expanding
// children or, if there are none with a positive ratio, as an offset set by the alignment.
void BoxContainer::_sort() {
    auto kids = layout_children();
    if (kids.empty()) return;
    int sep = get_theme_constant("separation", 4);
    Vector2 sz = get_size();
    double main = vertical ? sz.y : sz.x;
    double cross = vertical ? sz.x : sz.y;
    std::vector<double> len(kids.size());
    double total = 0, ratio_sum = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        Vector2 m = kids[i]->get_combined_minimum_size();
        len[i] = vertical ? m.y : m.x;
        total += len[i];
        int flags = vertical ? kids[i]->size_flags_vertical : kids[i]->size_flags_horizontal;
        // Negative ratios count as 0 here and in the share below, so the shares cannot add up to
        // more than the spare length.
        if (flags & SIZE_EXPAND) ratio_sum += std::max(0.0, kids[i]->size_flags_stretch_ratio);
    }
    // The early return for no children matters here, since size() - 1 is unsigned and would wrap
    // around.
    total += sep * double(kids.size() - 1);
    // When the box is too small nothing is squeezed: children keep their minimum lengths and run
    // past the end.
    double extra = std::max(0.0, main - total);
    double start = 0;
    if (ratio_sum > 0) {
        // Extra space by stretch ratio, in whole pixels; the remainder goes to the last expander.
        double given = 0;
        size_t last = 0;
        for (size_t i = 0; i < kids.size(); ++i) {
            int flags = vertical ? kids[i]->size_flags_vertical : kids[i]->size_flags_horizontal;
            if (!(flags & SIZE_EXPAND)) continue;
            double share = std::floor(extra * std::max(0.0, kids[i]->size_flags_stretch_ratio) / ratio_sum);
            len[i] += share;
            given += share;
            last = i;
        }
        // With 10 spare pixels and three equal ratios each child gets 3, and the last one gets the
        // remaining 1 as well, so the row ends exactly at the edge.
        len[last] += extra - given;
    } else if (alignment == Alignment::CENTER) {
        start = std::floor(extra / 2);
    } else if (alignment == Alignment::END) {
        start = extra;
    }
    double at = start;
    for (size_t i = 0; i < kids.size(); ++i) {
        Rect2 r = vertical ? Rect2(0, at, cross, len[i]) : Rect2(at, 0, len[i], cross);
        // The slot covers the full cross size and the expanded length. A child that expands
        // without SIZE_FILL gets the longer slot but keeps its own minimum size inside it.
        fit_child(kids[i], r);
        at += len[i] + sep;
    }
}

// ---------------------------------------------------------------------------------------------

void CenterContainer::bind(ClassBuilder<CenterContainer>& b) {
    b.property("use_top_left", &CenterContainer::use_top_left);
}

Vector2 CenterContainer::get_minimum_size() const {
    Vector2 m;
    for (Control* c : layout_children()) {
        Vector2 k = c->get_combined_minimum_size();
        m = Vector2(std::max(m.x, k.x), std::max(m.y, k.y));
    }
    return m;
}

void CenterContainer::_sort() {
    Vector2 sz = get_size();
    for (Control* c : layout_children()) {
        Vector2 k = c->get_combined_minimum_size();
        // With use_top_left the children are centred on the container's origin, so half of each
        // lies at negative coordinates, and half pixels are kept. Otherwise they are centred in
        // the container and floored: 40 in 101 starts at 30.
        Vector2 pos = use_top_left ? -k * 0.5 : ((sz - k) * 0.5).floor();
        // Bypasses fit_child(), so size flags have no effect here and each child gets exactly its
        // minimum size.
        c->fit_child_in_rect(Rect2(pos, k));
    }
}

// ---------------------------------------------------------------------------------------------

Vector2 MarginContainer::get_minimum_size() const {
    Vector2 m;
    for (Control* c : layout_children()) {
        Vector2 k = c->get_combined_minimum_size();
        m = Vector2(std::max(m.x, k.x), std::max(m.y, k.y));
    }
    // The margins are added once around the largest child, because all children share the same
    // inner rectangle in _sort().
    return m + Vector2(get_theme_constant("margin_left", 0) + get_theme_constant("margin_right", 0),
                       get_theme_constant("margin_top", 0) + get_theme_constant("margin_bottom", 0));
}

void MarginContainer::_sort() {
    double l = get_theme_constant("margin_left", 0), t = get_theme_constant("margin_top", 0);
    double r = get_theme_constant("margin_right", 0), bm = get_theme_constant("margin_bottom", 0);
    Vector2 sz = get_size();
    for (Control* c : layout_children()) fit_child(c, Rect2(l, t, sz.x - l - r, sz.y - t - bm));
}

// ---------------------------------------------------------------------------------------------

void ScrollContainer::bind(ClassBuilder<ScrollContainer>& b) {
    b.property("horizontal_enabled", &ScrollContainer::horizontal_enabled);
    b.property("vertical_enabled", &ScrollContainer::vertical_enabled);
    b.property("scroll_horizontal", &ScrollContainer::get_scroll_horizontal, &ScrollContainer::set_scroll_horizontal);
    b.property("scroll_vertical", &ScrollContainer::get_scroll_vertical, &ScrollContainer::set_scroll_vertical);
    b.method("ensure_control_visible", &ScrollContainer::ensure_control_visible);
}

Vector2 ScrollContainer::get_minimum_size() const {
    // Along a scrolling axis the container may be smaller than its child.
    Vector2 m;
    for (Control* c : layout_children()) {
        Vector2 k = c->get_combined_minimum_size();
        if (!horizontal_enabled) m.x = std::max(m.x, k.x);
        if (!vertical_enabled) m.y = std::max(m.y, k.y);
    }
    return m;
}

// How far the content can move on each axis: the largest child minimum less the container's size,
// and never below 0. A child 300 high in a view of 120 gives 180.
Vector2 ScrollContainer::get_scroll_range() const {
    Vector2 r;
    for (Control* c : layout_children()) {
        Vector2 k = c->get_combined_minimum_size();
        r = Vector2(std::max(r.x, k.x - get_size().x), std::max(r.y, k.y - get_size().y));
    }
    return Vector2(std::max(0.0, r.x), std::max(0.0, r.y));
}

void ScrollContainer::set_scroll_horizontal(int v) {
    // Clamped against the children present now, so an offset set before there is any content
    // becomes 0.
    scroll_h_ = std::clamp(v, 0, int(get_scroll_range().x));
    queue_sort();
}

void ScrollContainer::set_scroll_vertical(int v) {
    scroll_v_ = std::clamp(v, 0, int(get_scroll_range().y));
    queue_sort();
}

// Scrolls just far enough to bring a descendant at any depth into view; null and controls outside
// this container are ignored.
void ScrollContainer::ensure_control_visible(Control* c) {
    if (!c || !is_ancestor_of(c)) return;
    // The position is taken in this container's space and already includes the current scroll, so
    // any overhang can be added straight to the offsets.
    Transform2D to_me = get_global_transform().affine_inverse() * c->get_global_transform();
    Rect2 r(to_me.origin, c->get_size());
    Vector2 sz = get_size();
    int v = scroll_v_, h = scroll_h_;
    // In a view 100 high scrolled by 20, a control spanning 130 to 150 overhangs by 50, so the
    // offset becomes 70. The near edge is tested first, so a control sticking out on both sides is
    // aligned at its start. Floor and ceil round outwards so that no part of a pixel stays hidden.
    if (r.position.y < 0) v += int(std::floor(r.position.y));
    else if (r.end().y > sz.y) v += int(std::ceil(r.end().y - sz.y));
    if (r.position.x < 0) h += int(std::floor(r.position.x));
    else if (r.end().x > sz.x) h += int(std::ceil(r.end().x - sz.x));
    scroll_v_ = std::clamp(v, 0, int(get_scroll_range().y));
    scroll_h_ = std::clamp(h, 0, int(get_scroll_range().x));
    queue_sort();
}

void ScrollContainer::_sort() {
    Vector2 range = get_scroll_range();
    // Clamped again on each sort, because the content may have shrunk or the container grown since
    // the offsets were set.
    scroll_h_ = std::clamp(scroll_h_, 0, int(range.x));
    scroll_v_ = std::clamp(scroll_v_, 0, int(range.y));
    Vector2 sz = get_size();
    for (Control* c : layout_children()) {
        Vector2 k = c->get_combined_minimum_size();
        // An expanding child fills at least the view. Along an axis that scrolls, a child without
        // SIZE_EXPAND drops back to its minimum; along one that does not, it gets exactly the
        // container's size.
        Vector2 child(std::max(k.x, sz.x), std::max(k.y, sz.y));
        if (!(c->size_flags_horizontal & SIZE_EXPAND) && horizontal_enabled) child.x = std::max(k.x, 0.0);
        if (!(c->size_flags_vertical & SIZE_EXPAND) && vertical_enabled) child.y = std::max(k.y, 0.0);
        if (!horizontal_enabled) child.x = sz.x;
        if (!vertical_enabled) child.y = sz.y;
        // Scrolling is done by placing the children at negative offsets, so a new offset shows
        // only after a sort. That is why the setters call queue_sort().
        c->fit_child_in_rect(Rect2(Vector2(-scroll_h_, -scroll_v_), child));
    }
}

// ---------------------------------------------------------------------------------------------

void GridContainer::bind(ClassBuilder<GridContainer>& b) {
    b.property("columns", &GridContainer::get_columns, &GridContainer::set_columns, PropertyHint::RANGE, "1,1024");
}

void GridContainer::set_columns(int c) {
    // At least one column is required, as the cell arithmetic divides by columns_.
    columns_ = std::clamp(c, 1, 1024);
    update_minimum_size();
    queue_sort();
}

// Children fill the grid row by row: with 3 columns, child 5 is in column 2 of row 1. A column is
// as wide as its widest child and a row as high as its tallest.
void GridContainer::measure(std::vector<double>& widths, std::vector<double>& heights) const {
    auto kids = layout_children();
    // Rounds up so that a partly filled row counts: 7 children in 3 columns give 3 rows, and no
    // children give 0.
    size_t rows = (kids.size() + size_t(columns_) - 1) / size_t(columns_);
    widths.assign(size_t(columns_), 0);
    heights.assign(rows, 0);
    for (size_t i = 0; i < kids.size(); ++i) {
        Vector2 k = kids[i]->get_combined_minimum_size();
        widths[i % size_t(columns_)] = std::max(widths[i % size_t(columns_)], k.x);
        heights[i / size_t(columns_)] = std::max(heights[i / size_t(columns_)], k.y);
    }
}

Vector2 GridContainer::get_minimum_size() const {
    std::vector<double> w, h;
    measure(w, h);
    int hs = get_theme_constant("h_separation", 4), vs = get_theme_constant("v_separation", 4);
    Vector2 m;
    // widths has an entry for each column, even with fewer children than columns, so empty columns
    // still add their separation.
    for (size_t i = 0; i < w.size(); ++i) m.x += w[i] + (i ? hs : 0);
    for (size_t i = 0; i < h.size(); ++i) m.y += h[i] + (i ? vs : 0);
    return m;
}

void GridContainer::_sort() {
    auto kids = layout_children();
    std::vector<double> w, h;
    measure(w, h);
    int hs = get_theme_constant("h_separation", 4), vs = get_theme_constant("v_separation", 4);
    // Columns holding an expanding child share the spare width (rows likewise the height).
    Vector2 min = get_minimum_size();
    std::vector<bool> ecol(w.size(), false), erow(h.size(), false);
    for (size_t i = 0; i < kids.size(); ++i) {
        // w.size() equals columns_, so these indexes match those in measure(). One expanding child
        // is enough to widen its whole column or row.
        if (kids[i]->size_flags_horizontal & SIZE_EXPAND) ecol[i % w.size()] = true;
        if (kids[i]->size_flags_vertical & SIZE_EXPAND) erow[i / w.size()] = true;
    }
    // Gives each marked column or row an equal whole-pixel share and ignores stretch ratios. With
    // 10 spare pixels over three columns each gets 3, and the last pixel stays unused at the end.
    // Without spare space the measured sizes stand.
    auto spread = [](std::vector<double>& v, const std::vector<bool>& e, double extra) {
        size_t n = size_t(std::count(e.begin(), e.end(), true));
        if (n == 0 || extra <= 0) return;
        double each = std::floor(extra / double(n));
        for (size_t i = 0; i < v.size(); ++i)
            if (e[i]) v[i] += each;
    };
    spread(w, ecol, get_size().x - min.x);
    spread(h, erow, get_size().y - min.y);
    double y = 0;
    for (size_t r = 0; r < h.size(); ++r) {
        double x = 0;
        for (size_t c = 0; c < w.size(); ++c) {
            size_t i = r * w.size() + c;
            // The last row may be only partly filled.
            if (i >= kids.size()) break;
            fit_child(kids[i], Rect2(x, y, w[c], h[r]));
            x += w[c] + hs;
        }
        y += h[r] + vs;
    }
}

}  // namespace eng
