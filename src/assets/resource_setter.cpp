/*
 * Resolves a packaged resource to what the enabled resource packs put in its place. get_resource
 * unwraps themed and campaign containers down to a plain resource, then hands it to
 * get_override_resource once per enabled pack, each result feeding the next call. Animation sets
 * and font variations are rebuilt around a replaced picture or base font, while textures and
 * sounds are swapped whole. The node form runs this from _ready and on the theme and time signals,
 * and update_sprites empties the static cache, which all instances share, before it resolves.
 */
#include "assets/resource_setter.h"

#include "assets/pack_loaders.h"
#include "assets/pack_paths.h"
#include "core/global.h"
#include "engine/audio/audio_stream_decoded.h"
#include "engine/io/files.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/atlas_texture.h"
#include "engine/render/bmfont.h"

namespace kestrin {

ENG_REGISTER(ResourceSetter)

std::map<std::string, eng::Ref<eng::Resource>> ResourceSetter::cache;

void ResourceSetter::bind(eng::ClassBuilder<ResourceSetter>& b) {
    b.property("node_to_affect", &ResourceSetter::node_to_affect);
    b.property("property_name", &ResourceSetter::property_name);
    b.property("themed_resource", &ResourceSetter::themed_resource).class_name = "ThemedResource";
    b.method("update_sprites", &ResourceSetter::update_sprites);
    b.signal("sprites_updated", &ResourceSetter::sprites_updated);
}

std::string ResourceSetter::get_pure_resource_path(const std::string& path) {
    return packs::pure_resource_path(path);
}

std::string ResourceSetter::get_override_resource_path(const std::string& path, const std::string& pack) {
    if (pack.empty()) return path;
    std::string mirrored = packs::mirror_path(path, pack);
    return mirrored.empty() ? path : mirrored;
}

eng::Ref<eng::Texture2D> ResourceSetter::create_image_from_path(const std::string& path) {
    return packs::decode_texture_file(path);
}

namespace {

// The path a resource is known by: its own, or for a region texture that of its picture.
std::string key_path(const eng::Ref<eng::Resource>& res) {
    if (auto atlas = std::dynamic_pointer_cast<eng::AtlasTexture>(res))
        if (res->get_path().empty() && atlas->atlas) return atlas->atlas->get_path();
    return res->get_path();
}

// The pack's file for a packaged path, or "" when the pack has none (only packaged paths mirror,
// so a resource already taken from a pack is never replaced again).
std::string pack_file(const std::string& path, const std::string& pack) {
    // Answers "" for no replacement, unlike get_override_resource_path, which hands the path back.
    // The slash test turns away absolute file paths before they are mirrored.
    if (path.empty() || path[0] == '/') return "";
    std::string mirrored = packs::mirror_path(path, pack);
    return !mirrored.empty() && eng::fs::file_exists(mirrored) ? mirrored : "";
}

// The lookup goes by the path of the base font, not the variation's own. Without a base font, a
// file in the pack or a readable font, the variation comes back as it was.
eng::Ref<eng::Resource> override_font(const eng::Ref<eng::FontVariation>& variation,
                                      const std::string& pack) {
    auto base = variation->get_base_font();
    if (!base) return variation;
    std::string base_path = base->get_path();
    // A font given by its picture is read from the description beside it.
    if (packs::file_extension(base_path) == "png")
        base_path = base_path.substr(0, base_path.size() - 3) + "fnt";
    std::string file = pack_file(base_path, pack);
    if (file.empty()) return variation;
    auto font = packs::decode_font_file(file);
    if (!font) return variation;
    // The font is set on a duplicate because the variation may be shared, and its other users
    // would otherwise change font too.
    auto copy = std::static_pointer_cast<eng::FontVariation>(variation->duplicate());
    copy->set_base_font(font);
    return copy;
}

}  // namespace

eng::Ref<eng::SpriteFrames> ResourceSetter::create_new_sprite_frames(
    const eng::Ref<eng::SpriteFrames>& frames, const std::string& pack) {
    if (!frames) return nullptr;
    auto out = std::make_shared<eng::SpriteFrames>();
    // Drops "default" so that the copy holds just the source's names; a source animation called
    // "default" is added again by the loop.
    out->remove_animation("default");
    for (const auto& name : frames->get_animation_names()) {
        const auto* anim = frames->find(name);
        out->add_animation(name);
        out->set_animation_loop(name, anim->loop);
        out->set_animation_speed(name, anim->speed);
        for (const auto& frame : anim->frames) {
            eng::Ref<eng::Texture2D> picture = frame.texture;
            // The old region is cut from the new picture, so a pack's picture must keep the
            // packaged layout. A plain 32 by 16 picture gets the region (0, 0, 32, 16), whatever
            // the size of its replacement. A frame without a texture still keeps its slot and
            // duration.
            eng::Rect2 region;
            if (auto atlas = std::dynamic_pointer_cast<eng::AtlasTexture>(frame.texture)) {
                picture = atlas->atlas;
                region = atlas->region;
            } else if (picture) {
                region = eng::Rect2(0, 0, picture->get_width(), picture->get_height());
            }
            eng::Ref<eng::Texture2D> replaced = picture;
            if (picture) {
                std::string file = pack_file(picture->get_path(), pack);
                if (!file.empty())
                    if (auto decoded = packs::decode_texture_file(file)) replaced = decoded;
            }
            out->add_frame(name, std::make_shared<eng::AtlasTexture>(replaced, region), frame.duration);
        }
    }
    // The copy is a new object but stays known by the packaged path of the set it was made from.
    out->set_path(frames->get_path());
    return out;
}

// Sets and font variations are tested first because their replacement hangs on an inner picture or
// font, not on their own path. Null comes back only for a null resource or for a sound file that
// cannot be decoded.
eng::Ref<eng::Resource> ResourceSetter::get_override_resource(const eng::Ref<eng::Resource>& resource,
                                                              const std::string& pack) {
    if (!resource) return nullptr;
    if (auto frames = std::dynamic_pointer_cast<eng::SpriteFrames>(resource))
        return create_new_sprite_frames(frames, pack);
    if (auto variation = std::dynamic_pointer_cast<eng::FontVariation>(resource))
        return override_font(variation, pack);
    std::string file = pack_file(resource->get_path(), pack);
    if (!file.empty()) {
        if (std::dynamic_pointer_cast<eng::Texture2D>(resource)) {
            auto decoded = packs::decode_texture_file(file);
            // A picture that cannot be decoded becomes a blank texture; a null here would make
            // get_resource return null.
            return decoded ? decoded : std::make_shared<eng::Texture2D>();
        }
        if (auto sound = std::dynamic_pointer_cast<eng::AudioStream>(resource)) {
            std::string ext = packs::file_extension(file);
            if (ext == "mp3") {
                auto mp3 =
                    std::dynamic_pointer_cast<eng::AudioStreamMP3>(packs::decode_sound_file(file, "mp3"));
                if (!mp3) return nullptr;
                // The replacement loops like the packaged sound did.
                if (auto old = std::dynamic_pointer_cast<eng::AudioStreamDecoded>(sound)) {
                    mp3->loop = old->loop;
                    mp3->loop_offset = old->loop_offset;
                }
                return mp3;
            }
            if (ext == "wav") return packs::decode_sound_file(file, "wav");
        }
        // The pack has a file, but of a kind not handled above, such as a sound that is neither
        // MP3 nor WAV, so the packaged resource stays.
        return resource;
    }
    // Reached when the region texture's own path gave no file. The picture behind it is looked up
    // instead, and the region carries over unchanged.
    if (auto atlas = std::dynamic_pointer_cast<eng::AtlasTexture>(resource)) {
        if (!atlas->atlas) return resource;
        std::string picture = pack_file(atlas->atlas->get_path(), pack);
        if (picture.empty()) return resource;
        auto decoded = packs::decode_texture_file(picture);
        return std::make_shared<eng::AtlasTexture>(decoded ? decoded : std::make_shared<eng::Texture2D>(),
                                                   atlas->region);
    }
    return resource;
}

eng::Ref<eng::Resource> ResourceSetter::get_resource(const eng::Ref<eng::Resource>& resource, eng::Node* node,
                                                     bool assign) {
    if (!resource) return nullptr;
    const Global* g = Global::get();
    eng::Ref<eng::Resource> res = resource;
    // Themed and campaign resources may nest either way; a bounded loop keeps a resource that
    // holds itself from spinning forever.
    for (int depth = 0; depth < 16; ++depth) {
        if (auto themed = std::dynamic_pointer_cast<ThemedResource>(res)) {
            // Both containers fall back to a fixed field, "Overworld" or "KTR1", when the current
            // one is empty. A themed resource holding a campaign resource holding a texture takes
            // two rounds, and the third leaves the loop.
            auto chosen = themed->get_field(g ? g->get_level_theme() : "Overworld");
            res = chosen ? chosen : themed->get_field("Overworld");
        } else if (auto campaign = std::dynamic_pointer_cast<CampaignResource>(res)) {
            auto chosen = campaign->get_field(g ? g->current_campaign : "KTR1");
            res = chosen ? chosen : campaign->get_field("KTR1");
        } else {
            break;
        }
        if (!res) return nullptr;
    }
    if (std::dynamic_pointer_cast<ThemedResource>(res) || std::dynamic_pointer_cast<CampaignResource>(res))
        return nullptr;
    // Taken before the steps below change res, so a set reduced to one frame is still filed under
    // the set's path.
    std::string key = key_path(res);
    if (assign) {
        // Region textures always clip to their region here, so only the set needs a change.
        auto frames = std::dynamic_pointer_cast<eng::SpriteFrames>(res);
        if (frames && node && !dynamic_cast<eng::AnimatedSprite2D*>(node)) {
            auto names = frames->get_animation_names();
            res = names.empty() ? nullptr : frames->get_frame_texture(names.front(), 0);
            if (!res) return nullptr;
        }
    }
    // A set can draw on several packs: frames the first pack leaves alone keep their packaged
    // picture and may be replaced by a later one.
    for (const auto& pack : packs::enabled_packs()) {
        if (pack.empty()) continue;
        res = get_override_resource(res, pack);
        if (!res) return nullptr;
    }
    // Nothing reads the entries back, so the resolved resource itself is kept (a copy made by the
    // registry would not carry a picture's pixels).
    if (!key.empty() && !cache.count(key)) cache[key] = res;
    return res;
}

// The target's property is written even when the result is null. Without a themed resource the
// property is emptied and sprites_updated is not emitted.
void ResourceSetter::update_sprites() {
    cache.clear();
    eng::Node* target = node_to_affect.get();
    if (!target) return;
    if (!themed_resource) {
        target->set(property_name, eng::Variant());
        return;
    }
    auto res = get_resource(themed_resource, target, true);
    target->set(property_name, eng::Variant(res));
    if (auto* sprite = dynamic_cast<eng::AnimatedSprite2D*>(target)) sprite->play();
    sprites_updated.emit();
}

// Only theme and time changes are connected; a new campaign or pack list shows at the next call of
// update_sprites.
void ResourceSetter::_ready() {
    if (Global* g = Global::get()) {
        g->level_theme_changed.connect(this, [this] { update_sprites(); });
        g->level_time_changed.connect(this, [this] { update_sprites(); });
    }
    update_sprites();
}

}  // namespace kestrin
