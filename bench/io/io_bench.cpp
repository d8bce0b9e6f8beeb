// Costs of the codecs on payloads of the sizes the game meets: a level file's packed records,
// a settings file, a sprite sheet.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/io/codecs.h"
#include "engine/io/config_file.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"

namespace {

using namespace eng;

// Text shaped like a level's record run: short tokens of the 64-character alphabet.
std::string records(size_t n) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The fixed seed gives the same text on every call, so runs compare and a shorter text is the
    // start of a longer one. Only the first eight letters, A to H, are drawn, and every ninth
    // character is '=', which leaves plenty for the compressor to find.
    std::mt19937 gen(1);
    std::string s;
    for (size_t i = 0; i < n; ++i) s += (i % 9 == 8) ? '=' : alphabet[gen() % 8];
    return s;
}

void BM_ZlibCompressLevel9(benchmark::State& st) {
    std::string data = records(size_t(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(zlib_compress(data, 9));
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}
BENCHMARK(BM_ZlibCompressLevel9)->Arg(4 << 10)->Arg(256 << 10);

void BM_PackAndUnpack(benchmark::State& st) {
    std::string data = records(size_t(st.range(0)));
    for (auto _ : st) {
        std::string packed = base64_encode(zlib_compress(data, 6));
        BytesResult raw = base64_decode(packed);
        benchmark::DoNotOptimize(zlib_inflate(raw.bytes, 1 << 26));
    }
    // Counts the unpacked size once per round, though each round packs and unpacks it.
    st.SetBytesProcessed(int64_t(st.iterations()) * st.range(0));
}
BENCHMARK(BM_PackAndUnpack)->Arg(4 << 10)->Arg(256 << 10);

// Five levels of about 22,000 characters each, roughly 110,000 in all. Their texts are identical,
// as records() restarts its generator on each call.
Variant level_document() {
    Array levels;
    for (int i = 0; i < 5; ++i)
        levels.push_back(
            Dictionary{{"Tiles", records(20000)}, {"Entities", records(2000)}, {"Data", "AAB=CCD=EEF="}});
    return Dictionary{{"Info", Dictionary{{"Name", "Bench"}, {"Author", "Me"}, {"Difficulty", 2}}},
                      {"Levels", levels}};
}

void BM_JsonWriteSortedAndParse(benchmark::State& st) {
    Variant doc = level_document();
    for (auto _ : st) {
        std::string text = json_sorted(doc);
        benchmark::DoNotOptimize(json_parse(text));
    }
}
BENCHMARK(BM_JsonWriteSortedAndParse);

void BM_SettingsEncodeAndParse(benchmark::State& st) {
    ConfigFile cf;
    // 8 sections of 12 keys give 96 values; keys 0, 3, 6 and 9 of each section hold arrays, the
    // other eight plain integers.
    for (int s = 0; s < 8; ++s)
        for (int k = 0; k < 12; ++k)
            cf.set_value("section" + std::to_string(s), "key" + std::to_string(k),
                         k % 3 == 0 ? Variant(Array{1, 2, "BaseAssets"}) : Variant(k));
    for (auto _ : st) {
        // A new ConfigFile each round, so parsing starts from an empty one.
        ConfigFile back;
        benchmark::DoNotOptimize(back.parse(cf.encode()));
    }
}
BENCHMARK(BM_SettingsEncodeAndParse);

void BM_PngEncodeDecode(benchmark::State& st) {
    // Flat 8x8 tiles whose colours wrap at 256: at x = 64 the red is 8 * 32 = 256, stored as 0, so
    // the pattern repeats every 64 pixels both ways.
    Image sheet(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            sheet.set(x, y, Image::rgba(uint8_t((x / 8) * 32), uint8_t((y / 8) * 32), 0));
    for (auto _ : st) benchmark::DoNotOptimize(decode_image(encode_png(sheet)));
}
BENCHMARK(BM_PngEncodeDecode);

}  // namespace

BENCHMARK_MAIN();
