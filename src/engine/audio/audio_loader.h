// Loading sound files. The packaged loaders for "wav", "ogg" and "mp3" are registered with
// ResourceLoader when the module is linked; the functions here also load files from outside
// the packaged tree (resource packs, custom characters) with the same size caps.
#pragma once

#include <string>
#include <string_view>

#include "engine/audio/audio_stream.h"

namespace eng {

// Largest sound file read from disk.
constexpr size_t MAX_AUDIO_FILE_BYTES = size_t(64) << 20;

// Decodes a sound held in memory by its kind ("wav", "ogg" or "mp3", any letter case); null
// with `error` naming `name` on failure.
Ref<AudioStream> load_audio_from_memory(std::string_view bytes, const std::string& kind, const std::string& name,
                                        std::string& error);
// Reads and decodes a sound file by absolute path, its kind taken from the extension.
Ref<AudioStream> load_audio_file(const std::string& path, std::string& error);

}  // namespace eng
