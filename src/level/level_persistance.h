// The record of used objects of a level: a component whose owner is the object whose use is
// recorded. It keys the owner by level and position, and a checkpoint snapshots and restores
// the record, so that what was used before the last checkpoint stays used after a death.
#pragma once

#include <string>
#include <utility>

#include "engine/core/node.h"
#include "engine/core/variant.h"
#include "level/checkpoint.h"

namespace kestrin {

class LevelPersistance : public eng::Node {
    ENG_CLASS(LevelPersistance, eng::Node)
public:
    static void bind(eng::ClassBuilder<LevelPersistance>& b);

    // Keys of used objects, one list for each of two kinds of use.
    static inline std::pair<eng::Array, eng::Array> active_nodes;
    // Forgets every recorded use and the checkpoint's snapshot of them.
    static void reset_states() {
        active_nodes = {};
        Checkpoint::old_state = {};
    }
    // Whether the key is recorded in list 0 (kind 0) or list 1 (kind 1).
    static bool is_recorded(const std::string& key, int kind = 0);

    // The owner's key, "<level scene path>(x, y)" with the position in 8 px steps; set when ready.
    std::string path;

    // The key of the owner as it stands now ("" when the owner is not a 2D node).
    std::string compute_path() const;
    // Records the owner's use of the first / second kind (never for a "no_persist" owner).
    void set_as_active();
    void set_as_active_2();
    // Whether the owner's use of that kind is already recorded (a respawned level asks).
    bool is_active(int kind = 0) const;

    void _ready() override;

private:
    void record(int kind);
};

}  // namespace kestrin
