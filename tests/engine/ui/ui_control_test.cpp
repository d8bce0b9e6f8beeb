#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/scene_tree.h"
#include "engine/render/viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/file_dialog.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/range.h"
#include "test_font.h"

using namespace eng;

namespace {

// A scene tree whose root is a viewport of the given size. The tree owns the viewport and `vp`
// only points to it, so neither that pointer nor a control may be used once this object is gone.
struct UiTree {
    SceneTree tree;
    Viewport* vp;
    UiTree(int w = 256, int h = 240) {
        auto v = std::make_unique<Viewport>();
        v->set_size({w, h});
        vp = v.get();
        tree.set_root(std::move(v));
        Control::set_default_font(test::make_tiny_font());
    }
    // The default font is static, so it is cleared here or it would stay set for later tests. This
    // body runs before the tree is destroyed, which means the controls still exist at that moment.
    ~UiTree() { Control::set_default_font(nullptr); }
    template <class T>
    T* add(Node* parent, T* n, const std::string& name = "") {
        // The name is set before the node joins its parent, so lookups by name or path find it
        // from the start.
        if (!name.empty()) n->set_name(name);
        parent->add_child(n);
        return n;
    }
    // Adds an empty control with a fixed minimum size, so a layout result depends on nothing but
    // the container and the flags.
    Control* box(Node* parent, Vector2 min, int hflags = Control::SIZE_FILL, int vflags = Control::SIZE_FILL) {
        auto* c = add(parent, new Control());
        c->set_custom_minimum_size(min);
        c->size_flags_horizontal = hflags;
        c->size_flags_vertical = vflags;
        return c;
    }
};

}  // namespace

TEST(UiLayout, AnchorsFollowTheViewportAndPresetsKeepTheSize) {
    UiTree t(256, 240);
    auto* full = t.add(t.vp, new Control());
    full->set_anchors_and_offsets_preset(Control::LayoutPreset::FULL_RECT);
    EXPECT_EQ(full->get_size(), Vector2(256, 240));
    auto* corner = t.add(full, new Control());
    corner->set_size({20, 10});
    corner->set_anchors_and_offsets_preset(Control::LayoutPreset::BOTTOM_RIGHT);
    // The preset keeps the size and moves the control: 256 - 20 = 236 and 240 - 10 = 230.
    EXPECT_EQ(corner->get_position(), Vector2(236, 230));
    auto* centre = t.add(full, new Control());
    centre->set_size({20, 10});
    centre->set_anchors_and_offsets_preset(Control::LayoutPreset::CENTER);
    EXPECT_EQ(centre->get_position(), Vector2(118, 115));
    t.vp->set_size({384, 240});
    EXPECT_EQ(full->get_size(), Vector2(384, 240));
    // Only the viewport was resized. The right edge moves by 128, so the corner goes from 236 to
    // 364, and the centre by half of that, from 118 to 182.
    EXPECT_EQ(corner->get_position(), Vector2(364, 230));
    EXPECT_EQ(centre->get_position(), Vector2(182, 115));
    // A size below the minimum is raised to it.
    corner->set_custom_minimum_size({30, 12});
    EXPECT_EQ(corner->get_size(), Vector2(30, 12));
}

