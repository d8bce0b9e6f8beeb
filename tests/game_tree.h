// The start of most game tests: the harness's tree gets a viewport root of the game's size and
// the packaged input map with no action held. Services come after, once a fixture has set up
// what they read at start.
#pragma once

#include <memory>
#include <string>

#include "core/startup.h"
#include "engine/input/input.h"
#include "engine/render/viewport.h"
#include "engine/testing/harness.h"

namespace kestrin {

// Empty on success, else what was wrong with the input map.
inline std::string set_up_game_tree(eng::testing::Harness& h, eng::Vector2i size = {256, 240}) {
    auto root = std::make_unique<eng::Viewport>();
    root->set_size(size);
    h.tree().set_root(std::move(root));
    std::string err = load_input_map();
    eng::Input::get().reset();
    return err;
}

}  // namespace kestrin
