/*
 * Advances a position through one Animation and turns the distance covered into key calls and
 * property writes. The per-frame callbacks lead to advance, which first fires the keys passed
 * through fire_keys, then stores the new position, then sets continuous values through
 * apply_values. Keys and signals run outside code that may call play or stop on this same player,
 * so generation_ and playing_ are checked again after keys fire. The fresh_ flag, set by play and
 * seek, lets the next step include keys lying exactly at its start.
 */
#include "engine/render/animation_player.h"

#include <algorithm>
#include <cmath>

namespace eng {

ENG_REGISTER(AnimationPlayer)

void AnimationPlayer::bind(ClassBuilder<AnimationPlayer>& b) {
    b.property("root_node", &AnimationPlayer::root_node);
    b.property("autoplay", &AnimationPlayer::autoplay);
    b.property("speed_scale", &AnimationPlayer::speed_scale);
    // The names must stay in the order of the ProcessCallback values.
    b.property("process_callback", &AnimationPlayer::process_callback, PropertyHint::ENUM, "Physics,Idle,Manual");
    b.property("animations", &AnimationPlayer::get_animations, &AnimationPlayer::set_animations);
    b.property("current_animation", &AnimationPlayer::get_current_animation, &AnimationPlayer::set_current_animation)
        .storage = false;
    // These defaults repeat those in the header's declaration; change both together.
    b.method("play", &AnimationPlayer::play, {"", -1.0, 1.0, false});
    b.method("play_backwards", &AnimationPlayer::play_backwards, {"", -1.0});
    b.method("stop", &AnimationPlayer::stop, {false});
    b.method("pause", &AnimationPlayer::pause);
    b.method("is_playing", &AnimationPlayer::is_playing);
    b.method("seek", &AnimationPlayer::seek, {false});
    b.method("advance", &AnimationPlayer::advance);
    b.method("has_animation", &AnimationPlayer::has_animation);
    b.method("get_animation", &AnimationPlayer::get_animation);
    b.method("get_animation_list", &AnimationPlayer::get_animation_list);
    b.method("get_current_animation_position", &AnimationPlayer::get_current_animation_position);
    b.method("get_current_animation_length", &AnimationPlayer::get_current_animation_length);
    b.signal("animation_started", &AnimationPlayer::animation_started, {"anim_name"});
    b.signal("animation_finished", &AnimationPlayer::animation_finished, {"anim_name"});
}

void AnimationPlayer::add_animation(const std::string& name, const Ref<Animation>& anim) {
    if (!anim) return;
    animations_[name] = anim;
}

void AnimationPlayer::remove_animation(const std::string& name) {
    if (name == current_) stop();
    animations_.erase(name);
}

Ref<Animation> AnimationPlayer::get_animation(const std::string& name) const {
    auto it = animations_.find(name);
    return it == animations_.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationPlayer::get_animation_list() const {
    std::vector<std::string> out;
    for (auto& [k, v] : animations_) out.push_back(k);
    return out;
}

Dictionary AnimationPlayer::get_animations() const {
    Dictionary d;
    for (auto& [k, v] : animations_) d.set(k, Variant(v));
    return d;
}

void AnimationPlayer::set_animations(const Dictionary& d) {
    // anim_ holds its own reference, so an animation that is playing carries on after the map is
    // emptied.
    animations_.clear();
    for (size_t i = 0; i < d.size(); ++i) {
        auto a = d.value_at(i).as_res<Animation>();
        if (!a) {
            push_error("AnimationPlayer '" + get_name() + "': animation '" + d.key_at(i).to_string() +
                       "' is not an Animation");
            continue;
        }
        animations_[d.key_at(i).as_string()] = a;
    }
}

double AnimationPlayer::get_current_animation_length() const { return anim_ ? anim_->length : 0.0; }

// Looked up on each use, so a changed root_node takes effect at the next key or value; null when
// the path finds nothing.
Node* AnimationPlayer::root() const { return get_node_or_null(root_node); }

void AnimationPlayer::play(const std::string& name_in, double /*custom_blend*/, double custom_speed, bool from_end) {
    std::string name = name_in.empty() ? current_ : name_in;
    Ref<Animation> a = get_animation(name);
    if (!a) {
        push_error("AnimationPlayer '" + get_name() + "': no animation '" + name + "'");
        return;
    }
    // Set before the early return below, so playing the running animation again still changes its
    // speed. An unknown name has already returned and leaves the playback as it was.
    custom_speed_ = custom_speed;
    if (name == current_ && a == anim_ && playing_) return;
    double len = a->length;
    // Comparing the object as well as the name makes an animation replaced under the same name
    // start as a new one.
    if (name != current_ || a != anim_) {
        current_ = name;
        anim_ = a;
        position_ = from_end ? len : 0.0;
        ++generation_;
    } else {
        // The same animation, stopped: resume, or start over from the end it reached.
        if (from_end && position_ <= 0.0) position_ = len;
        // With length 2, an animation that stopped at 2 starts again from 0, while one paused at
        // 1.2 goes on from 1.2.
        if (!from_end && position_ >= len) position_ = 0.0;
        if (from_end && custom_speed * speed_scale < 0 && position_ >= len) position_ = len;
    }
    playing_ = true;
    fresh_ = true;
    // A handler of animation_started may play another animation or stop this one; the check after
    // the signal then keeps the start values from being applied.
    uint64_t gen = generation_;
    animation_started.emit(current_);
    if (gen == generation_ && playing_) apply_values(position_, true);
}

void AnimationPlayer::stop(bool keep_state) {
    // Writes no values and emits no signal, so the nodes stay as they look. current_ and anim_ are
    // kept, which lets play("") start the same animation again.
    playing_ = false;
    if (!keep_state) position_ = 0.0;
}

void AnimationPlayer::seek(double time, bool update) {
    if (!anim_) return;
    position_ = std::clamp(time, 0.0, anim_->length);
    // Seeking fires no keys for the stretch skipped, but a method, audio or discrete key exactly
    // at the new time fires on the next step.
    fresh_ = true;
    if (update) apply_values(position_, true);
}

void AnimationPlayer::_ready() {
    // Only the chosen callback is turned on; with MANUAL both are off and the owner has to call
    // advance itself.
    set_process(process_callback == ProcessCallback::IDLE);
    set_physics_process(process_callback == ProcessCallback::PHYSICS);
    if (!autoplay.empty()) play(autoplay);
}

void AnimationPlayer::_process(double delta) {
    if (process_callback == ProcessCallback::IDLE) advance(delta);
}

void AnimationPlayer::_physics_process(double delta) {
    if (process_callback == ProcessCallback::PHYSICS) advance(delta);
}

void AnimationPlayer::advance(double delta) {
    if (!playing_ || !anim_) return;
    Ref<Animation> a = anim_;  // kept alive while its keys run
    uint64_t gen = generation_;
    double speed = speed_scale * custom_speed_;
    if (!std::isfinite(speed)) return;
    double len = std::max(0.0, a->length);
    double from = position_;
    double to = from + delta * speed;
    // A loop needs a positive length, since fmod by zero gives no number. An animation of length 0
    // just finishes on its first step.
    bool loop = a->loop_mode == Animation::LoopMode::LINEAR && len > 0;
    bool finished = false;
    bool inclusive = fresh_;
    // Cleared before the keys fire: a key that starts another animation sets it again, and
    // clearing it later would lose that animation's start keys.
    fresh_ = false;
    // When this is true, play or stop has already set position_ for the new state, and going on
    // would overwrite it with this step's result.
    auto changed = [&] { return gen != generation_ || !playing_; };

    if (speed >= 0) {
        if (to >= len && !loop) {
            to = len;
            finished = true;
        }
        // With length 1, a step of 0.2 from 0.9 reaches 1.1: keys after 0.9 up to 1 fire, then
        // those from 0 to 0.1, and the position becomes 0.1. Without a loop it stops at 1 and
        // finishes.
        if (loop && to >= len) {
            // Keys up to the end, then from the start again (a step may wrap several times).
            fire_keys(from, len, inclusive);
            if (changed()) return;
            to = std::fmod(to, len);
            fire_keys(0.0, to, true);
        } else {
            fire_keys(from, to, inclusive);
        }
    } else {
        if (to <= 0 && !loop) {
            to = 0;
            finished = true;
        }
        if (loop && to <= 0) {
            fire_keys(from, 0.0, inclusive);
            if (changed()) return;
            to = fposmod(to, len);
            fire_keys(len, to, true);
        } else {
            fire_keys(from, to, inclusive);
        }
    }
    if (changed()) return;
    position_ = to;
    // Discrete values are left out because fire_keys has just set those whose keys were passed.
    apply_values(to, false);
    if (finished) {
        // Cleared before the signal so that a handler can call play; for this same animation, play
        // would otherwise return early as already playing.
        playing_ = false;
        animation_finished.emit(current_);
    }
}

// The start is left out unless inclusive_from is set, and the end is included, so a key on the
// border of two steps fires once: with steps 0 to 0.5 and 0.5 to 1, a key at 0.5 fires in the
// first. Backwards the same holds with the directions swapped.
void AnimationPlayer::fire_keys(double from, double to, bool inclusive_from) {
    if (!anim_) return;
    Ref<Animation> a = anim_;
    uint64_t gen = generation_;
    struct Hit {
        double time;
        int track;
        int key;
    };
    std::vector<Hit> hits;
    bool forward = to >= from;
    for (int ti = 0; ti < a->get_track_count(); ++ti) {
        const Animation::Track* t = a->track(ti);
        if (!t->enabled) continue;
        // apply_values sets these at the end of the step, so their keys need no firing.
        if (t->type == Animation::TrackType::VALUE && t->update == Animation::UpdateMode::CONTINUOUS) continue;
        for (size_t ki = 0; ki < t->keys.size(); ++ki) {
            double kt = t->keys[ki].time;
            bool in = forward ? ((kt > from || (inclusive_from && kt == from)) && kt <= to)
                              : ((kt < from || (inclusive_from && kt == from)) && kt >= to);
            if (in) hits.push_back(Hit{kt, ti, int(ki)});
        }
    }
    // The stable sort keeps keys at the same time in track order.
    std::stable_sort(hits.begin(), hits.end(),
                     [&](const Hit& x, const Hit& y) { return forward ? x.time < y.time : x.time > y.time; });
    for (const Hit& h : hits) {
        const Animation::Track* t = a->track(h.track);
        // Hits are stored as indexes and checked again here, because an earlier key's call may
        // have removed tracks or keys.
        if (!t || h.key >= int(t->keys.size())) continue;
        fire_key(*t, t->keys[size_t(h.key)]);
        // A key's call may have started another animation or stopped this one.
        if (gen != generation_ || !playing_) return;
    }
}

bool AnimationPlayer::set_value(const Animation::Track& t, const Variant& v) {
    Node* r = root();
    if (!r) return false;
    // "Body/Arm:modulate:a" gives the node "Body/Arm" and the property "modulate:a". A path with
    // nothing before the colon means the root node itself.
    NodePath node_only(t.path.text().substr(0, t.path.text().find(':')));
    Node* target = node_only.is_empty() ? r : r->get_node_or_null(node_only);
    if (!target) return false;
    std::string prop;
    for (auto& s : t.path.subnames()) prop += (prop.empty() ? "" : ":") + s;
    if (prop.empty()) return false;
    return target->set_indexed(prop, v);
}

void AnimationPlayer::fire_key(const Animation::Track& t, const Animation::Key& k) {
    Node* r = root();
    if (!r) return;
    switch (t.type) {
        case Animation::TrackType::VALUE: set_value(t, k.value); break;
        case Animation::TrackType::METHOD: {
            Node* target = t.path.is_empty() ? r : r->get_node_or_null(t.path);
            const Dictionary& d = k.value.as_dictionary();
            std::string method = d.get("method").as_string();
            if (!target || !target->has_method(method)) {
                push_error("AnimationPlayer '" + get_name() + "': cannot call '" + method + "' on '" + t.path.text() +
                           "' in animation '" + current_ + "'");
                return;
            }
            target->call(method, d.get("args").as_array());
            break;
        }
        case Animation::TrackType::AUDIO: {
            Node* target = t.path.is_empty() ? r : r->get_node_or_null(t.path);
            const Dictionary& d = k.value.as_dictionary();
            // Any node with a "stream" property and a "play" method will do; its class is not
            // checked.
            if (!target || !target->has_property("stream") || !target->has_method("play")) {
                push_error("AnimationPlayer '" + get_name() + "': '" + t.path.text() +
                           "' is not an audio player (animation '" + current_ + "')");
                return;
            }
            // The stream has to be set before the call, so that play starts this key's sound.
            target->set("stream", d.get("stream"));
            target->call("play", Array{d.get("start_offset", 0.0)});
            break;
        }
    }
}

void AnimationPlayer::apply_values(double time, bool discrete_too) {
    if (!anim_) return;
    Ref<Animation> a = anim_;
    for (int ti = 0; ti < a->get_track_count(); ++ti) {
        const Animation::Track* t = a->track(ti);
        if (!t->enabled || t->type != Animation::TrackType::VALUE || t->keys.empty()) continue;
        // play and seek pass true, since they jump to a position without passing the keys that
        // lead up to it.
        if (t->update == Animation::UpdateMode::DISCRETE && !discrete_too) continue;
        // Before the first key a discrete track has nothing to say yet.
        if (t->update == Animation::UpdateMode::DISCRETE && time < t->keys.front().time) continue;
        set_value(*t, a->value_track_interpolate(ti, time));
    }
}

}  // namespace eng
