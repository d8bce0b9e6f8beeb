/*
 * Decodes Ogg Vorbis and MP3 data to PCM and plays it, even while decoding is still under way.
 * decode_into() handles small inputs in place and passes large ones to a detached thread; either
 * way the result reaches the stream's shared Decoded slot through finish(). Playbacks hold that
 * slot, not the stream, and build a sampled playback from it once the PCM is there. The slot's
 * mutex guards the handover, and the mixer side only tries the lock, so it does not wait for a
 * decoder.
 */
#include "engine/audio/audio_stream_decoded.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace eng {

ENG_REGISTER(AudioStreamDecoded)
ENG_REGISTER(AudioStreamOggVorbis)
ENG_REGISTER(AudioStreamMP3)

void AudioStreamDecoded::bind(ClassBuilder<AudioStreamDecoded>& b) {
    b.property("loop", &AudioStreamDecoded::loop);
    b.property("loop_offset", &AudioStreamDecoded::loop_offset);
    b.method("get_length", &AudioStreamDecoded::get_length);
}

Ref<Resource> AudioStreamDecoded::duplicate(bool deep) const {
    auto copy = std::dynamic_pointer_cast<AudioStreamDecoded>(Resource::duplicate(deep));
    // The copy shares the Decoded slot instead of decoding again, so a copy taken while decoding
    // still runs receives the sound too.
    if (copy) copy->decoded_ = decoded_;
    return copy;
}

std::shared_ptr<const PcmData> AudioStreamDecoded::Decoded::get() const {
    std::lock_guard<std::mutex> lock(mutex);
    return pcm;
}

void AudioStreamDecoded::Decoded::finish(std::shared_ptr<const PcmData> p, std::string err) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        pcm = std::move(p);
        error = std::move(err);
        // The result and error are stored before done is set, all under one lock, so whoever sees
        // done also sees the outcome. Null PCM with done set means that decoding failed.
        done = true;
    }
    ready.notify_all();
}

double AudioStreamDecoded::get_length() const {
    auto pcm = decoded_->get();
    return pcm ? pcm->length_seconds() : 0.0;
}

// Null while decoding runs and after a failure. The temporary reference ends here, so the raw
// pointer relies on the Decoded slot for its lifetime; do not keep it beyond the stream.
const PcmData* AudioStreamDecoded::get_pcm() const { return decoded_->get().get(); }

bool AudioStreamDecoded::is_decoding() const {
    std::lock_guard<std::mutex> lock(decoded_->mutex);
    return !decoded_->done;
}

// Blocks until finish() has run. A failed decode also ends the wait, so callers still have to
// check for null PCM.
void AudioStreamDecoded::wait_decoded() const {
    std::unique_lock<std::mutex> lock(decoded_->mutex);
    decoded_->ready.wait(lock, [&] { return decoded_->done; });
}

bool AudioStreamDecoded::decode_into(AudioStreamDecoded& stream, std::string_view bytes, const std::string& name,
                                     std::string& error, Decoder decoder) {
    // Small inputs are decoded on the calling thread and report any error directly. The decoder's
    // last argument limits its work: 0 decodes everything, while 1 stops after the first chunk
    // that yields a frame.
    if (bytes.size() < background_from_bytes) {
        auto pcm = decoder(bytes, name, error, 0);
        if (!pcm) return false;
        stream.decoded_->finish(std::move(pcm), "");
        return true;
    }
    // A file that does not even start to decode is refused at once, as a short one is.
    if (!decoder(bytes, name, error, 1)) return false;
    // The view may point at memory the caller frees after returning, so the thread gets its own
    // copy. It also holds the Decoded slot rather than the stream, which may therefore be
    // destroyed before decoding ends. An error found this late goes into the slot, as the load has
    // already returned true.
    auto copy = std::make_shared<const std::string>(bytes);
    std::thread([copy, name, decoder, target = stream.decoded_] {
        std::string err;
        auto pcm = decoder(*copy, name, err, 0);
        target->finish(std::move(pcm), std::move(err));
    }).detach();
    return true;
}

namespace {

// Plays a stream's sound once it is decoded; until then it plays silence from where it was
// started, so that a player does not take the wait for the end of the sound.
class AudioStreamPlaybackDecoded : public AudioStreamPlayback {
public:
    AudioStreamPlaybackDecoded(std::shared_ptr<AudioStreamDecoded::Decoded> decoded, bool loop, double loop_offset)
        : decoded_(std::move(decoded)), loop_(loop), loop_offset_(loop_offset) {}
    void start(double from_seconds) override {
        // The state is recorded before inner() is called, because inner() may build the sampled
        // playback at that moment and start it from these values. If the PCM is not ready, they
        // wait here for a later mix().
        playing_ = true;
        from_ = from_seconds;
        if (inner()) inner_->start(from_seconds);
    }
    void stop() override {
        playing_ = false;
        if (inner_) inner_->stop();
    }
    bool is_playing() const override { return inner_ ? inner_->is_playing() : playing_; }
    // While waiting the position stays at the starting point, as the silence played meanwhile does
    // not count as progress.
    double get_playback_position() const override { return inner_ ? inner_->get_playback_position() : from_; }
    void seek(double seconds) override {
        from_ = seconds;
        if (inner()) inner_->seek(seconds);
    }
    int mix(float* out, int frames, double pitch) override {
        if (!inner()) {
            // Returning 0 makes the mixer end the voice, so a failed decode finishes like a sound
            // that ran out. Otherwise a full block of silence keeps the voice alive.
            if (!playing_ || failed_) return 0;
            std::fill(out, out + size_t(frames) * 2, 0.0f);
            return frames;
        }
        return inner_->mix(out, frames, pitch);
    }
    int get_loop_count() const override { return inner_ ? inner_->get_loop_count() : 0; }

private:
    std::shared_ptr<AudioStreamDecoded::Decoded> decoded_;
    bool loop_;
    double loop_offset_;
    bool playing_ = false;
    bool failed_ = false;
    double from_ = 0.0;
    std::unique_ptr<AudioStreamPlaybackSampled> inner_;

