// Player nodes on the headless clock: `finished` on the tick a device would give, pause by
// process mode and by stream_paused, and panning by the listener.
#include <gtest/gtest.h>

#include "engine/audio/audio_backend_headless.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_wav.h"
#include "engine/core/scene_tree.h"
#include "wav_builder.h"

namespace eng {
namespace {

Ref<AudioStreamWAV> tone(double seconds, int rate = 48000) {
    test::WavSpec w;
    w.rate = rate;
    w.frames = int64_t(seconds * rate);
    w.sample = test::sine(300, 0.5, rate);
    std::string error;
    auto s = AudioStreamWAV::load_from_memory(test::make_wav(w), "tone.wav", error);
    EXPECT_TRUE(s) << error;
    return s;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioServer::get().reset();
        tree = std::make_unique<SceneTree>();
        audio.attach(*tree);
    }
    void TearDown() override {
        audio.detach();
        tree.reset();
        AudioServer::get().reset();
    }
    template <class T>
    T* add(T* node) {
        tree->get_root()->add_child(node);
        return node;
    }
    std::unique_ptr<SceneTree> tree;
    HeadlessAudioBackend audio;
};

TEST_F(PlayerTest, HalfSecondFinishesOnTickThirty) {
    // At 48 kHz and at 44.1 kHz: the end falls on the last frame of tick 30 either way.
    for (int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        auto* p = add(new AudioStreamPlayer());
        p->set_stream(tone(0.5, rate));
        std::vector<uint64_t> finished_at;
        p->finished.connect([&] { finished_at.push_back(tree->get_physics_frames()); });
        uint64_t start = tree->get_physics_frames();
        p->play();
        EXPECT_TRUE(p->is_playing());
        for (int i = 0; i < 40; ++i) tree->physics_step();
        ASSERT_EQ(finished_at.size(), 1u);
        EXPECT_EQ(finished_at[0] - start, 30u);
        EXPECT_FALSE(p->is_playing());
        p->free();
    }
}

TEST_F(PlayerTest, PitchScaleAndPlayFromPosition) {
    auto* p = add(new AudioStreamPlayer());
    p->set_stream(tone(0.5));
    uint64_t at = 0;
    p->finished.connect([&] { at = tree->get_physics_frames(); });
    p->set_pitch_scale(2.0);
    p->play();
    for (int i = 0; i < 20; ++i) tree->physics_step();
    EXPECT_EQ(at, 15u);
    p->set_pitch_scale(1.0);
    p->play(0.25);  // 0.25 s left: 15 ticks
    uint64_t from = tree->get_physics_frames();
    for (int i = 0; i < 20; ++i) tree->physics_step();
    EXPECT_EQ(at - from, 15u);
    // stop() and a restart do not report finished for the stopped play.
    int count = 0;
    p->finished.connect([&] { ++count; });
    p->play();
    tree->physics_step();
    p->play();  // restarts: the first play is gone without a finished
    for (int i = 0; i < 29; ++i) tree->physics_step();
    EXPECT_EQ(count, 0);
    tree->physics_step();
    EXPECT_EQ(count, 1);
}

TEST_F(PlayerTest, PausedTreeHoldsPausablePlayersOnly) {
    auto* pausable = add(new AudioStreamPlayer());
    auto* always = add(new AudioStreamPlayer());
    always->set_process_mode(ProcessMode::ALWAYS);
    pausable->set_stream(tone(2.0));
    always->set_stream(tone(2.0));
    pausable->play();
    always->play();
    for (int i = 0; i < 6; ++i) tree->physics_step();
    EXPECT_NEAR(pausable->get_playback_position(), 0.1, 1e-9);
    tree->set_pause(true);
    for (int i = 0; i < 12; ++i) tree->physics_step();
    EXPECT_NEAR(pausable->get_playback_position(), 0.1, 1e-9);  // held in place
    EXPECT_TRUE(pausable->is_playing());
    EXPECT_NEAR(always->get_playback_position(), 0.3, 1e-9);
    tree->set_pause(false);
    for (int i = 0; i < 6; ++i) tree->physics_step();
    EXPECT_NEAR(pausable->get_playback_position(), 0.2, 1e-9);  // resumed where it stood
    // stream_paused holds a player whatever the tree does.
    always->set_stream_paused(true);
    for (int i = 0; i < 6; ++i) tree->physics_step();
    EXPECT_NEAR(always->get_playback_position(), 0.4, 1e-9);
    always->set_stream_paused(false);
    tree->physics_step();
    EXPECT_GT(always->get_playback_position(), 0.4);
}

TEST_F(PlayerTest, BusVolumeAndLeavingTheTree) {
    auto* p = add(new AudioStreamPlayer());
    p->set_stream(tone(1.0));
    p->set_bus("SFX");
    p->set_volume_db(-6.0206f);  // half
    p->play();
    auto out = HeadlessAudioBackend::render(4800);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.25f, 0.005f);
    AudioServer::get().set_bus_mute(AudioServer::BUS_SFX, true);
    out = HeadlessAudioBackend::render(480);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
    // Removing the player from the tree stops its sound.
    auto owned = tree->get_root()->remove_child(p);
    EXPECT_FALSE(p->is_playing());
    EXPECT_EQ(AudioServer::get().get_voice_count(), 0u);
}

