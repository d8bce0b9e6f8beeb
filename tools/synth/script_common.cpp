/*
 * Turns script text into numbered word lists, and single words into checked numbers, pitches and
 * tone settings. The line number that split_script stores in each ScriptLine travels with its
 * words, so a later failure can still name the line. read_voice builds on the smaller helpers:
 * parse_wave for the wave name, then parse_pitch_word or apply_tone_setting for each key=value
 * word. Mistakes leave by exception, so a half-read voice never reaches the caller's map.
 */
#include "script_common.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace synth {

ScriptError::ScriptError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message), file_(file), line_(line) {}

std::vector<ScriptLine> split_script(const std::string& text, const std::string& file) {
  if (text.size() > kMaxScriptBytes) throw ScriptError(file, 1, "script is larger than 1 MiB");
  std::vector<ScriptLine> lines;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    // Counted before anything is skipped, so blank and comment lines still advance the number.
    ++number;
    // getline leaves the '\r' of a CRLF ending in place, and the control character check below
    // would reject it.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // A comment starts at a '#' that begins a word, so sharps such as "C#5" stay notes.
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '#' && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
        raw.erase(i);
        break;
      }
    }
    // Runs after the comment is cut, so a control character inside a comment is accepted. The
    // unsigned cast lets bytes from 0x80 up pass even where char is signed.
    for (char c : raw) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 && c != '\t') throw ScriptError(file, number, "control character in the script");
    }
    ScriptLine line;
    line.number = number;
    std::istringstream words(raw);
    std::string w;
    while (words >> w) line.words.push_back(w);
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

std::string read_script_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error(path + ": cannot open the script");
  std::string text;
  char buf[4096];
  // The last read usually comes up short and fails, yet gcount still reports what it got. A
  // 5000-byte file gives 4096 bytes, then 904 from a failed read; without the second test those
  // 904 would be lost.
  while (f.read(buf, sizeof buf) || f.gcount() > 0) {
    text.append(buf, static_cast<size_t>(f.gcount()));
    // Checked per block, so an oversized file is given up at most one buffer past the limit.
    if (text.size() > kMaxScriptBytes) throw std::runtime_error(path + ": script is larger than 1 MiB");
  }
  return text;
}

double parse_number(const std::string& text, double min, double max, const std::string& what,
                    const std::string& file, int line) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it can't use, so "10ms" fails because end falls short of
  // the text's end. Empty text needs its own test, since end would match there. isfinite also
  // stops NaN, which would slip through both range comparisons below.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v))
    throw ScriptError(file, line, what + " is not a number: '" + text + "'");
  if (v < min || v > max) {
    std::ostringstream msg;
    msg << what << " " << text << " is outside " << min << " to " << max;
    throw ScriptError(file, line, msg.str());
  }
  return v;
}

double parse_pitch_word(const std::string& word, const std::string& file, int line) {
  double f = 0.0;
  if (!parse_pitch(word, f)) throw ScriptError(file, line, "not a pitch: '" + word + "' (use C4, F#5, Bb3 or 440hz)");
  // The same ceiling as the noise clock in clamp_frequency. Pulse and triangle pitches above 20000
  // Hz pass here and are clamped when rendered.
  if (f > 2000000.0) throw ScriptError(file, line, "pitch " + word + " is above 2000000 Hz");
  return f;
}

namespace {

// Sets wave and duty together, so a later wave= also replaces the duty. An unknown name leaves the
// tone untouched.
bool parse_wave(const std::string& name, Tone& tone) {
  struct Entry {
    const char* name;
    Wave wave;
    double duty;
  };
  static const Entry kWaves[] = {
      {"square", Wave::Pulse, 0.5},      {"pulse50", Wave::Pulse, 0.5},  {"pulse25", Wave::Pulse, 0.25},
      {"pulse12", Wave::Pulse, 0.125},   {"pulse75", Wave::Pulse, 0.75}, {"triangle", Wave::Triangle, 0.5},
      {"noise", Wave::Noise, 0.5},       {"noise_short", Wave::NoiseShort, 0.5},
  };
  for (const Entry& e : kWaves) {
    if (name == e.name) {
      tone.wave = e.wave;
      tone.duty = e.duty;
      return true;
    }
  }
  return false;
}

}  // namespace

bool apply_tone_setting(Tone& tone, const std::string& key, const std::string& value,
                        const std::string& file, int line) {
  // The range is checked in milliseconds, so errors quote the script's own unit; attack=5 is then
  // stored as 0.005.
  auto ms = [&](double max) { return parse_number(value, 0.0, max, key, file, line) / 1000.0; };
  if (key == "wave") {
    if (!parse_wave(value, tone)) throw ScriptError(file, line, "unknown wave '" + value + "'");
  } else if (key == "vol") {
    tone.volume = parse_number(value, 0.0, 1.0, key, file, line);
  } else if (key == "attack") {
    tone.attack = ms(10000.0);
  } else if (key == "decay") {
    tone.decay = ms(10000.0);
  } else if (key == "sustain") {
    tone.sustain = parse_number(value, 0.0, 1.0, key, file, line);
  } else if (key == "release") {
    tone.release = ms(10000.0);
  } else if (key == "sweep") {
    tone.sweep = parse_number(value, -96.0, 96.0, key, file, line);
  } else if (key == "sweeptime") {
    tone.sweep_time = ms(30000.0);
  } else if (key == "steps") {
    // The cast drops the fraction: 2.9 gives 2 steps, and 0.5 gives 0, a smooth glide.
    tone.sweep_steps = static_cast<int>(parse_number(value, 0.0, 96.0, key, file, line));
  } else if (key == "vib") {
    tone.vibrato = parse_number(value, 0.0, 12.0, key, file, line);
  } else if (key == "vibrate") {
    tone.vibrato_rate = parse_number(value, 0.0, 100.0, key, file, line);
  } else {
    return false;
  }
  return true;
}

void read_voice(const ScriptLine& line, const std::string& file, std::map<std::string, Voice>& voices) {
  if (line.words.size() < 3) throw ScriptError(file, line.number, "expected: voice NAME WAVE [key=value ...]");
  Voice v;
  v.name = line.words[1];
  if (voices.count(v.name)) throw ScriptError(file, line.number, "voice '" + v.name + "' is defined twice");
  if (!parse_wave(line.words[2], v.tone)) throw ScriptError(file, line.number, "unknown wave '" + line.words[2] + "'");
  for (size_t i = 3; i < line.words.size(); ++i) {
    const std::string& w = line.words[i];
    const size_t eq = w.find('=');
    if (eq == std::string::npos) throw ScriptError(file, line.number, "expected key=value, got '" + w + "'");
    const std::string key = w.substr(0, eq);
    // Settings apply from left to right, so a repeated key keeps its last value.
    const std::string value = w.substr(eq + 1);
    // Tone has no pitch field, so this key is handled here and is unknown to apply_tone_setting.
    if (key == "pitch") {
      v.pitch = parse_pitch_word(value, file, line.number);
    } else if (!apply_tone_setting(v.tone, key, value, file, line.number)) {
      throw ScriptError(file, line.number, "unknown voice setting '" + key + "'");
    }
  }
  voices.emplace(v.name, v);
}

}  // namespace synth
