/*
 * Connects SDL's audio callback and the scene tree's frame loop to the single AudioServer. The
 * device half and the tree half are independent: open() and close() manage the device, attach()
 * and detach() the frame hook, and the destructor ends both. subsystem_ records whether open()
 * itself started SDL audio, so close() shuts down only what this object began.
 */
#include "engine/audio/audio_backend_sdl.h"

#include <SDL.h>

#include "engine/audio/audio_server.h"
#include "engine/core/scene_tree.h"

namespace eng {

namespace {
void sdl_callback(void*, Uint8* stream, int len) {
    // len counts bytes and one stereo float frame takes 8 of them, so a 1024-frame buffer arrives
    // as 8192 bytes.
    int frames = len / int(2 * sizeof(float));
    AudioServer::get().mix(reinterpret_cast<float*>(stream), frames);
}
}  // namespace

SdlAudioBackend::~SdlAudioBackend() {
    detach();
    close();
}

bool SdlAudioBackend::open(std::string& error, bool start) {
    close();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("audio: ") + SDL_GetError();
            return false;
        }
        subsystem_ = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = AudioServer::MIX_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = sdl_callback;
    // No changes allowed: SDL converts if the device differs, so the mix is always 48 kHz stereo.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        error = std::string("audio device: ") + SDL_GetError();
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return false;
    }
    device_ = dev;
    if (start) resume();
    return true;
}

void SdlAudioBackend::resume() {
    if (device_) SDL_PauseAudioDevice(device_, 0);
}

void SdlAudioBackend::close() {
    // The device goes before the subsystem: closing it waits for a running callback, so no mix is
    // pulled afterwards.
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
}

void SdlAudioBackend::attach(SceneTree& tree) {
    detach();
    tree_ = ObjectRef<SceneTree>(&tree);
    hook_ = tree.add_frame_hook([](double) {
        auto& server = AudioServer::get();
        server.run_update_hook();
        server.dispatch_finished();
    });
}

void SdlAudioBackend::detach() {
    // When the tree is already gone its reference reads null, and there is no hook left to remove.
    if (auto* t = tree_.get(); t && hook_) t->remove_hook(hook_);
    tree_.reset();
    hook_ = 0;
}

}  // namespace eng
