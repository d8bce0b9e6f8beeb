// Start-up of the game in a tree: the process-wide services in their order, then the first
// scene (the root scene Wrapper, or a scene started on its own).
#pragma once

#include <string>

namespace eng {
class SceneTree;
}

namespace kestrin {

// Creates Global, AudioManager, SaveManager, SpeedrunHandler (when linked), OnScreenControls, Settings and the service hooks under the tree's root, in that
// order; each runs its start-up steps as it enters the tree.
void start_services(eng::SceneTree& tree);
// Loads the game's actions and their default bindings from the packaged InputMap.json;
// returns an error naming the file, or "" (also when there is no such file).
std::string load_input_map();
// Instances the first scene under the root and makes it current; false with an error logged
// when it cannot be loaded.
bool start_first_scene(eng::SceneTree& tree, const std::string& scene_path = "Wrapper");

}  // namespace kestrin
