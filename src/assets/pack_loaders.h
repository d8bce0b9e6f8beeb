// Decoding of the files a resource pack supplies (pictures, sounds, bitmap fonts), and loading
// of packaged ones by the same path, so callers need not care where a path points.
#pragma once

#include <string>

#include "engine/audio/audio_stream.h"
#include "engine/io/texture.h"
#include "engine/render/bmfont.h"

namespace kestrin::packs {

// A new texture decoded from the picture file at an absolute path; null when it cannot be read
// or decoded (nothing is reported: a broken pack picture shows as no picture).
eng::Ref<eng::Texture2D> decode_texture_file(const std::string& path);
// The packaged texture for a packaged path, the decoded file for a user path; null on failure.
eng::Ref<eng::Texture2D> load_texture(const std::string& path);
// A sound decoded from a user file by the given kind ("wav", "mp3" or "ogg"); null otherwise.
eng::Ref<eng::AudioStream> decode_sound_file(const std::string& path, const std::string& kind);
// A bitmap font read from a user ".fnt" file, its pages from the same folder; null on failure.
eng::Ref<eng::FontFile> decode_font_file(const std::string& path);

}  // namespace kestrin::packs
