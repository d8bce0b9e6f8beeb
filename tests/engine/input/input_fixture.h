// A scene tree with the Input singleton attached and an empty input map, for input tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"

namespace eng::test {

// Both singletons outlive a test, so they are cleared before and after it to keep bindings and
// held keys from leaking into the next. A fixture that overrides SetUp must call this one first,
// since it makes the tree.
class InputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        InputMap::get().clear();
        Input::get().reset();
        tree = std::make_unique<SceneTree>();
        Input::get().attach(*tree);
    }
    void TearDown() override {
        // Detached while the tree still exists; the tree is destroyed on the next line.
        Input::get().detach();
        tree.reset();
        InputMap::get().clear();
        Input::get().reset();
    }
    static Ref<InputEvent> key(Key k) {
        auto e = std::make_shared<InputEventKey>();
        e->keycode = k;
        return e;
    }
    static void send_key(Key k, bool pressed) {
        InputEventKey e;
        e.keycode = k;
        // Both codes are set, so a binding made by either one can match.
        e.physical_keycode = k;
        e.pressed = pressed;
        Input::get().parse_input_event(e);
    }
    std::unique_ptr<SceneTree> tree;
};

}  // namespace eng::test