    // The playback of the decoded sound, made (in the state reached) once it is there.
    AudioStreamPlaybackSampled* inner() {
        // Either outcome is final: once the playback exists or decoding has failed, the lock is
        // not taken again.
        if (inner_ || failed_) return inner_.get();
        std::shared_ptr<const PcmData> pcm;
        {
            // This runs inside the mix, often on the audio thread, so it must not block. A missed
            // lock costs only one more block of silence, and the next call tries again.
            std::unique_lock<std::mutex> lock(decoded_->mutex, std::try_to_lock);
            if (!lock.owns_lock() || !decoded_->done) return nullptr;
            pcm = decoded_->pcm;
        }
        if (!pcm) {
            failed_ = true;
            return nullptr;
        }
        // The offset is turned from seconds into source frames, 1.5 s at 44100 Hz being frame
        // 66150. The loop end of 0 passed below stands for the end of the sound.
        const int64_t begin = int64_t(std::llround(std::max(0.0, loop_offset_) * pcm->rate));
        inner_ = std::make_unique<AudioStreamPlaybackSampled>(pcm, loop_, begin, 0);
        // If stop() came during the wait, the new playback is left stopped.
        if (playing_) inner_->start(from_);
        return inner_.get();
    }
};

}  // namespace

std::unique_ptr<AudioStreamPlayback> AudioStreamDecoded::instantiate_playback() const {
    // The loop settings are copied, so changing them on the stream affects later playbacks but not
    // those already made.
    return std::make_unique<AudioStreamPlaybackDecoded>(decoded_, loop, loop_offset);
}

namespace {

std::shared_ptr<const PcmData> decode_ogg(std::string_view bytes, const std::string& name, std::string& error,
                                          int64_t max_frames) {
    // stb_vorbis takes the length as an int, so anything larger would not survive the cast below.
    if (bytes.size() > size_t(INT32_MAX)) {
        error = name + ": file too large";
        return nullptr;
    }
    int err = 0;
    stb_vorbis* v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                                           &err, nullptr);
    if (!v) {
        error = name + ": not a readable Ogg Vorbis file (error " + std::to_string(err) + ")";
        return nullptr;
    }
    stb_vorbis_info info = stb_vorbis_get_info(v);
    PcmData pcm;
    pcm.rate = int(info.sample_rate);
    // The decoder is asked for this many channels, so sources with more than two come out as
    // stereo.
    pcm.channels = info.channels >= 2 ? 2 : 1;
    if (info.channels < 1 || pcm.rate < 1000 || pcm.rate > 192000) {
        stb_vorbis_close(v);
        error = name + ": unsupported Ogg Vorbis format";
        return nullptr;
    }
    // The length in the header is only a hint (it may lie); the cap is enforced while decoding.
    unsigned hint = stb_vorbis_stream_length_in_samples(v);
    // Memory is reserved only for a full decode and a plausible hint; a probe of the first chunk
    // would waste it.
    if (max_frames == 0 && hint > 0 && int64_t(hint) <= MAX_DECODED_FRAMES) pcm.samples.reserve(size_t(hint) * size_t(pcm.channels));
    std::vector<short> buf(4096 * size_t(pcm.channels));
    for (;;) {
        // The size argument counts shorts over all channels, 8192 for stereo, but the result
        // counts frames. That is why the insert below multiplies by the channel count.
        int got = stb_vorbis_get_samples_short_interleaved(v, pcm.channels, buf.data(), int(buf.size()));
        if (got <= 0) break;
        // The cap is tested before the chunk is appended, so the buffer never holds more than the
        // allowed frames.
        if (pcm.frame_count() + got > MAX_DECODED_FRAMES) {
            stb_vorbis_close(v);
            error = name + ": sound too long";
            return nullptr;
        }
        pcm.samples.insert(pcm.samples.end(), buf.begin(), buf.begin() + got * pcm.channels);
        if (max_frames > 0 && pcm.frame_count() >= max_frames) break;
    }
    stb_vorbis_close(v);
    if (pcm.samples.empty()) {
        error = name + ": Ogg Vorbis file holds no sound";
        return nullptr;
    }
    return std::make_shared<const PcmData>(std::move(pcm));
}

