// ResourceSetter: the older resolver. Its static helpers look one packaged path or resource up
// in the enabled resource packs (the first enabled pack holding the mirrored file wins); the
// node form resolves a ThemedResource for the current theme and campaign into a property of
// its target whenever the theme or time of day changes.
#pragma once

#include <map>
#include <string>

#include "assets/themed_resource.h"
#include "engine/core/node.h"
#include "engine/io/texture.h"
#include "engine/render/sprite_frames.h"

namespace kestrin {

class ResourceSetter : public eng::Node {
    ENG_CLASS(ResourceSetter, eng::Node)
public:
    static void bind(eng::ClassBuilder<ResourceSetter>& b);

    eng::ObjectRef<eng::Node> node_to_affect;
    std::string property_name;
    eng::Ref<ThemedResource> themed_resource;
    eng::Signal<> sprites_updated;

    // Packaged path (or image path of a region texture) to what was first resolved for it. Written on every
    // resolution, never read by the lookups; cleared by the game's reloads.
    static std::map<std::string, eng::Ref<eng::Resource>> cache;

    // The first enabled pack's mirrored file that exists (packaged "Assets/..." paths and custom
    // characters' files mirror), else path unchanged.
    static std::string get_pure_resource_path(const std::string& path);
    // path with the packaged prefix "Assets/" replaced by the pack's folder (no existence test);
    // an empty pack name, or a path that does not mirror, leaves it unchanged.
    static std::string get_override_resource_path(const std::string& path, const std::string& pack);
    // Resolves a themed, campaign or plain packaged resource for the current theme, campaign and
    // enabled packs. With assign, an animation set for a target that is not an animated sprite
    // becomes the first frame of its first animation.
    static eng::Ref<eng::Resource> get_resource(const eng::Ref<eng::Resource>& resource,
                                                eng::Node* node = nullptr, bool assign = false);
    // The pack's replacement of one resource (textures, region textures, animation sets, WAV and
    // MP3 sounds, font variations); the resource itself when the pack has nothing for it.
    static eng::Ref<eng::Resource> get_override_resource(const eng::Ref<eng::Resource>& resource,
                                                         const std::string& pack);
    // A new texture decoded from the picture file at path (null when it cannot be decoded).
    static eng::Ref<eng::Texture2D> create_image_from_path(const std::string& path);
    // A copy of the set whose every frame is a region view over the pack's replacement of the
    // frame's picture (or the old picture when the pack lacks it).
    static eng::Ref<eng::SpriteFrames> create_new_sprite_frames(const eng::Ref<eng::SpriteFrames>& frames,
                                                                const std::string& pack);

    // Clears the cache and assigns the resolved themed resource to the target's property.
    void update_sprites();
    void _ready() override;
};

}  // namespace kestrin
