// The settings screen: one page (SettingsCategory) shown at a time, left and right on the page
// header switch pages, back closes the screen and the settings file is written a frame after
// it closes. It runs over the pause panel, so it keeps running while the game is paused once
// opened, and does nothing at all while closed.
//
// Scene parts: in the child "Header" (or directly below the screen) the label "Category", the icon strip "Icon" (a Sprite2D with a region,
// one 24-pixel cell per page position), the arrows "LeftArrow" and "RightArrow", the flag strip
// "Flag" (16-pixel cells in the order of the game's language codes); the pages named "Video"
// (with the row "Language"), "KeyboardControls", "Controller" and "OnScreenControls" (with the
// rows "Visibility", "TransitionVisibility" and "HapticFeedback"); a "ResetLabel" on the
// Controller and on the OnScreenControls page for their hold-to-reset areas, whose press and
// release the scene wires to the on_*_reset_button_down/up handlers.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace kestrin {

class SettingsCategory;

class SettingsMenu : public eng::Control {
    ENG_CLASS(SettingsMenu, eng::Control)
public:
    static void bind(eng::ClassBuilder<SettingsMenu>& b);
    SettingsMenu();

    static constexpr int64_t RESET_HOLD_MS = 3000;
    static constexpr const char* RESET_PROMPT = "TAP AND HOLD HERE TO RESET.";

    eng::Array containers;           // node paths of the pages, in header order
    eng::Array disabled_containers;  // node paths of pages that are skipped

    int category_index = 0;
    bool category_select_active = false;
    bool can_move = true;
    bool active = false;

    // One hold-to-reset area: whether it is held, since when, and when it last reset (ms clock).
    struct ResetHold {
        bool held = false;
        int64_t since = 0;
        int64_t last_reset = INT64_MIN / 2;
    };
    ResetHold controller_hold, osc_hold;

    eng::Signal<> opened;
    eng::Signal<> closed;

    // The page shown now.
    SettingsCategory* current_container() const;
    SettingsCategory* page(int index) const;
    SettingsCategory* page_named(const std::string& name) const;
    int page_count() const { return int(containers.size()); }
    bool is_disabled(const SettingsCategory* p) const;

    void open();
    // The deletion row's answer: the warning asks once more, and Yes replaces the campaign's
    // save by a new one. Without a warning in the scene the save is replaced at once.
    void confirm_campaign_deletion(const std::string& campaign);
    void close();
    // Every member of the group "Options" reloads its value; the flag and the language row
    // follow the stored language.
    void update_all_starting();
    // Gives a pack row's options to the pack options page and holds this screen until it closes.
    void open_pack_config_menu(eng::Node* pack_row);
    void pack_config_closed();
    void on_controller_reset_button_down();
    void on_controller_reset_button_up();
    void on_osc_reset_button_down();
    void on_osc_reset_button_up();

    void _ready() override;
    void _process(double delta) override;

private:
    bool hid_hud_ = false;
    // A header part: below the child "Header", or a direct child.
    eng::Node* header_part(const std::string& name) const;
    eng::Task open_task();
    eng::Task close_task();
    void step_page(int direction);
    void run_hold(ResetHold& hold, const std::string& page_name, const char* done_text, bool controller);
    void reset_touch_controls();
    void reset_controller_bindings();
    void show_locale_flag();
    std::string pending_deletion_;  // the campaign the warning asks about
    bool warning_wired_ = false;
};

}  // namespace kestrin
