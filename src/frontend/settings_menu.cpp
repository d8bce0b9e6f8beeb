/*
 * Runs the settings screen as a small state machine around `active`, `can_move` and
 * category_index. Opening and closing are tasks that span a frame; between them the per-frame step
 * redraws the header, pushes `active` and `can_input` down to the pages, and handles page changes,
 * back and the two hold-to-reset areas. Sub-dialogs clear `can_move` while they are up and their
 * closing signal sets it again, so a dialog that never answers would leave the screen held. Pages
 * are looked up from their paths on use and may be null.
 */
#include "frontend/settings_menu.h"

#include <algorithm>
#include <cstdio>

#include "core/global.h"
#include "core/save_manager.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/translation.h"
#include "engine/platform/os.h"
#include "engine/render/sprite2d.h"
#include "engine/ui/label.h"
#include "frontend/menu_dialogs.h"
#include "level/game_hud.h"
#include "frontend/resource_pack_page.h"
#include "frontend/selectable_input_option.h"
#include "frontend/selectable_rows.h"
#include "frontend/settings_category.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(SettingsMenu)

static constexpr double ICON_CELL = 24.0;
static constexpr double FLAG_CELL = 16.0;

// Searches at any depth below "Header" first, so a part there wins over a direct child of the same
// name.
Node* SettingsMenu::header_part(const std::string& name) const {
    if (Node* header = get_node_or_null(NodePath("Header")))
        if (Node* n = header->find_child(name, true, false)) return n;
    return get_node_or_null(NodePath(name));
}

void SettingsMenu::bind(ClassBuilder<SettingsMenu>& b) {
    b.property("containers", &SettingsMenu::containers);
    b.property("disabled_containers", &SettingsMenu::disabled_containers);
    b.property("category_index", &SettingsMenu::category_index).storage = false;
    b.property("can_move", &SettingsMenu::can_move).storage = false;
    b.property("active", &SettingsMenu::active).storage = false;
    b.signal("opened", &SettingsMenu::opened);
    b.signal("closed", &SettingsMenu::closed);
    b.method("open", &SettingsMenu::open);
    b.method("confirm_campaign_deletion", &SettingsMenu::confirm_campaign_deletion);
    b.method("close", &SettingsMenu::close);
    b.method("update_all_starting", &SettingsMenu::update_all_starting);
    b.method("open_pack_config_menu", &SettingsMenu::open_pack_config_menu);
    b.method("pack_config_closed", &SettingsMenu::pack_config_closed);
    b.method("on_controller_reset_button_down", &SettingsMenu::on_controller_reset_button_down);
    b.method("on_controller_reset_button_up", &SettingsMenu::on_controller_reset_button_up);
    b.method("on_osc_reset_button_down", &SettingsMenu::on_osc_reset_button_down);
    b.method("on_osc_reset_button_up", &SettingsMenu::on_osc_reset_button_up);
}

SettingsMenu::SettingsMenu() { set_process(true); }

SettingsCategory* SettingsMenu::page(int index) const {
    if (index < 0 || index >= page_count()) return nullptr;
    return dynamic_cast<SettingsCategory*>(get_node_or_null(containers[size_t(index)].as_node_path()));
}

SettingsCategory* SettingsMenu::current_container() const { return page(category_index); }

// Compares the node's name, not category_name, which is only the translation key for the header
// text.
SettingsCategory* SettingsMenu::page_named(const std::string& name) const {
    for (int i = 0; i < page_count(); ++i)
        if (SettingsCategory* p = page(i); p && p->get_name() == name) return p;
    return nullptr;
}

bool SettingsMenu::is_disabled(const SettingsCategory* p) const {
    for (const Variant& path : disabled_containers)
        if (get_node_or_null(path.as_node_path()) == p) return true;
    return false;
}

