// A headless game for the ROM pipeline's tests: the services, a first scene, the build's
// classic image, and the trash kept inside the test's own user folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/global.h"
#include "core/startup.h"
#include "engine/core/node2d.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/render/viewport.h"
#include "engine/testing/harness.h"

namespace rom_test {

inline const char* GAME_VIEWPORT = "Wrapper/CenterContainer/SubViewportContainer/GameViewport";

// The bytes of the build's classic image.
inline std::string classic_rom() {
    auto bytes = eng::fs::read_file(KESTRIN_TEST_ROM);
    EXPECT_TRUE(bytes.has_value()) << KESTRIN_TEST_ROM;
    return bytes.value_or("");
}

// Points XDG_DATA_HOME (the trash's home) somewhere for the life of the object.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::string& dir) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old, had_ = true;
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    ~ScopedDataHome() {
        if (had_)
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;

private:
    std::string old_;
    bool had_ = false;
};

// One run of the game. The trash lives in <user folder>/xdg so tests never touch the real one.
class Game {
public:
    explicit Game(std::vector<std::string> extra_roots = {})
        : h(std::move(extra_roots)), data_home(h.user_dir() + "/xdg") {}

    // Boots like the binary: a viewport root, the services, then the first scene.
    bool boot(const std::string& scene = "Wrapper") {
        auto root = std::make_unique<eng::Viewport>();
        root->set_size({384, 240});
        h.tree().set_root(std::move(root));
        eng::InputMap::get().add_action("ui_accept");
        kestrin::start_services(h.tree());
        global = kestrin::Global::get();
        return kestrin::start_first_scene(h.tree(), scene);
    }
    // The screen in the game viewport (or, for a scene started on its own, at the root).
    eng::Node* screen_node() {
        eng::Node* root = h.tree().get_root();
        eng::Node* vp = root->get_node_or_null(eng::NodePath(GAME_VIEWPORT));
        for (eng::Node* c : (vp ? vp : root)->get_children()) {
            const std::string& n = c->get_name();
            if (n != "Global" && n != "Wrapper" && n != "SaveManager" && n != "Settings" &&
                n != "DiscordManager" && n != "GameBananaManager" && n != "AudioManager" &&
                n != "OnScreenControls" && n != "SpeedrunHandler")
                return c;
        }
        return nullptr;
    }
    std::string screen() {
        eng::Node* n = screen_node();
        return n ? n->get_name() : "";
    }
    // Steps until the screen is the named one; false after max_frames.
    bool step_until_screen(const std::string& name, int max_frames) {
        for (int i = 0; i < max_frames; ++i) {
            if (screen() == name && !global->transitioning_scene) return true;
            h.step(1);
        }
        return screen() == name;
    }
    template <class F>
    bool step_until(F done, int max_frames) {
        for (int i = 0; i < max_frames && !done(); ++i) h.step(1);
        return done();
    }
    bool visible(eng::Node* screen, const std::string& part) {
        auto* c = dynamic_cast<eng::CanvasItem*>(screen ? screen->find_child(part, true, false) : nullptr);
        return c && c->is_visible();
    }
    // Texts shown in the message column of Global.
    bool message_shown(const std::string& part) {
        eng::Node* column = global ? global->find_child("MessageColumn", true, false) : nullptr;
        for (eng::Node* c : column ? column->get_children() : std::vector<eng::Node*>{})
            if (c->get("visible").as_bool() && c->get("text").as_string().find(part) != std::string::npos)
                return true;
        return false;
    }

    eng::testing::Harness h;
    ScopedDataHome data_home;
    kestrin::Global* global = nullptr;
};

}  // namespace rom_test
