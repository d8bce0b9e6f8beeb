// CastleBridge: the axe at the end of a castle's boss bridge. The touch stops the clock, ends a
// timed run at the campaign's last bridge, drops the boss with the bridge while the game stands
// still, then starts the victory: the level completion, the camera's pan to the attendant,
// the castle-complete music and the time tally.
#pragma once

#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"

namespace eng {
class Area2D;
}

namespace kestrin {

class CastleBridge : public eng::Node2D {
    ENG_CLASS(CastleBridge, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<CastleBridge>& b);
    // The bridge's camera pan, px per second.
    static constexpr double CAM_SPEED = 96.0;
    // Real seconds between the bridge's steps while the game stands still.
    static constexpr double CHAIN_DELAY = 0.5, PIECE_DELAY = 0.067, AFTER_FALL = 1.0;
    // How far and how long a falling piece drops.
    static constexpr double PIECE_DROP = 128.0, PIECE_FALL_TIME = 0.5;

    bool end_timer = false;  // the campaign's last bridge
    bool do_tally = true;    // tally the remaining time after the victory starts
    bool cam_move = false;
    bool drakmor_present = false;
    eng::Signal<> axe_touched;
    eng::Signal<> victory_begin;

    CastleBridge();
    // The clear achievement of a campaign (-1 for an unknown one).
    static int clear_achievement(const std::string& campaign);
    // The axe's handler: a player's area cuts the bridge.
    void on_area_entered(eng::Area2D* area);
    // The axe touch (once).
    void destroy_bridge(eng::Node* player);
    bool is_touched() const { return touched_; }
    // Whether the victory sequence started.
    bool victory_started() const { return victory_; }

    void _ready() override;
    void _physics_process(double delta) override;

private:
    bool touched_ = false;
    bool victory_ = false;
    eng::Task run_destruction(eng::ObjectRef<eng::Node> player);
    eng::Task victory_sequence(eng::ObjectRef<eng::Node> player);
    eng::Task limit_after_tick();
    void break_piece(eng::Node2D* piece);
};

}  // namespace kestrin
