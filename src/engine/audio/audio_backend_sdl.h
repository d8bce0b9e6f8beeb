// The SDL2 audio device backend: opens the default output at 48 kHz stereo float and pulls
// the mix from AudioServer on SDL's audio thread. Once attached to a tree it runs the players'
// update and delivers `finished` once per frame on the main thread.
#pragma once

#include "engine/core/scene_tree.h"

#include <cstdint>
#include <string>

namespace eng {

class SdlAudioBackend {
public:
    SdlAudioBackend() = default;
    ~SdlAudioBackend();
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    // Opens the device and starts it, or leaves it paused until resume(); false with `error`
    // set when there is none (the game then runs silent, e.g. with the headless backend). It
    // may run on a thread of its own while the main thread goes on, as long as nothing else
    // starts or stops SDL subsystems meanwhile.
    bool open(std::string& error, bool start = true);
    // Starts pulling the mix (after open without starting).
    void resume();
    void close();
    bool is_open() const { return device_ != 0; }
    // Runs the players' update and the `finished` handlers at the end of every frame.
    void attach(SceneTree& tree);
    void detach();

private:
    uint32_t device_ = 0;
    bool subsystem_ = false;
    ObjectRef<SceneTree> tree_;  // reads null once the tree is gone
    int hook_ = 0;
};

}  // namespace eng
