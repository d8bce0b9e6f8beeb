// The pick-a-path maze of castle levels: points along the right way through, and a teleporter
// that sends the players back unless they crossed every point of its maze.
#pragma once

#include "engine/core/node2d.h"
#include "engine/physics/area_2d.h"

namespace kestrin {

class Player;

class PickAPathPoint : public eng::Node2D {
    ENG_CLASS(PickAPathPoint, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<PickAPathPoint>& b);

    bool crossed = false;

    // The first player through: the "correct" sound, and the point is crossed.
    void on_player_entered(Player* player);
    // Connected to the detection area: passes a player's area on to on_player_entered.
    void on_area_entered(eng::Area2D* area);
};

class PickAPathTeleport : public eng::Node2D {
    ENG_CLASS(PickAPathTeleport, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<PickAPathTeleport>& b);

    // Where in the level the players are sent back to.
    eng::Vector2 reset_pos{0, 0};
    eng::Signal<> player_teleported;

    // Sends every player back unless every point of the maze is crossed; a solved maze's
    // teleporter frees itself.
    void on_player_entered(Player* player);
    void on_area_entered(eng::Area2D* area);

private:
    void send_back(Player* player);
};

}  // namespace kestrin
