/*
 * Checks encode_wav byte by byte: the RIFF header, the samples, the optional loop chunk, and the
 * shapes it refuses. The two helpers below read numbers back from the encoded string at fixed
 * offsets, low byte first as WAV stores them.
 */
#include "engine/io/wav_writer.h"

#include <gtest/gtest.h>

namespace {

// Each byte goes through uint8_t first, because a signed char of 0xFF would otherwise widen to -1
// and set all the higher bits.
uint32_t u32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t u16(const std::string& s, size_t at) {
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

TEST(WavWriter, StereoHeaderSamplesAndLoopChunk) {
    std::vector<int16_t> samples{0, -1, 32767, -32768, 5, 6};
    std::string wav = eng::encode_wav(samples, 2, 44100, eng::WavLoop{1, 2});
    // RIFF header, format chunk, data chunk of 6 * 2 bytes and loop chunk make 124 bytes. The RIFF
    // size field leaves out its own first 8 bytes and so reads 116.
    ASSERT_EQ(wav.size(), 12u + 24u + 8u + 12u + 8u + 60u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(wav, 20), 1);       // PCM
    EXPECT_EQ(u16(wav, 22), 2);       // channels
    EXPECT_EQ(u32(wav, 24), 44100u);  // rate
    // Bytes per second: two channels of 2 bytes make a 4-byte frame, so 176400.
    EXPECT_EQ(u32(wav, 28), 44100u * 4);
    EXPECT_EQ(u16(wav, 32), 4);   // block align
    EXPECT_EQ(u16(wav, 34), 16);  // bits
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(u32(wav, 40), 12u);
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(int16_t(u16(wav, 44 + 2 * i)), samples[i]);
    // The samples start at 44 and take 12 bytes, which puts this chunk at 56. Its 60 bytes are 36
    // fixed ones plus 24 for one loop.
    EXPECT_EQ(wav.substr(56, 4), "smpl");
    EXPECT_EQ(u32(wav, 60), 60u);
    EXPECT_EQ(u32(wav, 56 + 8 + 28), 1u);  // one loop
    EXPECT_EQ(u32(wav, 56 + 8 + 44), 1u);  // loop start
    EXPECT_EQ(u32(wav, 56 + 8 + 48), 2u);  // loop end

    // Without a loop argument the chunk is left out.
    std::string mono = eng::encode_wav({1, 2, 3}, 1, 8000);
    EXPECT_EQ(mono.size(), 44u + 6u);
    EXPECT_EQ(u16(mono, 32), 2);
    EXPECT_EQ(mono.find("smpl"), std::string::npos);
}

TEST(WavWriter, RefusesBadShapes) {
    // Refusal is an empty string, not a header without samples.
    EXPECT_EQ(eng::encode_wav({1, 2, 3}, 2, 8000), "");  // half a frame
    EXPECT_EQ(eng::encode_wav({1, 2}, 3, 8000), "");
    EXPECT_EQ(eng::encode_wav({1, 2}, 1, 0), "");
}

}  // namespace
