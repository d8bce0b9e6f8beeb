/*
 * Turns a music script into samples in two stages joined only by MusicScript. Parsing collects
 * voices and patterns line by line, then walks the song line and expands each named pattern into
 * timed notes, in an intro list or a loop list. Rendering lays both lists on one time line, cuts
 * overlapping notes of a voice, mixes them and places the loop. Positions are counted in whole
 * steps of step_frames frames, so the step length has to be fixed before any pattern is expanded.
 */
#include "music_script.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

enum class StepKind { Play, Hold, Rest };

// The frequency has meaning only for Play; Hold steps are counted into the length of the Play step
// before them.
struct Step {
  StepKind kind = StepKind::Rest;
  double frequency = 0.0;
};

struct Pattern {
  // Line of the "pattern" statement, reported when its "end" is missing.
  int line = 0;
  int64_t length = 0;
  std::map<std::string, std::vector<Step>> tracks;
  std::map<std::string, int> last_line;  // where each track was last extended, for errors
};

// The error texts spell these limits out as digits, so a changed limit needs its message changed
// too.
constexpr int64_t kMaxPatternSteps = 4096;
constexpr size_t kMaxSongEntries = 1024;
// Voices are monophonic, so these two bound the mixing work along with the song's length.
constexpr size_t kMaxVoices = 32;
constexpr size_t kMaxSongNotes = 1000000;

// Appends one line's steps to the voice's track. A voice may have several lines in a pattern, so
// the track can already hold steps, and a "-" that opens a later line continues the note from the
// line before.
void read_track(const ScriptLine& line, const std::string& file, const std::map<std::string, Voice>& voices,
                Pattern& pattern) {
  const std::string& name = line.words[0];
  auto voice = voices.find(name);
  if (voice == voices.end()) throw ScriptError(file, line.number, "unknown voice '" + name + "'");
  // Creates the track even if the line holds no steps; close_pattern then finds the zero length.
  std::vector<Step>& track = pattern.tracks[name];
  pattern.last_line[name] = line.number;
  for (size_t i = 1; i < line.words.size(); ++i) {
    const std::string& w = line.words[i];
    if (w == "|") continue;
    Step s;
    if (w == "-") {
      if (track.empty()) throw ScriptError(file, line.number, "'-' at the start of a pattern has no note to hold");
      // Holding a rest gives another rest, so a Hold always traces back to a Play step in the same
      // track.
      s.kind = track.back().kind == StepKind::Rest ? StepKind::Rest : StepKind::Hold;
    } else if (w == ".") {
      s.kind = StepKind::Rest;
    } else if (w == "x") {
      if (!voice->second.pitch) throw ScriptError(file, line.number, "'x' needs a pitch= on voice '" + name + "'");
      s.kind = StepKind::Play;
      s.frequency = *voice->second.pitch;
    } else {
      s.kind = StepKind::Play;
      s.frequency = parse_pitch_word(w, file, line.number);
    }
    if (static_cast<int64_t>(track.size()) >= kMaxPatternSteps)
      throw ScriptError(file, line.number, "pattern longer than 4096 steps");
    track.push_back(s);
  }
}

// Requires equal step counts in all tracks, since one length per pattern sets where the next one
// begins. The reference is the first voice by name, as the map is sorted, not the first one
// written.
void close_pattern(const std::string& name, const ScriptLine& end_line, const std::string& file, Pattern& pattern) {
  if (pattern.tracks.empty()) throw ScriptError(file, end_line.number, "pattern '" + name + "' has no voice line");
  const auto& [first_voice, first_track] = *pattern.tracks.begin();
  for (const auto& [voice, track] : pattern.tracks) {
    if (track.size() != first_track.size()) {
      throw ScriptError(file, pattern.last_line[voice],
                        "voice '" + voice + "' has " + std::to_string(track.size()) + " steps in pattern '" + name +
                            "', voice '" + first_voice + "' has " + std::to_string(first_track.size()));
    }
  }
  pattern.length = static_cast<int64_t>(first_track.size());
  if (pattern.length == 0) throw ScriptError(file, end_line.number, "pattern '" + name + "' has no steps");
}

