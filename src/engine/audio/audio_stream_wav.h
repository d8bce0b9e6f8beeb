// AudioStreamWAV: a RIFF WAVE sound (8-bit unsigned or 16-bit signed PCM, mono or stereo).
// Loop points come from the file's `smpl` chunk (first loop); a file without one plays once.
#pragma once

#include <string>
#include <string_view>

#include "engine/audio/audio_stream.h"

namespace eng {

class AudioStreamWAV : public AudioStream {
    ENG_CLASS(AudioStreamWAV, AudioStream)
public:
    enum LoopMode { LOOP_DISABLED = 0, LOOP_FORWARD = 1 };
    static void bind(ClassBuilder<AudioStreamWAV>& b);

    // Decodes a WAV file held in memory; null with `error` naming `name` and the fault.
    static Ref<AudioStreamWAV> load_from_memory(std::string_view bytes, const std::string& name, std::string& error);
    // Builds a stream from PCM made in code (tests, generated sounds).
    static Ref<AudioStreamWAV> from_pcm(PcmData pcm);

    // A copy sharing the decoded sound, with its own loop settings.
    Ref<Resource> duplicate(bool deep = false) const override;
    std::unique_ptr<AudioStreamPlayback> instantiate_playback() const override;
    double get_length() const override { return data_ ? data_->length_seconds() : 0.0; }

    // Sample rate of the file, in Hz.
    int get_mix_rate() const { return data_ ? data_->rate : 0; }
    // Whether the file has two channels.
    bool is_stereo() const { return data_ && data_->channels == 2; }
    // The decoded samples (shared by copies of the stream).
    const PcmData* get_pcm() const { return data_.get(); }
    // Loop section in frames: [loop_begin, loop_end); loop_end 0 means the end of the sound.
    LoopMode loop_mode = LOOP_DISABLED;
    int64_t loop_begin = 0;
    int64_t loop_end = 0;

private:
    std::shared_ptr<const PcmData> data_;
};

}  // namespace eng
