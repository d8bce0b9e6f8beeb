/*
 * Remembers how an attempt stood when a player crossed a point, and puts the players back there
 * once the level scene is loaded again. on_area_entered writes the record into class-level fields.
 * On a later load _enter_tree looks its id up in that record, and _ready then decides whether the
 * node stays and whether it moves the players. The lookup has to run before _ready, which relies
 * on id and passed. Of several crossed checkpoints, just the one at the end of the list respawns
 * anyone.
 */
#include "level/checkpoint.h"

#include <cmath>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "entities/door.h"
#include "entities/key_item.h"
#include "entities/pipe_area.h"
#include "level/level.h"
#include "level/level_persistance.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(Checkpoint)

void Checkpoint::bind(ClassBuilder<Checkpoint>& b) {
    b.property("nodes_to_delete", &Checkpoint::nodes_to_delete);
    b.property("optional", &Checkpoint::optional);
    b.property("passed", &Checkpoint::passed).storage = false;
    b.signal("crossed", &Checkpoint::crossed, {"player"});
    b.signal("respawned", &Checkpoint::respawned);
    b.method("get_id", &Checkpoint::get_id);
    b.method("on_area_entered", &Checkpoint::on_area_entered);
}

Checkpoint::Checkpoint() = default;

// The running editor's sublevel number (its scene names it), or 0.
static int editor_sublevel() {
    Global* g = Global::get();
    Node* editor = g ? g->level_editor.get() : nullptr;
    if (!editor || !editor->has_property("sub_level_id")) return 0;
    return int(editor->get("sub_level_id").as_int());
}

static std::string current_level_path() {
    Level* level = Level::current();
    return level ? level->scene_path() : std::string();
}

std::string Checkpoint::get_id() const {
    Global* g = Global::get();
    std::string where = g && g->level_editor.get() ? std::to_string(editor_sublevel()) : current_level_path();
    Vector2 p = get_global_position();
    Node* parent = get_parent();
    // A node at (-12.7, 96.4) under Main ends in "(-12, 96),Main". Moving the node by a whole unit
    // or renaming its parent changes the id, and an earlier crossing is then no longer found.
    return where + ",(" + std::to_string(int64_t(std::trunc(p.x))) + ", " +
           std::to_string(int64_t(std::trunc(p.y))) + ")," + (parent ? parent->get_name() : std::string());
}

void Checkpoint::_enter_tree() {
    id = get_id();
    passed = passed_checkpoints.has(id);
    // Every passed checkpoint brings back the use record of the last crossing.
    if (passed) LevelPersistance::active_nodes = old_state;
}

void Checkpoint::_ready() {
    Global* g = Global::get();
    int mode = g ? g->current_game_mode : Global::NONE;
    bool no_checkpoints = mode == Global::CHALLENGE || mode == Global::MARATHON_PRACTICE ||
                          (g && g->current_campaign == "KTRNOX");
    if (no_checkpoints || (optional && Settings::get_int("difficulty", "extra_checkpoints") == 0)) {
        queue_free();
        return;
    }
    int style = int(Settings::get_int("difficulty", "checkpoint_style"));
    // Style 0 keeps the unmarked checkpoints, hidden, and the other styles keep the flags. Custom
    // levels and the editor keep their flags under style 0 as well.
    if (!is_flag()) {
        hide();
        if (style != 0) {
            queue_free();
            return;
        }
    } else if (style == 0 && mode != Global::CUSTOM_LEVEL && mode != Global::LEVEL_EDITOR) {
        queue_free();
        return;
    }
    // A pipe exit still to come or a coin-heaven return places the players itself.
    bool last = !passed_checkpoints.empty() && passed_checkpoints.back() == Variant(id);
    if (passed && last && mode != Global::LEVEL_EDITOR && Level::vine_return_level.empty() &&
        PipeArea::exiting_pipe_id == -1)
        respawn_players();
}

void Checkpoint::respawn_players() {
    // Empty entries and paths that lead to no node are skipped.
    for (const Variant& v : nodes_to_delete) {
        if (v.is_nil()) continue;
        if (Node* n = get_node_or_null(v.as_node_path())) n->queue_free();
    }
    for (Node* n : get_tree()->get_nodes_in_group("Players")) {
        auto* body = dynamic_cast<Node2D*>(n);
        if (!body) continue;
        body->set_global_position(get_global_position());
        if (body->has_method("recenter_camera")) body->call("recenter_camera");
    }
    // Keys picked up after the crossing drop out of the total here.
    KeyItem::total_collected = keys_collected;
    respawned.emit();
}

void Checkpoint::on_area_entered(Area2D* area) {
    // passed is also true on a reloaded checkpoint found in the record, so walking over it again
    // changes neither the order of the ids nor the saved keys and doors.
    if (!area || passed || area->get_name() == "HammerHitbox") return;
    Node* player = area->get_owner();
    if (!player || !player->is_class("Player")) return;
    if (player->has_method("passed_checkpoint")) {
        player->call("passed_checkpoint");
    } else if (AudioManager* audio = AudioManager::get()) {
        auto* body = dynamic_cast<Node2D*>(player);
        audio->play_sfx("checkpoint", body ? body->get_global_position() : get_global_position());
    }
    passed = true;
    passed_checkpoints.push_back(id);
    keys_collected = KeyItem::total_collected;
    old_state = LevelPersistance::active_nodes;
    unlocked_doors = Door::unlocked_doors;
    Level::start_level_path = current_level_path();
    Global* g = Global::get();
    if (g && (g->current_game_mode == Global::LEVEL_EDITOR || g->current_game_mode == Global::CUSTOM_LEVEL))
        sublevel_id = editor_sublevel();
    if (g && is_flag() && Settings::get_int("difficulty", "checkpoint_style") == 2) {
        // The run state keeps each player's power digit ("0" small).
        size_t slot = size_t(std::max<int64_t>(0, player->get("player_id").as_int()));
        // Just a small player gets Big, so a better power is not replaced. A negative player_id
        // counts as slot 0, and a slot past the end of the string gets nothing.
        if (slot < g->player_power_states.size() && g->player_power_states[slot] == '0')
            player->call("get_power_up", {"Big", false});
    }
    // Emitted last, so that listeners find the whole record already written.
    crossed.emit(player);
}

}  // namespace kestrin
