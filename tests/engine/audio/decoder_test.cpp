// Decoding WAV, Ogg Vorbis and MP3 files, the packaged loaders, loops of compressed music,
// and refusal of broken or hostile files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/audio/audio_backend_headless.h"
#include "engine/audio/audio_loader.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_decoded.h"
#include "engine/audio/audio_stream_wav.h"
#include "engine/io/files.h"
#include "engine/io/resource_loader.h"
#include "wav_builder.h"

namespace eng {
namespace {

std::string fixture(const std::string& name) { return std::string(KESTRIN_TEST_FIXTURES) + "/audio/" + name; }

std::string read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(WavDecode, SampleFormatsAndChannels) {
    struct Case {
        int bits, channels;
        double tolerance;
    };
    for (Case c : {Case{16, 1, 1.0 / 32767}, Case{16, 2, 1.0 / 32767}, Case{8, 1, 1.0 / 127}, Case{8, 2, 1.0 / 127}}) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, " << c.channels << " channels");
        test::WavSpec w;
        w.rate = 22050;
        w.bits = c.bits;
        w.channels = c.channels;
        w.frames = 101;  // odd, so 8-bit mono data needs a pad byte
        w.sample = [](int64_t f, int ch) { return (ch == 0 ? 1.0 : -1.0) * (double(f) - 50.0) / 60.0; };
        std::string error;
        auto s = AudioStreamWAV::load_from_memory(test::make_wav(w), "x.wav", error);
        ASSERT_TRUE(s) << error;
        EXPECT_EQ(s->get_mix_rate(), 22050);
        EXPECT_EQ(s->is_stereo(), c.channels == 2);
        EXPECT_NEAR(s->get_length(), 101.0 / 22050.0, 1e-9);
        const PcmData* pcm = s->get_pcm();
        for (int64_t f : {0, 25, 100}) {
            for (int ch = 0; ch < c.channels; ++ch) {
                double got = pcm->samples[size_t(f * c.channels + ch)] / 32768.0;
                EXPECT_NEAR(got, w.sample(f, ch), 2 * c.tolerance);
            }
        }
        EXPECT_EQ(s->loop_mode, AudioStreamWAV::LOOP_DISABLED);
    }
}

TEST(WavDecode, BrokenFilesAreRefusedWithTheirName) {
    test::WavSpec ok;
    ok.frames = 100;
    std::string good = test::make_wav(ok);
    std::string bits24 = good;
    bits24[34] = 24;  // bits per sample
    std::string adpcm = good;
    adpcm[20] = 2;  // format tag
    std::string mono_to_six = good;
    mono_to_six[22] = 6;
    std::string no_data = good.substr(0, 36);
    struct Case {
        std::string bytes;
        std::string message;
    };
    for (const Case& c : {Case{"", "not a RIFF WAVE"}, Case{std::string("RIFF\x10\0\0\0WAVEjunk", 16), "no fmt chunk"},
                          Case{bits24, "24 bits"}, Case{adpcm, "encoding 2"}, Case{mono_to_six, "channel count 6"},
                          Case{no_data, "no data chunk"}}) {
        std::string error;
        EXPECT_FALSE(AudioStreamWAV::load_from_memory(c.bytes, "Broken.wav", error));
        EXPECT_NE(error.find("Broken.wav"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // A data chunk that claims more than the file holds keeps what is there.
    std::string cut = good.substr(0, good.size() - 50);
    std::string error;
    auto s = AudioStreamWAV::load_from_memory(cut, "Cut.wav", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->get_pcm()->frame_count(), 75);
    // A loop that starts past the end of the sound is ignored.
    test::WavSpec bad_loop = ok;
    bad_loop.loop_start = 500;
    bad_loop.loop_last = 600;
    auto s2 = AudioStreamWAV::load_from_memory(test::make_wav(bad_loop), "Loop.wav", error);
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->loop_mode, AudioStreamWAV::LOOP_DISABLED);
}

struct CompressedCase {
    const char* file;
    const char* kind;
};

class CompressedDecode : public ::testing::TestWithParam<CompressedCase> {
protected:
    void SetUp() override { AudioServer::get().reset(); }
    void TearDown() override { AudioServer::get().reset(); }
};

TEST_P(CompressedDecode, DecodesTheFixtureSine) {
    std::string error;
    auto s = load_audio_file(fixture(GetParam().file), error);
    ASSERT_TRUE(s) << error;
    auto* d = dynamic_cast<AudioStreamDecoded*>(s.get());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(s->is_class(GetParam().kind));
    const PcmData* pcm = d->get_pcm();
    EXPECT_EQ(pcm->rate, 44100);
    EXPECT_EQ(pcm->channels, 1);
    // 0.5 s of sound (MP3 frames may pad the end a little when the encoder delay is not removed).
    EXPECT_NEAR(s->get_length(), 0.5, 0.06);
    // A 440 Hz sine at half amplitude: count upward zero crossings in the middle 0.25 s.
    int64_t from = pcm->rate / 8, to = from + pcm->rate / 4;
    int crossings = 0;
    int peak = 0;
    for (int64_t i = from + 1; i < to; ++i) {
        if (pcm->samples[size_t(i - 1)] < 0 && pcm->samples[size_t(i)] >= 0) ++crossings;
        peak = std::max(peak, std::abs(int(pcm->samples[size_t(i)])));
    }
    EXPECT_NEAR(crossings, 110, 2);
    EXPECT_NEAR(peak / 32768.0, 0.5, 0.05);
}

TEST_P(CompressedDecode, LoopJumpsBackToTheOffset) {
    std::string error;
    auto s = std::dynamic_pointer_cast<AudioStreamDecoded>(load_audio_file(fixture(GetParam().file), error));
    ASSERT_TRUE(s) << error;
    s->loop = true;
    s->loop_offset = 0.25;
    std::shared_ptr<AudioStreamPlayback> pb = s->instantiate_playback();
    pb->start(0.0);
    auto voice = AudioServer::get().play(pb, AudioServer::BUS_MUSIC, 1, 1, 1.0, nullptr);
    double length = s->get_length();
    // Past the end: still playing, one loop made, and the position is inside [offset, end).
    HeadlessAudioBackend::render(int((length + 0.1) * AudioServer::MIX_RATE));
    EXPECT_TRUE(AudioServer::get().is_voice_active(voice));
    EXPECT_EQ(pb->get_loop_count(), 1);
    EXPECT_NEAR(pb->get_playback_position(), 0.25 + 0.1, 0.002);
    // Without the loop it ends once.
    s->loop = false;
    std::shared_ptr<AudioStreamPlayback> once = s->instantiate_playback();
    once->start(0.0);
    auto v2 = AudioServer::get().play(once, AudioServer::BUS_MUSIC, 1, 1, 1.0, nullptr);
    HeadlessAudioBackend::render(int((length + 0.01) * AudioServer::MIX_RATE));
    EXPECT_FALSE(AudioServer::get().is_voice_active(v2));
}

TEST_P(CompressedDecode, CopiesShareTheSoundNotTheLoop) {
    std::string error;
    auto s = std::dynamic_pointer_cast<AudioStreamDecoded>(load_audio_file(fixture(GetParam().file), error));
    ASSERT_TRUE(s) << error;
    auto copy = std::dynamic_pointer_cast<AudioStreamDecoded>(s->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->get_class(), s->get_class());
    copy->loop = true;
    copy->loop_offset = 0.1;
    EXPECT_FALSE(s->loop);
    EXPECT_EQ(copy->get_pcm(), s->get_pcm());
    EXPECT_DOUBLE_EQ(copy->get_length(), s->get_length());
}

TEST_P(CompressedDecode, GarbageAndTruncatedFilesAreRefused) {
    std::string bytes = read(fixture(GetParam().file));
    ASSERT_FALSE(bytes.empty());
    std::string kind = std::string(GetParam().file).substr(std::string(GetParam().file).size() - 3);
    std::string error;
    EXPECT_FALSE(load_audio_from_memory("", kind, "Empty." + kind, error));
    EXPECT_NE(error.find("Empty." + kind), std::string::npos) << error;
    std::string noise(3000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919u) >> 3);
    EXPECT_FALSE(load_audio_from_memory(noise, kind, "Noise." + kind, error));
    EXPECT_NE(error.find("Noise." + kind), std::string::npos) << error;
    // A file cut short decodes what it has or fails cleanly; it never crashes.
    for (size_t cut : {size_t(40), bytes.size() / 3, bytes.size() - 7}) {
        error.clear();
        auto s = load_audio_from_memory(std::string_view(bytes).substr(0, cut), kind, "Cut." + kind, error);
        if (s)
            EXPECT_LT(s->get_length(), 0.6);
        else
            EXPECT_NE(error.find("Cut." + kind), std::string::npos) << error;
    }
}

// A long file is checked at once and decoded on its own thread: a broken one is still refused
// when loaded, a good one gives the same sound as decoding it whole, and a playback started
// before the sound is there plays on (silence first) instead of ending.
TEST_P(CompressedDecode, LongFilesDecodeInTheBackground) {
    const std::string bytes = read(fixture(GetParam().file));
    const std::string kind = std::string(GetParam().file).substr(std::string(GetParam().file).size() - 3);
    std::string error;
    auto whole = std::dynamic_pointer_cast<AudioStreamDecoded>(load_audio_from_memory(bytes, kind, "Whole." + kind, error));
    ASSERT_TRUE(whole) << error;
    ASSERT_FALSE(whole->is_decoding());
    const size_t old = AudioStreamDecoded::background_from_bytes;
    AudioStreamDecoded::background_from_bytes = 0;
    std::string noise(3000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919u) >> 3);
    EXPECT_FALSE(load_audio_from_memory(noise, kind, "Noise." + kind, error));
    EXPECT_NE(error.find("Noise." + kind), std::string::npos) << error;
    auto later = std::dynamic_pointer_cast<AudioStreamDecoded>(load_audio_from_memory(bytes, kind, "Later." + kind, error));
    AudioStreamDecoded::background_from_bytes = old;
    ASSERT_TRUE(later) << error;
    auto pb = later->instantiate_playback();
    pb->start(0.0);
    std::vector<float> out(2 * 480);
    EXPECT_EQ(pb->mix(out.data(), 480, 1.0), 480);
    EXPECT_TRUE(pb->is_playing());
    later->wait_decoded();
    ASSERT_NE(later->get_pcm(), nullptr);
    EXPECT_EQ(later->get_pcm()->samples, whole->get_pcm()->samples);
    EXPECT_DOUBLE_EQ(later->get_length(), whole->get_length());
    // Once decoded it plays the sound itself, to its end.
    float loudest = 0.0f;
    int played = 0;
    for (int n; (n = pb->mix(out.data(), 480, 1.0)) > 0; played += n)
        for (int i = 0; i < 2 * n; ++i) loudest = std::max(loudest, std::abs(out[size_t(i)]));
    EXPECT_GT(loudest, 0.4f);
    EXPECT_LE(played, int(std::ceil(whole->get_length() * AudioServer::MIX_RATE)) + 1);
    EXPECT_FALSE(pb->is_playing());
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedDecode,
                         ::testing::Values(CompressedCase{"sine440.ogg", "AudioStreamOggVorbis"},
                                           CompressedCase{"sine440.mp3", "AudioStreamMP3"}),
                         [](const auto& info) { return std::string(info.param.file).substr(8); });

TEST(AudioLoaders, PackagedFilesLoadByExtensionAndOutsideFilesAreCapped) {
    namespace stdfs = std::filesystem;
    stdfs::path root = stdfs::temp_directory_path() / ("kestrin_audio_" + std::to_string(::getpid()));
    stdfs::create_directories(root / "Audio");
    test::WavSpec w;
    w.frames = 480;
    {
        std::ofstream(root / "Audio/Beep.wav", std::ios::binary) << test::make_wav(w);
        std::ofstream(root / "Audio/Sine.ogg", std::ios::binary) << read(fixture("sine440.ogg"));
        std::ofstream(root / "Audio/Sine.mp3", std::ios::binary) << read(fixture("sine440.mp3"));
        std::ofstream(root / "Audio/Fake.mp3", std::ios::binary) << "not sound at all";
    }
    auto old = fs::packaged_roots();
    fs::set_packaged_roots({root.string()});
    ResourceLoader::clear_cache();
    std::string error;
    EXPECT_TRUE(ResourceLoader::load_as<AudioStreamWAV>("Audio/Beep.wav", &error)) << error;
    EXPECT_TRUE(ResourceLoader::load_as<AudioStreamOggVorbis>("Audio/Sine.ogg", &error)) << error;
    EXPECT_TRUE(ResourceLoader::load_as<AudioStreamMP3>("Audio/Sine.mp3", &error)) << error;
    EXPECT_FALSE(ResourceLoader::load("Audio/Fake.mp3", &error));
    EXPECT_NE(error.find("Audio/Fake.mp3"), std::string::npos) << error;
    EXPECT_FALSE(ResourceLoader::load("Audio/Missing.wav", &error));
    // Files outside the packaged tree: by absolute path, too large ones refused unread.
    EXPECT_TRUE(load_audio_file((root / "Audio/Beep.wav").string(), error)) << error;
    {
        std::ofstream big(root / "Huge.wav", std::ios::binary);
        big.seekp(std::streamoff(MAX_AUDIO_FILE_BYTES) + 1);
        big.put('\0');
    }
    EXPECT_FALSE(load_audio_file((root / "Huge.wav").string(), error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_FALSE(load_audio_file((root / "Audio/None.ogg").string(), error));
    ResourceLoader::clear_cache();
    fs::set_packaged_roots(old);
    stdfs::remove_all(root);
}

TEST(AudioLoaders, DecodedLengthIsCapped) {
    // A WAV header can claim any size; what is decoded is bounded by the cap.
    test::WavSpec w;
    w.rate = 8000;
    w.bits = 8;
    w.frames = 10;
    std::string bytes = test::make_wav(w);
    // 8 kHz mono 8-bit: the cap in frames is reached by a data chunk of that many bytes.
    std::string big(size_t(MAX_DECODED_FRAMES) + 1, char(128));
    std::string file = bytes.substr(0, bytes.size() - 10 - 8);  // drop the small data chunk
    file += "data";
    test::put32(file, uint32_t(big.size()));
    file += big;
    std::string error;
    EXPECT_FALSE(AudioStreamWAV::load_from_memory(file, "Long.wav", error));
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
}

}  // namespace
}  // namespace eng
