/*
 * Turns left and right presses into an index over the campaign list and writes the highlighted
 * entry straight into the global current campaign, so leaving without a choice has to restore it.
 * open() remembers the old campaign and lets input in a frame later; _process() then moves the
 * index and hands over to choose() or the back path. choose() goes to the custom-level scene or
 * applies the chosen save, and on a change of campaign emits level_theme_changed, which the
 * handler connected in _ready() answers by resolving the icons again.
 */
#include "frontend/campaign_select.h"

#include "assets/resource_getter.h"
#include "assets/resource_setter.h"
#include "assets/resource_setter_new.h"
#include "core/global.h"
#include "core/save_manager.h"
#include "core/settings.h"
#include "engine/input/input.h"
#include "engine/ui/label.h"
#include "engine/ui/picture_rects.h"
#include "frontend/speedrun_handler.h"
#include "frontend/title_screen.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(CampaignSelect)

void CampaignSelect::bind(ClassBuilder<CampaignSelect>& b) {
    b.property("campaign", &CampaignSelect::campaign);
    b.property("campaign_icons", &CampaignSelect::campaign_icons);
    b.signal("selected", &CampaignSelect::selected);
    b.signal("cancelled", &CampaignSelect::cancelled);
    b.method("open", &CampaignSelect::open);
    b.method("close", &CampaignSelect::close);
}

CampaignSelect::CampaignSelect() { set_process(true); }

std::string CampaignSelect::entry(int index) const {
    if (index < 0 || index >= int(campaign.size())) return "";
    return campaign[size_t(index)].as_string();
}

void CampaignSelect::_ready() {
    resolve_icons();
    // Resolved icons are kept in resolved_icons_, so a theme change has to resolve them again
    // before redrawing; update_display() alone would show the old ones.
    if (Global* g = Global::get())
        g->level_theme_changed.connect(this, [this] {
            resolve_icons();
            update_display();
        });
    selected_index = starting_index();
    update_display();
}

void CampaignSelect::resolve_icons() {
    resolved_icons_.clear();
    for (const Variant& v : campaign_icons) {
        Ref<Resource> icon = v.as_resource();
        if (!icon) {
            // An entry without an icon still gets an empty slot, because update_display() looks
            // icons up by campaign index; skipping it would shift every later icon by one.
            resolved_icons_.push_back(Variant());
            continue;
        }
        ResourceGetter getter;
        resolved_icons_.push_back(Variant(getter.get_resource(icon)));
    }
}

int CampaignSelect::starting_index() const {
    // The custom levels have no campaign id of their own: once there, the carousel stays there.
    if (selected_index == CUSTOM_INDEX || custom_menu_entered) return CUSTOM_INDEX;
    Global* g = Global::get();
    for (int i = 0; g && i < int(campaign.size()); ++i)
        if (entry(i) == g->current_campaign) return i;
    return 0;
}

// The cross takes the place of one dash: bar_text(1, 5) gives ◄-┼---►. A selected value outside 0
// to count - 1 gives dashes only.
std::string CampaignSelect::bar_text(int selected, int count) {
    std::string bar = "◄";
    for (int i = 0; i < count; ++i) bar += i == selected ? "┼" : "-";
    return bar + "►";
}

void CampaignSelect::update_display() {
    const int n = int(campaign.size());
    if (n == 0) return;
    auto icon_of = [&](int i) {
        // In C++ the result of % keeps the sign of the dividend, so n is added before the second
        // %: with five entries and index 0 the left view asks for -1, which becomes 4, the last
        // entry.
        i = ((i % n) + n) % n;
        return i < int(resolved_icons_.size()) ? resolved_icons_[size_t(i)].as_resource() : Ref<Resource>();
    };
    const char* views[] = {"Left", "Middle", "Right"};
    for (int k = 0; k < 3; ++k)
        if (auto* view = dynamic_cast<TextureRect*>(find_child(views[k], true, false)))
            view->set_texture(std::dynamic_pointer_cast<Texture2D>(icon_of(selected_index + k - 1)));
    if (auto* bar = dynamic_cast<Label*>(find_child("BarLabel", true, false))) bar->set_text(bar_text(selected_index, n));
    if (Node* names = find_child("CampaignNames", true, false)) {
        const auto children = names->get_children();
        for (size_t i = 0; i < children.size(); ++i) children[i]->set("visible", int(i) == selected_index);
    }
}

