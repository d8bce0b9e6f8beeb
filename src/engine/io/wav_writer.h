// WAV files (RIFF, 16-bit PCM) for sounds written out as files, e.g. into template packs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct WavLoop {
    uint32_t start = 0;  // first sample frame of the loop
    uint32_t end = 0;    // last sample frame of the loop (inclusive, as in the smpl chunk)
};

// A WAV file of 16-bit samples, interleaved when stereo (channels 1 or 2). With a loop, a
// "smpl" chunk with one forward loop is added after the data. "" when the arguments are bad
// (channels not 1 or 2, a sample count that is not a whole number of frames, rate 0).
std::string encode_wav(const std::vector<int16_t>& samples, int channels, uint32_t sample_rate,
                       std::optional<WavLoop> loop = std::nullopt);

}  // namespace eng