TEST(UiLayout, BoxesShareSpaceByExpandAndAlignment) {
    UiTree t;
    auto* v = t.add(t.vp, new VBoxContainer());
    v->add_theme_constant_override("separation", 2);
    t.box(v, {10, 10});
    auto* grow = t.box(v, {5, 6}, Control::SIZE_SHRINK_CENTER, Control::SIZE_EXPAND_FILL);
    auto* last = t.box(v, {20, 4});
    // Across, the widest child counts: 20. Along the box the heights add up with two gaps: 10 + 6
    // + 4 + 2 * 2 = 24.
    EXPECT_EQ(v->get_combined_minimum_size(), Vector2(20, 24));
    v->set_size({30, 50});
    // The spare height is 50 - 24 = 26, and the one expanding child takes it all: 6 + 26 = 32. It
    // starts at 10 + 2 = 12, and across it is centred at (30 - 5) / 2 = 12.5, cut to 12.
    EXPECT_EQ(grow->get_rect(), Rect2(12, 12, 5, 32));  // all spare height, centred across
    EXPECT_EQ(last->get_rect(), Rect2(0, 46, 30, 4));
    last->hide();
    // The hidden child frees its height of 4 and also the gap of 2 before it, so 32 grows to 38.
    EXPECT_EQ(grow->get_rect(), Rect2(12, 12, 5, 38));  // a hidden child gives its room back

    auto* h = t.add(t.vp, new HBoxContainer());
    h->alignment = BoxContainer::Alignment::END;
    auto* a = t.box(h, {10, 5});
    auto* b = t.box(h, {6, 5});
    h->set_size({40, 5});
    // No separation is set here, so the default of 4 applies: 10 + 4 + 6 = 20 is used, which
    // leaves 20 px in front when aligned to the end. The second child follows at 20 + 10 + 4 = 34.
    EXPECT_EQ(a->get_position().x, 20);
    EXPECT_EQ(b->get_position().x, 34);
    // Stretch ratios split the extra space.
    auto* h2 = t.add(t.vp, new HBoxContainer());
    h2->add_theme_constant_override("separation", 0);
    auto* one = t.box(h2, {0, 1}, Control::SIZE_EXPAND_FILL);
    auto* three = t.box(h2, {0, 1}, Control::SIZE_EXPAND_FILL);
    three->size_flags_stretch_ratio = 3;
    h2->set_size({40, 1});
    // Both minimum widths are 0, so all 40 px are shared out 1 to 3.
    EXPECT_EQ(one->get_size().x, 10);
    EXPECT_EQ(three->get_size().x, 30);
}

TEST(UiLayout, AWrappedLabelInABoxTakesTheHeightOfItsLines) {
    UiTree t;
    auto* v = t.add(t.vp, new VBoxContainer());
    auto* l = t.add(v, new Label());
    l->set_autowrap_mode(Label::Autowrap::WORD);
    l->set_text("HI THERE KIT");  // 12 px per word in the test font
    auto* below = t.box(v, {4, 4});
    v->set_size({60, 10});
    // Twelve characters at 4 px each are 48 px, which fits in 60.
    EXPECT_EQ(l->get_line_count(), 1);
    EXPECT_EQ(below->get_position().y, 7 + 4);
    v->set_size({30, 10});
    // At 30 px no two words fit together: "HI THERE" needs 32 and "THERE KIT" 36. Each word gets
    // its own line, 3 * 7 = 21 px in all, and the box must move the next child down by as much.
    EXPECT_EQ(l->get_line_count(), 3);
    EXPECT_EQ(l->get_size().y, 21);
    EXPECT_EQ(below->get_position().y, 21 + 4);
}

TEST(UiLayout, CentreMarginGridAndScroll) {
    UiTree t;
    auto* c = t.add(t.vp, new CenterContainer());
    auto* inner = t.box(c, {10, 6});
    c->set_size({31, 20});
    // (31 - 10) / 2 = 10.5 is cut to 10, so children sit on whole pixels.
    EXPECT_EQ(inner->get_rect(), Rect2(10, 7, 10, 6));

    auto* m = t.add(t.vp, new MarginContainer());
    m->add_theme_constant_override("margin_left", 3);
    m->add_theme_constant_override("margin_top", 2);
    m->add_theme_constant_override("margin_right", 1);
    auto* mi = t.box(m, {4, 4});
    m->set_size({20, 20});
    // The child gets what the margins leave: 20 - 3 - 1 = 16 wide and 20 - 2 = 18 high. The bottom
    // margin is not set and counts as 0.
    EXPECT_EQ(mi->get_rect(), Rect2(3, 2, 16, 18));
    EXPECT_EQ(m->get_combined_minimum_size(), Vector2(8, 6));

    auto* g = t.add(t.vp, new GridContainer());
    g->set_columns(2);
    g->add_theme_constant_override("h_separation", 1);
    g->add_theme_constant_override("v_separation", 1);
    // The braces guarantee evaluation from left to right, so the boxes become children, and
    // thereby cells, in this order.
    Control* cells[3] = {t.box(g, {4, 3}), t.box(g, {6, 2}), t.box(g, {2, 5})};
    // The columns are 4 and 6 wide and the rows 3 and 5 high, each taken from its largest cell.
    // With gaps of 1 this gives 4 + 1 + 6 = 11 by 3 + 1 + 5 = 9.
    EXPECT_EQ(g->get_combined_minimum_size(), Vector2(11, 9));
    EXPECT_EQ(cells[1]->get_rect(), Rect2(5, 0, 6, 3));
    // The third box starts a new row and is widened from 2 to its column's 4.
    EXPECT_EQ(cells[2]->get_rect(), Rect2(0, 4, 4, 5));

    auto* s = t.add(t.vp, new ScrollContainer());
    auto* list = t.box(s, {20, 100});
    s->set_size({20, 30});
    s->set_scroll_vertical(50);
    EXPECT_EQ(list->get_position(), Vector2(0, -50));
    s->set_scroll_vertical(500);  // clamped to what sticks out
    // The list is 100 high and the view 30, so at most 70 can be scrolled away.
    EXPECT_EQ(s->get_scroll_vertical(), 70);
    EXPECT_EQ(s->get_scroll_range(), Vector2(0, 70));
    EXPECT_TRUE(s->clips_children());
}

