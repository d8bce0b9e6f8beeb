// The music script: a tempo, voices, patterns of steps, and a song made of patterns with a
// loop point.
//
//   tempo BPM                       beats per minute
//   steps N                         steps per beat (default 4: a step is a sixteenth note)
//   volume GAIN                     master gain (default 1)
//   voice NAME WAVE [key=value]     as in effect scripts (times in ms)
//   pattern NAME                    starts a pattern; its lines are "VOICE STEP STEP ...":
//     VOICE C5 - - . E5 | x . ...     a pitch starts a note, "x" plays the voice's pitch=,
//   end                               "-" holds the note one more step, "." is silence,
//                                     "|" only separates bars; several lines of one voice
//                                     join up; every voice of a pattern has the same length
//   song A A B loop C D             the patterns in order; the song loops back to "loop"
//                                   (or to its start without one)
//   song A B once                   a jingle: played through once, then its releases fade
//                                   out and the file ends, with no loop
//
// Each voice is monophonic: a new note cuts the previous one's release. The file holds the
// intro, the looped part, and as much of the looped part again as the longest release, so
// the `smpl` loop, placed that far into the looped part, wraps without a seam.
#pragma once

#include <string>
#include <vector>

#include "script_common.h"

namespace synth {

// A note and the voice (by its order of definition) that plays it.
struct VoicedNote {
  int voice = 0;
  Note note;
};

struct MusicScript {
  double gain = 1.0;
  int64_t step_frames = 0;         // frames per step, whole so that repeats line up exactly
  int64_t intro_steps = 0;         // steps before the loop point
  int64_t loop_steps = 0;          // steps of the looped part
  std::vector<VoicedNote> intro_notes;  // notes of the intro
  std::vector<VoicedNote> loop_notes;   // one pass of the looped part, timed from its start
  double longest_release = 0.0;    // seconds
  bool once = false;               // a jingle: all notes in the intro, no loop
};

// Longest song, intro plus one pass of the loop, in seconds.
constexpr double kMaxSongSeconds = 600.0;

// Reads a music script; `tempo_scale` multiplies its tempo (hurry versions play faster).
// Throws ScriptError naming `file` and the line.
MusicScript parse_music(const std::string& text, const std::string& file, double tempo_scale = 1.0);

// Mixes the song and places its loop (see the format notes above).
RenderedSound render_music(const MusicScript& script);

}  // namespace synth
