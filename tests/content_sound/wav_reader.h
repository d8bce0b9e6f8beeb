// A tiny WAV reader for the sound tool tests: just enough to check what the tools write.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// Fields are filled as chunks are met, so they can be partly set when parsing stops early; rely on
// them only when ok is true.
struct TestWav {
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;
  std::optional<std::pair<uint32_t, uint32_t>> loop;  // smpl start, end (inclusive)
  uint32_t loop_count = 0;
  bool ok = false;
};

// The top byte is widened to unsigned before the shift, since 0x80 or more shifted by 24 would not
// fit a signed int.
inline uint32_t test_u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
inline uint16_t test_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline TestWav parse_test_wav(const std::vector<uint8_t>& d) {
  TestWav w;
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) return w;
  // The RIFF size leaves out its own first 8 bytes: a 100-byte file must state 92.
  if (test_u32(d.data() + 4) != d.size() - 8) return w;
  size_t i = 12;
  bool have_fmt = false, have_data = false;
  while (i + 8 <= d.size()) {
    const uint8_t* c = d.data() + i;
    const uint32_t n = test_u32(c + 4);
    if (i + 8 + n > d.size()) return w;
    if (std::memcmp(c, "fmt ", 4) == 0 && n >= 16) {
      w.format = test_u16(c + 8);
      w.channels = test_u16(c + 10);
      w.rate = test_u32(c + 12);
      w.bits = test_u16(c + 22);
      have_fmt = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      // Samples are always read as 16-bit pairs, whatever bits says, so callers check bits
      // themselves.
      w.samples.resize(n / 2);
      for (size_t k = 0; k < n / 2; ++k) w.samples[k] = static_cast<int16_t>(test_u16(c + 8 + 2 * k));
      have_data = true;
    } else if (std::memcmp(c, "smpl", 4) == 0 && n >= 36) {
      w.loop_count = test_u32(c + 8 + 28);
      // Loop records of 24 bytes follow the 36-byte smpl header, with start at offset 8 and end at
      // 12; only the first is read.
      if (w.loop_count >= 1 && n >= 36 + 24) w.loop = {test_u32(c + 8 + 36 + 8), test_u32(c + 8 + 36 + 12)};
    }
    // Chunks are padded to an even length that n does not count: n = 5 advances 8 + 5 + 1 = 14
    // bytes.
    i += 8 + n + (n & 1);
  }
  w.ok = have_fmt && have_data && i == d.size();
  return w;
}

// A file that cannot be opened gives an empty vector, which parse_test_wav turns into ok = false.
inline std::vector<uint8_t> read_test_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline int test_peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int p = 0;
  for (size_t i = from; i < s.size() && i < to; ++i) p = std::max(p, std::abs(int(s[i])));
  return p;
}