void SettingsMenu::_ready() {
    for (int i = 0; i < page_count(); ++i)
        if (!page(i)) push_warning("settings screen " + get_name() + ": page " + containers[size_t(i)].to_string() +
                                   " is not a settings page");
    // The Video page is shown first; a screen without one starts on its first page.
    category_index = 0;
    for (int i = 0; i < page_count(); ++i)
        if (SettingsCategory* p = page(i); p && p->get_name() == "Video") category_index = i;
    hide();
    // Stays switched off until open_task turns processing on; _process does not run for a closed
    // screen.
    set_process_mode(ProcessMode::DISABLED);
}

// ---------------------------------------------------------------------------------------------

void SettingsMenu::open() { start(open_task()); }

Task SettingsMenu::open_task() {
    set_process_mode(ProcessMode::ALWAYS);
    opened.emit();
    // A full-screen menu: the HUD would show through its header. The pause panel's screen is
    // part of the HUD and drawn over its texts, so that one leaves it be.
    if (GameHUD* hud = GameHUD::get(); hud && hud->is_visible() && !hud->is_ancestor_of(this)) {
        // Remembered in hid_hud_, so that closing brings the HUD back only when this screen was
        // the one that hid it.
        GameHUD::set_shown(false);
        hid_hud_ = true;
    }
    // The rows take over the stored values before the screen is shown, so old positions never
    // appear.
    update_all_starting();
    for (int i = 0; i < page_count(); ++i)
        if (SettingsCategory* p = page(i)) p->selected_index = p->minimum_idx;
    show();
    if (SettingsCategory* p = current_container()) {
        p->show();
        p->active = true;
    }
    // The key that opened the screen is still down this frame.
    co_await next_frame();
    active = true;
}

void SettingsMenu::close() { start(close_task()); }

Task SettingsMenu::close_task() {
    hide();
    // With `active` false, the per-frame step also keeps the pages inactive during the frame that
    // this task still waits.
    active = false;
    for (int i = 0; i < page_count(); ++i)
        if (SettingsCategory* p = page(i)) p->active = false;
    if (hid_hud_) GameHUD::set_shown(true);
    hid_hud_ = false;
    closed.emit();
    co_await next_frame();
    if (Settings* s = Settings::get()) s->save_settings();
    // Checked again after the wait: if the screen has become active meanwhile, it must go on
    // processing.
    if (!active) set_process_mode(ProcessMode::DISABLED);
}

void SettingsMenu::update_all_starting() {
    if (SceneTree* tree = get_tree())
        tree->call_group_fn("Options", [](Node* n) {
            if (n->has_method("update_starting_values")) n->call("update_starting_values");
        });
    show_locale_flag();
    // Comes after the group call, which may set the same row from its own `values`: here the
    // position in Global::lang_codes decides. A language that is not in the list leaves the index
    // alone.
    if (SettingsCategory* video = page_named("Video"))
        if (auto* row = dynamic_cast<SelectableOptionNode*>(video->find_child("Language", true, false))) {
            std::string lang = Settings::get_value("game", "lang", "en").to_string();
            for (size_t i = 0; i < Global::lang_codes.size(); ++i)
                if (Global::lang_codes[i] == lang) row->selected_index = int(i);
        }
}

void SettingsMenu::show_locale_flag() {
    auto* flag = dynamic_cast<Sprite2D*>(find_child("Flag", true, false));
    if (!flag) return;
    const std::string& locale = get_locale();
    // The fourth code in the list (index 3) moves the region to x = 3 * 16 = 48; an unlisted
    // locale keeps the flag shown before. The per-frame step calls this too, so the flag follows a
    // language change while the screen is open.
    for (size_t i = 0; i < Global::lang_codes.size(); ++i)
        if (Global::lang_codes[i] == locale) flag->region_rect.position.x = double(i) * FLAG_CELL;
}

void SettingsMenu::open_pack_config_menu(Node* pack_row) {
    auto* row = dynamic_cast<ResourcePackContainer*>(pack_row);
    auto* config = dynamic_cast<ResourcePackConfigMenu*>(find_child("ResourcePackConfigMenu", true, false));
    if (!row || !config) {
        push_warning("settings screen " + get_name() + ": no pack options page to open");
        return;
    }
    // The page gets its data before it opens, and source_row tells it which row the options came
    // from.
    config->config_json = row->config;
    config->json_path = row->config_path;
    config->source_row = row;
    can_move = false;
    // Connected anew for each opening and dropped after one emission, so repeated openings do not
    // pile up connections.
    config->connect("closed", this, "pack_config_closed", {}, CONNECT_ONE_SHOT);
    config->open();
}

