// The chip voice set shared by the sound-effect and music tools: pulse waves of 12.5, 25, 50
// and 75 % duty, a triangle, and a 15-bit LFSR noise in its long and short (metallic) modes,
// each note shaped by an ADSR envelope, an optional pitch sweep and vibrato. Pulses have no DC
// offset (a narrow pulse's low level sits just below zero) and every wave peaks at +-volume.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace synth {

constexpr int kSampleRate = 48000;

enum class Wave { Pulse, Triangle, Noise, NoiseShort };

// How a note sounds; voices hold defaults, notes may override any field.
struct Tone {
  Wave wave = Wave::Pulse;
  double duty = 0.5;          // pulse only: fraction of the period spent high
  double volume = 0.5;        // linear, 1.0 = full scale
  double attack = 0.002;      // seconds from silence to full level
  double decay = 0.0;         // seconds from full level down to `sustain`
  double sustain = 1.0;       // level held while the note is on
  double release = 0.01;      // seconds from the level at note-off to silence
  double sweep = 0.0;         // semitones the pitch moves over `sweep_time`
  double sweep_time = 0.0;    // seconds; 0 means the note's whole length
  int sweep_steps = 0;        // 0 glides smoothly; n moves in n equal steps
  double vibrato = 0.0;       // depth in semitones
  double vibrato_rate = 6.0;  // Hz
};

// One sounded note: starts at `start` seconds, held for `length` seconds, then released.
struct Note {
  double start = 0.0;
  double length = 0.0;
  double frequency = 440.0;  // Hz; for noise the shift-register clock rate
  Tone tone;
  // The note stops here at the latest (a mono voice's next note cuts it), with a short fade.
  double cut = std::numeric_limits<double>::infinity();
};

// Frames a note occupies, from its start through the end of its release (or its cut).
int64_t note_end_frame(const Note& note);

// Mixes the notes into a buffer of at least `min_frames` frames, long enough for every note's
// release, scaled by `gain`. Samples are not clamped here.
std::vector<float> render(const std::vector<Note>& notes, double gain, int64_t min_frames = 0);

// Envelope level of a tone `t` seconds after its start for a note held `length` seconds.
double envelope(const Tone& tone, double length, double t);

// Parses a pitch: a note name such as "C4", "F#5", "Bb3" (A4 = 440 Hz, octaves 0 to 9) or a
// frequency such as "440hz". Returns false when the text is neither.
bool parse_pitch(const std::string& text, double& frequency);

}  // namespace synth
