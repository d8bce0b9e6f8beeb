// kestrin_sfx SCRIPT OUT.wav: synthesises one sound effect from its script.
#include <cstdio>
#include <exception>
#include <string>

#include "sfx_script.h"

// Exit status is 2 for a wrong argument count, 1 for a failure reported by exception, and 0 on
// success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kestrin_sfx SCRIPT OUT.wav\n");
    return 2;
  }
  try {
    const std::string script_path = argv[1];
    const synth::SfxScript script = synth::parse_sfx(synth::read_script_file(script_path), script_path);
    const synth::RenderedSound sound = synth::render_sfx(script);
    // Encoding finishes before the output path is touched, so a script mistake leaves an existing
    // file alone.
    synth::write_file_atomically(argv[2], synth::encode_wav(sound.samples, synth::kSampleRate, sound.loop));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
