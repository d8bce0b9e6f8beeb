// Containers: controls that place their visible child controls themselves, again whenever
// they are resized or a child is added, removed, shown, hidden or changes its minimum size.
//   HBox/VBoxContainer: a row or column with "separation" pixels between children; extra
//     space goes to children with SIZE_EXPAND by stretch ratio, or is left by `alignment`.
//   CenterContainer: each child at its minimum size, centred.
//   MarginContainer: children fill the rectangle inside "margin_left/top/right/bottom".
//   ScrollContainer: one child at least as big as the container, moved by the scroll
//     offsets (clamped to what the child sticks out), clipped to the container.
//   GridContainer: children in rows of `columns`, each column as wide as its widest child.
#pragma once

#include "engine/ui/control.h"

namespace eng {

class Container : public Control {
    ENG_CLASS(Container, Control)
public:
    Signal<> sort_children;
    // Lays out the children now.
    void queue_sort();
    // The visible child controls that are laid out.
    std::vector<Control*> layout_children() const;
    // Places a child inside rect according to its size flags.
    void fit_child(Control* c, const Rect2& rect);

protected:
    bool lays_out_children() const override { return true; }
    void _size_changed() override { queue_sort(); }
    void _child_layout_changed() override;
    // Places the children (each container kind its own way).
    virtual void _sort() {}

private:
    bool sorting_ = false;
    bool resort_ = false;
};

class BoxContainer : public Container {
    ENG_CLASS(BoxContainer, Container)
public:
    enum class Alignment { BEGIN, CENTER, END };
    static void bind(ClassBuilder<BoxContainer>& b);
    bool vertical = false;
    Alignment alignment = Alignment::BEGIN;
    Vector2 get_minimum_size() const override;

protected:
    void _sort() override;
};

class HBoxContainer : public BoxContainer {
    ENG_CLASS(HBoxContainer, BoxContainer)
public:
    HBoxContainer() { vertical = false; }
};

class VBoxContainer : public BoxContainer {
    ENG_CLASS(VBoxContainer, BoxContainer)
public:
    VBoxContainer() { vertical = true; }
};

class CenterContainer : public Container {
    ENG_CLASS(CenterContainer, Container)
public:
    static void bind(ClassBuilder<CenterContainer>& b);
    bool use_top_left = false;
    Vector2 get_minimum_size() const override;

protected:
    void _sort() override;
};

class MarginContainer : public Container {
    ENG_CLASS(MarginContainer, Container)
public:
    Vector2 get_minimum_size() const override;

protected:
    void _sort() override;
};

class ScrollContainer : public Container {
    ENG_CLASS(ScrollContainer, Container)
public:
    static void bind(ClassBuilder<ScrollContainer>& b);
    ScrollContainer() { clip_contents = true; }
    bool horizontal_enabled = true;
    bool vertical_enabled = true;
    // Horizontal scroll offset in pixels.
    int get_scroll_horizontal() const { return scroll_h_; }
    // Scrolls horizontally (clamped to the range).
    void set_scroll_horizontal(int v);
    // Vertical scroll offset in pixels.
    int get_scroll_vertical() const { return scroll_v_; }
    // Scrolls vertically (clamped to the range).
    void set_scroll_vertical(int v);
    // How far the child can be scrolled each way.
    Vector2 get_scroll_range() const;
    Vector2 get_minimum_size() const override;
    // Scrolls so that a descendant control is fully visible.
    void ensure_control_visible(Control* c);

protected:
    void _sort() override;

private:
    int scroll_h_ = 0;
    int scroll_v_ = 0;
};

class GridContainer : public Container {
    ENG_CLASS(GridContainer, Container)
public:
    static void bind(ClassBuilder<GridContainer>& b);
    // Children per row.
    int get_columns() const { return columns_; }
    // Sets the children per row (1..1024).
    void set_columns(int c);
    Vector2 get_minimum_size() const override;

protected:
    void _sort() override;

private:
    int columns_ = 1;
    // Widths of the columns and heights of the rows at minimum size.
    void measure(std::vector<double>& widths, std::vector<double>& heights) const;
};

}  // namespace eng
