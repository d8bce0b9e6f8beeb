// Compressed music and sound files: Ogg Vorbis (stb_vorbis) and MP3 (libmpg123). A short file
// is decoded whole when loaded; a long one (music) is checked when loaded and decoded on a
// thread of its own, so that loading never stalls a frame: its playbacks play silence until
// the sound is there. Both loop over the whole file when `loop` is set, jumping back to
// `loop_offset` seconds at the end.
#pragma once

#include <condition_variable>
#include <mutex>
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
    // 0 while the sound is still being decoded.
    double get_length() const override;
    // The decoded samples (shared by copies of the stream); null while being decoded, or when
    // the background decoding failed.
    const PcmData* get_pcm() const;
    // Whether the background decoding has not finished yet.
    bool is_decoding() const;
    // Blocks until the sound is decoded (or its decoding failed).
    void wait_decoded() const;

    bool loop = false;
    double loop_offset = 0.0;  // seconds

    // Files of at least this many bytes are decoded in the background.
    static inline size_t background_from_bytes = 256 * 1024;

    // The decoded sound, filled once (at load, or by the background decoder) and shared by the
    // stream, its copies and their playbacks.
    struct Decoded {
        mutable std::mutex mutex;
        mutable std::condition_variable ready;
        std::shared_ptr<const PcmData> pcm;
        bool done = false;
        std::string error;
        std::shared_ptr<const PcmData> get() const;
        void finish(std::shared_ptr<const PcmData> p, std::string err);
    };

protected:
    std::shared_ptr<Decoded> decoded_ = std::make_shared<Decoded>();
    // Decodes bytes into pcm (null, with the error, when it fails); with max_frames above 0 it
    // stops once that many frames are decoded (a check that the file decodes at all).
    using Decoder = std::shared_ptr<const PcmData> (*)(std::string_view bytes, const std::string& name,
                                                       std::string& error, int64_t max_frames);
    // Decodes whole now, or (for a long file) checks it and decodes it in the background.
    static bool decode_into(AudioStreamDecoded& stream, std::string_view bytes, const std::string& name,
                            std::string& error, Decoder decoder);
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
