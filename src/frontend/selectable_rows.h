// The rows that menus are built of. A list (a settings page, a level list) writes `selected`
// on every row each frame; only the selected row shows its cursor and reads "ui_left",
// "ui_right" and "ui_accept". Value rows never write the settings themselves: they emit
// value_changed, which the scene connects to the applier of the key.
//
// Scene parts are found by name anywhere below the row: "Cursor", "Title", "Value",
// "LeftArrow", "RightArrow"; every AutoScrollContainer below the row scrolls only while the
// row is selected. A missing part is simply not drawn.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"

namespace kestrin {

// Plays "menu_move" when the extra interface sounds are on (audio/extra_sfx is 1).
void play_menu_move();
// A value as menu text: a string translated, anything else written out.
std::string menu_text(const eng::Variant& v);

// What every row kind shares: the selected flag, the cursor and the marquee boxes.
class SelectableRow : public eng::HBoxContainer {
    ENG_CLASS(SelectableRow, eng::HBoxContainer)
public:
    static void bind(eng::ClassBuilder<SelectableRow>& b);
    SelectableRow();

    bool selected = false;
    // For lists wired through signals.
    void set_selected(bool on) { selected = on; }

    void _ready() override;
    void _process(double delta) override;

protected:
    // The per-frame work of the row kind (after the cursor and marquees were updated).
    virtual void row_step() {}
    // A named part below the row, or null.
    eng::Control* part(const std::string& name) const;
    eng::Label* label_part(const std::string& name) const { return dynamic_cast<eng::Label*>(part(name)); }
    // Shows the arrows around a value of `count` entries at `index`.
    void show_arrows(int index, int count);
    void set_text(const std::string& part_name, const std::string& text);
    double frame_delta_ = 0.0;  // length of the frame being processed

private:
    // Parts found so far (a missing part is remembered as missing): rows look them up every frame.
    mutable std::map<std::string, eng::ObjectRef<eng::Control>> parts_;
    mutable std::map<std::string, bool> searched_;
    std::vector<eng::ObjectRef<eng::Node>> marquees_;
};

// A settings value row: one entry of `values` chosen with left and right.
class SelectableOptionNode : public SelectableRow {
    ENG_CLASS(SelectableOptionNode, SelectableRow)
public:
    static void bind(eng::ClassBuilder<SelectableOptionNode>& b);

    std::string option_key;
    std::string title;
    eng::Array value_descs;  // description key per value
    eng::Array values;
    std::string settings_category = "video";
    int selected_index = 0;
    eng::Signal<int> value_changed;

    // Reloads the index from the settings: a stored text picks its position in `values`, any
    // other value is the index itself. A missing key, or a text that is not a value, keeps it.
    void update_starting_values();
    void _ready() override;

protected:
    void row_step() override;

private:
    eng::Task load_after_a_frame();
};

// A volume row: positions 0 to 10 drawn as a track of marks, with the row's own move sound "SFX".
class SelectableSliderNode : public SelectableRow {
    ENG_CLASS(SelectableSliderNode, SelectableRow)
public:
    static void bind(eng::ClassBuilder<SelectableSliderNode>& b);
    static constexpr int MAX = 10;

    std::string option_key;
    std::string title;
    int selected_index = 5;
    eng::Signal<int> value_changed;

    // The index becomes audio/<option_key> (bounded to 0..10); a missing key keeps it.
    void update_starting_values();
    // The track as shown: "◄├--┼--...┤►" with the arrows only where a move is possible.
    std::string track_text() const;
    void _ready() override;

protected:
    void row_step() override;
};

// A button row: "ui_accept" emits button_pressed and plays press_sfx a frame later.
class SelectableOptionButton : public SelectableRow {
    ENG_CLASS(SelectableOptionButton, SelectableRow)
public:
    static void bind(eng::ClassBuilder<SelectableOptionButton>& b);

    std::string title;
    std::string press_sfx = "beep";
    int selected_index = 0;
    eng::Signal<> button_pressed;

    void set_title(const std::string& t) { title = t; }

protected:
    void row_step() override;

private:
    eng::Task sound_next_frame(std::string sfx);
};

// A value chooser that is not bound to the settings (pages, sort orders); no move sound.
class SelectableOptionLabel : public SelectableRow {
    ENG_CLASS(SelectableOptionLabel, SelectableRow)
public:
    static void bind(eng::ClassBuilder<SelectableOptionLabel>& b);

    std::string title;
    eng::Array values;
    bool add_colon = true;
    int selected_index = 0;
    eng::Signal<int> value_changed;

protected:
    void row_step() override;
};

// A label that reports the confirm key while its per-frame work is on; scenes switch that with
// its focus. It starts on when it has the focus as it becomes ready.
class SelectableLabel : public eng::Label {
    ENG_CLASS(SelectableLabel, eng::Label)
public:
    static void bind(eng::ClassBuilder<SelectableLabel>& b);
    eng::Signal<> pressed;
    void toggle_process(bool on) { set_process(on); }
    void _ready() override;
    void _process(double delta) override;
};

// The campaign data deletion row: confirm asks once (twice with extra_confirm) before it emits
// `deleted`; moving or leaving the row cancels the question.
class DataDeletionNode : public SelectableRow {
    ENG_CLASS(DataDeletionNode, SelectableRow)
public:
    static void bind(eng::ClassBuilder<DataDeletionNode>& b);

    std::string title;
    eng::Array campaigns;
    bool extra_confirm = false;
    int selected_index = 0;
    bool confirming = false;
    bool confirm_2 = false;
    eng::Signal<std::string> deleted;

protected:
    void row_step() override;
};

}  // namespace kestrin
