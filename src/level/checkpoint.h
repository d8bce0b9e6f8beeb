// Checkpoints: once a player has crossed one, a death brings the players back to it, with the
// keys held, the doors opened and the record of used objects as they were at that crossing.
// The record lives in class-level fields, so it outlives the reload of the level scene that
// follows a death and the trips into and out of sublevels.
#pragma once

#include <string>
#include <utility>

#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"

namespace eng {
class Area2D;
}

namespace kestrin {

class Checkpoint : public eng::Node2D {
    ENG_CLASS(Checkpoint, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<Checkpoint>& b);
    Checkpoint();

    // ----- Class-level record of the crossings of the current attempt -----
    static inline eng::Array passed_checkpoints;  // ids in crossing order; the last one respawns
    static inline int sublevel_id = 0;            // the editor's sublevel at the last crossing
    static inline int keys_collected = 0;         // keys held at the last crossing
    static inline eng::Array unlocked_doors;      // doors opened at the last crossing
    static inline std::pair<eng::Array, eng::Array> old_state;  // use record at the last crossing

    // ----- Settings of the scene -----
    eng::Array nodes_to_delete;  // node paths removed when the players respawn here
    bool optional = false;       // exists only with the difficulty setting extra_checkpoints on

    bool passed = false;
    std::string id;

    eng::Signal<eng::Node*> crossed;  // a player crossed it for the first time this attempt
    eng::Signal<> respawned;          // the players were placed here after a reload

    // The id: "<level scene path>,(x, y),<parent name>", coordinates cut toward zero; while a
    // level editor exists its sublevel number stands in for the scene path.
    std::string get_id() const;
    // Connected to the checkpoint's overlap area: a player's area crossing it.
    void on_area_entered(eng::Area2D* area);
    // Whether the node carries the flag marker (a visible flag checkpoint).
    bool is_flag() const { return has_meta("is_flag"); }

    void _enter_tree() override;
    void _ready() override;

private:
    void respawn_players();
};

}  // namespace kestrin
