/*
 * Reads sound-effect statements into a list of timed notes, then renders that list to 16-bit
 * samples. parse_sfx makes a single pass, so a voice must be defined above the notes that use it.
 * Each note copies its voice's tone and lays its own settings on top. The note and arp statements
 * both end in add_note, which enforces the limits on count, end time and total sound; render_sfx
 * does not check them again.
 */
#include "sfx_script.h"

#include <cmath>

namespace synth {
namespace {

constexpr size_t kMaxNotes = 20000;

// The words of one statement: positional ones in order, and settings in script order with
// duplicates kept, so the last one wins when they are applied.
struct NoteWords {
  std::vector<std::string> plain;
  std::vector<std::pair<std::string, std::string>> settings;
};

NoteWords split_settings(const ScriptLine& line, size_t from, const std::string& file) {
  NoteWords out;
  for (size_t i = from; i < line.words.size(); ++i) {
    const std::string& w = line.words[i];
    const size_t eq = w.find('=');
    if (eq == std::string::npos) {
      // Settings must come last: in "note lead 0 vol=0.5 100 C4" the word "100" is refused.
      if (!out.settings.empty()) throw ScriptError(file, line.number, "'" + w + "' after the key=value settings");
      out.plain.push_back(w);
    } else {
      out.settings.emplace_back(w.substr(0, eq), w.substr(eq + 1));
    }
  }
  return out;
}

// The reference points into the map and stays valid while further voices are inserted.
const Voice& find_voice(const std::map<std::string, Voice>& voices, const std::string& name,
                        const std::string& file, int line) {
  auto it = voices.find(name);
  if (it == voices.end()) throw ScriptError(file, line, "unknown voice '" + name + "'");
  return it->second;
}

double note_pitch(const Voice& voice, const std::string& word, const std::string& file, int line) {
  if (word == "x") {
    if (!voice.pitch) throw ScriptError(file, line, "'x' needs a pitch= on voice '" + voice.name + "'");
    return *voice.pitch;
  }
  return parse_pitch_word(word, file, line);
}

// Applies a note's own settings over its voice's tone; "to" becomes a sweep from `frequency`.
Tone note_tone(const Voice& voice, const NoteWords& words, double frequency, const std::string& file, int line) {
  Tone tone = voice.tone;
  // Held back until the loop ends, so to= overrides sweep= whichever is written first.
  std::optional<double> target;
  for (const auto& [key, value] : words.settings) {
    if (key == "to") {
      target = parse_pitch_word(value, file, line);
    } else if (!apply_tone_setting(tone, key, value, file, line)) {
      throw ScriptError(file, line, "unknown note setting '" + key + "'");
    }
  }
  // Converts a frequency ratio to semitones: 440 to 880 Hz gives 12, 440 to 220 Hz gives -12. The
  // 96 semitone limit on sweep= does not apply to this result.
  if (target) tone.sweep = 12.0 * std::log2(*target / frequency);
  return tone;
}

// Caps the rendering work too: many long overlapping notes would take ages to mix.
constexpr double kMaxNoteSeconds = 600.0;

// note_seconds is the running total for the whole script, owned by parse_sfx and raised here.
void add_note(SfxScript& script, Note note, double& note_seconds, const std::string& file, int line) {
  if (script.notes.size() >= kMaxNotes) throw ScriptError(file, line, "too many notes");
  // The release counts too: a start of 29 s, a length of 0.9 s and a release of 0.2 s reach 30.1 s
  // and are refused.
  if (note.start + note.length + note.tone.release > kMaxSfxSeconds)
    throw ScriptError(file, line, "the effect would be longer than 30 s");
  // Overlap does not reduce the sum: 25 notes of 25 s started together last only 25 s but count as
  // 625 s and are refused.
  note_seconds += note.length + note.tone.release;
  if (note_seconds > kMaxNoteSeconds) throw ScriptError(file, line, "the notes add up to more than 600 s of sound");
  script.notes.push_back(note);
}

}  // namespace

SfxScript parse_sfx(const std::string& text, const std::string& file) {
  SfxScript script;
  std::map<std::string, Voice> voices;
  double note_seconds = 0.0;
  for (const ScriptLine& line : split_script(text, file)) {
    // split_script drops lines without words, so words[0] exists.
    const std::string& cmd = line.words[0];
    const int n = line.number;
    if (cmd == "volume") {
      if (line.words.size() != 2) throw ScriptError(file, n, "expected: volume GAIN");
      // The gain covers the whole effect wherever the statement stands, and a later one replaces
      // it.
      script.gain = parse_number(line.words[1], 0.0, 4.0, "volume", file, n);
    } else if (cmd == "voice") {
      read_voice(line, file, voices);
    } else if (cmd == "note") {
      const NoteWords w = split_settings(line, 1, file);
      if (w.plain.size() != 4) throw ScriptError(file, n, "expected: note VOICE AT LEN PITCH [key=value ...]");
      const Voice& voice = find_voice(voices, w.plain[0], file, n);
      Note note;
      // Start and length may each reach 30000 ms on their own; add_note checks their sum.
      note.start = parse_number(w.plain[1], 0.0, kMaxSfxSeconds * 1000.0, "start", file, n) / 1000.0;
      note.length = parse_number(w.plain[2], 0.0, kMaxSfxSeconds * 1000.0, "length", file, n) / 1000.0;
      note.frequency = note_pitch(voice, w.plain[3], file, n);
      note.tone = note_tone(voice, w, note.frequency, file, n);
      add_note(script, note, note_seconds, file, n);
    } else if (cmd == "arp") {
      const NoteWords w = split_settings(line, 1, file);
      if (w.plain.size() < 5) throw ScriptError(file, n, "expected: arp VOICE AT STEP LEN PITCH... [key=value ...]");
      const Voice& voice = find_voice(voices, w.plain[0], file, n);
      const double at = parse_number(w.plain[1], 0.0, kMaxSfxSeconds * 1000.0, "start", file, n) / 1000.0;
      const double step = parse_number(w.plain[2], 0.0, kMaxSfxSeconds * 1000.0, "step", file, n) / 1000.0;
      const double len = parse_number(w.plain[3], 0.0, kMaxSfxSeconds * 1000.0, "length", file, n) / 1000.0;
      for (size_t i = 4; i < w.plain.size(); ++i) {
        Note note;
        // With AT 100 and STEP 50, the third pitch has i = 6 and starts at 0.1 + 0.05 * 2 = 0.2 s.
        // A STEP of 0 sounds all the pitches together.
        note.start = at + step * static_cast<double>(i - 4);
        note.length = len;
        note.frequency = note_pitch(voice, w.plain[i], file, n);
        // Worked out again for each pitch because a to= sweep depends on the note's own starting
        // frequency.
        note.tone = note_tone(voice, w, note.frequency, file, n);
        add_note(script, note, note_seconds, file, n);
      }
    } else if (cmd == "loop") {
      if (line.words.size() != 3) throw ScriptError(file, n, "expected: loop START END");
      if (script.loop) throw ScriptError(file, n, "a second loop");
      const double a = parse_number(line.words[1], 0.0, kMaxSfxSeconds * 1000.0, "loop start", file, n);
      const double b = parse_number(line.words[2], 0.0, kMaxSfxSeconds * 1000.0, "loop end", file, n);
      if (b <= a) throw ScriptError(file, n, "loop end must come after its start");
      script.loop = std::make_pair(a / 1000.0, b / 1000.0);
    } else {
      throw ScriptError(file, n, "unknown statement '" + cmd + "'");
    }
  }
  if (script.notes.empty()) throw ScriptError(file, 1, "the script plays no note");
  return script;
}

RenderedSound render_sfx(const SfxScript& script) {
  int64_t min_frames = 0;
  std::optional<LoopPoints> loop;
  if (script.loop) {
    const auto start = static_cast<int64_t>(std::llround(script.loop->first * kSampleRate));
    auto end = static_cast<int64_t>(std::llround(script.loop->second * kSampleRate));
    // Two distinct times can round to one frame: 0 to 0.005 ms is 0.24 of a frame, so both give 0.
    // Moving the end keeps the loop one frame long and stops end - 1 below from falling before the
    // start.
    if (end <= start) end = start + 1;
    // The loop must lie inside the file, so the file is at least as long as the loop.
    min_frames = end;
    // The script's end is exclusive but LoopPoints counts the last frame inside, so 0 to 100 ms
    // becomes frames 0 to 4799.
    loop = LoopPoints{static_cast<uint32_t>(start), static_cast<uint32_t>(end - 1)};
  }
  RenderedSound out;
  out.samples = to_pcm16(render(script.notes, script.gain, min_frames));
  out.loop = loop;
  return out;
}

}  // namespace synth
