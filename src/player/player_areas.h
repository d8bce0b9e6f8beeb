// Areas and markers that level scenes place to act on the player: the common player detection
// area (used by many entity scenes too), death pits, water and its surface, currents, moon
// gravity, upside-down gravity areas and the editor's start marker.
#pragma once

#include <vector>

#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "engine/physics/area_2d.h"

namespace kestrin {

class Player;

// The player an area belongs to (its owner), or null; the player's "HammerHitbox" never
// counts as the player.
Player* player_of_area(eng::Area2D* area);

// Tells when a player comes in or goes out: one signal per player area that starts or stops
// overlapping.
class PlayerDetection : public eng::Area2D {
    ENG_CLASS(PlayerDetection, eng::Area2D)
public:
    static void bind(eng::ClassBuilder<PlayerDetection>& b);
    eng::Signal<eng::Object*> player_entered;
    eng::Signal<eng::Object*> player_exited;
    // Whether any area of a player overlaps it now.
    bool is_player_in_area() const;
    void _ready() override;

private:
    void on_area_entered(eng::Area2D* area);
    void on_area_exited(eng::Area2D* area);
};

// A player area that enters kills the player by a pit (once: not during the death fall).
class DeathPit : public eng::Area2D {
    ENG_CLASS(DeathPit, eng::Area2D)
public:
    static void bind(eng::ClassBuilder<DeathPit>& b);
    void area_entered(eng::Area2D* area);
    void _ready() override;
};

// Water up to a surface at y = max_height: players at or above it are pulled down and never
// rise more than 4 px above it.
class WaterArea : public eng::Area2D {
    ENG_CLASS(WaterArea, eng::Area2D)
public:
    static void bind(eng::ClassBuilder<WaterArea>& b);
    WaterArea();
    int max_height = -158;
    void _physics_process(double delta) override;
};

// A downward current: every player area inside its Hitbox adds `strength` extra gravity steps.
class WaterCurrentArea : public eng::Node2D {
    ENG_CLASS(WaterCurrentArea, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<WaterCurrentArea>& b);
    WaterCurrentArea();
    int strength = 3;
    void _ready() override;
    void _physics_process(double delta) override;
};

// Low gravity while it exists: the entity gravity and the players' moon-gravity flag.
class MoonGravity : public eng::Node {
    ENG_CLASS(MoonGravity, eng::Node)
public:
    static constexpr int OLD_GRAVITY = 10;
    static void bind(eng::ClassBuilder<MoonGravity>& b);
    int new_gravity = 5;
    void _ready() override;
    void _exit_tree() override;
};

// Turns gravity up for a player whose position is inside `polygon` (the node path of a
// collision polygon, tested in its own coordinates), and back down when it leaves.
class UpsideDownGravityArea : public PlayerDetection {
    ENG_CLASS(UpsideDownGravityArea, PlayerDetection)
public:
    static void bind(eng::ClassBuilder<UpsideDownGravityArea>& b);
    UpsideDownGravityArea();
    eng::NodePath polygon;
    bool enable_low_gravity = true;
    eng::Vector2 new_vector{0, -1};
    std::vector<eng::ObjectRef<Player>> players_inside;
    bool low_gravity = false;
    void _physics_process(double delta) override;
};

// Where an editor level's players start: they are moved here when the editor's level starts.
class PlayerStartMarker : public eng::Node2D {
    ENG_CLASS(PlayerStartMarker, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<PlayerStartMarker>& b);
    void move_players();
    void _ready() override;
};

// The two gravity steps shared by the upside-down area and the gravity inverter: gravity turns
// to `up` (the player moves 16 px against it and turns its feet to it; the camera keeps the
// level's orientation and loses its horizontal lag), and back down (16 px down, the vertical
// speed times 1.1, no rotation).
void turn_player_gravity_up(Player* player, const eng::Vector2& up);
void turn_player_gravity_down(Player* player);

// Whether p lies inside the polygon (even-odd rule; points on an edge may go either way).
bool point_in_polygon(const std::vector<eng::Vector2>& polygon, const eng::Vector2& p);

}  // namespace kestrin