TEST(UiFocus, UiActionsMoveAcrossAThreeByTwoGridOfButtons) {
    UiTree t;
    auto* grid = t.add(t.vp, new GridContainer(), "Grid");
    grid->set_columns(3);
    Button* b[6];
    std::vector<std::string> presses;
    for (int i = 0; i < 6; ++i) {
        b[i] = t.add(grid, new Button(), "B" + std::to_string(i));
        b[i]->set_text(std::to_string(i));
        b[i]->set_custom_minimum_size({20, 10});
        // `i` is captured by value, because the loop variable changes and is gone by the time a
        // button is pressed.
        b[i]->pressed.connect([&presses, i] { presses.push_back(std::to_string(i)); });
    }
    b[0]->grab_focus();
    struct Step {
        const char* action;
        int expect;
    } steps[] = {{"ui_right", 1}, {"ui_right", 2}, {"ui_right", 2}, {"ui_down", 5}, {"ui_down", 5},
                 {"ui_left", 4},  {"ui_up", 1},    {"ui_left", 0},  {"ui_left", 0}, {"ui_down", 3},
                 {"ui_focus_next", 4}, {"ui_focus_prev", 3}};
    // Each step starts where the one before ended, so the order of the table matters. The buttons
    // lie as 0 1 2 over 3 4 5; a move past an edge leaves the focus where it is, as in the second
    // "ui_right" that expects 2.
    for (auto& s : steps) {
        Control::ui_action(t.vp, s.action);
        EXPECT_EQ(Control::get_focus_owner(t.vp), b[s.expect]) << s.action << " should reach B" << s.expect;
    }
    EXPECT_TRUE(Control::ui_action(t.vp, "ui_accept"));
    EXPECT_EQ(presses, std::vector<std::string>{"3"});
    // Hidden and unfocusable buttons are skipped; explicit neighbours win.
    b[4]->hide();
    Control::ui_action(t.vp, "ui_right");
    // Focus was on B3, and with B4 hidden the next one to the right is B5.
    EXPECT_EQ(Control::get_focus_owner(t.vp), b[5]);
    // The path is relative to the button itself. Without it, going left from B5 would not lead to
    // B0, which is in the other row.
    b[5]->focus_neighbor_left = NodePath("../B0");
    Control::ui_action(t.vp, "ui_left");
    EXPECT_EQ(Control::get_focus_owner(t.vp), b[0]);
    // Focus signals and release.
    int entered = 0, exited = 0;
    b[1]->focus_entered.connect([&] { ++entered; });
    b[0]->focus_exited.connect([&] { ++exited; });
    b[1]->grab_focus();
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(exited, 1);
    b[1]->queue_free();
    // queue_free() only marks the button; this step deletes it. The focus owner must then be null
    // and not a pointer to the deleted button, and `b[1]` may not be used any more.
    t.tree.process_step(1.0 / 60);
    EXPECT_EQ(Control::get_focus_owner(t.vp), nullptr);
    // A click focuses and presses the button under the point.
    Vector2 centre = b[2]->get_global_position() + b[2]->get_size() * 0.5;
    // The point is worked out after the step above, from where the button is now, since hiding and
    // deleting its neighbours can move it.
    EXPECT_TRUE(Control::click_at(t.vp, centre));
    EXPECT_EQ(Control::get_focus_owner(t.vp), b[2]);
    EXPECT_EQ(presses.back(), "2");
}

