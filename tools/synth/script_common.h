// Pieces shared by the sound-effect and music script readers: line splitting, errors that
// name the file and line, and the voice settings both formats accept.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "synth.h"
#include "wav_writer.h"

namespace synth {

// A script mistake; what() reads "<file>:<line>: <message>".
class ScriptError : public std::runtime_error {
 public:
  ScriptError(const std::string& file, int line, const std::string& message);
  const std::string& file() const { return file_; }
  int line() const { return line_; }

 private:
  std::string file_;
  int line_;
};

// One non-empty script line split on white space, comments removed (from a '#' that begins a
// word to the end of the line).
struct ScriptLine {
  int number = 0;
  std::vector<std::string> words;
};

// Scripts larger than this are refused rather than read.
constexpr size_t kMaxScriptBytes = 1u << 20;

// Splits a script into its meaningful lines; throws ScriptError for an oversized script or a
// control character in it.
std::vector<ScriptLine> split_script(const std::string& text, const std::string& file);

// Reads a whole file; throws std::runtime_error naming the file when it cannot, or when it is
// larger than kMaxScriptBytes.
std::string read_script_file(const std::string& path);

// A named voice: its tone defaults and the pitch its "x" notes play.
struct Voice {
  std::string name;
  Tone tone;
  std::optional<double> pitch;
};

// Reads "voice NAME WAVE [key=value ...]" (words[0] is "voice") into `voices`; throws on an
// unknown wave or key, a bad value or a repeated name.
void read_voice(const ScriptLine& line, const std::string& file, std::map<std::string, Voice>& voices);

// Applies one key=value setting to a tone (times in milliseconds). Returns false when the key
// is not a tone setting; throws ScriptError when the value is out of range.
bool apply_tone_setting(Tone& tone, const std::string& key, const std::string& value,
                        const std::string& file, int line);

// Parses a number with the given bounds, or throws ScriptError naming `what`.
double parse_number(const std::string& text, double min, double max, const std::string& what,
                    const std::string& file, int line);

// Parses a pitch word (see parse_pitch), or throws ScriptError.
double parse_pitch_word(const std::string& word, const std::string& file, int line);

// The finished sound: 16-bit samples and an optional loop.
struct RenderedSound {
  std::vector<int16_t> samples;
  std::optional<LoopPoints> loop;
};

}  // namespace synth