void SettingsMenu::pack_config_closed() { can_move = true; }

// ---------------------------------------------------------------------------------------------

void SettingsMenu::step_page(int direction) {
    int n = page_count();
    if (n == 0) return;
    // A disabled page is passed over in the direction of the step; all disabled: stay.
    int index = category_index;
    // At most n steps: the last try lands on the starting page again, so the loop ends even when
    // every page is disabled.
    for (int tries = 0; tries < n; ++tries) {
        // The added n keeps the index from going negative: with 5 pages, a step of -1 from page 0
        // gives (-1 + 5) % 5 = 4, the last page.
        index = ((index + direction) % n + n) % n;
        if (!is_disabled(page(index))) {
            category_index = index;
            break;
        }
    }
    play_menu_move();
}

void SettingsMenu::confirm_campaign_deletion(const std::string& campaign) {
    auto replace = [](const std::string& id) {
        if (SaveManager* saves = SaveManager::get()) saves->delete_save(id);
    };
    auto* warning = dynamic_cast<SaveDeletionWarning*>(find_child("SaveDeletionWarning", true, false));
    if (!warning) {
        replace(campaign);
        return;
    }
    // The warning is reused for later questions, so its signals are connected once only. The
    // handlers therefore read pending_deletion_ when the answer comes; a captured campaign would
    // stay the first one asked about.
    if (!warning_wired_) {
        warning_wired_ = true;
        // The page keeps still while the question is up.
        warning->selected.connect(this, [this, warning, replace] {
            can_move = true;
            // Only answer 0 deletes; any other answer, like a cancel, just releases the screen.
            if (warning->selected_index == 0) replace(pending_deletion_);
        });
        warning->cancelled.connect(this, [this] { can_move = true; });
    }
    // Set before the warning opens, because the answer handler takes the campaign from here.
    pending_deletion_ = campaign;
    can_move = false;
    warning->open();
}

void SettingsMenu::_process(double) {
    SettingsCategory* current = current_container();
    // Position -1 is the page header; only there do left and right change pages, and only then are
    // the arrows shown.
    category_select_active = current && current->selected_index == -1 && active;

    if (auto* header = dynamic_cast<Label*>(header_part("Category")); header && current) {
        std::string text = tr(current->category_name);
        if (header->get_text() != text) header->set_text(text);
    }
    if (auto* icon = dynamic_cast<Sprite2D*>(header_part("Icon")))
        icon->region_rect.position.x = category_index * ICON_CELL;
    for (const char* arrow : {"LeftArrow", "RightArrow"})
        if (auto* a = dynamic_cast<CanvasItem*>(header_part(arrow))) a->set_visible(category_select_active);
    show_locale_flag();

    for (int i = 0; i < page_count(); ++i) {
        SettingsCategory* p = page(i);
        if (!p) continue;
        // Rewritten every frame, so a page change needs nothing but a new category_index: the old
        // page turns inactive, and with that hides itself and resets its cursor.
        p->active = !is_disabled(p) && p == current && active;
        // While rebinding_input is set, the pages keep the can_input they have instead of getting
        // it overwritten with can_move.
        if (!SelectableInputOption::rebinding_input) p->can_input = can_move;
    }

    Input& in = Input::get();
    if (category_select_active && can_move) {
        if (in.is_action_just_pressed("ui_left")) step_page(-1);
        else if (in.is_action_just_pressed("ui_right")) step_page(1);
    }
    // Back also needs the page's own can_input, so the key does not close the screen while the
    // page is barred from input or a dialog holds the screen.
    if (active && current && current->can_input && can_move && in.is_action_just_pressed("ui_back")) {
        close();
        return;
    }
    run_hold(controller_hold, "Controller", "SUCCESSFULLY RESET BINDINGS!", true);
    run_hold(osc_hold, "OnScreenControls", "SUCCESSFULLY RESET OPTIONS!", false);
}

