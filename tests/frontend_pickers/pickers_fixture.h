// The title screen with its pickers, and shortcuts to them: the panels are reached by the node
// paths the title opens, and a best time or a visited level is written straight into the run.
#pragma once

#include "../frontend_title/title_fixture.h"
#include "core/audio_manager.h"
#include "frontend/level_select.h"
#include "frontend/marathon_panels.h"
#include "frontend/speedrun_handler.h"
#include "frontend/world_select.h"
#include "engine/io/translation.h"
#include "engine/render/camera2d.h"
#include "engine/ui/label.h"
#include "engine/render/atlas_texture.h"
#include "engine/ui/picture_rects.h"

namespace kestrin::test {

class PickerWorld : public TitleWorld {
public:
    void SetUp() override {
        TitleWorld::SetUp();
        SpeedrunHandler::best_level_any_times.clear();
        SpeedrunHandler::best_level_warpless_times = SpeedrunHandler::empty_level_table();
        SpeedrunHandler::is_warp_run = false;
        SpeedrunHandler::ghost_enabled = false;
        SpeedrunHandler::enable_recording = false;
        open_title();
        // A picker opens from a chosen option, which has stopped the list's input.
        if (TitleScreenOptions* l = title->active_options.get()) l->active = false;
        // Global sounds play at the camera centre.
        h.tree().get_root()->add_child(new eng::Camera2D());
        h.step();
    }
    template <class T>
    T* panel(const char* path) const {
        return title->get_node_as<T>(eng::NodePath(path));
    }
    void visit(const std::string& flags) { SaveManager::get()->visited_levels = flags; }
    eng::Node* in(eng::Node* root, const char* name) const { return root->find_child(name, true, false); }
    bool visible(eng::Node* n) const { return n && n->get("visible").as_bool(); }
    std::string text(eng::Node* root, const char* name) const {
        auto* l = dynamic_cast<eng::Label*>(in(root, name));
        return l ? l->get_text() : "<none>";
    }
    // The region a texture rect shows (empty when it shows no region of a sheet).
    eng::Rect2 region(eng::Node* n) const {
        auto* r = dynamic_cast<eng::TextureRect*>(n);
        auto atlas = r ? std::dynamic_pointer_cast<eng::AtlasTexture>(r->get_texture()) : nullptr;
        return atlas ? atlas->region : eng::Rect2();
    }
    std::string sheet_of(eng::Node* n) const {
        auto* r = dynamic_cast<eng::TextureRect*>(n);
        auto atlas = r ? std::dynamic_pointer_cast<eng::AtlasTexture>(r->get_texture()) : nullptr;
        return atlas && atlas->atlas ? atlas->atlas->get_path() : "";
    }
    bool bumped() const {
        AudioManager* audio = AudioManager::get();
        return audio && audio->active_sfxs.count("bump");
    }
};

}  // namespace kestrin::test
