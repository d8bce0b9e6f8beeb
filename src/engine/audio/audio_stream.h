// Sound streams and their playbacks. An AudioStream is the shared resource (a decoded sound,
// a two-clip music track); each play makes an AudioStreamPlayback that the mixer pulls
// 48 kHz stereo frames from. Playbacks are driven by the mixer only (the audio thread when a
// device runs), so game code changes them through the player nodes or thread-safe requests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object.h"

namespace eng {

class AudioStreamPlayback {
public:
    virtual ~AudioStreamPlayback() = default;
    // Starts (or restarts) playing from the given time in seconds.
    virtual void start(double from_seconds) = 0;
    // Stops; mix() then writes nothing.
    virtual void stop() = 0;
    virtual bool is_playing() const = 0;
    // Current time in seconds from the start of the sound (inside the loop once looping).
    virtual double get_playback_position() const = 0;
    // Jumps to a time in seconds, keeping the playing state.
    virtual void seek(double seconds) = 0;
    // Writes up to `frames` stereo frames (interleaved left, right) into out at the mix rate,
    // advancing by `pitch` times the natural speed. Returns the frames written; fewer than
    // asked means the sound ended (the rest of out is left untouched).
    virtual int mix(float* out, int frames, double pitch) = 0;
    // How many times playback jumped back to the loop start.
    virtual int get_loop_count() const { return 0; }
};

class AudioStream : public Resource {
    ENG_CLASS(AudioStream, Resource)
public:
    // A new playback of this stream, stopped.
    virtual std::unique_ptr<AudioStreamPlayback> instantiate_playback() const = 0;
    // Length in seconds at natural speed (one pass, loops not counted).
    virtual double get_length() const = 0;
};

// Decoded 16-bit PCM shared by the sampled streams.
struct PcmData {
    int rate = 48000;
    int channels = 1;  // 1 or 2
    std::vector<int16_t> samples;  // interleaved
    int64_t frame_count() const { return channels ? int64_t(samples.size()) / channels : 0; }
    double length_seconds() const { return rate > 0 ? double(frame_count()) / rate : 0.0; }
};

// Largest decoded sound accepted from a file: 15 minutes of 48 kHz stereo. Files that decode
// to more are refused, so a hostile file cannot make the game allocate without bound.
constexpr int64_t MAX_DECODED_FRAMES = int64_t(48000) * 60 * 15;

// Playback of decoded PCM with an optional loop section [loop_begin, loop_end) in source
// frames, resampled to the mix rate (and for pitch) by linear interpolation. The position is
// kept in exact fixed point (1/1024 of a mix frame per source frame), so a sound at any source
// rate ends on the very mix frame its length gives, however long it plays.
class AudioStreamPlaybackSampled : public AudioStreamPlayback {
public:
    AudioStreamPlaybackSampled(std::shared_ptr<const PcmData> data, bool loop, int64_t loop_begin, int64_t loop_end);
    void start(double from_seconds) override;
    void stop() override { playing_ = false; }
    bool is_playing() const override { return playing_; }
    double get_playback_position() const override;
    void seek(double seconds) override;
    int mix(float* out, int frames, double pitch) override;
    int get_loop_count() const override { return loops_; }

private:
    std::shared_ptr<const PcmData> data_;
    bool loop_;
    int64_t loop_begin_;
    int64_t loop_end_;
    static constexpr int64_t FRAC_ONE = int64_t(48000) * 1024;  // one source frame
    int64_t ipos_ = 0;  // whole source frames
    int64_t frac_ = 0;  // the part of a frame, in units of 1 / FRAC_ONE
    bool playing_ = false;
    int loops_ = 0;
    void frame_at(int64_t i, float& l, float& r) const;
};

}  // namespace eng
