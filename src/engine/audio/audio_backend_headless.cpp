#include "engine/audio/audio_backend_headless.h"

#include "engine/audio/audio_server.h"
#include "engine/core/scene_tree.h"

namespace eng {

HeadlessAudioBackend::~HeadlessAudioBackend() { detach(); }

void HeadlessAudioBackend::attach(SceneTree& tree) {
    detach();
    tree_ = ObjectRef<SceneTree>(&tree);
    hook_ = tree.add_physics_hook([](double) { advance_tick(); });
}

void HeadlessAudioBackend::detach() {
    // The tree may be gone already when it was destroyed first; only a live one is told.
    if (auto* t = tree_.get(); t && hook_) t->remove_hook(hook_);
    tree_.reset();
    hook_ = 0;
}

void HeadlessAudioBackend::advance_tick() { render(AudioServer::FRAMES_PER_TICK); }

std::vector<float> HeadlessAudioBackend::render(int frames) {
    auto& server = AudioServer::get();
    server.run_update_hook();
    std::vector<float> out(size_t(frames > 0 ? frames : 0) * 2);
    if (frames > 0) server.mix(out.data(), frames);
    server.dispatch_finished();
    return out;
}

}  // namespace eng