void CampaignSelect::open() {
    Global* g = Global::get();
    if (!g) return;
    old_campaign = g->current_campaign;
    g->current_game_mode = Global::NONE;
    selected_index = starting_index();
    update_display();
    show();
    start(start_input(++open_generation_));
}

Task CampaignSelect::start_input(int generation) {
    co_await next_frame();
    // The number is stale if close() or another open() came during the wait, so a carousel shut
    // again within that frame is not made active while hidden.
    if (generation == open_generation_ && is_visible()) active = true;
}

void CampaignSelect::close() {
    ++open_generation_;
    active = false;
    hide();
}

void CampaignSelect::_process(double) {
    if (!active) return;
    Global* g = Global::get();
    Input& in = Input::get();
    const int n = int(campaign.size());
    if (!g || n == 0) return;
    int step = (in.is_action_just_pressed("ui_right") ? 1 : 0) - (in.is_action_just_pressed("ui_left") ? 1 : 0);
    if (step != 0) {
        selected_index = ((selected_index + step) % n + n) % n;
        // The rest of the title follows the browsing.
        g->current_campaign = entry(selected_index);
        update_display();
    }
    if (in.is_action_just_pressed("ui_accept")) {
        choose();
    } else if (in.is_action_just_pressed("ui_back")) {
        close();
        // The campaign is put back before the signal goes out, so listeners to cancelled already
        // read the old one.
        g->current_campaign = old_campaign;
        cancelled.emit();
    }
}

void CampaignSelect::choose() {
    Global* g = Global::get();
    if (!g) return;
    custom_menu_entered = false;
    if (selected_index == CUSTOM_INDEX) {
        // Browsing onto this entry writes "Custom" into current_campaign, so a real campaign id
        // takes its place before the scene changes.
        g->current_campaign = "KTR1";
        close();
        TitleScreen* title = nullptr;
        for (Node* n = get_parent(); n && !title; n = n->get_parent()) title = dynamic_cast<TitleScreen*>(n);
        if (title)
            title->go_to_scene(CUSTOM_LEVEL_MENU);
        else
            g->transition_to_scene(CUSTOM_LEVEL_MENU);
        return;
    }
    active = false;
    const std::string chosen = entry(selected_index);
    g->current_campaign = chosen;
    if (Settings* s = Settings::get()) s->set_setting("game", "campaign", chosen);
    if (SaveManager* sm = SaveManager::get()) sm->apply_save(sm->load_save(chosen));
    // The fourth campaign is ranked, not timed.
    if (chosen != "KTRNOX")
        if (SpeedrunHandler* speedrun = SpeedrunHandler::get()) speedrun->load_best_times(chosen);
    if (Settings* s = Settings::get()) s->save_settings();
    selected.emit();
    close();
    // old_campaign still holds the value from open(), since browsing changes only the global one.
    // The caches are emptied before the signal, so that handlers resolving pictures again do not
    // get entries cached for the previous campaign.
    if (chosen != old_campaign) {
        g->freeze_screen();
        ResourceSetter::cache.clear();
        ResourceSetterNew::clear_cache();
        g->level_theme_changed.emit();
        // The carousel is hidden but stays in the tree, so its own sequence still runs.
        start(close_freeze_later());
    }
}

Task CampaignSelect::close_freeze_later() {
    co_await next_frame();
    co_await next_frame();
    if (Global* g = Global::get()) g->close_freeze();
}

}  // namespace kestrin
