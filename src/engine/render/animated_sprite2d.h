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

    // The animations drawn from.
    Ref<SpriteFrames> get_sprite_frames() const { return frames_; }
    // Replaces the animations (keeps the current one when the new set has it).
    void set_sprite_frames(const Ref<SpriteFrames>& f);
    // Name of the current animation.
    const std::string& get_animation() const { return animation_; }
    // Switches the animation (frame 0, progress 0) without changing whether it plays.
    void set_animation(const std::string& anim);
    // Index of the frame shown.
    int get_frame() const { return frame_; }
    // Sets the frame and starts its time again.
    void set_frame(int f);
    // How far the frame shown is through its time, 0..1.
    double get_frame_progress() const { return progress_; }
    // Sets the frame and how far it is through its time.
    void set_frame_and_progress(int f, double progress);

    // Plays `anim` ("" = the current one) at custom_speed; from_end starts at the last frame.
    void play(const std::string& anim = "", double custom_speed = 1.0, bool from_end = false);
    // Plays from the last frame towards the first.
    void play_backwards(const std::string& anim = "") { play(anim, -1.0, true); }
    // Stops where it is (play resumes from there).
    void pause() { playing_ = false; }
    // Stops and goes back to the first frame.
    void stop();
    // Whether the animation advances.
    bool is_playing() const { return playing_; }
    // The signed speed factor in use (0 when not playing).
    double get_playing_speed() const { return playing_ ? speed_scale * custom_speed_ : 0.0; }

    // Texture of the frame shown (null without one).
    Ref<Texture2D> get_current_texture() const;
    // The drawn rectangle in the sprite's own coordinates.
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
    // Frames of the current animation.
    int frame_count() const;
    // Moves the playback on by delta seconds.
    void advance(double delta);
};

}  // namespace eng
