/*
 * Resolves a resource to the file an enabled pack supplies and keeps sprites and picture controls
 * up to date with it. A display node passes its current texture to its own getter, which resolves
 * the first one it was given, and shows what comes back. Results are shared between getters
 * through a static cache keyed by the original's path. A cache hit skips the pack list, so a
 * changed list shows for such a path only after its entry is removed.
 */
#include "assets/resource_getter.h"

#include "assets/pack_loaders.h"
#include "assets/pack_paths.h"
#include "core/global.h"
#include "engine/io/resource_loader.h"
#include "engine/render/atlas_texture.h"

namespace kestrin {

ENG_REGISTER(ResourceGetter)
ENG_REGISTER(PackSprite)
ENG_REGISTER(PackTextureRect)
ENG_REGISTER(PackNinePatch)
ENG_REGISTER(PackAnimatedSprite2D)

std::map<std::string, eng::Ref<eng::Resource>> ResourceGetter::cache;

std::string ResourceGetter::get_resource_path(const std::string& path) {
    for (const auto& pack : packs::enabled_packs()) {
        std::string found = packs::resource_pack_path(path, pack);
        if (found != path) return found;
    }
    return path;
}

void ResourceGetter::send_to_cache(const std::string& path, const eng::Ref<eng::Resource>& resource) {
    if (path.empty()) return;
    cache.emplace(path, resource);
}

eng::Ref<eng::Resource> ResourceGetter::get_resource(const eng::Ref<eng::Resource>& resource) {
    // Null is not remembered as the original, so a node without a texture can be given one later.
    if (!resource) return nullptr;
    // Without this a second update would look up the pack file's own path, which mirrors into no
    // pack.
    if (!original_resource) original_resource = resource;
    const eng::Ref<eng::Resource>& orig = original_resource;
    const std::string& own_path = orig->get_path();
    auto region = std::dynamic_pointer_cast<eng::AtlasTexture>(orig);
    // Region views are rebuilt every time: their picture may have been replaced.
    if (!own_path.empty() && !std::dynamic_pointer_cast<eng::AtlasTexture>(resource)) {
        auto hit = cache.find(own_path);
        if (hit != cache.end()) return hit->second;
    }
    // A region is looked up by its picture's path, since packs replace whole pictures.
    std::string lookup = region ? (region->atlas ? region->atlas->get_path() : "") : own_path;
    if (lookup.empty()) return orig;
    std::string found = get_resource_path(lookup);
    // Unreplaced resources are not cached here, so they are looked up again next time. A region
    // whose path differs from its picture's goes on and is rebuilt over the packaged picture.
    if (found == own_path) return orig;

    if (std::dynamic_pointer_cast<eng::Texture2D>(orig)) {
        eng::Ref<eng::Texture2D> tex = packs::is_user_path(found)
                                           ? packs::decode_texture_file(found)
                                           : eng::ResourceLoader::load_as<eng::Texture2D>(found);
        // A picture that cannot be loaded becomes a default-made texture rather than null, and is
        // cached as such.
        if (!tex) tex = std::make_shared<eng::Texture2D>();
        send_to_cache(own_path, tex);
        // Keeps the original rectangle, so a pack picture needs the same layout as the packaged
        // one.
        if (region) return std::make_shared<eng::AtlasTexture>(tex, region->region);
        return tex;
    }
    if (std::dynamic_pointer_cast<eng::AudioStream>(orig)) {
        std::string ext = packs::file_extension(found);
        // Other sound formats fall through to the end, where the original is cached and returned.
        if (ext == "wav" || ext == "mp3") {
            auto sound = packs::decode_sound_file(found, ext);
            send_to_cache(own_path, sound);
            return sound;
        }
    } else if (std::dynamic_pointer_cast<eng::Font>(orig)) {
        auto font = packs::decode_font_file(found);
        send_to_cache(own_path, font);
        return font;
    }
    send_to_cache(own_path, orig);
    return orig;
}

namespace {
template <class T>
void connect_theme(T* node) {
    if (Global* g = Global::get()) g->level_theme_changed.connect(node, [node] { node->update(); });
}
}  // namespace

void PackSprite::bind(eng::ClassBuilder<PackSprite>& b) {
    b.method("update", &PackSprite::update);
}
void PackSprite::update() {
    set_texture(std::dynamic_pointer_cast<eng::Texture2D>(getter.get_resource(get_texture())));
}
void PackSprite::_ready() {
    Sprite2D::_ready();
    connect_theme(this);
    update();
}

void PackTextureRect::bind(eng::ClassBuilder<PackTextureRect>& b) {
    b.method("update", &PackTextureRect::update);
}
void PackTextureRect::update() {
    set_texture(std::dynamic_pointer_cast<eng::Texture2D>(getter.get_resource(get_texture())));
}
void PackTextureRect::_ready() {
    TextureRect::_ready();
    connect_theme(this);
    update();
}

void PackNinePatch::bind(eng::ClassBuilder<PackNinePatch>& b) {
    b.method("update", &PackNinePatch::update);
}
void PackNinePatch::update() {
    texture = std::dynamic_pointer_cast<eng::Texture2D>(getter.get_resource(texture));
}
void PackNinePatch::_ready() {
    NinePatchRect::_ready();
    connect_theme(this);
    update();
}

}  // namespace kestrin
