/*
 * Builds textures from encoded image bytes and plugs that into the resource loader. Bytes are
 * decoded under a size limit and the pixels are moved into the texture; errors are prefixed with
 * the given name.
 */
#include "engine/io/texture.h"

#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/resource_loader.h"

namespace eng {

ENG_REGISTER(Texture2D)

Ref<Texture2D> Texture2D::create_from_file_bytes(std::string_view bytes, const std::string& name,
                                                 std::string* error, int max_dimension) {
    ImageResult r = decode_image(bytes, max_dimension);
    if (!r.ok()) {
        if (error) *error = name + ": " + r.error;
        return nullptr;
    }
    return create_from_image(std::move(r.image));
}

namespace {
// Packaged images are part of the game, so they get a generous size limit.
constexpr int PACKAGED_MAX_DIMENSION = 16384;

// The initialiser runs before the program loads textures and exists for its side effect.
const bool registered_loaders = [] {
    auto loader = [](const std::string& path, std::string& error) -> Ref<Resource> {
        auto bytes = fs::read_packaged(path);
        if (!bytes) {
            error = "no image file '" + path + "'";
            return nullptr;
        }
        return Texture2D::create_from_file_bytes(*bytes, path, &error, PACKAGED_MAX_DIMENSION);
    };
    // One loader serves all these extensions because the decoder goes by content, so a JPEG named
    // .png still loads.
    for (const char* ext : {"png", "jpg", "jpeg", "webp", "gif", "bmp"})
        ResourceLoader::add_loader(ext, loader);
    return true;
}();
}  // namespace

}  // namespace eng
