// kestrin_music [--tempo-scale F] SCRIPT OUT.wav|OUT.mp3: renders one tune from its script; a
// .wav carries the loop, an .mp3 (for jingles the game names as MP3) does not.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "mp3_writer.h"
#include "music_script.h"

// Checks the command line, then parses, renders and encodes one tune, choosing the encoder by the
// output name. Returns 2 for a bad command line and 1 when the script, the rendering or the
// writing fails.
int main(int argc, char** argv) {
  double tempo_scale = 1.0;
  int arg = 1;
  if (argc == 5 && std::string(argv[1]) == "--tempo-scale") {
    char* end = nullptr;
    tempo_scale = std::strtod(argv[2], &end);
    // Trailing text such as "1.5x" leaves end short of the terminator. The negated range test also
    // turns away NaN, which fails both comparisons.
    if (*end != '\0' || !(tempo_scale >= 0.25 && tempo_scale <= 4.0)) {
      std::fprintf(stderr, "kestrin_music: --tempo-scale wants a number from 0.25 to 4, got '%s'\n", argv[2]);
      return 2;
    }
    arg = 3;
  } else if (argc != 3) {
    std::fprintf(stderr, "usage: kestrin_music [--tempo-scale F] SCRIPT OUT.wav|OUT.mp3\n");
    return 2;
  }
  try {
    const std::string script_path = argv[arg];
    const synth::MusicScript script =
        synth::parse_music(synth::read_script_file(script_path), script_path, tempo_scale);
    const synth::RenderedSound sound = synth::render_music(script);
    const std::string out = argv[arg + 1];
    // The match is case-sensitive, and any other ending gets WAV data.
    const bool mp3 = out.size() > 4 && out.compare(out.size() - 4, 4, ".mp3") == 0;
    // Checked before writing, so a looping song leaves no MP3 behind.
    if (mp3 && sound.loop) {
      std::fprintf(stderr, "%s: an MP3 keeps no loop point; end the song line with 'once'\n", script_path.c_str());
      return 1;
    }
    synth::write_file_atomically(out, mp3 ? synth::encode_mp3(sound.samples, synth::kSampleRate)
                                          : synth::encode_wav(sound.samples, synth::kSampleRate, sound.loop));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
