// Vine: grows out of a block up to top_point, is climbed by players holding up, and at its top
// opens a warp to the level's coin heaven. In a coin heaven a vine with `cutscene` set carries the
// arriving players up out of the ground.
#pragma once

#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"

namespace eng {
class Area2D;
}

namespace kestrin {

class Player;

class Vine : public eng::Node2D {
    ENG_CLASS(Vine, eng::Node2D)
public:
    static constexpr double SPEED = 32.0;
    static void bind(eng::ClassBuilder<Vine>& b);

    double top_point = -256.0;  // global y the vine grows up to
    bool cutscene = false;
    bool can_tele = true;
    bool can_stop = true;  // `stopped` not emitted yet

    eng::Signal<> stopped;

    // Whether the vine has grown past its top (the warp is open).
    bool has_stopped() const { return get_global_position().y < top_point; }
    // A player reached the warp at the top: off to the coin heaven when the vine warps.
    void on_player_entered(eng::Object* player);
    // A player's area left the climbing area: a climbing player lets go.
    void on_area_exited(eng::Area2D* area);

    void _enter_tree() override;
    void _ready() override;
    void _physics_process(double delta) override;

private:
    void grow(double delta);
    void handle_players(double delta, bool growing);
    eng::Task arrival_cutscene();
};

}  // namespace kestrin
