/*
 * Plays named frame animations from a SpriteFrames resource and draws the current frame. State is
 * the animation name, a frame index and a progress from 0 to 1 within that frame. play chooses the
 * animation and the starting point, _process passes elapsed time to advance while playing, and
 * advance moves progress and frame and emits the signals. Drawing reads only the resulting name
 * and index.
 */
#include "engine/render/animated_sprite2d.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"

namespace eng {

ENG_REGISTER(AnimatedSprite2D)

void AnimatedSprite2D::bind(ClassBuilder<AnimatedSprite2D>& b) {
    // sprite_frames, animation and frame are bound through setters, so changes made by name get
    // the same clamping and signals as calls from code; the other properties write their fields
    // directly.
    b.property("sprite_frames", &AnimatedSprite2D::get_sprite_frames, &AnimatedSprite2D::set_sprite_frames).class_name =
        "SpriteFrames";
    b.property("animation", &AnimatedSprite2D::get_animation, &AnimatedSprite2D::set_animation);
    b.property("autoplay", &AnimatedSprite2D::autoplay);
    b.property("frame", &AnimatedSprite2D::get_frame, &AnimatedSprite2D::set_frame);
    b.property("speed_scale", &AnimatedSprite2D::speed_scale);
    b.property("centered", &AnimatedSprite2D::centered);
    b.property("offset", &AnimatedSprite2D::offset);
    b.property("flip_h", &AnimatedSprite2D::flip_h);
    b.property("flip_v", &AnimatedSprite2D::flip_v);
    b.property("material", &AnimatedSprite2D::material).class_name = "ShaderMaterial";
    // The defaults stand for the current animation, normal speed and no jump to the end.
    b.method("play", &AnimatedSprite2D::play, {"", 1.0, false});
    b.method("play_backwards", &AnimatedSprite2D::play_backwards, {""});
    b.method("pause", &AnimatedSprite2D::pause);
    b.method("stop", &AnimatedSprite2D::stop);
    b.method("is_playing", &AnimatedSprite2D::is_playing);
    b.method("set_frame_and_progress", &AnimatedSprite2D::set_frame_and_progress);
    b.signal("animation_finished", &AnimatedSprite2D::animation_finished);
    b.signal("animation_looped", &AnimatedSprite2D::animation_looped);
    b.signal("frame_changed", &AnimatedSprite2D::frame_changed);
    b.signal("animation_changed", &AnimatedSprite2D::animation_changed);
    b.signal("sprite_frames_changed", &AnimatedSprite2D::sprite_frames_changed);
}

int AnimatedSprite2D::frame_count() const { return frames_ ? frames_->get_frame_count(animation_) : 0; }

// When the new resource lacks the current animation, its first one is taken. The index is then
// clamped into the new frame count; progress is kept.
void AnimatedSprite2D::set_sprite_frames(const Ref<SpriteFrames>& f) {
    if (f == frames_) return;
    frames_ = f;
    if (frames_ && !frames_->has_animation(animation_)) {
        auto names = frames_->get_animation_names();
        if (!names.empty()) animation_ = names.front();
    }
    // The inner max keeps the upper bound at 0 when there are no frames, since clamp needs ordered
    // bounds.
    frame_ = std::clamp(frame_, 0, std::max(0, frame_count() - 1));
    sprite_frames_changed.emit();
}

// Does not check that the animation exists; play() does so before calling. Both signals come after
// all fields are set, so handlers see the new state.
void AnimatedSprite2D::set_animation(const std::string& anim) {
    if (anim == animation_) return;
    animation_ = anim;
    frame_ = 0;
    progress_ = 0.0;
    animation_changed.emit();
    frame_changed.emit();
}

void AnimatedSprite2D::set_frame(int f) { set_frame_and_progress(f, 0.0); }

// Progress is always stored, but frame_changed is emitted only when the clamped index differs.
void AnimatedSprite2D::set_frame_and_progress(int f, double progress) {
    int c = std::clamp(f, 0, std::max(0, frame_count() - 1));
    bool changed = c != frame_;
    frame_ = c;
    progress_ = std::clamp(progress, 0.0, 1.0);
    if (changed) frame_changed.emit();
}

// An unknown name leaves the playback state untouched. Calling it for the animation already
// playing changes only the speed, without a restart; a paused one resumes where it stood.
void AnimatedSprite2D::play(const std::string& anim, double custom_speed, bool from_end) {
    std::string name = anim.empty() ? animation_ : anim;
    if (frames_ && !frames_->has_animation(name)) {
        push_error("AnimatedSprite2D '" + get_name() + "': no animation '" + name + "'");
        return;
    }
    custom_speed_ = custom_speed;
    // The sign of the product decides, so two negative factors play forwards.
    bool backwards = custom_speed * speed_scale < 0;
    if (name != animation_) {
        set_animation(name);
        // Full progress on the last frame gives backward playback that whole frame to run down.
        // from_end counts only when the animation changes; an empty animation's -1 is clamped to
        // 0.
        if (from_end) set_frame_and_progress(frame_count() - 1, 1.0);
    } else if (!playing_) {
        // Playing a finished animation again starts it over.
        int last = std::max(0, frame_count() - 1);
        if (!backwards && frame_ == last && progress_ >= 1.0) set_frame_and_progress(0, 0.0);
        if (backwards && frame_ == 0 && progress_ <= 0.0) set_frame_and_progress(last, 1.0);
    }
    playing_ = true;
}

void AnimatedSprite2D::stop() {
    playing_ = false;
    set_frame_and_progress(0, 0.0);
}

void AnimatedSprite2D::_ready() {
    // Processing stays on even while nothing plays; _process checks playing_ itself.
    set_process(true);
    if (!autoplay.empty()) play(autoplay);
}

void AnimatedSprite2D::_process(double delta) {
    if (playing_) advance(delta);
}

// Spends delta frame by frame. At speed 10 with durations of 1, a delta of 0.25 s from progress 0
// uses up two frames of 0.1 s and leaves the third at 0.5.
void AnimatedSprite2D::advance(double delta) {
    if (!frames_) return;
    const SpriteFrames::Animation* a = frames_->find(animation_);
    if (!a || a->frames.empty()) return;
    double speed = a->speed * speed_scale * custom_speed_;
    // Zero speed would make the divisions below divide by zero, so the frame simply holds.
    if (speed == 0.0 || !std::isfinite(speed)) return;
    int last = int(a->frames.size()) - 1;
    double remaining = delta;
    // Bounded: a huge delta cannot spin here forever.
    for (int guard = 0; remaining > 0 && guard < 10000; ++guard) {
        frame_ = std::clamp(frame_, 0, last);
        // A duration of 2 halves the rate, so that frame stays twice as long.
        double per_second = std::abs(speed) / a->frames[size_t(frame_)].duration;  // progress per second
        if (speed > 0) {
            double to_end = (1.0 - progress_) / per_second;
            if (remaining < to_end) {
                progress_ += remaining * per_second;
                return;
            }
            remaining -= to_end;
            if (frame_ >= last) {
                // A one-shot animation rests on its last frame at full progress, which play()
                // recognises as finished. playing_ is cleared before the signal, so a handler may
                // call play() and have it last; the rest of delta is dropped.
                if (!a->loop) {
                    progress_ = 1.0;
                    playing_ = false;
                    animation_finished.emit();
                    return;
                }
                frame_ = 0;
                animation_looped.emit();
            } else {
                ++frame_;
            }
            progress_ = 0.0;
        } else {
            // Mirrors the forward branch: progress runs down to 0, and the frame before it is
            // entered at 1.
            double to_start = progress_ / per_second;
            if (remaining < to_start) {
                progress_ -= remaining * per_second;
                return;
            }
            remaining -= to_start;
            if (frame_ <= 0) {
                if (!a->loop) {
                    progress_ = 0.0;
                    playing_ = false;
                    animation_finished.emit();
                    return;
                }
                frame_ = last;
                animation_looped.emit();
            } else {
                --frame_;
            }
            progress_ = 1.0;
        }
        frame_changed.emit();
        // A handler may have switched the animation or stopped it.
        if (!playing_ || frames_->find(animation_) != a) return;
    }
}

Ref<Texture2D> AnimatedSprite2D::get_current_texture() const {
    return frames_ ? frames_->get_frame_texture(animation_, frame_) : nullptr;
}

// With centered on, a 32x16 texture and no offset give a rectangle starting at (-16, -8). Without
// a texture the size is zero.
Rect2 AnimatedSprite2D::get_rect() const {
    Ref<Texture2D> t = get_current_texture();
    Vector2 size = t ? t->get_size() : Vector2();
    Vector2 pos = offset;
    if (centered) pos -= size * 0.5;
    return Rect2(pos, size);
}

void AnimatedSprite2D::_draw(Canvas& canvas) {
    Ref<Texture2D> t = get_current_texture();
    if (!t) return;
    Rect2 src(Vector2(), t->get_size());
    // Mirroring uses a source rectangle that starts at the far edge with a negative size: for
    // 32x16, flip_h gives (32, 0, -32, 16), and flip_v on top gives (32, 16, -32, -16). The target
    // rectangle stays the same.
    if (flip_h) src = Rect2(src.size.x, src.position.y, -src.size.x, src.size.y);
    if (flip_v) src = Rect2(src.position.x, src.size.y, src.size.x, -src.size.y);
    canvas.set_material(material.get());
    canvas.draw_texture_rect_region(*t, get_rect(), src);
}

}  // namespace eng
