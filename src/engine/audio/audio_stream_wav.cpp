/*
 * Turns the bytes of a RIFF WAVE file into a stream that playbacks can share. load_from_memory
 * first walks the chunks, noting format, sample bytes and loop, then validates what it found, and
 * only then decodes to 16-bit samples and hands them to from_pcm. The decoded PcmData is immutable
 * and shared by duplicates and playbacks, while the loop settings belong to each stream.
 */
#include "engine/audio/audio_stream_wav.h"

#include <cstring>

namespace eng {

ENG_REGISTER(AudioStreamWAV)

void AudioStreamWAV::bind(ClassBuilder<AudioStreamWAV>& b) {
    // The names stand in the order of the LoopMode values, Disabled for 0 and Forward for 1.
    b.property("loop_mode", &AudioStreamWAV::loop_mode, PropertyHint::ENUM, "Disabled,Forward");
    b.property("loop_begin", &AudioStreamWAV::loop_begin);
    b.property("loop_end", &AudioStreamWAV::loop_end);
    b.method("get_length", &AudioStreamWAV::get_length);
}

namespace {
// Assembles little-endian bytes one by one, so neither host byte order nor alignment matters.
// Widening before the shift keeps p[3] out of an int's sign bit.
uint32_t rd32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t rd16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

Ref<AudioStreamWAV> AudioStreamWAV::load_from_memory(std::string_view bytes, const std::string& name, std::string& error) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    // The length test comes first so that both comparisons stay inside the buffer.
    if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) {
        error = name + ": not a RIFF WAVE file";
        return nullptr;
    }
    // A format of 0 means that no usable fmt chunk has been seen.
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const unsigned char* data = nullptr;
    size_t data_size = 0;
    bool have_loop = false;
    uint32_t loop_start = 0, loop_last = 0;
    size_t off = 12;
    while (off + 8 <= n) {
        const unsigned char* c = p + off;
        uint32_t size = rd32(c + 4);
        size_t body = off + 8;
        // A truncated last chunk keeps what is there (common in data chunks of cut files).
        size_t avail = size <= n - body ? size : n - body;
        if (std::memcmp(c, "fmt ", 4) == 0 && avail >= 16) {
            format = rd16(p + body);
            channels = rd16(p + body + 2);
            rate = rd32(p + body + 4);
            bits = rd16(p + body + 14);
            // WAVE_FORMAT_EXTENSIBLE: the real format is the first two bytes of the sub-format GUID.
            if (format == 0xFFFE && avail >= 26) format = rd16(p + body + 24);
        } else if (std::memcmp(c, "data", 4) == 0) {
            // Only remembered here; decoding waits until the walk ends, so the order of fmt and
            // data does not matter.
            data = p + body;
            data_size = avail;
        } else if (std::memcmp(c, "smpl", 4) == 0 && avail >= 36) {
            uint32_t loops = rd32(p + body + 28);
            if (loops > 0 && avail >= 36 + 24) {
                const unsigned char* l = p + body + 36;
                have_loop = true;
                loop_start = rd32(l + 8);
                loop_last = rd32(l + 12);  // the last frame of the loop, inclusive
            }
        }
        if (size > n - body) break;
        // Chunks are padded to an even length: a size of 5 advances by 6.
        off = body + size + (size & 1);
    }
    if (format == 0) {
        error = name + ": no fmt chunk";
        return nullptr;
    }
    if (format != 1) {
        error = name + ": unsupported WAV encoding " + std::to_string(format) + " (only PCM)";
        return nullptr;
    }
    if (channels != 1 && channels != 2) {
        error = name + ": unsupported channel count " + std::to_string(channels);
        return nullptr;
    }
    if (bits != 8 && bits != 16) {
        error = name + ": unsupported sample size " + std::to_string(bits) + " bits";
        return nullptr;
    }
    if (rate < 1000 || rate > 192000) {
        error = name + ": unsupported sample rate " + std::to_string(rate);
        return nullptr;
    }
    if (!data) {
        error = name + ": no data chunk";
        return nullptr;
    }
    const size_t frame_bytes = size_t(channels) * size_t(bits / 8);
    // Division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
    int64_t frames = int64_t(data_size / frame_bytes);
    if (frames > MAX_DECODED_FRAMES) {
        error = name + ": sound too long (" + std::to_string(frames) + " frames)";
        return nullptr;
    }
    PcmData pcm;
    pcm.rate = int(rate);
    pcm.channels = channels;
    pcm.samples.resize(size_t(frames) * size_t(channels));
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
        // 8-bit samples are unsigned around 128, so 0, 128 and 255 become -32768, 0 and 32512.
        if (bits == 8)
            pcm.samples[i] = int16_t((int(data[i]) - 128) * 256);
        else
            pcm.samples[i] = int16_t(rd16(data + 2 * i));
    }
    auto s = from_pcm(std::move(pcm));
    // A loop that is reversed or starts past the end is ignored, and the sound plays once.
    if (have_loop && loop_last >= loop_start && int64_t(loop_start) < frames) {
        s->loop_mode = LOOP_FORWARD;
        s->loop_begin = loop_start;
        // Makes the inclusive end exclusive, in 64 bits so that adding 1 cannot wrap.
        s->loop_end = std::min<int64_t>(int64_t(loop_last) + 1, frames);
    }
    return s;
}

Ref<AudioStreamWAV> AudioStreamWAV::from_pcm(PcmData pcm) {
    auto s = std::make_shared<AudioStreamWAV>();
    s->data_ = std::make_shared<const PcmData>(std::move(pcm));
    return s;
}

Ref<Resource> AudioStreamWAV::duplicate(bool deep) const {
    auto copy = std::static_pointer_cast<AudioStreamWAV>(Resource::duplicate(deep));
    // data_ is not a bound property, so it is handed over here; even a deep copy shares the
    // samples.
    if (copy) copy->data_ = data_;
    return copy;
}

std::unique_ptr<AudioStreamPlayback> AudioStreamWAV::instantiate_playback() const {
    return std::make_unique<AudioStreamPlaybackSampled>(data_, loop_mode == LOOP_FORWARD, loop_begin, loop_end);
}

}  // namespace eng
