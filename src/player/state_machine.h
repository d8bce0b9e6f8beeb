// A finite-state machine whose states are its child nodes, named after the state. Exactly one
// state is current; the machine forwards ticks and frames to it and changes state by name.
// Other parts of the game enter and test the player's states by these names, so the names are
// a contract: "Normal", "Freeze", "Climb", "Dead", "FlagPole", "LevelExit", "NoClip", "Pipe".
#pragma once

#include "engine/core/node.h"

namespace kestrin {

class StateMachine;

// Base of every state. Subclasses override enter/exit/physics_update/update.
class State : public eng::Node {
    ENG_CLASS(State, eng::Node)
public:
    static void bind(eng::ClassBuilder<State>& b);

    eng::Signal<> state_entered;
    eng::Signal<> state_exited;

    // The machine this state belongs to (its parent), set when the state enters the tree.
    StateMachine* state_machine = nullptr;

    virtual void enter(const eng::Dictionary& /*msg*/) {}
    virtual void exit() {}
    virtual void physics_update(double /*delta*/) {}
    virtual void update(double /*delta*/) {}

    void _enter_tree() override;
};

class Player;

// Base of the player's states: each knows the player body that owns the state nodes (the root
// of the player scene), found when the state enters the tree.
class PlayerState : public State {
    ENG_CLASS(PlayerState, State)
public:
    Player* player = nullptr;
    void _enter_tree() override;
};

class StateMachine : public eng::Node {
    ENG_CLASS(StateMachine, eng::Node)
public:
    static void bind(eng::ClassBuilder<StateMachine>& b);
    StateMachine();

    // The current state; in a scene, the state the machine starts in.
    eng::ObjectRef<State> state;

    // Leaves the current state (exit, state_exited), makes the named child current and enters
    // it (enter with msg, state_entered). Asking for the current state leaves and enters it again.
    void transition_to(const std::string& name = "", const eng::Dictionary& msg = {});
    // The current state's name, or "" when there is none.
    std::string get_state() const;
    bool is_state(const std::string& name) const { return get_state() == name; }

    void _ready() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;

private:
    void enter_initial();
};

}  // namespace kestrin
