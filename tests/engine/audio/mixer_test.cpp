// The mixer, rendered offline: bus gains and mute, the muffle effect, WAV loop points,
// resampling for pitch, and the two-clip music stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_backend_headless.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_interactive.h"
#include "engine/audio/audio_stream_wav.h"
#include "wav_builder.h"

namespace eng {
namespace {

// Builds short sounds in memory from formulas, plays them as voices on the shared AudioServer,
// renders an exact number of output frames and measures the samples. Expected values therefore
// come from arithmetic on frame counts rather than from recorded output. Rendered buffers
// interleave left and right, so frame i has its left sample at index 2 * i. Consecutive renders
// continue the same voices, which means a sound must be long enough for all the renders a test
// makes. The server is one shared object, so tests begin from a reset and leave none of their
// buses or voices behind.
Ref<AudioStreamWAV> wav(const test::WavSpec& spec) {
    std::string error;
    auto s = AudioStreamWAV::load_from_memory(test::make_wav(spec), "test.wav", error);
    EXPECT_TRUE(s) << error;
    return s;
}

// The peak is 0.8 of full scale, which leaves headroom so that a level check is not distorted by
// clipping. A rate other than 48000 makes the mixer resample.
Ref<AudioStreamWAV> sine_wav(double hz, double seconds, int rate = 48000) {
    test::WavSpec w;
    w.rate = rate;
    w.frames = int64_t(seconds * rate);
    w.sample = test::sine(hz, 0.8, rate);
    return wav(w);
}

// Starts the playback at its beginning before handing it to the server, at full volume and with no
// finished handler. The playback itself is not returned; a test that needs it later goes through
// with_playback or builds its own.
AudioServer::VoiceId start(const Ref<AudioStream>& s, int bus, double pitch = 1.0) {
    std::shared_ptr<AudioStreamPlayback> pb = s->instantiate_playback();
    pb->start(0.0);
    return AudioServer::get().play(pb, bus, 1.0f, 1.0f, pitch, nullptr);
}

// Peak of the left channel over frames [from, to).
float peak(const std::vector<float>& out, size_t from, size_t to) {
    float p = 0;
    for (size_t i = from; i < to; ++i) p = std::max(p, std::fabs(out[2 * i]));
    return p;
}

// Bus volumes, mutes, effect switches and voices live in the singleton, so without both resets a
// muted bus from one test could silence the next.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override { AudioServer::get().reset(); }
    void TearDown() override { AudioServer::get().reset(); }
};

// The five renders use 24000 of the tone's 48000 frames, so the SFX tone cannot have run out when
// the mute is checked and silence there is due to the mute.
TEST_F(MixerTest, BusGainsScaleAndMuteSilences) {
    auto& server = AudioServer::get();
    EXPECT_EQ(server.get_bus_index("Music"), 1);
    EXPECT_EQ(server.get_bus_index("SFX"), 2);
    EXPECT_EQ(server.get_bus_index("Nope"), -1);
    auto tone = sine_wav(440, 1.0);
    start(tone, AudioServer::BUS_SFX);
    float full = peak(HeadlessAudioBackend::render(4800), 0, 4800);
    EXPECT_NEAR(full, 0.8f, 0.01f);

    server.set_bus_volume_linear(AudioServer::BUS_SFX, 0.5f);
    EXPECT_NEAR(peak(HeadlessAudioBackend::render(4800), 0, 4800), full * 0.5f, 0.005f);
    // The master gain multiplies on top of the bus gain.
    server.set_bus_volume_linear(AudioServer::BUS_MASTER, 0.5f);
    EXPECT_NEAR(peak(HeadlessAudioBackend::render(4800), 0, 4800), full * 0.25f, 0.005f);
    server.set_bus_mute(AudioServer::BUS_SFX, true);
    EXPECT_EQ(peak(HeadlessAudioBackend::render(4800), 0, 4800), 0.0f);
    // Another bus is not touched by the mute.
    start(tone, AudioServer::BUS_MUSIC);
    // The master gain is still 0.5, so the expected peak is about 0.4 rather than 0.8.
    EXPECT_GT(peak(HeadlessAudioBackend::render(4800), 0, 4800), 0.3f);
}

TEST_F(MixerTest, MuffleLowersHighToneAndKeepsLowOne) {
    auto& server = AudioServer::get();
    ASSERT_EQ(server.get_bus_effect_count(AudioServer::BUS_MUSIC), 1);
    struct Case {
        double hz;
        float min_ratio, max_ratio;
    };
    // The limits are ratios of wet to dry, because the 8000 Hz tone never reads its true peak: six
    // samples a period miss the crest.
    for (Case c : {Case{8000, 0.0f, 0.05f}, Case{100, 0.95f, 1.05f}}) {
        SCOPED_TRACE(c.hz);
        // The previous tone has used only half of its second, so without this reset it would sound
        // along with the next one and spoil the dry level.
        server.reset();
        start(sine_wav(c.hz, 1.0), AudioServer::BUS_MUSIC);
        float dry = peak(HeadlessAudioBackend::render(9600), 4800, 9600);
        server.set_bus_effect_enabled(AudioServer::BUS_MUSIC, 0, true);
        EXPECT_TRUE(server.is_bus_effect_enabled(AudioServer::BUS_MUSIC, 0));
        // Skip the filter's settling, then measure.
        float wet = peak(HeadlessAudioBackend::render(9600), 4800, 9600);
        EXPECT_GE(wet / dry, c.min_ratio);
        EXPECT_LE(wet / dry, c.max_ratio);
        server.set_bus_effect_enabled(AudioServer::BUS_MUSIC, 0, false);
        // Measured from frame 0, unlike the wet peak: switching the effect off has to restore the
        // level with no settling time.
        EXPECT_NEAR(peak(HeadlessAudioBackend::render(4800), 0, 4800), dry, 0.01f);
    }
    // The muffle sits on the music bus only: effects on "SFX" stay bright.
    server.reset();
    server.set_bus_effect_enabled(AudioServer::BUS_MUSIC, 0, true);
    start(sine_wav(8000, 1.0), AudioServer::BUS_SFX);
    EXPECT_GT(peak(HeadlessAudioBackend::render(4800), 2400, 4800), 0.65f);  // 6 samples a period: peaks read 0.69
}

TEST_F(MixerTest, WavLoopPointsReplayTheLoopSection) {
    // Each frame holds its own index, so the output tells which source frame played.
    test::WavSpec w;
    w.frames = 3000;
    // The largest value is 2999 / 4000, below full scale. One 16-bit step is worth about 0.12 of a
    // frame, so rounding in frame_of recovers the exact index.
    w.sample = [](int64_t f, int) { return double(f) / 4000.0; };
    w.loop_start = 1000;
    w.loop_last = 1999;
    auto s = wav(w);
    ASSERT_EQ(s->loop_mode, AudioStreamWAV::LOOP_FORWARD);
    EXPECT_EQ(s->loop_begin, 1000);
    // loop_last names the final frame played, while loop_end is one past it, so 1999 becomes 2000.
    EXPECT_EQ(s->loop_end, 2000);
    auto voice = start(s, AudioServer::BUS_SFX);
    auto out = HeadlessAudioBackend::render(5000);
    auto frame_of = [&](size_t i) { return std::lround(out[2 * i] * 4000.0); };
    EXPECT_EQ(frame_of(999), 999);
    EXPECT_EQ(frame_of(1999), 1999);
    EXPECT_EQ(frame_of(2000), 1000);  // back to the loop start, never into frames 2000..2999
    // Frame 3500 is 1500 frames past the first wrap; modulo the 1000-frame loop that is 500, added
    // to the loop start of 1000.
    EXPECT_EQ(frame_of(3500), 1500);
    EXPECT_EQ(frame_of(4999), 1999);
    EXPECT_TRUE(AudioServer::get().is_voice_active(voice));
    int loops = 0;
    AudioServer::get().with_playback(voice, [&](AudioStreamPlayback& pb) { loops = pb.get_loop_count(); });
    // The wraps come at output frames 2000, 3000, 4000 and 5000. The last one counts as soon as
    // the loop end is reached, although no frame after it has been rendered.
    EXPECT_EQ(loops, 4);
}

TEST_F(MixerTest, PitchAndSourceRateSetTheLength) {
    struct Case {
        int rate;
        double pitch;
        int expected_frames;  // output frames until the end of 0.5 s of sound
    };
    // Each output frame advances the source by rate / 48000 * pitch. At 24000 Hz and pitch 1 that
    // is half a frame, so 12000 source frames last 24000 output frames.
    for (Case c : {Case{48000, 1.0, 24000}, Case{48000, 2.0, 12000}, Case{48000, 0.5, 48000},
                   Case{24000, 1.0, 24000}, Case{24000, 2.0, 12000}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz at pitch " << c.pitch);
        AudioServer::get().reset();
        auto voice = start(sine_wav(200, 0.5, c.rate), AudioServer::BUS_SFX, c.pitch);
        // Stopping one frame short and then rendering a single frame pins the end exactly: a voice
        // that ends a frame early or late fails.
        HeadlessAudioBackend::render(c.expected_frames - 1);
        EXPECT_TRUE(AudioServer::get().is_voice_active(voice));
        HeadlessAudioBackend::render(1);
        EXPECT_FALSE(AudioServer::get().is_voice_active(voice));
    }
}

TEST_F(MixerTest, PitchDoublesTheFrequency) {
    // 100 Hz played at pitch 2 crosses zero upwards 200 times a second.
    start(sine_wav(100, 1.0), AudioServer::BUS_SFX, 2.0);
    auto out = HeadlessAudioBackend::render(24000);
    int crossings = 0;
    for (size_t i = 1; i < 24000; ++i)
        if (out[2 * (i - 1)] < 0 && out[2 * i] >= 0) ++crossings;
    // 24000 frames are half a second, hence 100 crossings and not 200. The tolerance covers one
    // lying on the edge of the buffer.
    EXPECT_NEAR(crossings, 100, 1);
}

TEST_F(MixerTest, TwoClipStreamSwitchKeepsThePosition) {
    // Clip 0 rises and clip 1 falls with the frame index, so a sample tells clip and position.
    auto ramp = [](double sign) {
        test::WavSpec w;
        w.frames = 48000;
        // The tolerance of 3 frames used below follows from this scale: one 16-bit step is worth
        // about 1.8 frames.
        w.sample = [sign](int64_t f, int) { return sign * double(f) / 60000.0; };
        return w;
    };
    auto music = std::make_shared<AudioStreamInteractive>();
    music->set_clip_stream(0, wav(ramp(1.0)));
    music->set_clip_stream(1, wav(ramp(-1.0)));
    std::shared_ptr<AudioStreamPlayback> pb = music->instantiate_playback();
    auto* inter = dynamic_cast<AudioStreamPlaybackInteractive*>(pb.get());
    ASSERT_NE(inter, nullptr);
    pb->start(0.0);
    AudioServer::get().play(pb, AudioServer::BUS_MUSIC, 1.0f, 1.0f, 1.0, nullptr);
    auto a = HeadlessAudioBackend::render(12000);
    EXPECT_NEAR(a[2 * 11999] * 60000.0, 11999, 3.0);
    inter->switch_to_clip(1);
    EXPECT_EQ(inter->get_current_clip_index(), 1);
    auto b = HeadlessAudioBackend::render(100);
    EXPECT_NEAR(b[0] * 60000.0, -12000, 3.0);  // clip 1 at the frame clip 0 had reached
    EXPECT_NEAR(pb->get_playback_position(), 12100.0 / 48000.0, 1e-6);
    inter->switch_to_clip(0);
    auto c = HeadlessAudioBackend::render(1);
    // Clip 0 was left at frame 12000 but resumes at 12100, since both clips share one position
    // that moved on while clip 1 played.
    EXPECT_NEAR(c[0] * 60000.0, 12100, 3.0);
    // Switching to a clip that has no stream is ignored.
    auto single = std::make_shared<AudioStreamInteractive>();
    single->set_clip_stream(0, wav(ramp(1.0)));
    auto pb2 = single->instantiate_playback();
    auto* inter2 = dynamic_cast<AudioStreamPlaybackInteractive*>(pb2.get());
    inter2->switch_to_clip(1);
    EXPECT_EQ(inter2->get_current_clip_index(), 0);
}

TEST_F(MixerTest, CopiedTemplateKeepsItsClips) {
    test::WavSpec w;
    w.frames = 4800;
    w.sample = [](int64_t f, int) { return double(f) / 6000.0; };
    auto templ = std::make_shared<AudioStreamInteractive>();
    templ->set_clip_stream(0, wav(w));
    templ->initial_clip = 0;
    auto track = std::dynamic_pointer_cast<AudioStreamInteractive>(templ->duplicate());
    ASSERT_TRUE(track);
    // Duplicating the interactive stream shares the clip objects themselves, so changing a clip
    // through the copy would also change the template's.
    EXPECT_EQ(track->get_clip_stream(0), templ->get_clip_stream(0));
    // Giving the copy its own clip leaves the template as it was.
    auto hurry = std::dynamic_pointer_cast<AudioStreamWAV>(std::static_pointer_cast<AudioStreamWAV>(templ->get_clip_stream(0))->duplicate());
    ASSERT_TRUE(hurry);
    // A duplicated WAV is a separate object over the same samples, so its settings can differ
    // without a second copy of the sound.
    EXPECT_EQ(hurry->get_pcm(), static_cast<AudioStreamWAV*>(templ->get_clip_stream(0).get())->get_pcm());
    track->set_clip_stream(1, hurry);
    EXPECT_EQ(templ->get_clip_stream(1), nullptr);
    EXPECT_DOUBLE_EQ(track->get_length(), 0.1);
}

// A shared position can lie beyond the end of the new clip. It wraps by the clip's length instead
// of ending the playback.
TEST_F(MixerTest, TwoClipSwitchWrapsIntoAShorterClip) {
    test::WavSpec long_clip, short_clip;
    long_clip.frames = 48000;
    long_clip.sample = [](int64_t f, int) { return double(f) / 60000.0; };
    short_clip.frames = 4800;
    short_clip.sample = [](int64_t f, int) { return -double(f) / 60000.0; };
    auto music = std::make_shared<AudioStreamInteractive>();
    music->set_clip_stream(0, wav(long_clip));
    music->set_clip_stream(1, wav(short_clip));
    std::shared_ptr<AudioStreamPlayback> pb = music->instantiate_playback();
    pb->start(0.0);
    AudioServer::get().play(pb, AudioServer::BUS_MUSIC, 1.0f, 1.0f, 1.0, nullptr);
    HeadlessAudioBackend::render(6000);
    static_cast<AudioStreamPlaybackInteractive*>(pb.get())->switch_to_clip(1);
    auto out = HeadlessAudioBackend::render(1);
    EXPECT_NEAR(out[0] * 60000.0, -1200, 3.0);  // 6000 modulo 4800
}

TEST_F(MixerTest, FinishedHandlersRunOnDispatchOnly) {
    auto& server = AudioServer::get();
    int finished = 0;
    // The stream handle is a temporary, so the test holds nothing but the playback from here on.
    std::shared_ptr<AudioStreamPlayback> pb = sine_wav(200, 0.01)->instantiate_playback();
    pb->start(0.0);
    auto id = server.play(pb, AudioServer::BUS_SFX, 1, 1, 1.0, [&] { ++finished; });
    std::vector<float> out(2 * 1000);
    // Calling mix directly keeps mixing and dispatching apart. The 1000 frames outlast the
    // 480-frame sound, so the voice has ended, yet its handler has to wait for dispatch_finished.
    server.mix(out.data(), 1000);
    EXPECT_FALSE(server.is_voice_active(id));
    EXPECT_EQ(finished, 0);
    server.dispatch_finished();
    EXPECT_EQ(finished, 1);
    // A stopped voice never reports finished.
    auto id2 = start(sine_wav(200, 0.01), AudioServer::BUS_SFX);
    server.stop(id2);
    HeadlessAudioBackend::render(1000);
    EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace eng
