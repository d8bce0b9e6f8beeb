#include "entities/vine.h"

#include <algorithm>
#include <vector>

#include "core/global.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/physics/shape_2d.h"
#include "engine/ui/picture_rects.h"
#include "level/level.h"
#include "player/player.h"
#include "player/player_areas.h"
#include "player/player_states.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(Vine)

void Vine::bind(ClassBuilder<Vine>& b) {
    b.property("top_point", &Vine::top_point);
    b.property("cutscene", &Vine::cutscene);
    b.property("can_tele", &Vine::can_tele);
    b.property("can_stop", &Vine::can_stop);
    b.method("on_player_entered", &Vine::on_player_entered);
    b.method("on_area_exited", &Vine::on_area_exited);
    b.signal("stopped", &Vine::stopped);
}

void Vine::_enter_tree() {
    Node2D::_enter_tree();
    // Out of the block's top by a pixel, so the growth starts from inside the vine's own space.
    set_position(get_position() + Vector2(0, -1));
}

void Vine::_ready() {
    set_physics_process(true);
    // The box grows with this vine alone: a shape shared with other vines of the scene would grow
    // them all.
    if (auto* collision = get_node_as<CollisionShape2D>(NodePath("Hitbox/Collision")))
        if (auto rect = std::dynamic_pointer_cast<RectangleShape2D>(collision->get_shape())) {
            auto own = std::make_shared<RectangleShape2D>();
            own->set_size(rect->get_size());
            collision->set_shape(own);
        }
    // The arrival needs the level's players, which are all in the tree by now.
    if (cutscene) start(arrival_cutscene());
}

void Vine::_physics_process(double delta) {
    bool growing = get_global_position().y >= top_point;
    if (growing) {
        grow(delta);
    } else if (can_stop) {
        can_stop = false;
        stopped.emit();
    }
    handle_players(delta, growing);
    if (auto* warp = get_node_as<CollisionShapeNode2D>(NodePath("WarpHitbox/Shape")))
        warp->set_disabled(get_global_position().y >= top_point);
}

void Vine::grow(double delta) {
    double step = SPEED * delta;
    set_position(get_position() + Vector2(0, -step));
    if (auto* visuals = get_node_as<Control>(NodePath("Visuals")))
        visuals->set_size(visuals->get_size() + Vector2(0, step));
    // The box grows by the step and its centre sinks by half of it: its bottom stays on the block.
    if (auto* collision = get_node_as<CollisionShape2D>(NodePath("Hitbox/Collision"))) {
        if (auto rect = std::dynamic_pointer_cast<RectangleShape2D>(collision->get_shape())) {
            rect->set_size(rect->get_size() + Vector2(0, step));
            collision->set_position(collision->get_position() + Vector2(0, step / 2.0));
        }
    }
}

void Vine::handle_players(double delta, bool growing) {
    auto* hitbox = get_node_as<Area2D>(NodePath("Hitbox"));
    Global* g = Global::get();
    if (!hitbox || !g) return;
    // One decision per player, however many of its areas overlap (else a player with two areas
    // inside would be carried twice as fast).
    std::vector<Player*> seen;
    for (Area2D* area : hitbox->get_overlapping_areas()) {
        Player* p = player_of_area(area);
        if (!p || std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
        seen.push_back(p);
        StateMachine* sm = p->states();
        if (!sm) continue;
        if (g->player_action_pressed("move_up", p->player_id) && sm->is_state("Normal")) {
            sm->transition_to("Climb", Dictionary{{"Vine", Variant(static_cast<Object*>(this))}});
        } else if (growing && sm->is_state("Climb")) {
            auto* climb = sm->get_node_as<ClimbState>(NodePath("Climb"));
            if (!climb || climb->vine.get() == this)
                p->set_global_position(p->get_global_position() + Vector2(0, -SPEED * delta));
        }
    }
}

void Vine::on_player_entered(Object* /*player*/) {
    if (!can_tele) return;
    Global* g = Global::get();
    if (!g) return;
    if (Level::vine_warp_level.empty()) {
        g->log_warning("Vine " + get_name() + ": this level has no coin heaven to warp to");
        return;
    }
    if (Level* level = Level::current()) Level::vine_return_level = level->scene_path();
    g->transition_to_scene(Level::vine_warp_level);
}

void Vine::on_area_exited(Area2D* area) {
    Player* p = player_of_area(area);
    if (!p || !p->states() || !p->states()->is_state("Climb")) return;
    p->states()->transition_to("Normal");
}

Task Vine::arrival_cutscene() {
    SceneTree* tree = get_tree();
    if (!tree) co_return;
    struct Arrival {
        ObjectRef<Player> player;
        bool mask1, mask2;
    };
    std::vector<Arrival> players;
    for (Node* n : tree->get_nodes_in_group("Players")) {
        auto* p = dynamic_cast<Player*>(n);
        if (!p) continue;
        p->set_global_position(get_global_position() + Vector2(0, 24));
        p->hide();
        if (p->states()) p->states()->transition_to("Freeze");
        players.push_back({ObjectRef<Player>(p), p->get_collision_mask_value(1), p->get_collision_mask_value(2)});
    }
    co_await signal_of(stopped);
    // Out of the ground: through it (masks 1 and 2 off), up the vine, then a look back and off.
    auto each = [&players](auto&& step) {
        for (auto& a : players)
            if (Player* p = a.player.get()) step(*p, a);
    };
    each([this](Player& p, const Arrival&) {
        p.show();
        p.set_collision_mask_value(1, false);
        p.set_collision_mask_value(2, false);
        if (!p.states()) return;
        p.states()->transition_to("Climb", Dictionary{{"Vine", Variant(static_cast<Object*>(this))}, {"Cutscene", true}});
        if (auto* climb = p.states()->get_node_as<ClimbState>(NodePath("Climb"))) climb->climb_direction = -1;
    });
    co_await wait(1.5);
    each([](Player& p, const Arrival&) {
        p.direction = -1;
        if (p.states())
            if (auto* climb = p.states()->get_node_as<ClimbState>(NodePath("Climb"))) climb->climb_direction = 0;
    });
    co_await wait(0.5);
    // The masks come back as they were (a player that never collides with players keeps so).
    each([](Player& p, const Arrival& a) {
        if (p.states()) p.states()->transition_to("Normal");
        p.set_collision_mask_value(1, a.mask1);
        p.set_collision_mask_value(2, a.mask2);
    });
}

}  // namespace kestrin