TEST(UiWidgets, LineEditCaretEditingAndSignals) {
    UiTree t;
    auto* le = t.add(t.vp, new LineEdit());
    std::vector<std::string> changed, submitted;
    le->text_changed.connect([&](std::string s) { changed.push_back(s); });
    le->text_submitted.connect([&](std::string s) { submitted.push_back(s); });
    le->grab_focus();
    le->insert_text_at_caret("KIT");
    EXPECT_EQ(le->get_caret_column(), 3);
    Control::ui_action(t.vp, "ui_left");  // moves the caret, not the focus
    // The caret counts characters, not bytes, which the two-byte letter below puts to the test.
    EXPECT_EQ(le->get_caret_column(), 2);
    le->insert_text_at_caret("\xc3\xa9");  // é, one character of two bytes
    EXPECT_EQ(le->get_text(), "KI\xc3\xa9T");
    EXPECT_EQ(le->length(), 4);
    Control::ui_action(t.vp, "ui_text_backspace");
    // One backspace has to remove both bytes of the letter; removing one would leave broken UTF-8.
    EXPECT_EQ(le->get_text(), "KIT");
    Control::ui_action(t.vp, "ui_home");
    Control::ui_action(t.vp, "ui_text_delete");
    EXPECT_EQ(le->get_text(), "IT");
    le->max_length = 4;
    le->insert_text_at_caret("a\nbcdef");  // the newline is dropped, the rest cut at 4
    // The caret is at the start and two characters are already there, so only 4 - 2 = 2 of the new
    // ones fit: "ab" goes in front of "IT".
    EXPECT_EQ(le->get_text(), "abIT");
    EXPECT_TRUE(Control::ui_action(t.vp, "ui_accept"));
    EXPECT_EQ(submitted, std::vector<std::string>{"abIT"});
    // One signal for each edit, carrying the whole text. Moving the caret and submitting add
    // nothing to the list.
    EXPECT_EQ(changed, (std::vector<std::string>{"KIT", "KI\xc3\xa9T", "KIT", "IT", "abIT"}));
    le->set_text("reset");  // set by code: no signal
    EXPECT_EQ(changed.size(), 5u);
}

// The multi-line editor keeps line breaks, breaks lines on accept instead of submitting, and
// keeps the caret's column when moving up and down (clamped on a shorter line).
TEST(UiWidgets, TextEditBreaksLinesAndMovesBetweenThem) {
    UiTree t;
    auto* te = t.add(t.vp, new TextEdit());
    std::vector<std::string> submitted;
    te->text_submitted.connect([&](std::string s) { submitted.push_back(s); });
    te->grab_focus();
    te->insert_text_at_caret("{\n\t\"a\": 1\n}");  // the tab is dropped like any control character
    EXPECT_EQ(te->get_text(), "{\n\"a\": 1\n}");
    EXPECT_EQ(te->get_line_count(), 3);
    // The caret ends up behind the inserted text: on the third line, after the brace, in column 1.
    EXPECT_EQ(te->get_caret_line(), 2);
    Control::ui_action(t.vp, "ui_up");
    EXPECT_EQ(te->get_caret_line(), 1);
    EXPECT_EQ(te->get_caret_line_column(), 1);
    Control::ui_action(t.vp, "ui_end");
    // The middle line `"a": 1` is six characters long once the tab is gone.
    EXPECT_EQ(te->get_caret_line_column(), 6);
    Control::ui_action(t.vp, "ui_up");  // line 0 has one character
    EXPECT_EQ(te->get_caret_line(), 0);
    EXPECT_EQ(te->get_caret_line_column(), 1);
    Control::ui_action(t.vp, "ui_up");  // nothing above: the caret stays and focus does not move
    EXPECT_EQ(te->get_caret_column(), 1);
    EXPECT_EQ(Control::get_focus_owner(t.vp), te);
    EXPECT_TRUE(Control::ui_action(t.vp, "ui_accept"));
    // Accept splits the first line behind the brace, where the caret stood, which gives an empty
    // second line.
    EXPECT_EQ(te->get_text(), "{\n\n\"a\": 1\n}");
    EXPECT_TRUE(submitted.empty());
    // Backspace at the start of a line removes the break before it and joins the two lines again.
    Control::ui_action(t.vp, "ui_text_backspace");
    EXPECT_EQ(te->get_text(), "{\n\"a\": 1\n}");
}

