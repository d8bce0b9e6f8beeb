// The player's states besides "Normal" and the empty "Freeze": each drives the player by itself
// while it is current (see StateMachine for the names). Fields are kept between visits.
//   Dead      the death fall: 0.5 s frozen, then (without a pit) a hop and a fall through the level
//   Climb     on a vine: up and down by input, or driven by the vine in a cutscene
//   FlagPole  sliding down the end flagpole, then the hop to its other side
//   LevelExit walking right into the castle without input, unhurtable
//   NoClip    free flight through walls for debugging
//   Pipe      moving into or out of a pipe along the player's pipe_enter_direction
#pragma once

#include "engine/core/node2d.h"
#include "engine/core/task.h"
#include "player/state_machine.h"

namespace kestrin {

class DeadState : public PlayerState {
    ENG_CLASS(DeadState, PlayerState)
public:
    static void bind(eng::ClassBuilder<DeadState>& b);
    // The 0.5 s freeze is over and the fall runs.
    bool can_fall = false;
    // Takes "Pit" (bool): a pit death falls without the hop.
    void enter(const eng::Dictionary& msg) override;
    void physics_update(double delta) override;

private:
    eng::Task start_fall(bool pit);
};

class ClimbState : public PlayerState {
    ENG_CLASS(ClimbState, PlayerState)
public:
    static void bind(eng::ClassBuilder<ClimbState>& b);
    static constexpr double CLIMB_SPEED = 50.0;
    // The vine climbed (a 2D node; its can_tele and top_point are read by name).
    eng::ObjectRef<eng::Node2D> vine;
    // The vine drives the climb; input is ignored.
    bool cutscene = false;
    // -1 up, 1 down, 0 still.
    int climb_direction = 0;
    // Near the top of a warping vine the player climbs on by itself; once set it stays set.
    bool auto_climb = false;
    // Takes "Vine" (the vine) and "Cutscene" (present: driven by the vine).
    void enter(const eng::Dictionary& msg) override;
    void physics_update(double delta) override;
};

class FlagPoleState : public PlayerState {
    ENG_CLASS(FlagPoleState, PlayerState)
public:
    static void bind(eng::ClassBuilder<FlagPoleState>& b);
    // The hop to the other side of the pole at its foot has not happened yet.
    bool can_land = true;
    // Faces right, stops the star and hammer, and waits for the level completion to walk off.
    void enter(const eng::Dictionary& msg) override;
    void physics_update(double delta) override;

private:
    eng::Task leave_on_completion();
};

class LevelExitState : public PlayerState {
    ENG_CLASS(LevelExitState, PlayerState)
public:
    static void bind(eng::ClassBuilder<LevelExitState>& b);
    // Unhurtable from now on; the camera's right wall stops blocking.
    void enter(const eng::Dictionary& msg) override;
    // Walks right with the movement and animation steps of "Normal", no jumps, no pits.
    void physics_update(double delta) override;
};

class NoClipState : public PlayerState {
    ENG_CLASS(NoClipState, PlayerState)
public:
    static void bind(eng::ClassBuilder<NoClipState>& b);
    static constexpr double SLOW_SPEED = 300.0;
    static constexpr double FAST_SPEED = 800.0;
    void enter(const eng::Dictionary& msg) override;
    void exit() override;
    void physics_update(double delta) override;
};

class PipeState : public PlayerState {
    ENG_CLASS(PipeState, PlayerState)
public:
    static void bind(eng::ClassBuilder<PipeState>& b);
    static constexpr double ENTER_SPEED = 50.0;
    void enter(const eng::Dictionary& msg) override;
    void exit() override;
    // Moves the player by ENTER_SPEED along pipe_enter_direction (no sliding, nothing blocks).
    void physics_update(double delta) override;
};

}  // namespace kestrin
