/*
 * Converts mixed floats to 16-bit samples, lays samples out as WAV bytes in memory, and puts bytes
 * on disk. The three steps share no state; a caller chains them by passing each result on.
 * Multi-byte fields go through put_u16 and put_u32, which write the low byte first whatever the
 * host's byte order.
 */
#include "wav_writer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace synth {
namespace {

void put_u16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xff));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

// Low half first, so 0x01020304 is stored as 04 03 02 01.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  put_u16(out, v & 0xffff);
  put_u16(out, v >> 16);
}

// Copies exactly four characters without a terminator, so the tag must have at least four.
void put_tag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> encode_wav(const std::vector<int16_t>& samples, uint32_t sample_rate,
                                const std::optional<LoopPoints>& loop) {
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  // 36 bytes of fixed fields plus 24 for the single loop record; this must match the puts in the
  // smpl block below.
  const uint32_t smpl_bytes = loop ? 36 + 24 : 0;
  std::vector<uint8_t> out;
  out.reserve(44 + data_bytes + (loop ? 8 + smpl_bytes : 0));

  put_tag(out, "RIFF");
  // Leaves out the 8 bytes of the "RIFF" tag and this field: 100 samples without a loop give 4 +
  // 24 + 208 = 236 in a 244-byte file.
  put_u32(out, 4 + (8 + 16) + (8 + data_bytes) + (loop ? 8 + smpl_bytes : 0));
  put_tag(out, "WAVE");

  put_tag(out, "fmt ");
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, sample_rate);
  put_u32(out, sample_rate * 2);  // bytes per second
  put_u16(out, 2);                // block align
  put_u16(out, 16);               // bits per sample

  put_tag(out, "data");
  put_u32(out, data_bytes);
  for (int16_t s : samples) put_u16(out, static_cast<uint16_t>(s));
  // data_bytes is even, so no pad byte is needed before the next chunk.

  if (loop) {
    put_tag(out, "smpl");
    put_u32(out, smpl_bytes);
    put_u32(out, 0);                            // manufacturer
    put_u32(out, 0);                            // product
    // Integer division, so 48000 Hz gives 20833. The sample rate must not be zero.
    put_u32(out, 1000000000u / sample_rate);    // sample period in ns
    put_u32(out, 60);                           // MIDI unity note (middle C)
    put_u32(out, 0);                            // pitch fraction
    put_u32(out, 0);                            // SMPTE format
    put_u32(out, 0);                            // SMPTE offset
    put_u32(out, 1);                            // loop count
    put_u32(out, 0);                            // sampler data size
    put_u32(out, 0);                            // cue point id
    put_u32(out, 0);                            // type: forward
    put_u32(out, loop->start);
    put_u32(out, loop->end);
    put_u32(out, 0);                            // fraction
    put_u32(out, 0);                            // play count: forever
  }
  return out;
}

std::vector<int16_t> to_pcm16(const std::vector<float>& mix) {
  std::vector<int16_t> out(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) {
    double v = mix[i];
    if (!(v == v)) v = 0.0;  // NaN never reaches the file
    if (v > 1.0) v = 1.0;
    if (v < -1.0) v = -1.0;
    // Full scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767, so -32768 is never produced.
    out[i] = static_cast<int16_t>(std::lround(v * 32767.0));
  }
  return out;
}

void write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  // A bare file name has no parent, so there is no folder to create.
  if (target.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw std::runtime_error(path + ": cannot create folder: " + ec.message());
  }
  // Placed beside the target because a rename can't be relied on across file systems.
  const fs::path tmp = fs::path(path + ".tmp");
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error(path + ": cannot open for writing");
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error(path + ": write failed");
  }
  std::error_code ec;
  // The block above has closed the stream by now; renaming sooner could move a file whose last
  // bytes were still buffered.
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw std::runtime_error(path + ": cannot move the written file into place");
  }
}

}  // namespace synth