TEST_F(PlayerTest, PositionalPlayerPansByTheListener) {
    auto* p = add(new AudioStreamPlayer2D());
    p->set_position(Vector2(100, 50));
    float l, r;
    p->get_pan_gains(l, r);  // no camera: centred, full loudness
    EXPECT_FLOAT_EQ(l, 1.0f);
    EXPECT_FLOAT_EQ(r, 1.0f);
    AudioServer::get().set_listener(Vector2(100, 50), 128);
    p->get_pan_gains(l, r);
    EXPECT_FLOAT_EQ(l, 1.0f);
    EXPECT_FLOAT_EQ(r, 1.0f);
    struct Case {
        Vector2 listener;
        float left, right;
    };
    p->max_distance = 99999;
    for (Case c : {Case{{36, 50}, 0.5f, 1.0f}, Case{{164, 50}, 1.0f, 0.5f}, Case{{-100, 50}, 0.0f, 1.0f}}) {
        AudioServer::get().set_listener(c.listener, 128);
        p->get_pan_gains(l, r);
        EXPECT_NEAR(l, c.left, 0.005f);
        EXPECT_NEAR(r, c.right, 0.005f);
    }
    // Beyond the maximum distance it is silent; halfway with attenuation 2 a quarter loud.
    p->max_distance = 400;
    p->attenuation = 2.0;
    p->panning_strength = 0.0;
    AudioServer::get().set_listener(Vector2(100, 450), 128);
    p->get_pan_gains(l, r);
    EXPECT_EQ(l, 0.0f);
    AudioServer::get().set_listener(Vector2(100, 250), 128);
    p->get_pan_gains(l, r);
    EXPECT_NEAR(l, 0.25f, 1e-6);
    EXPECT_NEAR(r, 0.25f, 1e-6);
    // The gains reach the mix: a sound on the right of the listener plays on the right only.
    p->max_distance = 99999;
    p->attenuation = 1.0;
    p->panning_strength = 1.0;
    AudioServer::get().set_listener(Vector2(-28, 50), 128);
    p->set_stream(tone(1.0));
    p->play();
    auto out = HeadlessAudioBackend::render(4800);
    float left = 0, right = 0;
    for (size_t i = 0; i < 4800; ++i) {
        left = std::max(left, std::fabs(out[2 * i]));
        right = std::max(right, std::fabs(out[2 * i + 1]));
    }
    EXPECT_LT(left, 0.001f);
    EXPECT_GT(right, 0.45f);
}

TEST_F(PlayerTest, PlayersAreRegisteredWithTheirProperties) {
    auto* info = ClassDB::find("AudioStreamPlayer2D");
    ASSERT_NE(info, nullptr);
    for (const char* prop : {"stream", "volume_db", "pitch_scale", "bus", "max_distance", "attenuation"})
        EXPECT_NE(info->find_property(prop), nullptr) << prop;
    EXPECT_NE(info->find_signal("finished"), nullptr);
    auto* p = add(new AudioStreamPlayer());
    p->set("stream", Variant(std::static_pointer_cast<Resource>(tone(0.1))));
    p->call("play");
    EXPECT_TRUE(p->is_playing());
    // As a scene file sets them: before the node is in the tree, it starts when it enters.
    for (const char* prop : {"autoplay", "playing"}) {
        auto* q = new AudioStreamPlayer2D();
        q->set("stream", Variant(std::static_pointer_cast<Resource>(tone(0.1))));
        q->set(prop, true);
        EXPECT_FALSE(q->is_playing());
        add(q);
        EXPECT_TRUE(q->is_playing()) << prop;
    }
}

}  // namespace
}  // namespace eng
