// The SDL device backend on SDL's dummy driver: the device pulls the mix on its own thread and
// `finished` still reaches the player on the main thread, at the end of a frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/audio_backend_sdl.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_wav.h"
#include "engine/core/scene_tree.h"

namespace eng {
namespace {

TEST(SdlAudioBackend, DevicePullsTheMixAndFinishedArrivesOnTheMainThread) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioServer::get().reset();
    SceneTree tree;
    SdlAudioBackend backend;
    std::string error;
    ASSERT_TRUE(backend.open(error)) << error;
    backend.attach(tree);
    PcmData pcm;
    pcm.samples.assign(2400, 1000);  // 50 ms
    auto* p = new AudioStreamPlayer();
    tree.get_root()->add_child(p);
    p->set_stream(AudioStreamWAV::from_pcm(std::move(pcm)));
    const auto main_thread = std::this_thread::get_id();
    bool finished_on_main = false;
    int finished = 0;
    p->finished.connect([&] {
        ++finished;
        finished_on_main = std::this_thread::get_id() == main_thread;
    });
    p->play();
    // Frames until the device has played it (bounded: the dummy device runs in real time).
    for (int i = 0; i < 400 && finished == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        tree.process_step(1.0 / 60);
    }
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(finished_on_main);
    EXPECT_FALSE(p->is_playing());
    backend.detach();
    backend.close();
    EXPECT_FALSE(backend.is_open());
    AudioServer::get().reset();
}

}  // namespace
}  // namespace eng
