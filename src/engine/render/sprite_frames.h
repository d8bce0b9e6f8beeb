// SpriteFrames: named animations, each a list of textures with relative durations, a speed
// in frames per second and a loop flag. Scene files give them as
//   "animations": [{"name": "walk", "speed": 8, "loop": true,
//                   "frames": [{"texture": <texture>, "duration": 1}, ...]}, ...]
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/io/texture.h"

namespace eng {

class SpriteFrames : public Resource {
    ENG_CLASS(SpriteFrames, Resource)
public:
    static void bind(ClassBuilder<SpriteFrames>& b);
    SpriteFrames();

    struct Frame {
        Ref<Texture2D> texture;
        double duration = 1.0;
    };
    struct Animation {
        std::string name;
        double speed = 5.0;
        bool loop = true;
        std::vector<Frame> frames;
    };

    void add_animation(const std::string& anim);
    bool has_animation(const std::string& anim) const { return find(anim) != nullptr; }
    void remove_animation(const std::string& anim);
    void rename_animation(const std::string& anim, const std::string& new_name);
    std::vector<std::string> get_animation_names() const;
    void set_animation_speed(const std::string& anim, double fps);
    double get_animation_speed(const std::string& anim) const;
    void set_animation_loop(const std::string& anim, bool loop);
    bool get_animation_loop(const std::string& anim) const;
    // Adds a frame at index `at` (appended when negative or past the end).
    void add_frame(const std::string& anim, const Ref<Texture2D>& tex, double duration = 1.0, int at = -1);
    void set_frame(const std::string& anim, int idx, const Ref<Texture2D>& tex, double duration = 1.0);
    void remove_frame(const std::string& anim, int idx);
    int get_frame_count(const std::string& anim) const;
    // Null / 1.0 for an unknown animation or frame.
    Ref<Texture2D> get_frame_texture(const std::string& anim, int idx) const;
    double get_frame_duration(const std::string& anim, int idx) const;
    void clear(const std::string& anim);
    void clear_all();

    const Animation* find(const std::string& anim) const;
    Animation* find(const std::string& anim);

    // The scene-file form described above.
    Array get_animations() const;
    void set_animations(const Array& a);

private:
    std::vector<Animation> anims_;
};

}  // namespace eng
