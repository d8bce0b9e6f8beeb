// The headless audio backend: no device, but every stream advances on the game clock, one
// physics tick (800 frames at 48 kHz) per tick, so a sound ends - and its player emits
// `finished` - on the same tick a device would have played its last frame.
//
// Use: HeadlessAudioBackend audio; audio.attach(tree);  (detaches itself when destroyed)
// Tests that do not run a tree call advance_tick() or render() directly.
#pragma once

#include "engine/core/scene_tree.h"

#include <vector>

namespace eng {

class HeadlessAudioBackend {
public:
    HeadlessAudioBackend() = default;
    ~HeadlessAudioBackend();
    HeadlessAudioBackend(const HeadlessAudioBackend&) = delete;
    HeadlessAudioBackend& operator=(const HeadlessAudioBackend&) = delete;

    // Advances the mix by one tick at the end of every physics tick of the tree.
    void attach(SceneTree& tree);
    void detach();

    // One tick of sound: players update, 800 frames are mixed and dropped, `finished` handlers run.
    static void advance_tick();
    // Offline render: players update, then `frames` stereo frames are mixed and returned
    // (interleaved left, right) and `finished` handlers run.
    static std::vector<float> render(int frames);

private:
    ObjectRef<SceneTree> tree_;  // reads null once the tree is gone
    int hook_ = 0;
};

}  // namespace eng
