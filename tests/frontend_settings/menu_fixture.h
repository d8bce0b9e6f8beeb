// The game's services in a headless 256 x 240 tree with the packaged input map, and helpers to
// press menu keys the way a player does (down one frame, up the next).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/global.h"
#include "core/settings.h"
#include "core/startup.h"
#include "engine/input/input.h"
#include "engine/io/translation.h"
#include "engine/render/camera2d.h"
#include "engine/render/viewport.h"
#include "engine/testing/harness.h"
#include "engine/ui/label.h"

namespace kestrin::test {

// Records what a signal carried.
class SignalProbe : public eng::Node {
    ENG_CLASS(SignalProbe, eng::Node)
public:
    static void bind(eng::ClassBuilder<SignalProbe>& b) {
        b.method("record", &SignalProbe::record);
        b.method("ping", &SignalProbe::ping);
        b.method("play", &SignalProbe::ping);
    }
    std::vector<eng::Variant> values;
    int pings = 0;
    void record(const eng::Variant& v) { values.push_back(v); }
    void ping() { ++pings; }
};

class MenuWorld : public ::testing::Test {
public:
    void SetUp() override {
        auto root = std::make_unique<eng::Viewport>();
        root->set_size({256, 240});
        h.tree().set_root(std::move(root));
        ASSERT_EQ(load_input_map(), "");
        // The menu texts of the packaged tables, as a player reads them.
        eng::translations().clear();
        eng::load_translations();
        eng::Input::get().reset();
        start_services(h.tree());
        global = Global::get();
        settings = Settings::get();
        // Global sounds play at a camera; with one, the sound names show up as they play.
        h.tree().get_root()->add_child(new eng::Camera2D());
        global->game_viewport = h.tree().get_root();
        h.step(2);
    }
    void TearDown() override { eng::Input::get().reset(); }

    void tap(const std::string& action) {
        eng::Input::get().action_press(action);
        h.step(1);
        eng::Input::get().action_release(action);
        h.step(1);
    }
    static std::string text_of(const eng::Node* row, const std::string& part) {
        auto* l = dynamic_cast<eng::Label*>(row->find_child(part, true, false));
        return l ? l->get_text() : "<no " + part + ">";
    }
    static bool shown(const eng::Node* row, const std::string& part) {
        auto* c = dynamic_cast<eng::CanvasItem*>(row->find_child(part, true, false));
        return c && c->is_visible();
    }

    eng::testing::Harness h;
    Global* global = nullptr;
    Settings* settings = nullptr;
};

}  // namespace kestrin::test
