#include "synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCutFade = 0.0015;  // seconds: a cut note fades this long instead of clicking

int64_t frames(double seconds) { return static_cast<int64_t>(std::llround(seconds * kSampleRate)); }

// Integral from 0 to x of a pulse that is `high` for the first `duty` of each period and
// `low` for the rest. The levels are chosen with a zero mean (see pulse_levels), so whole
// periods add nothing.
double pulse_integral(double x, double duty, double high, double low) {
  const double y = x - std::floor(x);
  return y < duty ? high * y : high * duty + low * (y - duty);
}

// Pulse levels without a DC offset, so narrow pulses do not thump when notes start and stop:
// the swing between the levels is the same for every duty, scaled so the larger level is 1.
void pulse_levels(double duty, double& high, double& low) {
  const double scale = 2.0 * std::max(duty, 1.0 - duty);
  high = 2.0 * (1.0 - duty) / scale;
  low = -2.0 * duty / scale;
}

class Oscillator {
 public:
  explicit Oscillator(const Tone& tone) : tone_(tone) { pulse_levels(tone.duty, high_, low_); }

  // Next sample for the given frequency; the pulse is averaged over the sample's span so
  // high notes keep their pitch instead of folding into noise.
  double next(double frequency) {
    const double step = frequency / kSampleRate;
    double v = 0.0;
    switch (tone_.wave) {
      case Wave::Pulse:
        v = (pulse_integral(phase_ + step, tone_.duty, high_, low_) -
             pulse_integral(phase_, tone_.duty, high_, low_)) / step;
        advance(step);
        break;
      case Wave::Triangle:
        v = phase_ < 0.5 ? -1.0 + 4.0 * phase_ : 3.0 - 4.0 * phase_;
        advance(step);
        break;
      case Wave::Noise:
      case Wave::NoiseShort: {
        double span = step;
        double sum = 0.0;
        while (span > 0.0) {
          const double take = std::min(span, 1.0 - clock_);
          sum += take * ((lfsr_ & 1u) ? 1.0 : -1.0);
          clock_ += take;
          span -= take;
          if (clock_ >= 1.0) {
            clock_ -= 1.0;
            const unsigned tap = tone_.wave == Wave::Noise ? 1u : 6u;
            const unsigned bit = (lfsr_ ^ (lfsr_ >> tap)) & 1u;
            lfsr_ = (lfsr_ >> 1) | (bit << 14);
          }
        }
        v = sum / step;
        break;
      }
    }
    return v;
  }

 private:
  void advance(double step) {
    phase_ += step;
    phase_ -= std::floor(phase_);
  }

  const Tone& tone_;
  double phase_ = 0.0;
  double clock_ = 0.0;
  unsigned lfsr_ = 1u;
  double high_ = 1.0;
  double low_ = -1.0;
};

double clamp_frequency(const Tone& tone, double f) {
  const bool noise = tone.wave == Wave::Noise || tone.wave == Wave::NoiseShort;
  return std::clamp(f, 1.0, noise ? 2000000.0 : 20000.0);
}

}  // namespace

double envelope(const Tone& tone, double length, double t) {
  auto held = [&](double u) {
    if (u < tone.attack) return u / tone.attack;
    u -= tone.attack;
    if (tone.decay > 0.0 && u < tone.decay) {
      const double x = 1.0 - u / tone.decay;
      return tone.sustain + (1.0 - tone.sustain) * x * x;
    }
    return tone.sustain;
  };
  if (t < length) return held(t);
  const double r = t - length;
  if (tone.release <= 0.0 || r >= tone.release) return 0.0;
  const double x = 1.0 - r / tone.release;
  return held(length) * x * x;
}

int64_t note_end_frame(const Note& note) {
  int64_t end = frames(note.start) + frames(note.length) + frames(note.tone.release);
  if (std::isfinite(note.cut)) end = std::min(end, frames(note.cut) + frames(kCutFade));
  return std::max(end, frames(note.start));
}

std::vector<float> render(const std::vector<Note>& notes, double gain, int64_t min_frames) {
  int64_t total = std::max<int64_t>(min_frames, 0);
  for (const Note& n : notes) total = std::max(total, note_end_frame(n));
  std::vector<float> mix(static_cast<size_t>(total), 0.0f);

  for (const Note& n : notes) {
    const Tone& tone = n.tone;
    const int64_t first = frames(n.start);
    const int64_t last = note_end_frame(n);
    const int64_t cut = std::isfinite(n.cut) ? frames(n.cut) : last;
    const int64_t fade = std::max<int64_t>(frames(kCutFade), 1);
    const double sweep_time = tone.sweep_time > 0.0 ? tone.sweep_time : n.length;
    const bool bends = tone.sweep != 0.0 || tone.vibrato != 0.0;
    Oscillator osc(tone);
    for (int64_t i = first; i < last; ++i) {
      const double t = static_cast<double>(i - first) / kSampleRate;
      double f = n.frequency;
      if (bends) {
        double progress = sweep_time > 0.0 ? std::min(t / sweep_time, 1.0) : 1.0;
        if (tone.sweep_steps > 0) progress = std::floor(progress * tone.sweep_steps) / tone.sweep_steps;
        double semis = tone.sweep * progress;
        if (tone.vibrato != 0.0) semis += tone.vibrato * std::sin(2.0 * kPi * tone.vibrato_rate * t);
        f *= std::pow(2.0, semis / 12.0);
      }
      double level = envelope(tone, n.length, t) * tone.volume * gain;
      if (i >= cut) level *= 1.0 - static_cast<double>(i - cut) / static_cast<double>(fade);
      mix[static_cast<size_t>(i)] += static_cast<float>(level * osc.next(clamp_frequency(tone, f)));
    }
  }
  return mix;
}

bool parse_pitch(const std::string& text, double& frequency) {
  if (text.empty()) return false;
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.size() > 2 && lower.compare(lower.size() - 2, 2, "hz") == 0) {
    const std::string num = lower.substr(0, lower.size() - 2);
    char* end = nullptr;
    const double v = std::strtod(num.c_str(), &end);
    if (end != num.c_str() + num.size() || !std::isfinite(v) || v <= 0.0) return false;
    frequency = v;
    return true;
  }
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g from C
  const char letter = lower[0];
  if (letter < 'a' || letter > 'g') return false;
  int semitone = kSemitone[letter - 'a'];
  size_t pos = 1;
  if (pos < lower.size() && (lower[pos] == '#' || lower[pos] == 'b')) {
    semitone += lower[pos] == '#' ? 1 : -1;
    ++pos;
  }
  if (pos + 1 != lower.size() || !std::isdigit(static_cast<unsigned char>(lower[pos]))) return false;
  const int octave = lower[pos] - '0';
  const int midi = (octave + 1) * 12 + semitone;
  frequency = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
  return true;
}

}  // namespace synth
