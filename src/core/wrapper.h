// Wrapper: the root scene. A centring container that fills the window holds a viewport
// container, which holds the game viewport: the picture every screen runs in. At any time the
// game viewport holds Global and the current screen.
#pragma once

#include <string>

#include "engine/core/node.h"
#include "engine/core/task.h"

namespace eng {
class SceneTree;
}

namespace kestrin {

class Wrapper : public eng::Node {
    ENG_CLASS(Wrapper, eng::Node)
public:
    static void bind(eng::ClassBuilder<Wrapper>& b);
    // Fixed paths from the tree's root, read by Global and the window applier.
    static constexpr const char* CENTER_CONTAINER_PATH = "Wrapper/CenterContainer";
    static constexpr const char* VIEWPORT_CONTAINER_PATH = "Wrapper/CenterContainer/SubViewportContainer";
    static constexpr const char* GAME_VIEWPORT_PATH = "Wrapper/CenterContainer/SubViewportContainer/GameViewport";
    static constexpr const char* FIRST_SCREEN = "Scenes/Levels/Disclaimer";

    // Frees every child of the game viewport but Global, one after the other, then instances
    // the scene at path as its last child. Completes when the new scene is ready.
    eng::Task change_scene_to(std::string path);
    // Starts a scene swap in whatever frame the tree has: through the root scene when it is
    // there, else by replacing the tree's current scene (a scene started on its own).
    static void change_scene(eng::SceneTree& tree, const std::string& path);

    void _ready() override;

private:
    eng::Task load_first_screen();
};

}  // namespace kestrin