// Turns the patterns into notes, `base` steps from the start of the part they belong to.
void emit_pattern(const Pattern& pattern, int64_t base, int64_t step_frames, const std::map<std::string, Voice>& voices,
                  const std::map<std::string, int>& voice_index, std::vector<VoicedNote>& out) {
  // Each Play step takes in the Holds right after it. For "C5 - - . E5" with base 16, C5 starts at
  // step 16 and lasts 3 steps, and E5 starts at step 20 and lasts 1. A hold cannot reach into the
  // next pattern, because the scan stops at the end of the track.
  for (const auto& [name, track] : pattern.tracks) {
    const Voice& voice = voices.at(name);
    for (size_t k = 0; k < track.size(); ++k) {
      if (track[k].kind != StepKind::Play) continue;
      size_t len = 1;
      while (k + len < track.size() && track[k + len].kind == StepKind::Hold) ++len;
      VoicedNote vn;
      vn.voice = voice_index.at(name);
      // Multiplied as whole frames before dividing, so rounding does not build up along the song.
      vn.note.start = static_cast<double>((base + static_cast<int64_t>(k)) * step_frames) / kSampleRate;
      vn.note.length = static_cast<double>(static_cast<int64_t>(len) * step_frames) / kSampleRate;
      vn.note.frequency = track[k].frequency;
      vn.note.tone = voice.tone;
      out.push_back(vn);
    }
  }
}

}  // namespace

MusicScript parse_music(const std::string& text, const std::string& file, double tempo_scale) {
  double tempo = 120.0;
  int steps_per_beat = 4;
  MusicScript script;
  std::map<std::string, Voice> voices;
  std::map<std::string, int> voice_index;
  std::map<std::string, Pattern> patterns;
  std::optional<ScriptLine> song;

  std::string open_name;
  Pattern open;
  bool in_pattern = false;

  for (const ScriptLine& line : split_script(text, file)) {
    const std::string& cmd = line.words[0];
    const int n = line.number;
    // Inside a pattern every line except "end" is taken as a track, so after a forgotten "end" a
    // following "song" line is looked up as a voice name.
    if (in_pattern) {
      if (cmd == "end") {
        if (line.words.size() != 1) throw ScriptError(file, n, "'end' takes nothing after it");
        close_pattern(open_name, line, file, open);
        patterns.emplace(open_name, std::move(open));
        // The moved-from pattern is replaced so that the next one starts with no tracks or line
        // numbers left over.
        open = Pattern{};
        in_pattern = false;
      } else {
        read_track(line, file, voices, open);
      }
      continue;
    }
    if (cmd == "tempo") {
      if (line.words.size() != 2) throw ScriptError(file, n, "expected: tempo BPM");
      tempo = parse_number(line.words[1], 20.0, 400.0, "tempo", file, n);
    } else if (cmd == "steps") {
      if (line.words.size() != 2) throw ScriptError(file, n, "expected: steps N");
      steps_per_beat = static_cast<int>(parse_number(line.words[1], 1.0, 16.0, "steps", file, n));
    } else if (cmd == "volume") {
      if (line.words.size() != 2) throw ScriptError(file, n, "expected: volume GAIN");
      script.gain = parse_number(line.words[1], 0.0, 4.0, "volume", file, n);
    } else if (cmd == "voice") {
      if (!patterns.empty()) throw ScriptError(file, n, "voices must come before the patterns");
      if (voices.size() >= kMaxVoices) throw ScriptError(file, n, "more than 32 voices");
      read_voice(line, file, voices);
      // The right side is evaluated before operator[] inserts the name (C++17), so the first voice
      // gets 0 and the second 1.
      voice_index[line.words[1]] = static_cast<int>(voice_index.size());
    } else if (cmd == "pattern") {
      if (line.words.size() != 2) throw ScriptError(file, n, "expected: pattern NAME");
      open_name = line.words[1];
      if (open_name == "loop") throw ScriptError(file, n, "'loop' cannot name a pattern");
      if (patterns.count(open_name)) throw ScriptError(file, n, "pattern '" + open_name + "' is defined twice");
      open.line = n;
      in_pattern = true;
    } else if (cmd == "song") {
      if (song) throw ScriptError(file, n, "a second song line");
      // Only stored here and resolved after the last line, so the song may stand above the
      // patterns it names.
      song = line;
    } else if (cmd == "end") {
      throw ScriptError(file, n, "'end' without a pattern");
    } else {
      throw ScriptError(file, n, "unknown statement '" + cmd + "'");
    }
  }
  if (in_pattern) throw ScriptError(file, open.line, "pattern '" + open_name + "' has no 'end'");
  if (!song) throw ScriptError(file, 1, "the script has no song line");

  // Worked out once all lines are read, so the last tempo and steps statements count wherever they
  // stand. At 120 BPM with 4 steps per beat a step is 0.125 s; a tempo scale of 2 halves that.
  const double frames_per_step = kSampleRate * 60.0 / (tempo * tempo_scale * steps_per_beat);
  script.step_frames = std::max<int64_t>(1, static_cast<int64_t>(std::llround(frames_per_step)));

  const int sn = song->number;
  if (song->words.size() < 2) throw ScriptError(file, sn, "the song names no pattern");
  // The 2 leaves room for the word "song" and one "loop" or "once", which cannot both appear.
  if (song->words.size() > kMaxSongEntries + 2) throw ScriptError(file, sn, "the song is too long");
  bool looped = false;
  for (size_t i = 1; i < song->words.size(); ++i) {
    const std::string& w = song->words[i];
    if (w == "once") {
      if (i + 1 != song->words.size()) throw ScriptError(file, sn, "'once' must end the song line");
      if (looped) throw ScriptError(file, sn, "a song played once has no loop point");
      if (i == 1) throw ScriptError(file, sn, "the song names no pattern");
      script.once = true;
      continue;
    }
    if (w == "loop") {
      if (looped) throw ScriptError(file, sn, "the song has two loop points");
      looped = true;
      continue;
    }
    auto p = patterns.find(w);
    if (p == patterns.end()) throw ScriptError(file, sn, "unknown pattern '" + w + "'");
    // Loop notes are timed from the loop point, not from the start of the song; render_music adds
    // the intro's length. In "A B loop C", B is based at A's length and C at 0.
    if (looped) {
      emit_pattern(p->second, script.loop_steps, script.step_frames, voices, voice_index, script.loop_notes);
      script.loop_steps += p->second.length;
    } else {
      emit_pattern(p->second, script.intro_steps, script.step_frames, voices, voice_index, script.intro_notes);
      script.intro_steps += p->second.length;
    }
    const double seconds =
        static_cast<double>((script.intro_steps + script.loop_steps) * script.step_frames) / kSampleRate;
    // Checked after each entry, so a song with many repeats stops early instead of expanding in
    // full first.
    if (seconds > kMaxSongSeconds) throw ScriptError(file, sn, "the song is longer than 600 s");
    if (script.intro_notes.size() + script.loop_notes.size() > kMaxSongNotes)
      throw ScriptError(file, sn, "the song has more than 1000000 notes");
  }
  if (!looped && !script.once) {
    // Without a loop point the whole song repeats.
    script.loop_notes = std::move(script.intro_notes);
    script.intro_notes.clear();
    script.loop_steps = script.intro_steps;
    script.intro_steps = 0;
  }
  // Catches "loop" as the last word. A song played once rightly has no loop steps.
  if (script.loop_steps == 0 && !script.once) throw ScriptError(file, sn, "nothing follows the loop point");
  for (const auto& [name, voice] : voices) script.longest_release = std::max(script.longest_release, voice.tone.release);
  return script;
}

