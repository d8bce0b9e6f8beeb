// The whole of a level scene in one picture (the --map option): what a level's author reads to
// see the place as a player will, not one screen at a time.
#pragma once

#include <string>

namespace eng {
class SceneTree;
class Viewport;
}  // namespace eng

namespace kestrin {

// Draws the tree's current scene whole (its tiles and the entities of its root, from the
// level's top to its lowest tile) through root, without the cameras and without the layers
// that are not the level's own (the heads-up display), and writes it as PNG.
bool write_level_map(eng::SceneTree& tree, eng::Viewport& root, const std::string& file, std::string& error);

}  // namespace kestrin