TEST(UiWidgets, SliderProgressAndOptionButton) {
    UiTree t;
    auto* s = t.add(t.vp, new HSlider());
    s->min_value = 0;
    s->max_value = 10;
    s->step = 1;
    std::vector<double> values;
    s->value_changed.connect([&](double v) { values.push_back(v); });
    s->set_value(9);
    s->grab_focus();
    Control::ui_action(t.vp, "ui_right");
    Control::ui_action(t.vp, "ui_right");  // already at the end: no signal
    Control::ui_action(t.vp, "ui_left");
    EXPECT_EQ(values, (std::vector<double>{9, 10, 9}));
    s->set_size({100, 8});
    // x = 26 on a slider 100 wide is 0.26 of the range 0 to 10, which gives 2.6.
    s->_click({26, 4});
    EXPECT_EQ(s->get_value(), 3);  // 2.6 rounded to the step
    s->set_value(std::nan(""));
    // NaN compares false with everything and would slip through a plain range check, so it has to
    // end as a real value, here 0.
    EXPECT_EQ(s->get_value(), 0);

    auto* p = t.add(t.vp, new ProgressBar());
    p->max_value = 200;
    p->step = 0;
    p->set_value(50);
    EXPECT_DOUBLE_EQ(p->get_as_ratio(), 0.25);

    auto* o = t.add(t.vp, new OptionButton());
    o->add_item("NO");
    o->add_item("ONION", 7);
    // The first item added becomes the selected one without any user action.
    EXPECT_EQ(o->get_selected(), 0);
    EXPECT_EQ(o->get_text(), "NO");
    std::vector<int> picked;
    o->item_selected.connect([&](int i) { picked.push_back(i); });
    o->grab_focus();
    // Accept moves on to the next item and starts over after the last one.
    Control::ui_action(t.vp, "ui_accept");
    EXPECT_EQ(o->get_selected_id(), 7);
    EXPECT_EQ(o->get_text(), "ONION");
    Control::ui_action(t.vp, "ui_accept");
    // The signal carries the item's index, not its id: the second item reports 1 although its id
    // is 7.
    EXPECT_EQ(picked, (std::vector<int>{1, 0}));
    // "ONION" is 5 * 4 = 20 px wide. It counts even while "NO" is shown, so the button does not
    // change size with the selection.
    EXPECT_EQ(o->get_minimum_size().x, 20 + 8);  // the widest item plus padding, whatever is shown

    // An item's picture is kept with it and makes room for itself beside the widest text.
    Image img(12, 14);
    auto icon = Texture2D::create_from_image(img);
    o->add_icon_item(icon, "PIC");
    EXPECT_EQ(o->get_item_icon(2), icon);
    EXPECT_FALSE(o->get_item_icon(0));
    EXPECT_FALSE(o->get_item_icon(9));
    o->set_item_icon(9, icon);  // ignored
    // The widest text and the picture are added up although they belong to different items: 20 for
    // "ONION", 12 for the picture, 2 between them and 8 of padding. The height follows the
    // picture: 14 + 4.
    EXPECT_EQ(o->get_minimum_size(), Vector2(20 + 12 + 2 + 8, 14 + 4));
    o->clear();
    o->add_item("NO");
    EXPECT_FALSE(o->get_item_icon(0));
}

