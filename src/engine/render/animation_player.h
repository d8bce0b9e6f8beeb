// AnimationPlayer: plays Animations on the nodes below its root node (".." by default: the
// player's parent). Each step moves the position by delta × speed_scale × the custom speed
// (negative plays backwards), fires the method, audio and discrete keys passed on the way (in
// the order passed) and sets continuous values at the new position. At the end (or the start,
// backwards) a looping animation wraps; any other stops there and emits animation_finished.
// Starting an animation sets its values at the start position at once; keys lying exactly at
// the start fire on the first step. Audio keys reach the audio player node by name: its
// "stream" property gets the key's stream, then its "play" method is called with the offset.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/animation.h"

namespace eng {

class AnimationPlayer : public Node {
    ENG_CLASS(AnimationPlayer, Node)
public:
    enum class ProcessCallback { PHYSICS, IDLE, MANUAL };
    static void bind(ClassBuilder<AnimationPlayer>& b);

    Signal<std::string> animation_started;
    Signal<std::string> animation_finished;

    NodePath root_node{".."};
    std::string autoplay;
    double speed_scale = 1.0;
    ProcessCallback process_callback = ProcessCallback::IDLE;

    // Adds (or replaces) an animation under a name.
    void add_animation(const std::string& name, const Ref<Animation>& anim);
    // Removes an animation (stopping it when it plays).
    void remove_animation(const std::string& name);
    // Whether an animation has this name.
    bool has_animation(const std::string& name) const { return animations_.count(name) != 0; }
    // The animation of that name, or null.
    Ref<Animation> get_animation(const std::string& name) const;
    // Names of all animations, sorted.
    std::vector<std::string> get_animation_list() const;
    // Scene-file form: a dictionary of name → Animation.
    Dictionary get_animations() const;
    // Replaces every animation from the scene-file form.
    void set_animations(const Dictionary& d);

    // Plays `name` ("" = the last one); playing the animation that plays already only changes
    // the speed. from_end starts at the end when the animation was at its start.
    void play(const std::string& name = "", double custom_blend = -1.0, double custom_speed = 1.0,
              bool from_end = false);
    // Plays towards the start (from the end when it was at the start).
    void play_backwards(const std::string& name = "", double custom_blend = -1.0) {
        play(name, custom_blend, -1.0, true);
    }
    // Stops; the position goes back to the start unless keep_state.
    void stop(bool keep_state = false);
    // Stops where it is; play() resumes.
    void pause() { playing_ = false; }
    // Whether an animation advances.
    bool is_playing() const { return playing_; }
    // Moves to a time; with update the values there are applied at once.
    void seek(double time, bool update = false);
    // Moves the playback by delta seconds (what the per-frame step does).
    void advance(double delta);

    // Name of the animation playing ("" when none plays).
    std::string get_current_animation() const { return playing_ ? current_ : std::string(); }
    // Plays the named animation.
    void set_current_animation(const std::string& name) { play(name); }
    // Name of the last animation played, playing or not.
    const std::string& get_assigned_animation() const { return current_; }
    // Playback position in seconds.
    double get_current_animation_position() const { return position_; }
    // Length of the current animation.
    double get_current_animation_length() const;
    // Signed speed in use (0 when not playing).
    double get_playing_speed() const { return playing_ ? speed_scale * custom_speed_ : 0.0; }

    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    std::map<std::string, Ref<Animation>> animations_;
    std::string current_;
    Ref<Animation> anim_;
    double position_ = 0.0;
    double custom_speed_ = 1.0;
    bool playing_ = false;
    bool fresh_ = false;  // the next step also fires keys at the start position
    uint64_t generation_ = 0;  // changes whenever another animation starts

    // The node track paths start from.
    Node* root() const;
    // Sets value tracks to their value at time.
    void apply_values(double time, bool discrete_too);
    // Runs the keys passed between two positions, in the order passed.
    void fire_keys(double from, double to, bool inclusive_from);
    // Runs one key (value, method call or sound).
    void fire_key(const Animation::Track& t, const Animation::Key& k);
    // Writes a value track's property; false when the node or property is missing.
    bool set_value(const Animation::Track& t, const Variant& v);
};

}  // namespace eng
