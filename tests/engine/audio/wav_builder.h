// Builds WAV files in memory for the audio tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/math.h"

namespace eng::test {

// Describes the sound make_wav writes. A frame holds one sample per channel. make_wav writes 8-bit
// samples when bits is 8 and 16-bit ones otherwise, while the header carries bits as given, so
// only 8 and 16 keep the two in step.
struct WavSpec {
    int rate = 48000;
    int channels = 1;
    int bits = 16;
    int64_t frames = 0;
    // Sample value -1..1 for a frame and channel.
    std::function<double(int64_t frame, int channel)> sample = [](int64_t, int) { return 0.0; };
    // Loop written into a smpl chunk: [loop_start, loop_last] inclusive, when loop_last >= 0.
    int64_t loop_start = 0, loop_last = -1;
};

// Lowest byte first whatever the host's byte order, as RIFF needs: 0x12345678 goes out as 78 56 34
// 12.
inline void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
inline void put16(std::string& s, uint16_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char(v >> 8));
}

inline std::string make_wav(const WavSpec& w) {
    std::string data;
    for (int64_t f = 0; f < w.frames; ++f)
        for (int c = 0; c < w.channels; ++c) {
            // Clamped before scaling, since 1.5 * 32767 would not fit an int16_t.
            double v = std::clamp(w.sample(f, c), -1.0, 1.0);
            // 8-bit WAV samples are unsigned around 128: -1 becomes 1, 0 becomes 128 and 1 becomes
            // 255.
            if (w.bits == 8)
                data.push_back(char(uint8_t(std::lround(v * 127.0) + 128)));
            else
                put16(data, uint16_t(int16_t(std::lround(v * 32767.0))));
        }
    std::string body = "WAVE";
    body += "fmt ";
    put32(body, 16);
    put16(body, 1);
    put16(body, uint16_t(w.channels));
    put32(body, uint32_t(w.rate));
    put32(body, uint32_t(w.rate * w.channels * w.bits / 8));
    put16(body, uint16_t(w.channels * w.bits / 8));
    put16(body, uint16_t(w.bits));
    if (w.loop_last >= 0) {
        body += "smpl";
        // Nine 32-bit fields, then six for the single loop.
        put32(body, 36 + 24);
        for (int i = 0; i < 7; ++i) put32(body, 0);  // manufacturer .. SMPTE offset
        put32(body, 1);                              // one loop
        put32(body, 0);                              // no sampler data
        put32(body, 0);                              // cue id
        put32(body, 0);                              // forward
        put32(body, uint32_t(w.loop_start));
        put32(body, uint32_t(w.loop_last));
        put32(body, 0);
        put32(body, 0);
    }
    body += "data";
    put32(body, uint32_t(data.size()));
    body += data;
    // Chunks are padded to an even length. The pad counts in the RIFF size but not in the data
    // size.
    if (data.size() & 1) body.push_back('\0');
    std::string out = "RIFF";
    put32(out, uint32_t(body.size()));
    return out + body;
}

// Captures by value, so the returned function can outlive this call.
inline std::function<double(int64_t, int)> sine(double hz, double amplitude, int rate) {
    return [=](int64_t f, int) { return amplitude * std::sin(TAU * hz * double(f) / rate); };
}

}  // namespace eng::test
