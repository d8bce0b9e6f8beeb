// ResourceGetter: maps one packaged resource to its replacement in the enabled packs, and the
// display nodes that use one to follow the packs (PackSprite, PackTextureRect, PackNinePatch)
// plus the PackAnimatedSprite2D marker type.
#pragma once

#include <map>
#include <string>

#include "engine/render/animated_sprite2d.h"
#include "engine/render/sprite2d.h"
#include "engine/ui/picture_rects.h"

namespace kestrin {

class ResourceGetter : public eng::Object {
    ENG_CLASS(ResourceGetter, eng::Object)
public:
    // The first resource ever given; every call resolves this one, so a holder may pass its
    // current (already replaced) resource each time.
    eng::Ref<eng::Resource> original_resource;
    // Remembered resource's packaged path to its replacement, shared by every getter.
    static std::map<std::string, eng::Ref<eng::Resource>> cache;

    // The pack replacement of the remembered resource (textures, region textures, WAV and MP3
    // sounds, bitmap fonts), or the remembered resource when no pack replaces it.
    eng::Ref<eng::Resource> get_resource(const eng::Ref<eng::Resource>& resource);
    // The first enabled pack's mirrored file that exists, or path.
    static std::string get_resource_path(const std::string& path);
    // Stores an entry unless the path is already there.
    static void send_to_cache(const std::string& path, const eng::Ref<eng::Resource>& resource);
};

// A sprite whose texture follows the enabled packs (on ready and on every theme change).
class PackSprite : public eng::Sprite2D {
    ENG_CLASS(PackSprite, eng::Sprite2D)
public:
    static void bind(eng::ClassBuilder<PackSprite>& b);
    void update();
    void _ready() override;
    ResourceGetter getter;
};

// A texture control whose texture follows the enabled packs.
class PackTextureRect : public eng::TextureRect {
    ENG_CLASS(PackTextureRect, eng::TextureRect)
public:
    static void bind(eng::ClassBuilder<PackTextureRect>& b);
    void update();
    void _ready() override;
    ResourceGetter getter;
};

// A nine-patch control whose texture follows the enabled packs.
class PackNinePatch : public eng::NinePatchRect {
    ENG_CLASS(PackNinePatch, eng::NinePatchRect)
public:
    static void bind(eng::ClassBuilder<PackNinePatch>& b);
    void update();
    void _ready() override;
    ResourceGetter getter;
};

// An animated sprite marked in scenes as fed by a resolver; no behaviour of its own.
class PackAnimatedSprite2D : public eng::AnimatedSprite2D {
    ENG_CLASS(PackAnimatedSprite2D, eng::AnimatedSprite2D)
};

}  // namespace kestrin
