/*
 * Feeds the samples to one LAME encoder in fixed chunks, collects the bytes each call yields, then
 * flushes what the encoder still holds. The handle is owned by a unique_ptr, so each throw after a
 * failed call also closes the encoder.
 */
#include "mp3_writer.h"

#include <lame/lame.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace synth {

std::vector<uint8_t> encode_mp3(const std::vector<int16_t>& samples, int sample_rate) {
  std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
  if (!lame) throw std::runtime_error("mp3: the encoder could not start");
  lame_set_in_samplerate(lame.get(), sample_rate);
  lame_set_out_samplerate(lame.get(), sample_rate);
  lame_set_num_channels(lame.get(), 1);
  lame_set_mode(lame.get(), MONO);
  lame_set_brate(lame.get(), 128);
  lame_set_quality(lame.get(), 2);
  // LAME's info tag is a placeholder frame meant to be filled in after encoding; this stream is
  // never revisited, so it is turned off.
  lame_set_bWriteVbrTag(lame.get(), 0);
  if (lame_init_params(lame.get()) < 0) throw std::runtime_error("mp3: the encoder refused its settings");

  std::vector<uint8_t> out;
  // The encoder's documented worst case: 1.25 x samples + 7200 bytes per call.
  constexpr size_t kChunk = 8192;
  std::vector<unsigned char> buffer(kChunk * 5 / 4 + 7200);
  for (size_t at = 0; at < samples.size(); at += kChunk) {
    // The last chunk may be short: 10000 samples go in as 8192 and 1808.
    const int n = int(std::min(kChunk, samples.size() - at));
    // Mono: the left channel is read, the right one ignored.
    const int got = lame_encode_buffer(lame.get(), samples.data() + at, samples.data() + at, n, buffer.data(),
                                       int(buffer.size()));
    if (got < 0) throw std::runtime_error("mp3: encoding failed");
    out.insert(out.end(), buffer.begin(), buffer.begin() + got);
  }
  // LAME buffers samples between calls, so without the flush the end of the sound would be
  // missing.
  const int tail = lame_encode_flush(lame.get(), buffer.data(), int(buffer.size()));
  if (tail < 0) throw std::runtime_error("mp3: encoding failed at the end");
  out.insert(out.end(), buffer.begin(), buffer.begin() + tail);
  return out;
}

}  // namespace synth
