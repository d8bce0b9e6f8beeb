// AudioStreamInteractive: music made of two clips, clip 0 (the normal track) and clip 1 (the
// hurry track), of which one plays at a time.
//
// The one rule of switching: a switch takes effect at once and keeps the playback time, i.e.
// the new clip goes on from the same position in seconds that the old clip had reached (taken
// modulo the new clip's length when that is shorter), so both clips should be written to the
// same bars. Playback starts on `initial_clip`; a clip that does not loop ends the music.
#pragma once

#include <atomic>

#include "engine/audio/audio_stream.h"

namespace eng {

class AudioStreamInteractive : public AudioStream {
    ENG_CLASS(AudioStreamInteractive, AudioStream)
public:
    static constexpr int CLIP_COUNT = 2;
    static void bind(ClassBuilder<AudioStreamInteractive>& b);

    // Sets clip 0 (normal) or 1 (hurry); other numbers are refused with an error.
    void set_clip_stream(int clip, Ref<AudioStream> stream);
    // The clip's stream, or null.
    Ref<AudioStream> get_clip_stream(int clip) const;
    int get_clip_count() const { return CLIP_COUNT; }
    int initial_clip = 0;

    std::unique_ptr<AudioStreamPlayback> instantiate_playback() const override;
    double get_length() const override;

private:
    Ref<AudioStream> clips_[CLIP_COUNT];
    Ref<AudioStream> get_clip0() const { return clips_[0]; }
    void set_clip0(Ref<AudioStream> s) { clips_[0] = std::move(s); }
    Ref<AudioStream> get_clip1() const { return clips_[1]; }
    void set_clip1(Ref<AudioStream> s) { clips_[1] = std::move(s); }
};

class AudioStreamPlaybackInteractive : public AudioStreamPlayback {
public:
    explicit AudioStreamPlaybackInteractive(const AudioStreamInteractive& stream);
    void start(double from_seconds) override;
    void stop() override;
    bool is_playing() const override { return playing_; }
    double get_playback_position() const override;
    void seek(double seconds) override;
    int mix(float* out, int frames, double pitch) override;
    int get_loop_count() const override;

    // Asks for a switch to the clip; safe from any thread (the mixer applies it before the
    // next frame it renders). Out-of-range clips and clips without a stream are ignored.
    void switch_to_clip(int clip);
    // The clip playing, or the one asked for when a switch is pending.
    int get_current_clip_index() const { return requested_.load(); }

private:
    std::unique_ptr<AudioStreamPlayback> clips_[AudioStreamInteractive::CLIP_COUNT];
    double lengths_[AudioStreamInteractive::CLIP_COUNT] = {0.0, 0.0};
    int current_ = 0;
    std::atomic<int> requested_{0};
    bool playing_ = false;
    void apply_switch();
};

}  // namespace eng
