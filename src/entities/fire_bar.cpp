/*
 * Turns a chain of balls about a centre by rotating their shared parent node, Arm, so the balls
 * keep fixed places within it. _ready grows the chain from the scene's one ball and connects the
 * balls' signals to damage_player. After that each physics tick moves angle_ on and place_arm
 * copies it to the node.
 */
#include "entities/fire_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node2d.h"
#include "player/player.h"
#include "player/player_areas.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(FireBar)

void FireBar::bind(ClassBuilder<FireBar>& b) {
    b.property("length", &FireBar::length, PropertyHint::RANGE, "1,16");
    b.property("direction", &FireBar::direction, PropertyHint::RANGE, "-1,1");
    b.property("speed", &FireBar::speed, PropertyHint::RANGE, "0,720");
    b.property("start_angle", &FireBar::start_angle, PropertyHint::RANGE, "0,360");
    b.method("damage_player", &FireBar::damage_player);
}

FireBar::FireBar() {
    set_physics_process(true);
}

double FireBar::angle() const {
    return angle_;
}

void FireBar::_ready() {
    AnimatableBody2D::_ready();
    angle_ = std::fmod(start_angle, 360.0);
    auto* arm = get_node_as<Node2D>(NodePath("Arm"));
    auto* ball = arm ? arm->get_node_as<PlayerDetection>(NodePath("Ball")) : nullptr;
    if (!ball) return;
    // The prefab draws one ball; the rest of the chain is copied from it so that a pack's
    // picture or a setting's look applies to every ball alike.
    const int balls = std::clamp(length, 1, MAX_LENGTH);
    ball->set_position({0, 0});
    // Starts at 1 because the scene's own ball is the first. With length 6 the copies sit at 8,
    // 16, 24, 32 and 40 px.
    for (int i = 1; i < balls; ++i) {
        auto copy = ball->duplicate();
        copy->set_name("Ball" + std::to_string(i + 1));
        static_cast<Node2D*>(copy.get())->set_position({BALL_SPACING * i, 0});
        arm->add_child(copy.release());
    }
    // Runs after the copies have joined Arm, so this one pass reaches the original and the copies.
    for (Node* n : arm->get_children())
        if (auto* area = dynamic_cast<PlayerDetection*>(n))
            area->player_entered.connect(this, &FireBar::damage_player);
    place_arm();
}

void FireBar::_physics_process(double delta) {
    // Adding 360 before fmod keeps a backward turn in range: 1 degree less a step of 2 gives 359,
    // not -1.
    angle_ = std::fmod(angle_ + (direction < 0 ? -1.0 : 1.0) * speed * delta + 360.0, 360.0);
    place_arm();
}

void FireBar::place_arm() {
    if (auto* arm = get_node_as<Node2D>(NodePath("Arm"))) arm->set_rotation_degrees(angle_);
}

void FireBar::damage_player(Object* player) {
    if (auto* p = dynamic_cast<Player*>(player)) p->damage();
}

}  // namespace kestrin
