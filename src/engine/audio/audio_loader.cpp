/*
 * Turns sound bytes into AudioStream objects, picking the decoder by file kind. Disk files and
 * packaged files come in by separate routes, each applying the size cap, and meet in
 * load_audio_from_memory(). A static object registers the packaged route with ResourceLoader
 * during static initialisation.
 */
#include "engine/audio/audio_loader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_stream_decoded.h"
#include "engine/audio/audio_stream_wav.h"
#include "engine/io/files.h"
#include "engine/io/resource_loader.h"

namespace eng {

Ref<AudioStream> load_audio_from_memory(std::string_view bytes, const std::string& kind, const std::string& name,
                                        std::string& error) {
    std::string k = kind;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a signed char gives for bytes above 127.
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (k == "wav") return AudioStreamWAV::load_from_memory(bytes, name, error);
    if (k == "ogg") return AudioStreamOggVorbis::load_from_memory(bytes, name, error);
    if (k == "mp3") return AudioStreamMP3::load_from_memory(bytes, name, error);
    error = name + ": not a sound file kind (" + kind + ")";
    return nullptr;
}

Ref<AudioStream> load_audio_file(const std::string& path, std::string& error) {
    std::filesystem::path p(path);
    std::string ext = p.extension().string();
    // extension() keeps its dot, so ".OGG" becomes "OGG" and is lowered later. A path without an
    // extension yields an empty kind, which is refused as unknown.
    if (!ext.empty()) ext.erase(0, 1);
    std::error_code ec;
    auto size = std::filesystem::file_size(p, ec);
    if (ec) {
        error = path + ": cannot read the file";
        return nullptr;
    }
    // The size is tested before reading, so an oversized file is never loaded into memory.
    if (size > MAX_AUDIO_FILE_BYTES) {
        error = path + ": file too large for a sound (" + std::to_string(size) + " bytes)";
        return nullptr;
    }
    auto bytes = fs::read_file(path);
    if (!bytes) {
        error = path + ": cannot read the file";
        return nullptr;
    }
    auto s = load_audio_from_memory(*bytes, ext, path, error);
    return s;
}

namespace {
ResourceLoader::Loader packaged_loader(std::string kind) {
    // The kind is captured by value because the loader is called long after packaged_loader()
    // returned.
    return [kind](const std::string& path, std::string& error) -> Ref<Resource> {
        auto bytes = fs::read_packaged(path);
        if (!bytes) {
            error = path + ": no such packaged file";
            return nullptr;
        }
        if (bytes->size() > MAX_AUDIO_FILE_BYTES) {
            error = path + ": file too large for a sound";
            return nullptr;
        }
        return load_audio_from_memory(*bytes, kind, path, error);
    };
}
struct RegisterAudioLoaders {
    RegisterAudioLoaders() {
        for (const char* k : {"wav", "ogg", "mp3"}) ResourceLoader::add_loader(k, packaged_loader(k));
    }
};
const RegisterAudioLoaders register_audio_loaders;
}  // namespace

}  // namespace eng
