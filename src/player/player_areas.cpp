/*
 * Changes how players move, fall and die inside parts of a level, and puts them at the start
 * point. Players are found in two ways: detection, pits and currents trace an overlapping area
 * back to the player that owns it, while the water surface, the gravity code and the start marker
 * walk the "Players" group whether or not anything overlaps. The upside-down area adds its own
 * polygon test and remembers who is inside, so its gravity turns happen on crossing the border.
 */
#include "player/player_areas.h"

#include <algorithm>
#include <cmath>

#include "core/global.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/render/cpu_particles2d.h"
#include "player/camera_handler.h"
#include "player/player.h"
#include "player/state_machine.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(PlayerDetection)
ENG_REGISTER(DeathPit)
ENG_REGISTER(WaterArea)
ENG_REGISTER(WaterCurrentArea)
ENG_REGISTER(MoonGravity)
ENG_REGISTER(UpsideDownGravityArea)
ENG_REGISTER(PlayerStartMarker)

namespace {

std::vector<Player*> players_of(SceneTree* tree) {
    std::vector<Player*> out;
    // A null tree gives an empty list, and group members that are not a Player are dropped by the
    // cast. The list holds raw pointers, so callers build it afresh for each use.
    if (!tree) return out;
    for (Node* n : tree->get_nodes_in_group("Players"))
        if (auto* p = dynamic_cast<Player*>(n)) out.push_back(p);
    return out;
}

}  // namespace

Player* player_of_area(Area2D* area) {
    // The name is tested before the owner: a hammer hitbox owned by a player would otherwise pass
    // the cast and could set off a detection or a pit.
    if (!area || area->get_name() == "HammerHitbox") return nullptr;
    return dynamic_cast<Player*>(area->get_owner());
}

