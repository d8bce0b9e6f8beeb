// The sound-effect script: voices and timed notes, all times in milliseconds.
//
//   volume 0.9                                  master gain (default 1)
//   voice NAME WAVE [key=value ...]             WAVE: square pulse12 pulse25 pulse50 pulse75
//                                                     triangle noise noise_short
//   note VOICE AT LEN PITCH [key=value ...]     one note; PITCH "x" plays the voice's pitch=
//   arp VOICE AT STEP LEN PITCH... [key=value]  one note per pitch, STEP ms apart
//   loop START END                              a smpl loop over [START, END) ms
//
// Settings (voice defaults, overridable per note): vol attack decay sustain release sweep
// (semitones) sweeptime steps vib (semitones) vibrate (Hz) wave, and on voices pitch=; notes
// and arps also take to=PITCH, a sweep to that pitch over the note (or sweeptime).
#pragma once

#include <string>
#include <vector>

#include "script_common.h"

namespace synth {

struct SfxScript {
  double gain = 1.0;
  std::vector<Note> notes;
  std::optional<std::pair<double, double>> loop;  // seconds
};

// Longest effect the tool makes, in seconds.
constexpr double kMaxSfxSeconds = 30.0;

// Reads an effect script; `file` names it in errors. Throws ScriptError.
SfxScript parse_sfx(const std::string& text, const std::string& file);

// Mixes the effect into 48 kHz 16-bit samples, its loop converted to frames.
RenderedSound render_sfx(const SfxScript& script);

}  // namespace synth
