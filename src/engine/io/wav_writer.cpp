/*
 * Builds a complete WAV file in memory as a byte string. encode_wav checks its arguments and works
 * out all sizes first, because the RIFF header states the total before the data, then appends the
 * chunks in file order. put16 and put32 write numbers low byte first, whatever the byte order of
 * the machine.
 */
#include "engine/io/wav_writer.h"

namespace eng {

namespace {
void put16(std::string& s, uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
}  // namespace

std::string encode_wav(const std::vector<int16_t>& samples, int channels, uint32_t sample_rate,
                       std::optional<WavLoop> loop) {
    // The channel test must stay first: it keeps the remainder from dividing by zero. An empty
    // sample list passes and gives a file with no sound data.
    if ((channels != 1 && channels != 2) || sample_rate == 0 || samples.size() % size_t(channels) != 0)
        return "";
    // Sizes are summed in 64 bits so that the check against UINT32_MAX sees the true total.
    uint64_t data_bytes = uint64_t(samples.size()) * 2;
    uint64_t smpl_bytes = loop ? 8 + 36 + 24 : 0;
    // Counts everything after the first 8 bytes. 100 mono samples without a loop give 4 + 24 + 208
    // = 236, so the file has 244 bytes.
    uint64_t riff = 4 + (8 + 16) + (8 + data_bytes) + smpl_bytes;
    if (riff > UINT32_MAX) return "";
    std::string out;
    out.reserve(size_t(riff) + 8);
    out += "RIFF";
    put32(out, uint32_t(riff));
    out += "WAVE";
    out += "fmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, uint16_t(channels));
    put32(out, sample_rate);
    put32(out, sample_rate * uint32_t(channels) * 2);  // byte rate
    put16(out, uint16_t(channels * 2));                // block align
    put16(out, 16);
    out += "data";
    put32(out, uint32_t(data_bytes));
    for (int16_t s : samples) put16(out, uint16_t(s));
    if (loop) {
        out += "smpl";
        put32(out, 36 + 24);
        put32(out, 0);                                      // manufacturer
        put32(out, 0);                                      // product
        // Integer division drops the fraction: 44100 Hz gives 22675.
        put32(out, uint32_t(1000000000ull / sample_rate));  // sample period in ns
        put32(out, 60);                                     // MIDI unity note (middle C)
        put32(out, 0);                                      // pitch fraction
        put32(out, 0);                                      // SMPTE format
        put32(out, 0);                                      // SMPTE offset
        put32(out, 1);                                      // loop count
        put32(out, 0);                                      // sampler data
        put32(out, 0);                                      // cue point id
        put32(out, 0);                                      // type: forward
        put32(out, loop->start);
        put32(out, loop->end);
        put32(out, 0);  // fraction
        put32(out, 0);  // play count: infinite
    }
    return out;
}

}  // namespace eng
