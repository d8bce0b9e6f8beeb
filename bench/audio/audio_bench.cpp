// Cost of mixing one physics tick of sound with many voices, of decoding the compressed
// fixtures, and of loading four minutes of MP3 music: the time the loading frame waits.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>

#include "engine/audio/audio_loader.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_decoded.h"
#include "engine/audio/audio_stream_wav.h"

namespace {

eng::Ref<eng::AudioStreamWAV> looping_tone(int rate) {
    eng::PcmData pcm;
    pcm.rate = rate;
    pcm.channels = 2;
    pcm.samples.resize(size_t(rate) * 2);
    for (size_t i = 0; i < pcm.samples.size(); ++i)
        pcm.samples[i] = int16_t(8000 * std::sin(double(i / 2) * 0.05));
    auto s = eng::AudioStreamWAV::from_pcm(std::move(pcm));
    s->loop_mode = eng::AudioStreamWAV::LOOP_FORWARD;
    return s;
}

// One tick (800 frames) with N voices at 44.1 kHz, on the SFX bus, muffle on the music bus.
void BM_MixTick(benchmark::State& state) {
    auto& server = eng::AudioServer::get();
    server.reset();
    auto tone = looping_tone(44100);
    for (int i = 0; i < state.range(0); ++i) {
        std::shared_ptr<eng::AudioStreamPlayback> pb = tone->instantiate_playback();
        pb->start(0.0);
        server.play(pb, i % 2 ? eng::AudioServer::BUS_SFX : eng::AudioServer::BUS_MUSIC, 1, 1, 1.0 + 0.01 * i, nullptr);
    }
    server.set_bus_effect_enabled(eng::AudioServer::BUS_MUSIC, 0, true);
    std::vector<float> out(eng::AudioServer::FRAMES_PER_TICK * 2);
    for (auto _ : state) {
        server.mix(out.data(), eng::AudioServer::FRAMES_PER_TICK);
        benchmark::DoNotOptimize(out.data());
    }
    server.reset();
}
BENCHMARK(BM_MixTick)->Arg(1)->Arg(8)->Arg(32);

void BM_Decode(benchmark::State& state, const char* file) {
    std::ifstream f(std::string(KESTRIN_BENCH_FIXTURES) + "/audio/" + file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    std::string kind = std::string(file).substr(std::string(file).size() - 3);
    for (auto _ : state) {
        std::string error;
        auto s = eng::load_audio_from_memory(bytes, kind, file, error);
        benchmark::DoNotOptimize(s.get());
    }
}
BENCHMARK_CAPTURE(BM_Decode, ogg, "sine440.ogg");
BENCHMARK_CAPTURE(BM_Decode, mp3, "sine440.mp3");

// Four minutes of music: the half-second fixture 480 times over (MP3 frames simply follow one
// another).
std::string long_music() {
    std::ifstream f(std::string(KESTRIN_BENCH_FIXTURES) + "/audio/sine440.mp3", std::ios::binary);
    std::string one((std::istreambuf_iterator<char>(f)), {});
    std::string bytes;
    for (int i = 0; i < 480; ++i) bytes += one;
    return bytes;
}

// The call that loads it, which is what a frame starting the music waits for.
void BM_LoadLongMusic(benchmark::State& state) {
    const std::string bytes = long_music();
    for (auto _ : state) {
        std::string error;
        auto s = std::dynamic_pointer_cast<eng::AudioStreamDecoded>(eng::load_audio_from_memory(bytes, "mp3", "Long.mp3", error));
        benchmark::DoNotOptimize(s.get());
        // The decoding thread of this round finishes before the next round starts.
        state.PauseTiming();
        if (s) s->wait_decoded();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLongMusic)->Unit(benchmark::kMillisecond);

// The same, up to the whole sound being there (decoded on its own thread).
void BM_LoadLongMusicUntilDecoded(benchmark::State& state) {
    const std::string bytes = long_music();
    for (auto _ : state) {
        std::string error;
        auto s = std::dynamic_pointer_cast<eng::AudioStreamDecoded>(eng::load_audio_from_memory(bytes, "mp3", "Long.mp3", error));
        if (s) s->wait_decoded();
        benchmark::DoNotOptimize(s.get());
    }
}
BENCHMARK(BM_LoadLongMusicUntilDecoded)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