TEST(UiWidgets, FileDialogChoosesAFileInATemporaryFolder) {
    namespace stdfs = std::filesystem;
    stdfs::path root = stdfs::temp_directory_path() / ("kestrin_dialog_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left behind.
    stdfs::remove_all(root);
    stdfs::create_directories(root / "levels");
    stdfs::create_directories(root / "art");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the dialog lists them.
    std::ofstream(root / "notes.txt") << "x";
    std::ofstream(root / "levels" / "b.lvl") << "x";
    std::ofstream(root / "levels" / "a.lvl") << "x";
    std::ofstream(root / "levels" / "readme.md") << "x";
    std::ofstream(root / ".hidden.lvl") << "x";

    UiTree t;
    auto* d = t.add(t.vp, new FileDialog());
    d->filters = {"*.lvl"};
    d->set_size({120, 90});
    std::vector<std::string> chosen;
    int cancels = 0;
    d->file_selected.connect([&](std::string p) { chosen.push_back(p); });
    d->canceled.connect([&] { ++cancels; });
    d->popup(root.string());
    auto names = [&] {
        std::vector<std::string> n;
        for (auto& e : d->get_entries()) n.push_back(e.name);
        return n;
    };
    // The parent entry comes first and then the folders by name. notes.txt fails the filter;
    // .hidden.lvl matches it but is left out as a hidden file.
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "art", "levels"}));  // no matching file here
    // Keyboard or pad: down to "levels", open it, down to b.lvl, choose it.
    Control::ui_action(t.vp, "ui_down");
    Control::ui_action(t.vp, "ui_down");
    Control::ui_action(t.vp, "ui_accept");
    // The dialog reports resolved paths, and the temporary folder may be reached through a
    // symbolic link, so the expected path is made canonical too.
    EXPECT_EQ(d->get_current_dir(), (stdfs::canonical(root) / "levels").string());
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "a.lvl", "b.lvl"}));
    // The selection starts again at ".." in the new folder, so two steps down reach b.lvl.
    Control::ui_action(t.vp, "ui_down");
    Control::ui_action(t.vp, "ui_down");
    Control::ui_action(t.vp, "ui_accept");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], (stdfs::canonical(root) / "levels" / "b.lvl").string());
    EXPECT_FALSE(d->is_visible());
    // Mouse: a click selects a row, a second click on it opens it.
    d->popup();
    int rh = d->get_row_height();
    // The list begins one row height below the top, so y = 2.5 rows is the middle of row 1, which
    // spans 2 to 3.
    d->_click({10, rh * 1.5 + rh});  // row 1: a.lvl
    EXPECT_EQ(d->get_selected(), 1);
    EXPECT_EQ(chosen.size(), 1u);
    d->_click({10, rh * 1.5 + rh});
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(stdfs::path(chosen[1]).filename(), "a.lvl");
    // Back out, and a folder that cannot be listed.
    d->popup();
    // Left goes up to the parent folder, while "ui_back" gives up the dialog and reports it as
    // canceled.
    Control::ui_action(t.vp, "ui_left");
    EXPECT_EQ(d->get_current_dir(), stdfs::canonical(root).string());
    Control::ui_action(t.vp, "ui_back");
    EXPECT_EQ(cancels, 1);
    d->set_current_dir((root / "nope").string());
    // A folder that cannot be listed is reported as text naming it, not as an exception.
    EXPECT_NE(d->get_error().find("nope"), std::string::npos);
    stdfs::remove_all(root);
}

#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/ui/ui_input.h"