// Frees the decoder on every exit path, of which decode_mp3() has many.
struct Mpg123Handle {
    mpg123_handle* h = nullptr;
    ~Mpg123Handle() {
        if (h) mpg123_delete(h);
    }
};

std::shared_ptr<const PcmData> decode_mp3(std::string_view bytes, const std::string& name, std::string& error,
                                          int64_t max_frames) {
    // Background threads and the loading thread can arrive here together; call_once makes one
    // initialise while the others wait.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    Mpg123Handle m;
    int err = MPG123_OK;
    m.h = mpg123_new(nullptr, &err);
    if (!m.h) {
        error = name + ": cannot start the MP3 decoder";
        return nullptr;
    }
    // Gapless mode trims the encoder's padding where the file describes it, which would otherwise
    // be heard as a gap when looping.
    mpg123_param(m.h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Decode to 16-bit at whatever rate and channel count the file has.
    mpg123_format_none(m.h);
    const long* rates = nullptr;
    size_t nrates = 0;
    mpg123_rates(&rates, &nrates);
    // Only 16-bit output is allowed, and the code below depends on it when it takes done / 2 as
    // the number of samples.
    for (size_t i = 0; i < nrates; ++i) mpg123_format(m.h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(m.h) != MPG123_OK) {
        error = name + ": cannot start the MP3 decoder";
        return nullptr;
    }
    PcmData pcm;
    bool have_format = false;
    std::vector<unsigned char> out(16384);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t in_left = bytes.size();
    bool fed_all = false;
    for (;;) {
        size_t done = 0;
        int r;
        if (!fed_all) {
            // Feed in slices so that a huge file is never handed over in one go.
            size_t slice = std::min<size_t>(in_left, 65536);
            // One call returns at most 16384 bytes of sound, and input not yet used stays inside
            // the decoder. After the last slice, the calls without input drain what remains.
            r = mpg123_decode(m.h, in, slice, out.data(), out.size(), &done);
            in += slice;
            in_left -= slice;
            if (in_left == 0) fed_all = true;
        } else {
            r = mpg123_decode(m.h, nullptr, 0, out.data(), out.size(), &done);
        }
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int ch = 0, enc = 0;
            mpg123_getformat(m.h, &rate, &ch, &enc);
            // PcmData has a single rate and channel count, so a real change is refused. A repeated
            // announcement of the same format passes.
            if (have_format && (rate != pcm.rate || ch != pcm.channels)) {
                error = name + ": MP3 changes its format midway";
                return nullptr;
            }
            pcm.rate = int(rate);
            pcm.channels = ch;
            have_format = true;
        }
        if (done > 0) {
            if (!have_format) {
                error = name + ": MP3 data before its format";
                return nullptr;
            }
            size_t samples = done / 2;
            // The cap counts frames, not seconds: 43200000 frames are 15 minutes at 48 kHz but
            // over 16 at 44.1 kHz. It is checked before the buffer grows.
            if (int64_t(pcm.samples.size() + samples) / pcm.channels > MAX_DECODED_FRAMES) {
                error = name + ": sound too long";
                return nullptr;
            }
            size_t at = pcm.samples.size();
            pcm.samples.resize(at + samples);
            std::memcpy(pcm.samples.data() + at, out.data(), samples * 2);
        }
        if (r == MPG123_ERR) {
            error = name + ": MP3 decoding failed: " + mpg123_strerror(m.h);
            return nullptr;
        }
        // Before the last slice this result only asks for more input; afterwards it marks the end
        // of the sound.
        if (r == MPG123_NEED_MORE && fed_all) break;
        if (r == MPG123_DONE) break;
        if (max_frames > 0 && have_format && int64_t(pcm.samples.size()) / pcm.channels >= max_frames) break;
    }
    if (!have_format || pcm.samples.empty()) {
        error = name + ": not a readable MP3 file";
        return nullptr;
    }
    // Drops a trailing half frame, so 7 samples of stereo become 6 and the data holds whole frames
    // only.
    pcm.samples.resize(size_t(pcm.frame_count()) * size_t(pcm.channels));
    return std::make_shared<const PcmData>(std::move(pcm));
}

}  // namespace

Ref<AudioStreamOggVorbis> AudioStreamOggVorbis::load_from_memory(std::string_view bytes, const std::string& name,
                                                                 std::string& error) {
    auto s = std::make_shared<AudioStreamOggVorbis>();
    // For a large file the stream returned here may still be decoding. On failure it is discarded,
    // so a stream whose slot was never filled does not reach the caller.
    return decode_into(*s, bytes, name, error, decode_ogg) ? s : nullptr;
}

Ref<AudioStreamMP3> AudioStreamMP3::load_from_memory(std::string_view bytes, const std::string& name,
                                                     std::string& error) {
    auto s = std::make_shared<AudioStreamMP3>();
    return decode_into(*s, bytes, name, error, decode_mp3) ? s : nullptr;
}

}  // namespace eng
