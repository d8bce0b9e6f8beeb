/*
 * Turns a file's bytes, fetched through read, into engine resources and stamps each result with
 * its source path; a failed read or decode gives null and the decoder's error text is dropped.
 */
#include "assets/pack_loaders.h"

#include "assets/pack_paths.h"
#include "engine/audio/audio_loader.h"
#include "engine/io/files.h"
#include "engine/io/resource_loader.h"

namespace kestrin::packs {

eng::Ref<eng::Texture2D> decode_texture_file(const std::string& path) {
    auto bytes = read(path);
    if (!bytes) return nullptr;
    std::string error;
    auto tex = eng::Texture2D::create_from_file_bytes(*bytes, path, &error);
    if (tex) tex->set_path(path);
    return tex;
}

eng::Ref<eng::Texture2D> load_texture(const std::string& path) {
    if (path.empty()) return nullptr;
    // An absolute path outside the user folder is refused rather than decoded.
    if (path[0] == '/') return is_user_path(path) ? decode_texture_file(path) : nullptr;
    return eng::ResourceLoader::load_as<eng::Texture2D>(path);
}

eng::Ref<eng::AudioStream> decode_sound_file(const std::string& path, const std::string& kind) {
    // The match is case-sensitive, which suits the lower-cased result of file_extension; other
    // kinds return before the file is read.
    if (kind != "wav" && kind != "mp3" && kind != "ogg") return nullptr;
    auto bytes = read(path);
    if (!bytes) return nullptr;
    std::string error;
    auto stream = eng::load_audio_from_memory(*bytes, kind, path, error);
    if (stream) stream->set_path(path);
    return stream;
}

eng::Ref<eng::FontFile> decode_font_file(const std::string& path) {
    auto text = read(path);
    if (!text) return nullptr;
    std::string error;
    // Pages go through read too, so the size cap applies to each user page separately.
    auto pages = [](const std::string& page, std::string&) -> eng::Ref<eng::Texture2D> {
        return decode_texture_file(page);
    };
    auto font = eng::FontFile::parse(*text, path, dir_of(path), pages, error);
    if (font) font->set_path(path);
    return font;
}

}  // namespace kestrin::packs
