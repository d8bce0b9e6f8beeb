/*
 * Keeps the animations in a vector in the order they were added and looks them up by a linear
 * search on the name. An unknown name leaves the list as it is, and add_frame alone reports it.
 * Adding, renaming and loading check for the name first, so that two animations do not share one.
 * get_animations and set_animations turn the list into nested arrays and dictionaries and back,
 * and the "animations" property is bound to them.
 */
#include "engine/render/sprite_frames.h"

#include <algorithm>

#include "engine/io/resource_loader.h"

namespace eng {

ENG_REGISTER(SpriteFrames)

void SpriteFrames::bind(ClassBuilder<SpriteFrames>& b) {
    b.property("animations", &SpriteFrames::get_animations, &SpriteFrames::set_animations);
    b.method("add_animation", &SpriteFrames::add_animation);
    b.method("has_animation", &SpriteFrames::has_animation);
    b.method("remove_animation", &SpriteFrames::remove_animation);
    b.method("get_animation_names", &SpriteFrames::get_animation_names);
    b.method("set_animation_speed", &SpriteFrames::set_animation_speed);
    b.method("get_animation_speed", &SpriteFrames::get_animation_speed);
    b.method("set_animation_loop", &SpriteFrames::set_animation_loop);
    b.method("get_animation_loop", &SpriteFrames::get_animation_loop);
    // The defaults for the last two arguments, duration and index, repeat those of the declaration
    // and must change with them.
    b.method("add_frame", &SpriteFrames::add_frame, {1.0, -1});
    b.method("get_frame_count", &SpriteFrames::get_frame_count);
    b.method("get_frame_texture", &SpriteFrames::get_frame_texture);
    b.method("get_frame_duration", &SpriteFrames::get_frame_duration);
    b.method("clear", &SpriteFrames::clear);
    b.method("clear_all", &SpriteFrames::clear_all);
}

// A new resource starts with one empty animation; set_animations and clear_all drop it like the
// others.
SpriteFrames::SpriteFrames() { add_animation("default"); }

const SpriteFrames::Animation* SpriteFrames::find(const std::string& anim) const {
    for (auto& a : anims_)
        if (a.name == anim) return &a;
    return nullptr;
}
// The pointer leads into anims_, so adding or removing an animation can make it invalid; use it
// before the list changes.
SpriteFrames::Animation* SpriteFrames::find(const std::string& anim) {
    for (auto& a : anims_)
        if (a.name == anim) return &a;
    return nullptr;
}

void SpriteFrames::add_animation(const std::string& anim) {
    if (has_animation(anim)) {
        push_error("SpriteFrames: animation '" + anim + "' already exists");
        return;
    }
    anims_.push_back(Animation{anim, 5.0, true, {}});
}

void SpriteFrames::remove_animation(const std::string& anim) {
    anims_.erase(std::remove_if(anims_.begin(), anims_.end(), [&](auto& a) { return a.name == anim; }), anims_.end());
}

void SpriteFrames::rename_animation(const std::string& anim, const std::string& new_name) {
    // A taken name ends the call silently, which also covers renaming an animation to its own
    // name.
    if (has_animation(new_name)) return;
    if (auto* a = find(anim)) a->name = new_name;
}

std::vector<std::string> SpriteFrames::get_animation_names() const {
    std::vector<std::string> out;
    for (auto& a : anims_) out.push_back(a.name);
    return out;
}

void SpriteFrames::set_animation_speed(const std::string& anim, double fps) {
    // A negative speed is stored as 0, the value get_animation_speed also gives for an unknown
    // name.
    if (auto* a = find(anim)) a->speed = std::max(0.0, fps);
}
double SpriteFrames::get_animation_speed(const std::string& anim) const {
    auto* a = find(anim);
    return a ? a->speed : 0.0;
}
void SpriteFrames::set_animation_loop(const std::string& anim, bool loop) {
    if (auto* a = find(anim)) a->loop = loop;
}
bool SpriteFrames::get_animation_loop(const std::string& anim) const {
    auto* a = find(anim);
    return a && a->loop;
}

void SpriteFrames::add_frame(const std::string& anim, const Ref<Texture2D>& tex, double duration, int at) {
    auto* a = find(anim);
    if (!a) {
        push_error("SpriteFrames: no animation '" + anim + "'");
        return;
    }
    // A duration of zero or less, or NaN, becomes 1.0, so a frame added here has a positive
    // length.
    Frame f{tex, duration > 0 ? duration : 1.0};
    // With 3 frames, index 1 inserts before the second, while -1, 3 or 10 append.
    if (at < 0 || at >= int(a->frames.size()))
        a->frames.push_back(f);
    else
        a->frames.insert(a->frames.begin() + at, f);
}

void SpriteFrames::set_frame(const std::string& anim, int idx, const Ref<Texture2D>& tex, double duration) {
    auto* a = find(anim);
    if (!a || idx < 0 || idx >= int(a->frames.size())) return;
    a->frames[size_t(idx)] = Frame{tex, duration > 0 ? duration : 1.0};
}

void SpriteFrames::remove_frame(const std::string& anim, int idx) {
    auto* a = find(anim);
    if (!a || idx < 0 || idx >= int(a->frames.size())) return;
    a->frames.erase(a->frames.begin() + idx);
}

int SpriteFrames::get_frame_count(const std::string& anim) const {
    auto* a = find(anim);
    return a ? int(a->frames.size()) : 0;
}

Ref<Texture2D> SpriteFrames::get_frame_texture(const std::string& anim, int idx) const {
    auto* a = find(anim);
    if (!a || idx < 0 || idx >= int(a->frames.size())) return nullptr;
    return a->frames[size_t(idx)].texture;
}

double SpriteFrames::get_frame_duration(const std::string& anim, int idx) const {
    auto* a = find(anim);
    if (!a || idx < 0 || idx >= int(a->frames.size())) return 1.0;
    return a->frames[size_t(idx)].duration;
}

void SpriteFrames::clear(const std::string& anim) {
    if (auto* a = find(anim)) a->frames.clear();
}
void SpriteFrames::clear_all() { anims_.clear(); }

Array SpriteFrames::get_animations() const {
    Array out;
    for (auto& a : anims_) {
        Array frames;
        // The texture goes out as the resource itself, not as a path, though set_animations
        // accepts both.
        for (auto& f : a.frames) frames.push_back(Dictionary{{"texture", Variant(f.texture)}, {"duration", f.duration}});
        out.push_back(Dictionary{{"name", a.name}, {"speed", a.speed}, {"loop", a.loop}, {"frames", frames}});
    }
    return out;
}

void SpriteFrames::set_animations(const Array& arr) {
    // The list is emptied first, so what was there, the constructor's animation included, is gone
    // even when no entries are given.
    anims_.clear();
    for (auto& v : arr) {
        const Dictionary& d = v.as_dictionary();
        Animation a;
        a.name = d.get("name").as_string();
        // The first entry of a name wins: later ones are reported and skipped whole, with their
        // frames. The test works because the entries read so far are already in anims_.
        if (has_animation(a.name)) {
            push_error("SpriteFrames '" + get_path() + "': animation '" + a.name + "' given twice");
            continue;
        }
        a.speed = std::max(0.0, d.get("speed", 5.0).as_float());
        a.loop = d.get("loop", true).as_bool();
        for (auto& fv : d.get("frames").as_array()) {
            const Dictionary& fd = fv.as_dictionary();
            double dur = fd.get("duration", 1.0).as_float();
            // A frame names its picture by a sub-resource or, as a scene file may, by its
            // packaged path.
            const Variant& tex = fd.get("texture");
            Ref<Texture2D> texture = tex.as_res<Texture2D>();
            // The path is tried only when the value gave no resource, so a texture given directly
            // is not loaded again.
            if (!texture && tex.is(VariantType::STRING)) {
                std::string error;
                texture = ResourceLoader::load_as<Texture2D>(tex.as_string(), &error);
                if (!texture) push_error("SpriteFrames '" + get_path() + "': animation '" + a.name + "': " + error);
            }
            // A frame whose texture failed to load is kept with a null texture, so the frames
            // after it keep their index and the animation its length.
            a.frames.push_back(Frame{texture, dur > 0 ? dur : 1.0});
        }
        anims_.push_back(std::move(a));
    }
}

}  // namespace eng
