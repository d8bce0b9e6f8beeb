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

    // Adds an empty animation (5 fps, looping).
    void add_animation(const std::string& anim);
    // Whether an animation has this name.
    bool has_animation(const std::string& anim) const { return find(anim) != nullptr; }
    // Removes an animation.
    void remove_animation(const std::string& anim);
    // Renames an animation (not onto an existing name).
    void rename_animation(const std::string& anim, const std::string& new_name);
    // Names in the order they were added.
    std::vector<std::string> get_animation_names() const;
    // Frames per second of an animation.
    void set_animation_speed(const std::string& anim, double fps);
    // Frames per second (0 for an unknown animation).
    double get_animation_speed(const std::string& anim) const;
    // Whether an animation starts over at its end.
    void set_animation_loop(const std::string& anim, bool loop);
    // Whether it loops.
    bool get_animation_loop(const std::string& anim) const;
    // Adds a frame at index `at` (appended when negative or past the end).
    void add_frame(const std::string& anim, const Ref<Texture2D>& tex, double duration = 1.0, int at = -1);
    // Replaces a frame.
    void set_frame(const std::string& anim, int idx, const Ref<Texture2D>& tex, double duration = 1.0);
    // Removes a frame.
    void remove_frame(const std::string& anim, int idx);
    // Frames of an animation (0 for an unknown one).
    int get_frame_count(const std::string& anim) const;
    // Null / 1.0 for an unknown animation or frame.
    Ref<Texture2D> get_frame_texture(const std::string& anim, int idx) const;
    // Relative duration of a frame.
    double get_frame_duration(const std::string& anim, int idx) const;
    // Removes every frame of an animation.
    void clear(const std::string& anim);
    // Removes every animation.
    void clear_all();

    // The animation of that name, or null.
    const Animation* find(const std::string& anim) const;
    // The animation of that name, or null.
    Animation* find(const std::string& anim);

    // The scene-file form described above.
    Array get_animations() const;
    // Replaces every animation from the scene-file form.
    void set_animations(const Array& a);

private:
    std::vector<Animation> anims_;
};

}  // namespace eng
