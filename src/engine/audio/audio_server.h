// AudioServer: the mixer every backend pulls sound from. 48 kHz stereo float; buses
// 0 "Master", 1 "Music" and 2 "SFX" (each with a linear gain and a mute; "Music" and "SFX" feed
// "Master"), and one effect slot on "Music": a low-pass "muffle" switched on and off at run
// time. Players start voices (one playing stream each) on a bus.
//
// Threads: a device backend calls mix() from its audio thread; everything else is for the main
// thread. A voice that ends is reported by dispatch_finished(), which the backends call on the
// main thread, so `finished` handlers run with the game, never on the audio thread.
//
// Listener: positional players pan and attenuate relative to the listener, which the current
// camera sets every frame with set_listener(); with no listener set they play centred at full
// loudness.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/core/math.h"

namespace eng {

class AudioServer {
public:
    static constexpr int MIX_RATE = 48000;
    // Frames of one physics tick at 60 ticks per second.
    static constexpr int FRAMES_PER_TICK = MIX_RATE / 60;
    static constexpr int BUS_MASTER = 0, BUS_MUSIC = 1, BUS_SFX = 2, BUS_COUNT = 3;
    static constexpr double DEFAULT_MUFFLE_CUTOFF_HZ = 800.0;
    using VoiceId = uint64_t;

    static AudioServer& get();

    // Buses.
    int get_bus_count() const { return BUS_COUNT; }
    // Index of a bus by name ("Master", "Music", "SFX"), or -1.
    int get_bus_index(std::string_view name) const;
    std::string get_bus_name(int bus) const;
    void set_bus_volume_linear(int bus, float gain);
    float get_bus_volume_linear(int bus) const;
    // Gain in decibels (0 dB is unity), converted to and from the linear gain.
    void set_bus_volume_db(int bus, float db);
    float get_bus_volume_db(int bus) const;
    void set_bus_mute(int bus, bool mute);
    bool is_bus_mute(int bus) const;
    // Effects: bus "Music" has one (index 0, the muffle); other buses have none.
    int get_bus_effect_count(int bus) const { return bus == BUS_MUSIC ? 1 : 0; }
    void set_bus_effect_enabled(int bus, int effect, bool enabled);
    bool is_bus_effect_enabled(int bus, int effect) const;
    // Cut-off frequency of the muffle low-pass.
    void set_muffle_cutoff_hz(double hz);
    double get_muffle_cutoff_hz() const;

    // Voices. play() takes a started playback; `on_finished` runs (from dispatch_finished) when
    // it ends by itself, not when stopped.
    // The playback is shared so that its owner may keep a handle for thread-safe requests
    // (such as a clip switch) after the mixer dropped it.
    VoiceId play(std::shared_ptr<AudioStreamPlayback> playback, int bus, float gain_left, float gain_right,
                 double pitch, std::function<void()> on_finished);
    void stop(VoiceId voice);
    // A paused voice holds its position and renders nothing.
    void set_voice_paused(VoiceId voice, bool paused);
    void set_voice_gains(VoiceId voice, float gain_left, float gain_right);
    void set_voice_pitch(VoiceId voice, double pitch);
    void set_voice_bus(VoiceId voice, int bus);
    // Whether the voice exists (playing or paused, not ended or stopped).
    bool is_voice_active(VoiceId voice) const;
    double get_voice_position(VoiceId voice) const;
    // Moves a voice's playback to a time in seconds.
    void seek_voice(VoiceId voice, double seconds);
    // Calls fn with the voice's playback under the mixer lock (nothing when the voice is gone).
    void with_playback(VoiceId voice, const std::function<void(AudioStreamPlayback&)>& fn);
    size_t get_voice_count() const;

    // Renders `frames` stereo frames (interleaved) of everything playing; advances every voice.
    void mix(float* out, int frames);
    // Runs the `on_finished` handlers of voices that ended since the last call (main thread).
    void dispatch_finished();

    // Listener of positional sound.
    void set_listener(const Vector2& position, double half_width);
    void clear_listener();
    bool has_listener() const;
    Vector2 get_listener_position() const;
    // Half the visible width: a sound that far to one side plays on one speaker only.
    double get_listener_half_width() const;

    // Hooks run on the main thread by the backends before they advance the mix, so that the
    // players can follow the tree's pause and their positions.
    using UpdateHook = std::function<void()>;
    void set_update_hook(UpdateHook hook);
    void run_update_hook();

    // Stops every voice and restores the buses, effect and listener to their start state.
    void reset();

private:
    AudioServer();
    struct Bus {
        std::string name;
        float gain = 1.0f;
        bool mute = false;
    };
    struct Voice {
        VoiceId id = 0;
        std::shared_ptr<AudioStreamPlayback> playback;
        int bus = BUS_MASTER;
        float gain_l = 1.0f, gain_r = 1.0f;
        double pitch = 1.0;
        bool paused = false;
        std::function<void()> on_finished;
    };
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1[2] = {0, 0}, z2[2] = {0, 0};
        void design_lowpass(double cutoff, double rate);
        void reset() { z1[0] = z1[1] = z2[0] = z2[1] = 0; }
        void process(float* stereo, int frames);
    };
    mutable std::mutex mutex_;
    std::array<Bus, BUS_COUNT> buses_;
    bool muffle_on_ = false;
    double muffle_cutoff_ = DEFAULT_MUFFLE_CUTOFF_HZ;
    Biquad muffle_;
    std::vector<Voice> voices_;
    VoiceId next_voice_ = 1;
    std::vector<std::function<void()>> finished_;
    std::vector<float> bus_buf_[BUS_COUNT];
    std::vector<float> voice_buf_;
    bool listener_set_ = false;
    Vector2 listener_pos_;
    double listener_half_width_ = 128.0;
    UpdateHook update_hook_;

    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    void mix_block(float* out, int frames);
};

// Decibels to linear gain and back (-80 dB and below count as silence).
float db_to_linear(float db);
float linear_to_db(float gain);

}  // namespace eng
