// Doors of level-editor and custom levels. A player standing in front of a door and pressing up
// goes through it and comes out of the partner door: the door with the same door_id in the
// sublevel the entry door names. Locked doors take a key; a key opens every door of its id for
// the rest of the attempt (unlocked_doors, which the checkpoints copy and the card restores).
//
// unlocked_doors, exiting_door_id and door_found are header-inline so that the run reset, the
// checkpoints and the card reach them without linking this module.
#pragma once

#include "engine/core/node2d.h"
#include "engine/core/task.h"
#include "engine/core/variant.h"
#include "engine/physics/area_2d.h"

namespace kestrin {

class Player;

class Door : public eng::Node2D {
    ENG_CLASS(Door, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<Door>& b);
    static constexpr double ENTER_DELAY = 0.5;
    static constexpr double FADE_EXTRA = 0.25;
    static constexpr double CLOSE_DELAY = 0.2;

    // ----- Settings -----
    int door_id = 0;
    int sublevel_id = 0;
    bool locked = false;
    bool start_locked = false;

    bool can_enter = true;

    // ----- The door hand-over, class-level -----
    // The door_id of the door being travelled through; -1 while no trip runs.
    static inline int exiting_door_id = -1;
    // The partner has answered run_door_check.
    static inline bool door_found = false;
    // The door ids opened with a key during this attempt.
    static inline eng::Array unlocked_doors;
    // The entry door while its partner is in the same sublevel, else none.
    static Door* same_scene_exiting_door();

    Door();
    // Opens this door if it is locked and its id was opened with a key (animated or not).
    void check_if_unlocked(bool animate = true);
    // After a trip's entry: the partner puts the players out; a door that finds no partner
    // answering within a tick puts them out itself.
    void run_door_check();
    // Spends a key on this door, opens every door of its id and takes the player through.
    void unlock_door(Player* player);
    // Takes the player through this door to its partner.
    void player_enter(Player* player);
    // Puts the player out of this door and ends the trip.
    void player_exit(Player* player);
    // The player stands still in "Freeze", "Idle" shown.
    static void freeze_player(Player* player);

    void _ready() override;
    void _physics_process(double delta) override;

private:
    static inline eng::ObjectRef<eng::Node2D> same_scene_door_;
    eng::Task enter_sequence(eng::ObjectRef<Player> player);
    eng::Task unlock_sequence(eng::ObjectRef<Player> player);
    eng::Task close_sequence(eng::ObjectRef<Player> player);
    eng::Task fallback_check();
    eng::Task lock_check_later();
    void exit_all_players();
    void play_sprite(const std::string& name);
    void play_animation(const std::string& name);
    void play_sfx(const std::string& name);
};

}  // namespace kestrin
