// The P-switch object that starts Global's P-switch countdown, and the PSwitcher component that
// turns its owner into a partner scene at each toggle of the countdown (an empty brick into a
// coin and back).
#pragma once

#include <string>

#include "engine/core/node.h"
#include "engine/physics/physics_body_2d.h"

namespace kestrin {

class PSwitch : public eng::CharacterBody2D {
    ENG_CLASS(PSwitch, eng::CharacterBody2D)
public:
    static void bind(eng::ClassBuilder<PSwitch>& b);
    bool is_pressed = false;
    // A player that is not moving up presses it.
    void on_player_entered(eng::Object* player);
    // Pressed once: its look, the sounds and Global's countdown.
    void press();
};

// Child "PSwitcher" of a swappable object.
class PSwitcher : public eng::Node {
    ENG_CLASS(PSwitcher, eng::Node)
public:
    static void bind(eng::ClassBuilder<PSwitcher>& b);
    bool enabled = true;
    std::string new_scene;
    eng::Vector2 new_offset;
    eng::Array properties;  // names of the owner's properties the partner takes over
    bool is_switched = false;

    // Puts the partner in the owner's place (at the end of the frame) and frees the owner;
    // an empty new_scene only frees it. Nothing while not enabled.
    void switch_to_other();
    // The object this component swaps: its parent.
    eng::Node2D* swapped_node() const;
    void _ready() override;

private:
    bool swapped_ = false;  // one swap per owner: a freed owner does not answer a second toggle
};

}  // namespace kestrin
