// The player's everyday state "Normal": walking, running, skidding, jumping with the release
// cut and the jump buffer, swimming, crouching and the wall push, animations and death pits.
// One tick: the ground part (on the floor) or the air part, then the movement step (buffer
// countdown, gravity, horizontal movement, the slide, `moved`), the animation step and the pit
// check. The release cut is decided in the air movement, after this tick's gravity.
#pragma once

#include "player/state_machine.h"

namespace kestrin {

class NormalState : public PlayerState {
    ENG_CLASS(NormalState, PlayerState)
public:
    static void bind(eng::ClassBuilder<NormalState>& b);

    bool jump_queued = false;
    int jump_buffer = 0;
    double swim_up_meter = 0.0;
    double bubble_meter = 0.0;
    bool wall_pushing = false;
    bool can_wall_push = false;
    // The last frame shown of "Move" (held while falling off a ledge without a "Fall").
    int walk_frame = 0;

    void enter(const eng::Dictionary& msg) override;
    void exit() override;
    void physics_update(double delta) override;

    // The movement step: buffer countdown, gravity, horizontal movement, the slide.
    void handle_movement(double delta);
    // The animation step: facing, the name of the situation, its speed, the mirroring.
    void handle_animations();
    // The animation that fits the player's situation now (before fallbacks).
    std::string get_animation_name() const;
    void swim_up();

private:
    bool skidding_now() const;
    void grounded(double delta);
    void in_air();
    void ground_acceleration();
    void deceleration();
    void skid();
    void air_acceleration();
    void swimming(double delta);
    // An air bubble rises from the swimming player once a second.
    void breathe_out();
    void handle_crouching(double delta);
    void handle_death_pits();
};

}  // namespace kestrin
