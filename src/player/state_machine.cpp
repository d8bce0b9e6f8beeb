#include "player/state_machine.h"

#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(State)
ENG_REGISTER(StateMachine)
ENG_REGISTER(PlayerState)

void PlayerState::_enter_tree() {
    State::_enter_tree();
    // The player is the owner of the scene the states belong to; a state made in code finds
    // it by walking up.
    player = dynamic_cast<Player*>(get_owner());
    for (Node* n = get_parent(); !player && n; n = n->get_parent()) player = dynamic_cast<Player*>(n);
}

void State::bind(ClassBuilder<State>& b) {
    b.signal("state_entered", &State::state_entered);
    b.signal("state_exited", &State::state_exited);
}

void State::_enter_tree() { state_machine = dynamic_cast<StateMachine*>(get_parent()); }

void StateMachine::bind(ClassBuilder<StateMachine>& b) {
    b.property("state", &StateMachine::state);
    b.method("transition_to", &StateMachine::transition_to, {Dictionary()});
    b.method("get_state", &StateMachine::get_state);
    b.method("is_state", &StateMachine::is_state);
}

StateMachine::StateMachine() {
    set_physics_process(true);
    set_process(true);
}

void StateMachine::_ready() {
    // The initial state is entered once the owner (the player) is ready, so that it sees a
    // fully built player.
    Node* o = get_owner();
    if (o && !o->is_node_ready())
        o->ready.connect(this, [this] { enter_initial(); }, CONNECT_ONE_SHOT);
    else
        enter_initial();
}

void StateMachine::enter_initial() {
    if (State* s = state.get()) {
        s->enter({});
        s->state_entered.emit();
    }
}

void StateMachine::transition_to(const std::string& name, const Dictionary& msg) {
    auto* next = dynamic_cast<State*>(get_node_or_null(NodePath(name)));
    if (!next || next->get_parent() != this) {
        push_error("state machine '" + get_path().text() + "' has no state '" + name + "'");
        return;
    }
    if (State* cur = state.get()) {
        cur->exit();
        cur->state_exited.emit();
    }
    state = next;
    next->enter(msg);
    next->state_entered.emit();
}

std::string StateMachine::get_state() const {
    State* s = state.get();
    return s ? s->get_name() : "";
}

void StateMachine::_physics_process(double delta) {
    if (State* s = state.get()) s->physics_update(delta);
}

void StateMachine::_process(double delta) {
    if (State* s = state.get()) s->update(delta);
}

}  // namespace kestrin
