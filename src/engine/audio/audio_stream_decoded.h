// Compressed music and sound files, decoded whole when loaded: Ogg Vorbis (stb_vorbis) and
// MP3 (libmpg123). Both loop over the whole file when `loop` is set, jumping back to
// `loop_offset` seconds at the end.
#pragma once

#include <string>
#include <string_view>

#include "engine/audio/audio_stream.h"

namespace eng {

class AudioStreamDecoded : public AudioStream {
    ENG_CLASS(AudioStreamDecoded, AudioStream)
public:
    static void bind(ClassBuilder<AudioStreamDecoded>& b);

    // A copy sharing the decoded sound, with its own loop settings (a cached file is shared by
    // every user, so a caller that changes the loop works on a copy).
    Ref<Resource> duplicate(bool deep = false) const override;
    std::unique_ptr<AudioStreamPlayback> instantiate_playback() const override;
    double get_length() const override { return data_ ? data_->length_seconds() : 0.0; }
    // The decoded samples (shared by copies of the stream).
    const PcmData* get_pcm() const { return data_.get(); }

    bool loop = false;
    double loop_offset = 0.0;  // seconds

protected:
    std::shared_ptr<const PcmData> data_;
};

class AudioStreamOggVorbis : public AudioStreamDecoded {
    ENG_CLASS(AudioStreamOggVorbis, AudioStreamDecoded)
public:
    // Decodes an Ogg Vorbis file held in memory; null with `error` naming `name` and the fault.
    static Ref<AudioStreamOggVorbis> load_from_memory(std::string_view bytes, const std::string& name,
                                                      std::string& error);
};

class AudioStreamMP3 : public AudioStreamDecoded {
    ENG_CLASS(AudioStreamMP3, AudioStreamDecoded)
public:
    // Decodes an MPEG audio (layer 1 to 3) file held in memory; null with `error` naming `name`.
    static Ref<AudioStreamMP3> load_from_memory(std::string_view bytes, const std::string& name, std::string& error);
};

}  // namespace eng
