// A headless game for tests: a scene tree with the packaged roots of the build, a temporary user
// folder that is removed afterwards, frame stepping, and a record of every message logged.
// Input follows the tree's frames, sounds advance on its ticks and the millisecond clock on its
// frames, as in a headless run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend_headless.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"

namespace eng::testing {

class Harness {
public:
    // extra_roots come before the build's roots (a test's own fixture scenes).
    explicit Harness(std::vector<std::string> extra_roots = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    SceneTree& tree() { return *tree_; }
    const std::string& user_dir() const { return user_dir_; }
    // Instances a packaged scene under the root and makes it the current scene; null on error
    // (the error is in messages()).
    Node* load_scene(const std::string& path);
    // Runs headless frames: each is one tick and one frame of 1/60 s.
    void step(int frames = 1);
    // Every message logged since the harness was made, as "ERROR: ...", "WARNING: ..." or text.
    const std::vector<std::string>& messages() const { return messages_; }
    bool logged(const std::string& part) const;
    void clear_messages() { messages_.clear(); }

private:
    std::string user_dir_;
    std::vector<std::string> messages_;
    LogSink old_sink_;
    std::unique_ptr<SceneTree> tree_;
    HeadlessAudioBackend audio_;
};

// A text dump of a subtree: every node's path, class and registered stored properties, in tree
// order. Two runs that end in the same state give the same text.
std::string dump_state(const Node* root);

}  // namespace eng::testing