bool point_in_polygon(const std::vector<Vector2>& poly, const Vector2& p) {
    bool inside = false;
    // With an empty polygon size() - 1 wraps round, but the loop body never runs and the answer is
    // false. Otherwise j trails i by one, so the first edge joins the last point to the first.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vector2 &a = poly[i], &b = poly[j];
        // Counts the edges that a ray from p towards +x crosses. In the square (0,0) to (10,10), p
        // = (5,5) crosses the edge at x = 10 but not the one at x = 0: one flip, so inside. The y
        // test must come first, since it rules out level edges, whose b.y - a.y of zero would be
        // the divisor.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// ---------------------------------------------------------------------------------------------
// Detection and pits

void PlayerDetection::bind(ClassBuilder<PlayerDetection>& b) {
    b.method("is_player_in_area", &PlayerDetection::is_player_in_area);
    b.signal("player_entered", &PlayerDetection::player_entered, {"player"});
    b.signal("player_exited", &PlayerDetection::player_exited, {"player"});
}

void PlayerDetection::_ready() {
    Area2D::_ready();
    area_entered.connect(this, [this](Area2D* a) { on_area_entered(a); });
    area_exited.connect(this, [this](Area2D* a) { on_area_exited(a); });
}

void PlayerDetection::on_area_entered(Area2D* area) {
    if (Player* p = player_of_area(area)) player_entered.emit(p);
}

void PlayerDetection::on_area_exited(Area2D* area) {
    if (Player* p = player_of_area(area)) player_exited.emit(p);
}

// Asks for the current overlaps on every call and keeps no count, so the answer does not depend on
// the two signals having been handled.
bool PlayerDetection::is_player_in_area() const {
    for (Area2D* a : get_overlapping_areas())
        if (player_of_area(a)) return true;
    return false;
}

void DeathPit::bind(ClassBuilder<DeathPit>& b) { b.method("area_entered", &DeathPit::area_entered); }

void DeathPit::_ready() {
    Area2D::_ready();
    // The qualifier is needed: this class has a method area_entered that hides the base class's
    // signal of the same name.
    Area2D::area_entered.connect(this, [this](Area2D* a) { area_entered(a); });
}

void DeathPit::area_entered(Area2D* area) {
    Player* p = player_of_area(area);
    // A player without a state machine cannot be seen as dead and goes on to die. For one already
    // in "Dead", a further area entering the pit has no effect.
    if (!p || (p->states() && p->states()->is_state("Dead"))) return;
    p->die(true);
}

// ---------------------------------------------------------------------------------------------
// Water

void WaterArea::bind(ClassBuilder<WaterArea>& b) { b.property("max_height", &WaterArea::max_height); }

WaterArea::WaterArea() { set_physics_process(true); }

void WaterArea::_physics_process(double) {
    // Every player, inside or not: the surface is a ceiling for the whole level.
    for (Player* p : players_of(get_tree())) {
        // Smaller y is higher up. With max_height -158, a player at -170 gains 20 downward speed
        // and is put at -162; one at -158 gains the speed but stays in place; one at -100 is
        // untouched.
        Vector2 pos = p->get_position();
        if (pos.y <= max_height) p->velocity.y += 20;
        pos.y = std::max(pos.y, double(max_height) - 4);
        p->set_position(pos);
    }
}

void WaterCurrentArea::bind(ClassBuilder<WaterCurrentArea>& b) {
    b.property("strength", &WaterCurrentArea::strength);
}

WaterCurrentArea::WaterCurrentArea() { set_physics_process(true); }

// Matches the number of particles to the width of the current: scale 0.5 gives 16 and scale 2
// gives 64. The lower bound of 1 covers very small scales that would round to 0. The scale is read
// once here, so later changes to it do not alter the amount.
void WaterCurrentArea::_ready() {
    if (auto* particles = get_node_as<CPUParticles2D>(NodePath("Particles")))
        particles->set_amount(std::max(1, int(std::lround(32 * get_scale().x))));
}

// The pull is made of repeated apply_gravity calls on top of the player's own, so it goes through
// the player's gravity code and not through a fixed force. A strength of zero or less adds
// nothing.
void WaterCurrentArea::_physics_process(double delta) {
    auto* hitbox = get_node_as<Area2D>(NodePath("Hitbox"));
    if (!hitbox) return;
    // One pull per player area inside: a player with two areas in the current is pulled twice.
    for (Area2D* a : hitbox->get_overlapping_areas())
        if (Player* p = player_of_area(a))
            for (int i = 0; i < strength; ++i) p->apply_gravity(delta);
}

// ---------------------------------------------------------------------------------------------
// Gravity

void MoonGravity::bind(ClassBuilder<MoonGravity>& b) { b.property("new_gravity", &MoonGravity::new_gravity); }

// The flag is set once, on the players that are in the group at this moment.
void MoonGravity::_ready() {
    if (Global* g = Global::get()) g->entity_gravity = new_gravity;
    for (Player* p : players_of(get_tree())) p->low_gravity = true;
}

void MoonGravity::_exit_tree() {
    // The players keep their low gravity: only the entities' gravity is given back.
    if (Global* g = Global::get()) g->entity_gravity = OLD_GRAVITY;
}

// With up = (0,-1) the angle is -90 degrees minus 90, so the body stands on its head; (0,1) would
// give 0. A player at (100,200) is moved to (100,184).
void turn_player_gravity_up(Player* p, const Vector2& up) {
    if (!p) return;
    p->gravity_vector = up;
    p->set_position(p->get_position() + up * 16.0);
    // Feet along the gravity vector: down is the body's own rotation 0.
    p->set_rotation(std::atan2(up.y, up.x) - std::atan2(1.0, 0.0));
    // Comes after the body's rotation, because a camera that inherits that turn has to be set
    // level again afterwards. Setting x to 0 drops the horizontal offset, while y is kept.
    if (CameraHandler* cam = p->camera_handler()) {
        cam->set_global_rotation(0);
        cam->set_position(Vector2(0, cam->get_position().y));
        cam->can_diff = false;
    }
}

void turn_player_gravity_down(Player* p) {
    if (!p) return;
    p->gravity_vector = Vector2(0, 1);
    p->set_position(p->get_position() + Vector2(0, 16));
    // Scales the speed and keeps its sign: -300 becomes -330, and a player at rest stays at rest.
    p->velocity.y *= 1.1;
    p->set_rotation(0);
    // can_diff stays off: the camera's horizontal lag is gone for the rest of the level.
    if (CameraHandler* cam = p->camera_handler()) cam->set_position(Vector2(0, cam->get_position().y));
}

void UpsideDownGravityArea::bind(ClassBuilder<UpsideDownGravityArea>& b) {
    b.property("polygon", &UpsideDownGravityArea::polygon);
    b.property("enable_low_gravity", &UpsideDownGravityArea::enable_low_gravity);
    b.property("new_vector", &UpsideDownGravityArea::new_vector);
}

UpsideDownGravityArea::UpsideDownGravityArea() { set_physics_process(true); }

void UpsideDownGravityArea::_physics_process(double) {
    auto* shape = get_node_as<CollisionPolygon2D>(polygon);
    // Fewer than three points enclose nothing. The step then ends early and the list of players
    // inside stays as it was.
    if (!shape || shape->get_polygon().size() < 3) return;
    // Takes global positions into the shape's own coordinates, so the polygon may be moved, turned
    // or scaled in the level without changing the test.
    const Transform2D to_local = shape->get_global_transform().affine_inverse();
    for (Player* p : players_of(get_tree())) {
        const bool inside = point_in_polygon(shape->get_polygon(), to_local.xform(p->get_global_position()));
        // Looked up anew for every player, since emplace_back and erase below can invalidate
        // iterators into the list.
        auto it = std::find_if(players_inside.begin(), players_inside.end(),
                               [&](const ObjectRef<Player>& r) { return r.get() == p; });
        const bool listed = it != players_inside.end();
        // Acts on a change of side alone. Without the listed test, the 16 px shift would be
        // repeated on every physics step spent inside.
        if (inside && !listed) {
            players_inside.emplace_back(p);
            low_gravity = p->low_gravity;
            p->low_gravity = enable_low_gravity;
            turn_player_gravity_up(p, new_vector);
        } else if (!inside && listed) {
            players_inside.erase(it);
            p->low_gravity = low_gravity;
            turn_player_gravity_down(p);
        }
    }
    // Players that have gone from the tree are no longer inside.
    players_inside.erase(std::remove_if(players_inside.begin(), players_inside.end(),
                                        [](const ObjectRef<Player>& r) { return !r.get(); }),
                         players_inside.end());
}

// ---------------------------------------------------------------------------------------------
// Start marker

void PlayerStartMarker::bind(ClassBuilder<PlayerStartMarker>& b) {
    // _ready connects to this method by its bound name, so the string here and the one there must
    // stay the same.
    b.method("move_players", &PlayerStartMarker::move_players);
}

// Without a level editor, or with one that lacks the signal, nothing is connected and the marker
// leaves the players where they are.
void PlayerStartMarker::_ready() {
    Global* g = Global::get();
    Node* editor = g ? g->level_editor.get() : nullptr;
    if (editor && editor->has_signal("level_start")) editor->connect("level_start", this, "move_players");
}

void PlayerStartMarker::move_players() {
    for (Player* p : players_of(get_tree())) p->set_global_position(get_global_position());
}

}  // namespace kestrin