// ---------------------------------------------------------------------------------------------

static int64_t now_ms() { return int64_t(os::get_ticks_msec()); }

// A new press restarts the three seconds but carries last_reset over, since the prompt's return is
// timed from it.
void SettingsMenu::on_controller_reset_button_down() { controller_hold = {true, now_ms(), controller_hold.last_reset}; }
void SettingsMenu::on_controller_reset_button_up() { controller_hold.held = false; }
void SettingsMenu::on_osc_reset_button_down() { osc_hold = {true, now_ms(), osc_hold.last_reset}; }
void SettingsMenu::on_osc_reset_button_up() { osc_hold.held = false; }

// Counts one hold area down, resets when the time is up and writes the state to the page's
// "ResetLabel". The label is optional: the reset works without it. An empty `text` means that the
// label stays as it is.
void SettingsMenu::run_hold(ResetHold& hold, const std::string& page_name, const char* done_text, bool controller) {
    SettingsCategory* p = page_named(page_name);
    auto* label = p ? dynamic_cast<Label*>(p->find_child("ResetLabel", true, false)) : nullptr;
    int64_t now = now_ms();
    std::string text;
    if (hold.held) {
        int64_t remaining = RESET_HOLD_MS - (now - hold.since);
        if (remaining >= 1) {
            char buf[32];
            // Seconds with three decimals: held for 1250 ms, 1750 remain and print as "1.750". The
            // zero padding matters for 2005, which must read "2.005".
            std::snprintf(buf, sizeof buf, "%lld.%03lld", (long long)(remaining / 1000), (long long)(remaining % 1000));
            text = tr("RESET_HOLD");
            if (size_t at = text.find("{TIME}"); at != std::string::npos) text.replace(at, 6, buf);
        } else {
            // Held on past the time: the reset happens again every frame.
            if (controller) {
                if (InputMap::get().has_action("ui_reset_keybindings")) {
                    // Press and release come as a pair, so the action is not left held down.
                    Input::get().action_press("ui_reset_keybindings");
                    Input::get().action_release("ui_reset_keybindings");
                }
                reset_controller_bindings();
            } else {
                reset_touch_controls();
            }
            text = done_text;
            hold.last_reset = now;
        }
    } else if (!label || label->get_text() != RESET_PROMPT) {
        // After a reset the success text stands for more than 3000 ms before the prompt returns; a
        // hold let go early gets the prompt back at once if the last reset is that old. The
        // initial last_reset of INT64_MIN / 2 counts as long ago, yet the subtraction cannot
        // overflow as it would with INT64_MIN.
        if (now - hold.last_reset > RESET_HOLD_MS) text = RESET_PROMPT;
    }
    if (label && !text.empty() && label->get_text() != text) label->set_text(text);
}

// Only the hold area resets: the action's own keys (Delete, a pad button) are ordinary controls
// that a player may press on any page, or bind.
void SettingsMenu::reset_controller_bindings() {
    SettingsCategory* p = page_named("Controller");
    if (!p) return;
    // Rows are found at any depth of the page; those of another type than CONTROLLER keep their
    // bindings.
    std::vector<Node*> rows = p->find_children("*", "SelectableInputOption", true, false);
    for (Node* n : rows)
        if (auto* row = dynamic_cast<SelectableInputOption*>(n); row && row->type == SelectableInputOption::CONTROLLER)
            row->reset_to_defaults();
}

void SettingsMenu::reset_touch_controls() {
    SettingsCategory* p = page_named("OnScreenControls");
    if (!p) return;
    struct Default {
        const char* row;
        int index;
    };
    for (const Default d : {Default{"Visibility", 0}, Default{"TransitionVisibility", 1}, Default{"HapticFeedback", 0}})
        if (auto* row = dynamic_cast<SelectableOptionNode*>(p->find_child(d.row, true, false))) {
            row->selected_index = d.index;
            // Setting the index only changes what the row shows. The signal is what hands the
            // value to whoever applies the setting, as if the player had chosen it.
            row->value_changed.emit(d.index);
        }
}

}  // namespace kestrin
