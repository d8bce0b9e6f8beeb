// AnimatedSprite2D: plays the animations of a SpriteFrames. Each frame lasts
// duration ÷ (fps × speed_scale × custom speed) seconds; a negative speed plays backwards.
// Playing the animation that is already playing does not restart it; setting the frame
// starts that frame's time again.
#pragma once

#include <string>

#include "engine/core/node2d.h"
#include "engine/render/material.h"
#include "engine/render/sprite_frames.h"

namespace eng {

class AnimatedSprite2D : public Node2D {
    ENG_CLASS(AnimatedSprite2D, Node2D)
public:
    static void bind(ClassBuilder<AnimatedSprite2D>& b);

    Signal<> animation_finished;
    Signal<> animation_looped;
    Signal<> frame_changed;
    Signal<> animation_changed;
    Signal<> sprite_frames_changed;

    bool centered = true;
    Vector2 offset;
    bool flip_h = false;
    bool flip_v = false;
    double speed_scale = 1.0;
    std::string autoplay;
    Ref<ShaderMaterial> material;

    Ref<SpriteFrames> get_sprite_frames() const { return frames_; }
    void set_sprite_frames(const Ref<SpriteFrames>& f);
    const std::string& get_animation() const { return animation_; }
    // Switches the animation (frame 0, progress 0) without changing whether it plays.
    void set_animation(const std::string& anim);
    int get_frame() const { return frame_; }
    // Sets the frame and starts its time again.
    void set_frame(int f);
    double get_frame_progress() const { return progress_; }
    void set_frame_and_progress(int f, double progress);

    // Plays `anim` ("" = the current one) at custom_speed; from_end starts at the last frame.
    void play(const std::string& anim = "", double custom_speed = 1.0, bool from_end = false);
    void play_backwards(const std::string& anim = "") { play(anim, -1.0, true); }
    // Stops where it is (play resumes from there).
    void pause() { playing_ = false; }
    // Stops and goes back to the first frame.
    void stop();
    bool is_playing() const { return playing_; }
    double get_playing_speed() const { return playing_ ? speed_scale * custom_speed_ : 0.0; }

    Ref<Texture2D> get_current_texture() const;
    Rect2 get_rect() const;

    void _ready() override;
    void _process(double delta) override;
    void _draw(Canvas& canvas) override;

private:
    Ref<SpriteFrames> frames_;
    std::string animation_ = "default";
    int frame_ = 0;
    double progress_ = 0.0;
    double custom_speed_ = 1.0;
    bool playing_ = false;
    int frame_count() const;
    void advance(double delta);
};

}  // namespace eng
