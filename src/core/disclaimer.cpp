/*
 * Prepares the first screen, holds it for a moment and hands over to the next scene. Entering the
 * tree adjusts the labels to the language; _ready then swaps the animation's sounds, hides the
 * game HUD and the on-screen controls and starts the wait. When the wait ends it sets can_skip,
 * which gates both the key polled in _process and the tap handler. Both lead to go_to_menu, and
 * leaving the tree shows the hidden controls again.
 */
#include "core/disclaimer.h"

#include "assets/resource_generator.h"
#include "assets/resource_getter.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/input/input.h"
#include "engine/render/animation_player.h"
#include "engine/ui/label.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(Disclaimer)

void Disclaimer::bind(ClassBuilder<Disclaimer>& b) {
    b.method("go_to_menu", &Disclaimer::go_to_menu);
    b.method("on_screen_tapped", &Disclaimer::on_screen_tapped);
}

Disclaimer::Disclaimer() { set_process(true); }

void Disclaimer::_enter_tree() {
    // Other scripts than Japanese read better in the interface font, upper-cased.
    if (Settings::get_value("game", "lang", "en").as_string() == "jp") return;
    for (Node* n : find_children("*", "Label", true, false)) {
        auto* label = static_cast<Label*>(n);
        label->remove_theme_font_override("font");
        label->set_uppercase(true);
    }
}

void Disclaimer::_ready() {
    // The "Go" animation's sounds come from the resource packs like every other sound.
    if (auto* anim = dynamic_cast<AnimationPlayer*>(find_child("AnimationPlayer", true, false)))
        if (Ref<Animation> go = anim->get_animation("Go")) {
            ResourceGetter getter;
            for (int t = 0; t < go->get_track_count(); ++t) {
                if (go->track(t)->type != Animation::TrackType::AUDIO) continue;
                // The replacement is written into the Animation itself, key by key; a key without
                // a stream stays as it is.
                for (int k = 0; k < go->track_get_key_count(t); ++k)
                    if (Ref<Resource> stream = go->audio_track_get_key_stream(t, k))
                        go->audio_track_set_key_stream(t, k, getter.get_resource(stream));
            }
        }
    if (Global* g = Global::get()) g->debugged_in = false;
    set_hud_visible(false);
    start(become_skippable());
}

Task Disclaimer::become_skippable() {
    co_await wait(1.0);
    can_skip = true;
}

void Disclaimer::_exit_tree() { set_hud_visible(true); }

// Both targets are looked up by name on each call and skipped when absent or without the property.
// Without a Global neither is touched.
void Disclaimer::set_hud_visible(bool visible) {
    Global* g = Global::get();
    if (!g) return;
    if (Node* hud = g->get_node_or_null(NodePath("GameHUD")); hud && hud->has_property("visible"))
        hud->set("visible", visible);
    if (SceneTree* t = get_tree())
        if (Node* osc = t->get_root()->get_node_or_null(NodePath("OnScreenControls")); osc && osc->has_property("should_show"))
            osc->set("should_show", visible);
}

void Disclaimer::_process(double) {
    if (can_skip && Input::get().is_action_just_pressed("ui_accept")) go_to_menu();
}

void Disclaimer::on_screen_tapped() {
    if (!can_skip) return;
    Input::get().vibrate_handheld(3, 0.5f);
    go_to_menu();
}

// can_skip is not tested here, so a direct call through the binding leaves at once.
void Disclaimer::go_to_menu() {
    Global* g = Global::get();
    if (!g) return;
    ResourceGenerator::updating = true;
    // An empty rom_path wins over rom_assets_exist: the verifier comes first even when the assets
    // are there.
    if (g->rom_path.empty())
        g->transition_to_scene("Scenes/Levels/RomVerifier");
    else if (!g->rom_assets_exist)
        g->transition_to_scene("Scenes/Levels/RomResourceGenerator");
    else
        g->transition_to_scene("Scenes/Levels/TitleScreen");
}

}  // namespace kestrin
