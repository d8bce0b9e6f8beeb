// MP3 encoding for the synthesiser tools (libmp3lame): for the few packaged sounds the game
// names as .mp3 files. MP3 carries no loop point, so only jingles are written this way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

// Encodes 16-bit mono PCM at `sample_rate` as a constant 128 kbit/s MP3 stream. Throws
// std::runtime_error when the encoder refuses the settings.
std::vector<uint8_t> encode_mp3(const std::vector<int16_t>& samples, int sample_rate);

}  // namespace synth
