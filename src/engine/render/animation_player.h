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

    void add_animation(const std::string& name, const Ref<Animation>& anim);
    void remove_animation(const std::string& name);
    bool has_animation(const std::string& name) const { return animations_.count(name) != 0; }
    Ref<Animation> get_animation(const std::string& name) const;
    std::vector<std::string> get_animation_list() const;
    // Scene-file form: a dictionary of name → Animation.
    Dictionary get_animations() const;
    void set_animations(const Dictionary& d);

    // Plays `name` ("" = the last one); playing the animation that plays already only changes
    // the speed. from_end starts at the end when the animation was at its start.
    void play(const std::string& name = "", double custom_blend = -1.0, double custom_speed = 1.0,
              bool from_end = false);
    void play_backwards(const std::string& name = "", double custom_blend = -1.0) {
        play(name, custom_blend, -1.0, true);
    }
    // Stops; the position goes back to the start unless keep_state.
    void stop(bool keep_state = false);
    void pause() { playing_ = false; }
    bool is_playing() const { return playing_; }
    // Moves to a time; with update the values there are applied at once.
    void seek(double time, bool update = false);
    // Moves the playback by delta seconds (what the per-frame step does).
    void advance(double delta);

    std::string get_current_animation() const { return playing_ ? current_ : std::string(); }
    void set_current_animation(const std::string& name) { play(name); }
    const std::string& get_assigned_animation() const { return current_; }
    double get_current_animation_position() const { return position_; }
    double get_current_animation_length() const;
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

    Node* root() const;
    void apply_values(double time, bool discrete_too);
    void fire_keys(double from, double to, bool inclusive_from);
    void fire_key(const Animation::Track& t, const Animation::Key& k);
    bool set_value(const Animation::Track& t, const Variant& v);
};

}  // namespace eng
