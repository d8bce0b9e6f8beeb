/*
 * Checks that the points of a maze were crossed before a player reaches its teleporter. Each point
 * remembers its crossing in crossed; the teleporter reads these flags from its own children, so
 * the points must be its direct children. An unsolved maze clears them and moves the players to
 * reset_pos, a solved one removes the teleporter.
 */
#include "entities/pick_a_path.h"

#include "core/audio_manager.h"
#include "engine/core/scene_tree.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(PickAPathPoint)
ENG_REGISTER(PickAPathTeleport)

void PickAPathPoint::bind(ClassBuilder<PickAPathPoint>& b) {
    b.property("crossed", &PickAPathPoint::crossed);
    b.method("on_player_entered", &PickAPathPoint::on_player_entered);
    b.method("on_area_entered", &PickAPathPoint::on_area_entered);
}

void PickAPathPoint::on_player_entered(Player* player) {
    // The flag keeps the sound to one per crossing, until send_back clears it.
    if (!player || crossed) return;
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx("correct");
    crossed = true;
}

void PickAPathPoint::on_area_entered(Area2D* area) {
    if (area) on_player_entered(dynamic_cast<Player*>(area->get_owner()));
}

void PickAPathTeleport::bind(ClassBuilder<PickAPathTeleport>& b) {
    b.property("reset_pos", &PickAPathTeleport::reset_pos);
    b.method("on_player_entered", &PickAPathTeleport::on_player_entered);
    b.method("on_area_entered", &PickAPathTeleport::on_area_entered);
    b.signal("player_teleported", &PickAPathTeleport::player_teleported);
}

void PickAPathTeleport::on_area_entered(Area2D* area) {
    if (area) on_player_entered(dynamic_cast<Player*>(area->get_owner()));
}

void PickAPathTeleport::on_player_entered(Player* player) {
    if (!player) return;
    // Its one child besides the points is its own detection area.
    bool solved = get_child_count() > 1;
    // One uncrossed point is enough to fail. With no points the child count is 1, so such a maze
    // counts as unsolved.
    for (Node* child : get_children())
        if (auto* point = dynamic_cast<PickAPathPoint*>(child); point && !point->crossed) solved = false;
    if (!solved) {
        // Whoever touched the teleporter, the whole Players group goes back, and player_teleported
        // is emitted once for each.
        if (SceneTree* tree = get_tree())
            for (Node* n : tree->get_nodes_in_group("Players"))
                if (auto* p = dynamic_cast<Player*>(n)) send_back(p);
        return;
    }
    // The points are children and go with it.
    queue_free();
}

void PickAPathTeleport::send_back(Player* player) {
    for (Node* child : get_children())
        if (auto* point = dynamic_cast<PickAPathPoint*>(child)) point->crossed = false;
    player->teleport_player(reset_pos);
    player_teleported.emit();
}

}  // namespace kestrin
