/*
 * Checks the selectable menu rows and two dialogs by pressing actions and reading back what they
 * show and emit. The fixture builds a row from a bare node plus named labels, puts it in the tree
 * and routes its value_changed signal to one shared probe, whose records are compared with the
 * expected reports. Rows answer presses only while their selected flag is set, so a test sets that
 * flag before the taps it expects to work. The probe lasts for a whole test, so loops that count
 * its records clear it between rounds.
 */
#include "engine/core/scene_tree.h"
#include "engine/io/translation.h"
#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "frontend/menu_dialogs.h"
#include "frontend/selectable_rows.h"
#include "menu_fixture.h"

using namespace eng;

namespace kestrin::test {

ENG_REGISTER(SignalProbe)

namespace {

class OptionRows : public MenuWorld {
public:
    // A row with the parts the scenes give it, its value_changed recorded by `probe`.
    template <class Row>
    Row* make_row() {
        // The labels go in before the row enters the tree, so they are there when the row first
        // looks for its parts. The signal is connected last, and only if the row kind declares it,
        // which lets kinds without value_changed use the same helper.
        auto* row = new Row();
        for (const char* name : {"Cursor", "Title", "LeftArrow", "Value", "RightArrow"}) {
            auto* l = new Label();
            l->set_name(name);
            row->add_child(l);
        }
        h.tree().get_root()->add_child(row);
        if (row->has_signal("value_changed")) row->connect("value_changed", probe, "record");
        return row;
    }
    void SetUp() override {
        MenuWorld::SetUp();
        probe = h.tree().get_root()->add_child(new SignalProbe());
    }
    SignalProbe* probe = nullptr;
};

// Every value row kind keeps its index inside its values, reports only real changes, and
// shows an arrow only where a press could move it.
TEST_F(OptionRows, ValueRowsMoveWithinTheirValuesAndReportOnlyChanges) {
    // `make` takes the fixture because make_row is its member and the factories capture nothing.
    // The index fields are positions, while want_value is the text drawn, which for the slider is
    // its whole track.
    struct Case {
        const char* what;
        std::function<SelectableRow*(OptionRows&)> make;
        int start;
        const char* press;
        int want_index;
        bool emits;
        bool left_arrow, right_arrow;
        const char* want_value;
    };
    auto option = [](OptionRows& t) {
        auto* r = t.make_row<SelectableOptionNode>();
        // The number 3 sits among the texts so that the case staying at index 2 also checks that a
        // value which is no string is drawn as text.
        r->values = Array{"OFF", "ON", 3};
        r->title = "VSYNC";
        return r;
    };
    auto chooser = [](OptionRows& t) {
        auto* r = t.make_row<SelectableOptionLabel>();
        r->values = Array{"NEWEST", "OLDEST"};
        return r;
    };
    auto slider = [](OptionRows& t) { return t.make_row<SelectableSliderNode>(); };
    // The slider's track holds ten dashes, with the knob after as many as the index: at 3 there
    // are three dashes, the knob, then seven. A blank stands where an arrow would be at an end
    // that cannot move further, so index 10 ends in a space.
    const Case cases[] = {
        {"value row at its first value", option, 0, "ui_left", 0, false, false, true, "OFF"},
        {"value row steps right", option, 0, "ui_right", 1, true, true, true, "ON"},
        {"value row at its last value", option, 2, "ui_right", 2, false, true, false, "3"},
        {"chooser steps left", chooser, 1, "ui_left", 0, true, false, true, "NEWEST"},
        {"chooser at its end", chooser, 1, "ui_right", 1, false, true, false, "OLDEST"},
        {"slider at 10", slider, 10, "ui_right", 10, false, false, false, "◄├----------┼┤ "},
        {"slider steps down", slider, 4, "ui_left", 3, true, false, false, "◄├---┼-------┤►"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        probe->values.clear();
        SelectableRow* row = c.make(*this);
        // The probe is already connected here, so the cases that expect no report also require
        // that assigning the index is silent.
        row->set("selected_index", c.start);
        row->selected = true;
        h.step(1);
        tap(c.press);
        EXPECT_EQ(row->get("selected_index").as_int(), c.want_index);
        EXPECT_EQ(probe->values.size(), c.emits ? 1u : 0u);
        // EXPECT does not stop the test, so the list is checked before its first element is read.
        if (c.emits && !probe->values.empty()) {
            EXPECT_EQ(probe->values[0].as_int(), c.want_index);
        }
        // The slider draws its arrows in its track text.
        bool has_arrow_parts = !dynamic_cast<SelectableSliderNode*>(row);
        if (has_arrow_parts) {
            EXPECT_EQ(shown(row, "LeftArrow"), c.left_arrow);
            EXPECT_EQ(shown(row, "RightArrow"), c.right_arrow);
        }
        EXPECT_EQ(text_of(row, "Value"), c.want_value);
        EXPECT_TRUE(shown(row, "Cursor"));
        // Without the cursor the row neither moves nor shows arrows or its cursor.
        row->selected = false;
        // This press has force where the row could still move left: one resting at index 2 would
        // drop to 1 if it still listened, while one at 0 has nowhere to go.
        tap("ui_left");
        EXPECT_EQ(row->get("selected_index").as_int(), c.want_index);
        EXPECT_FALSE(shown(row, "Cursor"));
        if (has_arrow_parts) {
            EXPECT_FALSE(shown(row, "LeftArrow") || shown(row, "RightArrow"));
        }
        row->queue_free();
    }
}

TEST_F(OptionRows, TheSliderSoundsEveryPressAndTitlesTakeAColon) {
    auto* slider = make_row<SelectableSliderNode>();
    auto* sfx = slider->add_child(new SignalProbe());
    sfx->set_name("SFX");
    slider->title = "MUSIC";
    // Ten is the slider's last index. The right press leaves it there and the left press takes it
    // to 9, so the sound node is pinged twice while the probe records a single change.
    slider->selected_index = 10;
    slider->selected = true;
    tap("ui_right");  // at the end: no change, but the sound still answers
    tap("ui_left");
    EXPECT_EQ(sfx->pings, 2);
    EXPECT_EQ(probe->values.size(), 1u);
    EXPECT_EQ(text_of(slider, "Title"), "MUSIC:");

    auto* chooser = make_row<SelectableOptionLabel>();
    chooser->title = "SORT";
    chooser->add_colon = false;
    chooser->values = Array{"A"};
    h.step(1);
    EXPECT_EQ(text_of(chooser, "Title"), "SORT");
}

// A value row reads its setting: a stored text picks its place among the values, a number is
// the index (kept inside the list); a missing key or an unknown text leaves the index alone.
TEST_F(OptionRows, ValueRowsLoadTheirStoredSetting) {
    struct Case {
        const char* what;
        Variant stored;  // nil: the key is absent
        int want;
    };
    const Case cases[] = {
        {"text among the values", Variant("WIDE"), 2},
        {"an index", Variant(int64_t(1)), 1},
        {"an index past the end", Variant(int64_t(9)), 2},
        {"a text that is no value", Variant("HUGE"), 0},
        {"no such key", Variant(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The section is read, changed and written back as a whole, so its other keys survive. The
        // key is erased first because an earlier round may have stored it, and the nil case needs
        // it absent.
        Dictionary video = settings->file.get("video", Variant()).as_dictionary();
        video.erase("test_key");
        if (!c.stored.is_nil()) video.set("test_key", c.stored);
        settings->file.set("video", video);
        auto* row = make_row<SelectableOptionNode>();
        // The key and the values are filled in after make_row has put the row in the tree. That is
        // in time because the row loads a frame later.
        row->option_key = "test_key";
        row->values = Array{"NARROW", "MID", "WIDE"};
        h.step(2);  // it loads one frame after it is ready
        // Index 9 in a list of three is held at 2. HUGE matches nothing, so the new row stays at
        // its initial 0.
        EXPECT_EQ(row->selected_index, c.want);
        row->queue_free();
    }
    settings->set_setting("audio", "music", int64_t(3));
    auto* slider = make_row<SelectableSliderNode>();
    slider->option_key = "music";
    // The slider is told to load directly, so no frame has to pass before its index is read.
    slider->update_starting_values();
    EXPECT_EQ(slider->selected_index, 3);
}

TEST_F(OptionRows, TheButtonRowReportsConfirmOnlyWhileSelected) {
    auto* row = make_row<SelectableOptionButton>();
    // Connected before the first press, so the count of 0 shows that the unselected row ignored
    // it, not that nobody was listening.
    row->connect("button_pressed", probe, "ping");
    tap("ui_accept");
    EXPECT_EQ(probe->pings, 0);
    row->selected = true;
    tap("ui_accept");
    EXPECT_EQ(probe->pings, 1);
}

// Deleting asks first: the second confirm deletes, or the third with the extra question; a
// move, or leaving the row, forgets a pending question.
TEST_F(OptionRows, TheDeletionRowAsksBeforeItDeletes) {
    auto* row = make_row<DataDeletionNode>();
    row->campaigns = Array{"KTR1", "KTRVX"};
    row->connect("deleted", probe, "record");
    row->selected = true;
    row->extra_confirm = true;
    tap("ui_accept");
    EXPECT_TRUE(row->confirming);
    EXPECT_EQ(text_of(row, "Value"), tr("DELETION_CONFIRM"));
    tap("ui_accept");
    // With extra_confirm the flags go up one press at a time: confirming on the first, confirm_2
    // on the second. The third press emits the campaign id and drops both.
    EXPECT_TRUE(row->confirm_2);
    EXPECT_EQ(text_of(row, "Value"), tr("DELETION_CONFIRM_2"));
    tap("ui_accept");
    ASSERT_EQ(probe->values.size(), 1u);
    EXPECT_EQ(probe->values[0].to_string(), "KTR1");
    EXPECT_FALSE(row->confirming || row->confirm_2);

    tap("ui_accept");
    tap("ui_right");  // cancels, and picks the next campaign
    EXPECT_FALSE(row->confirming);
    EXPECT_EQ(text_of(row, "Value"), "CAMPAIGN 2");  // the campaign id, translated
    tap("ui_accept");
    row->selected = false;
    // Deselecting is no key press, so a frame is run for the row to notice it and drop the
    // question.
    h.step(1);
    EXPECT_FALSE(row->confirming);

    row->extra_confirm = false;
    row->selected = true;
    tap("ui_accept");
    tap("ui_accept");
    // The move to the next campaign and the two abandoned questions recorded nothing. The list is
    // not cleared in between, so the second deletion is read at index 1.
    ASSERT_EQ(probe->values.size(), 2u);
    EXPECT_EQ(probe->values[1].to_string(), "KTRVX");
}

TEST_F(OptionRows, TheWarningOpensOnNoAndAnswersOrCancels) {
    auto* warning = h.tree().get_root()->add_child(new SaveDeletionWarning());
    for (const char* name : {"Yes", "No", "Cursor"}) {
        auto* l = warning->add_child(new Label());
        l->set_name(name);
    }
    // Yes stays at x 0 and No moves to 40, so the cursor's x tells which answer it stands at. The
    // -6 expected further down is the 0 of Yes less 6 for the cursor.
    warning->get_node_as<Control>(NodePath("No"))->set_position({40, 0});
    warning->connect("selected", probe, "ping");
    warning->open();
    EXPECT_TRUE(warning->is_visible());
    tap("ui_accept");
    EXPECT_EQ(probe->pings, 1);
    EXPECT_EQ(warning->selected_index, 1);
    EXPECT_FALSE(warning->is_visible());

    // A second probe keeps the two signals apart: backing out must raise this count while the
    // count of answers stays at 1.
    SignalProbe cancels;
    warning->connect("cancelled", &cancels, "ping");
    warning->open();
    h.step(1);
    tap("ui_left");
    EXPECT_EQ(warning->selected_index, 0);
    EXPECT_EQ(warning->get_node_as<Control>(NodePath("Cursor"))->get_global_position().x, -6);
    tap("ui_back");
    EXPECT_EQ(cancels.pings, 1);
    EXPECT_EQ(probe->pings, 1);
    EXPECT_FALSE(warning->active);
}

// The quit happens only when the back key is held for the whole animation.
TEST_F(OptionRows, TheQuitDialogQuitsOnlyWhenHeldToTheEnd) {
    // The early release has to come first. Nothing in the loop clears the tree's quit request, so
    // after the held round the other one would find it already set.
    for (bool hold_to_end : {false, true}) {
        SCOPED_TRACE(hold_to_end ? "held" : "released early");
        auto* dialog = new QuitDialog();
        auto* player = new AnimationPlayer();
        player->set_name("Animation");
        // The clip is given a length and no tracks. It only sets how long the key must be held,
        // and the alpha checked below does not come from it.
        auto anim = std::make_shared<Animation>();
        anim->length = 0.5;
        player->add_animation("Animation", anim);
        dialog->add_child(player);
        h.tree().get_root()->add_child(dialog);
        dialog->connect("cancelled", probe, "ping");
        probe->pings = 0;
        Input::get().action_press("ui_back");
        h.step(1);
        dialog->start_quit();
        // These ten frames end inside the 0.5 second clip, so a release right after them is early;
        // the forty that follow are enough to run past its end.
        h.step(10);
        EXPECT_GT(dialog->modulate.a, 0.5);
        if (!hold_to_end) {
            Input::get().action_release("ui_back");
            h.step(1);
        }
        h.step(40);
        Input::get().action_release("ui_back");
        h.step(1);
        EXPECT_EQ(h.tree().is_quit_requested(), hold_to_end);
        EXPECT_EQ(probe->pings, hold_to_end ? 0 : 1);
        dialog->queue_free();
        h.step(1);
    }
}

}  // namespace
}  // namespace kestrin::test
