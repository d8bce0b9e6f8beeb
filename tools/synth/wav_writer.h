// 16-bit mono PCM WAV encoding for the synthesiser tools, with an optional `smpl` loop.
// Kept inside the tools so they build without any engine module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace synth {

// A forward loop over sample frames; `end` is the last frame inside the loop (inclusive),
// as the `smpl` chunk counts it.
struct LoopPoints {
  uint32_t start = 0;
  uint32_t end = 0;
};

// Encodes the samples as a RIFF/WAVE file: "fmt " (PCM, 1 channel, 16 bit), "data", and a
// "smpl" chunk with one forward loop when `loop` is given.
std::vector<uint8_t> encode_wav(const std::vector<int16_t>& samples, uint32_t sample_rate,
                                const std::optional<LoopPoints>& loop);

// Converts mixed float samples to 16 bit: clamps to [-1, 1] and scales by 32767, rounding.
std::vector<int16_t> to_pcm16(const std::vector<float>& mix);

// Writes the bytes to `path` through a temporary file renamed into place, so a failed run
// never leaves a half-written asset behind. Throws std::runtime_error naming the path.
void write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace synth
