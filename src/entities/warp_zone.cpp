/*
 * Labels three warp pipes and sets their worlds, holds the screen at a marker until the player
 * gets past it, and opens a wall to a player in the right pose. Labels and pipes both take their
 * worlds from pipe_destinations, the labels in _ready and the pipes in activate. The camera stop
 * works through the shared Player::camera_right_limit: _ready remembers it, enter_screen moves it
 * to the marker, and the physics tick puts it back.
 */
#include "entities/warp_zone.h"

#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/render/viewport.h"
#include "entities/pipe_area.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(WarpZone)
ENG_REGISTER(WarpZoneCameraLimit)
ENG_REGISTER(MinusWorldBlock)

void WarpZone::bind(ClassBuilder<WarpZone>& b) {
    b.property("enable_sides", &WarpZone::enable_sides);
    b.property("pipe_destinations", &WarpZone::pipe_destinations);
    b.method("activate", &WarpZone::activate);
}

// Worlds 10 to 35 become one letter, so 10 gives "A" and 35 gives "Z"; other numbers stay decimal,
// as -1 does.
std::string WarpZone::destination_text(int world) {
    if (world > 9 && world < 36) return std::string(1, char('A' + (world - 10)));
    return std::to_string(world);
}

// A missing or nil entry reads as -1, so a short array is not indexed past its end.
int WarpZone::destination(size_t side) const {
    if (side >= pipe_destinations.size()) return -1;
    const Variant& v = pipe_destinations[side];
    return v.is_nil() ? -1 : int(v.as_int());
}

void WarpZone::_ready() {
    for (size_t i = 0; i < 3; ++i) {
        std::string base = std::string("Pipes/") + SIDES[i];
        // Index 1, the middle pipe, stays whatever enable_sides says; activate skips the same two
        // sides.
        if (!enable_sides && i != 1) {
            if (Node* side = get_node_or_null(NodePath(base))) side->queue_free();
            continue;
        }
        if (Node* label = get_node_or_null(NodePath(base + "/TextLabel"))) label->set("text", destination_text(destination(i)));
    }
}

void WarpZone::activate() {
    SceneTree* tree = get_tree();
    if (!tree) return;
    for (Node* n : tree->get_nodes_in_group("Labels")) n->set("visible", true);
    for (Node* n : tree->get_nodes_in_group("Plants")) n->queue_free();
    for (size_t i = 0; i < 3; ++i) {
        if (!enable_sides && i != 1) continue;
        auto* pipe = get_node_as<WarpPipeArea>(NodePath(std::string("Pipes/") + SIDES[i] + "/Pipe"));
        if (pipe) pipe->world_num = destination(i);
    }
}

void WarpZoneCameraLimit::bind(ClassBuilder<WarpZoneCameraLimit>& b) {
    b.property("y_limit", &WarpZoneCameraLimit::y_limit);
    b.method("enter_screen", &WarpZoneCameraLimit::enter_screen);
}

WarpZoneCameraLimit::WarpZoneCameraLimit() { set_physics_process(true); }

void WarpZoneCameraLimit::_ready() {
    // Has to run before enter_screen moves the limit, or the release would restore the stop
    // itself.
    old_limit_ = Player::camera_right_limit;
    if (auto* vp = dynamic_cast<Viewport*>(get_viewport_node())) camera_ = ObjectRef<Camera2D>(vp->get_camera_2d());
}

void WarpZoneCameraLimit::enter_screen() {
    Camera2D* cam = camera_.get();
    if (!cam)
        if (auto* vp = dynamic_cast<Viewport*>(get_viewport_node())) cam = vp->get_camera_2d();
    if (cam && cam->get_target_position().x > get_global_position().x) return;
    // Floor and not truncation, so a marker at -0.5 gives -1 instead of 0.
    Player::camera_right_limit = int(std::floor(get_global_position().x));
}

void WarpZoneCameraLimit::_physics_process(double) {
    Camera2D* cam = camera_.get();
    if (!cam)
        if (auto* vp = dynamic_cast<Viewport*>(get_viewport_node())) camera_ = ObjectRef<Camera2D>(cam = vp->get_camera_2d());
    SceneTree* tree = get_tree();
    if (!cam || !tree) return;
    auto* player = dynamic_cast<Player*>(tree->get_first_node_in_group("Players"));
    if (!player) return;
    Vector2 at = player->get_global_position();
    double offset = player->camera_handler() ? player->camera_handler()->camera_offset.x : 0.0;
    // y grows downwards: with y_limit at -176, a player at -175 or higher up counts as climbed
    // once x plus the camera offset reaches the screen's centre.
    bool climbed = at.y <= y_limit + 1 && at.x + offset >= cam->get_screen_center_position().x;
    // Walking releases the stop too, from 16 units before the marker: at x 984 for a marker at
    // 1000.
    if (climbed || at.x >= get_global_position().x - 16.0) Player::camera_right_limit = old_limit_;
}

void MinusWorldBlock::bind(ClassBuilder<MinusWorldBlock>& b) { b.property("valid", &MinusWorldBlock::valid); }

MinusWorldBlock::MinusWorldBlock() { set_physics_process(true); }

void MinusWorldBlock::_physics_process(double) {
    SceneTree* tree = get_tree();
    auto* player = tree ? dynamic_cast<Player*>(tree->get_first_node_in_group("Players")) : nullptr;
    if (player && !player->is_actually_on_floor()) {
        bool touching = false;
        if (auto* area = get_node_as<Area2D>(NodePath("Area")))
            for (Area2D* a : area->get_overlapping_areas())
                if (dynamic_cast<Player*>(a->get_owner())) touching = true;
        // Decided only in the air and clear of the area; otherwise the last value holds, so the
        // wall does not change around a player inside it.
        if (!touching) valid = player->direction == -1 && player->get_crouching() && player->hitbox_size() == "Big";
    }
    // At the end of the tick, so this tick's movement still met the solid wall.
    ObjectRef<MinusWorldBlock> self(this);
    call_deferred([self] {
        // The block may be freed before the deferred call runs; the reference then tests false.
        if (!self) return;
        if (auto* shape = self->get_node_as<CollisionShapeNode2D>(NodePath("Shape"))) shape->set_one_way_collision(self->valid);
    });
}

}  // namespace kestrin