TEST(UiInputRouting, KeysMoveFocusTypeIntoLineEditsAndClicksPress) {
    UiTree t;
    auto& map = InputMap::get();
    // The action map outlives each test, so the action may already be there.
    if (!map.has_action("ui_right")) map.add_action("ui_right");
    auto right = std::make_shared<InputEventKey>();
    right->keycode = Key::RIGHT;
    map.action_add_event("ui_right", right);
    // Events given to the global input object now go to this tree, where the UiInput node turns
    // them into focus moves, typing and clicks. It has to be detached again before the tree is
    // destroyed.
    Input::get().attach(t.tree);
    t.add(t.vp, new UiInput());
    auto* row = t.add(t.vp, new HBoxContainer());
    auto* a = t.add(row, new Button());
    a->set_custom_minimum_size({20, 10});
    auto* le = t.add(row, new LineEdit());
    le->set_custom_minimum_size({40, 10});
    a->grab_focus();
    // Sends a press followed by its release, so no key is still held when the next one comes.
    // `unicode` carries the typed character and stays 0 for keys that type nothing.
    auto key = [&](Key k, uint32_t unicode = 0) {
        InputEventKey e;
        e.keycode = k;
        e.unicode = unicode;
        e.pressed = true;
        Input::get().parse_input_event(e);
        e.pressed = false;
        Input::get().parse_input_event(e);
    };
    key(Key::RIGHT);
    EXPECT_EQ(Control::get_focus_owner(t.vp), le);
    key(Key::K, 'K');
    key(Key::I, 'I');
    key(Key::BACKSPACE);
    key(Key::T, 'T');
    EXPECT_EQ(le->get_text(), "KT");
    int presses = 0;
    a->pressed.connect([&] { ++presses; });
    InputEventMouseButton click;
    click.pressed = true;
    click.position = a->get_global_position() + Vector2(2, 2);
    Input::get().parse_input_event(click);
    // The press alone triggers the button, as no release is sent, and it also takes the focus back
    // from the line edit.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(Control::get_focus_owner(t.vp), a);
    Input::get().detach();
    // Removes the binding made above but keeps the action, which is why the test asks has_action()
    // before adding it.
    map.action_erase_events("ui_right");
}

#include "engine/ui/picture_rects.h"

TEST(UiInputRouting, ClicksReachControlsInsideAShownSubViewport) {
    UiTree t;
    Input::get().attach(t.tree);
    auto* box = t.add(t.vp, new SubViewportContainer());
    box->set_position({40, 20});
    auto* sub = t.add(box, new SubViewport());
    sub->set_size({100, 80});
    // The sub-viewport has a UiInput of its own, next to the button it serves.
    t.add(sub, new UiInput());
    auto* b = t.add(sub, new Button());
    b->set_position({5, 5});
    b->set_size({20, 10});
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    InputEventMouseButton click;
    click.pressed = true;
    // The container's position is taken off: (50 - 40, 30 - 20). The button covers x 5 to 25 and y
    // 5 to 15, so the point is inside it.
    click.position = {50, 30};  // (10, 10) inside the sub-viewport
    Input::get().parse_input_event(click);
    EXPECT_EQ(presses, 1);
    // Taken as sub-viewport coordinates, (20, 10) would hit the button, so this also fails if the
    // container's offset is forgotten.
    click.position = {20, 10};  // outside the container
    Input::get().parse_input_event(click);
    EXPECT_EQ(presses, 1);
    Input::get().detach();
}

#include "engine/ui/spin_box.h"

TEST(UiWidgets, SpinBoxStepsAndTakesTypedNumbers) {
    UiTree t;
    auto* sb = t.add(t.vp, new SpinBox());
    sb->min_value = 0;
    sb->max_value = 50;
    sb->step = 5;
    sb->suffix = "S";
    sb->set_value(10);
    // The suffix is shown after a space and belongs to the text only, not to the value.
    EXPECT_EQ(sb->get_line_edit()->get_text(), "10 S");
    sb->grab_focus();
    Control::ui_action(t.vp, "ui_up");
    EXPECT_EQ(sb->get_value(), 15);
    EXPECT_EQ(sb->get_line_edit()->get_text(), "15 S");
    sb->get_line_edit()->set_text("37");
    // Text set by code changes nothing until it is accepted: 37 / 5 = 7.4 is rounded to 7 steps,
    // which is 35.
    Control::ui_action(t.vp, "ui_accept");
    EXPECT_EQ(sb->get_value(), 35);  // rounded to the step
    // Text that is not a number is refused, and the field shows the old value again.
    EXPECT_FALSE(sb->apply_text("many"));
    EXPECT_EQ(sb->get_value(), 35);
    EXPECT_EQ(sb->get_line_edit()->get_text(), "35 S");
    // The suffix may be typed along with the number, and 500 is cut to the maximum of 50.
    EXPECT_TRUE(sb->apply_text("500 S"));
    EXPECT_EQ(sb->get_value(), 50);
    sb->set_size({40, 12});
    EXPECT_EQ(sb->get_line_edit()->get_size(), Vector2(40, 12));
}