// Lays out the intro, one pass of the loop and the start of a second pass, tail frames long. With
// intro 1000, body 8000 and tail 300 the file has 9300 frames and loops from 1300 to 9299, exactly
// 8000 frames.
RenderedSound render_music(const MusicScript& script) {
  const int64_t intro = script.intro_steps * script.step_frames;
  const int64_t body = script.loop_steps * script.step_frames;
  // Every note of a pass has faded within `tail` frames after the pass ends (release or cut).
  const int64_t tail =
      static_cast<int64_t>(std::ceil(std::max(script.longest_release, 0.0015) * kSampleRate)) + 1;

  std::vector<VoicedNote> all = script.intro_notes;
  auto shifted = [&](const VoicedNote& vn, int64_t offset) {
    VoicedNote s = vn;
    s.note.start += static_cast<double>(offset) / kSampleRate;
    return s;
  };
  for (const VoicedNote& vn : script.loop_notes) all.push_back(shifted(vn, intro));
  for (const VoicedNote& vn : script.loop_notes) {
    if (script.once) break;
    // Second-pass notes starting at or after tail would begin beyond the end of the file, so they
    // are left out. The ones kept also cut the first pass's last notes.
    if (vn.note.start * kSampleRate < static_cast<double>(tail)) all.push_back(shifted(vn, intro + body));
  }

  // Voices are monophonic: each note stops where the same voice's next note begins.
  std::stable_sort(all.begin(), all.end(), [](const VoicedNote& a, const VoicedNote& b) {
    return a.voice != b.voice ? a.voice < b.voice : a.note.start < b.note.start;
  });
  std::vector<Note> notes;
  notes.reserve(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    Note n = all[i].note;
    // Sorting by voice and then start puts a voice's next note right behind this one, even across
    // the intro and loop passes. The last note of each voice gets no cut.
    if (i + 1 < all.size() && all[i + 1].voice == all[i].voice) n.cut = all[i + 1].note.start;
    notes.push_back(n);
  }

  const int64_t total = intro + body + tail;
  std::vector<float> mix = render(notes, script.gain, total);
  // Fixes the length at total, because the loop's end point is the file's last frame.
  mix.resize(static_cast<size_t>(total));
  RenderedSound out;
  out.samples = to_pcm16(mix);
  // The loop starts tail frames late so that the releases of the intro are over by then, and the
  // wrap lands where the releases of the previous pass have already been mixed in.
  if (!script.once) out.loop = LoopPoints{static_cast<uint32_t>(intro + tail), static_cast<uint32_t>(intro + body + tail - 1)};
  return out;
}

}  // namespace synth
