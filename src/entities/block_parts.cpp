/*
 * Supplies the helper nodes that blocks, and entities touching blocks, carry. One plays the bounce
 * of its parent block and keeps that block's bouncing flag raised meanwhile; another polls the
 * flag every physics tick and signals when its owner stands on or overlaps such a block. A third
 * strikes blocks above its owner by emitting shell_block_hit on them. The last moves the four
 * fragments of a broken block by hand until their lifetime is over.
 */
#include "entities/block_parts.h"

#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/render/animation_player.h"
#include "entities/block.h"
#include "entities/brick_block.h"

namespace kestrin {

using eng::Node2D;
using eng::Vector2;

ENG_REGISTER(BlockAnimations)
ENG_REGISTER(BlockBouncingDetection)
ENG_REGISTER(BlockHitter)
ENG_REGISTER(BlockDestructionParticles)

namespace {
// The entity a component works for: its scene's root, or the node it sits under.
Node2D* owner_of(const eng::Node* component) {
    // Can still return null when neither the owner nor the parent is a Node2D, so callers have to
    // test the result.
    if (auto* o = dynamic_cast<Node2D*>(component->get_owner())) return o;
    return dynamic_cast<Node2D*>(component->get_parent());
}
}  // namespace

// --- BlockAnimations ---------------------------------------------------------------------------

void BlockAnimations::bind(eng::ClassBuilder<BlockAnimations>& b) {
    b.method("bounce_block", &BlockAnimations::bounce_block);
}

// Per-frame work is off at rest; bounce_step switches it on for the length of one bounce.
void BlockAnimations::_ready() { set_process(false); }

Block* BlockAnimations::block() const { return dynamic_cast<Block*>(get_parent()); }

// Copies the Joint's local position, rotation and scale onto the block's visuals. The block's body
// is not moved here.
void BlockAnimations::mirror_joint() {
    Block* blk = block();
    Node2D* vis = blk ? blk->visuals.get() : nullptr;
    auto* joint = get_node_as<Node2D>(eng::NodePath("Joint"));
    if (!vis || !joint) return;
    vis->set_position(joint->get_position());
    vis->set_rotation(joint->get_rotation());
    vis->set_scale(joint->get_scale());
}

void BlockAnimations::_process(double) {
    Block* blk = block();
    // During a bounce this node's own z_index replaces what the visuals had, including the value
    // set at the start of bounce_step.
    if (Node2D* vis = blk ? blk->visuals.get() : nullptr) vis->z_index = z_index;
    mirror_joint();
}

// A hit during a bounce is dropped, not queued. running_ is raised only after the checks in
// bounce_step, so a missing animation does not leave it locked.
void BlockAnimations::bounce_block() {
    if (running_) return;
    start(bounce_step());
}

eng::Task BlockAnimations::bounce_step() {
    Block* blk = block();
    auto* anim = get_node_as<eng::AnimationPlayer>(eng::NodePath("Animations"));
    if (!blk || !anim || !anim->has_animation("BlockHit")) co_return;
    running_ = true;
    set_process(true);
    if (Node2D* vis = blk->visuals.get()) {
        vis->show();
        vis->z_index = 3;
    }
    // Drawn over its neighbours while it rises.
    if (eng::Node* parent = blk->get_parent()) parent->move_child(blk, parent->get_child_count() - 1);
    blk->bouncing = true;
    // The wait below also ends when another animation takes over the player, so the flags are
    // still reset in that case.
    anim->play("BlockHit");
    while (anim->is_playing() && anim->get_current_animation() == "BlockHit") co_await eng::next_frame();
    // Takes over the final pose once more, because the per-frame copy stops a few lines further
    // down.
    mirror_joint();
    if (Node2D* vis = blk->visuals.get()) vis->z_index = 0;
    blk->bouncing = false;
    set_process(false);
    running_ = false;
}

// --- BlockBouncingDetection --------------------------------------------------------------------

void BlockBouncingDetection::bind(eng::ClassBuilder<BlockBouncingDetection>& b) {
    b.property("detection_type", &BlockBouncingDetection::detection_type, eng::PropertyHint::ENUM, "Collision,Hitbox");
    b.property("hitbox", &BlockBouncingDetection::hitbox);
    b.property("can_change_direction", &BlockBouncingDetection::can_change_direction);
    b.signal("block_bounced", &BlockBouncingDetection::block_bounced, {"block"});
}

void BlockBouncingDetection::_ready() { set_physics_process(true); }

void BlockBouncingDetection::_physics_process(double) {
    Node2D* owner = owner_of(this);
    if (detection_type == DetectionType::COLLISION) {
        auto* body = dynamic_cast<eng::PhysicsBody2D*>(owner);
        if (!body) return;
        eng::KinematicCollision hit;
        // Tries a step of one pixel down without moving the body, which finds the block it stands
        // on. The signal repeats every tick for as long as that block bounces.
        if (!body->test_move(body->get_global_transform(), Vector2(0, 1), &hit)) return;
        auto* blk = dynamic_cast<Block*>(eng::ObjectDB::get(hit.collider_id));
        if (blk && blk->bouncing) block_bounced.emit(blk);
        return;
    }
    eng::Area2D* area = hitbox.get();
    if (!area) return;
    for (Node2D* n : area->get_overlapping_bodies()) {
        auto* blk = dynamic_cast<Block*>(n);
        if (!blk || !blk->bouncing) continue;
        // A listener of block_bounced may free the block, so its position is read only while this
        // reference is still valid.
        eng::ObjectRef<Block> keep(blk);
        block_bounced.emit(blk);
        if (can_change_direction && owner && keep.is_valid()) {
            // Turns the owner away from the block: owner at x 100 and block at 96 give 1, owner at
            // 92 gives -1, equal x gives 0.
            double dx = owner->get_global_position().x - blk->get_global_position().x;
            owner->set("direction", int((dx > 0) - (dx < 0)));
        }
        // Only the first bouncing block found in a tick is reported.
        return;
    }
}

// --- BlockHitter -------------------------------------------------------------------------------

void BlockHitter::bind(eng::ClassBuilder<BlockHitter>& b) {
    b.property("hitbox", &BlockHitter::hitbox);
    b.property("enabled", &BlockHitter::get_enabled, &BlockHitter::set_enabled);
    b.signal("block_hit", &BlockHitter::block_hit, {"block"});
}

void BlockHitter::set_enabled(bool on) {
    enabled_ = on;
    set_physics_process(on);
}

void BlockHitter::_ready() {
    // Blocks sit on physics layer 3.
    if (eng::Area2D* area = hitbox.get()) area->set_collision_mask_value(3, true);
    set_physics_process(enabled_);
}

void BlockHitter::_physics_process(double) {
    eng::Area2D* area = hitbox.get();
    Node2D* owner = owner_of(this);
    if (!area || !owner) return;
    // The blocks are gathered first and struck afterwards, since the signals below may free blocks
    // while the overlap list is being walked. Y grows downward: with the owner at y 100 a block at
    // 84 is taken, one at 100 or 116 is not.
    std::vector<eng::ObjectRef<Block>> struck;
    for (Node2D* n : area->get_overlapping_bodies())
        if (auto* blk = dynamic_cast<Block*>(n); blk && blk->get_global_position().y < owner->get_global_position().y)
            struck.emplace_back(blk);
    for (auto& ref : struck) {
        Block* blk = ref.get();
        // Skips a block that an earlier strike in this same loop has freed or queued for deletion.
        if (!blk || blk->is_queued_for_deletion()) continue;
        blk->shell_block_hit.emit(this);
        if (!ref.is_valid()) continue;
        block_hit.emit(blk);
        // The reference is read again because block_hit listeners may have freed the block. A
        // brick that holds an item is not broken here.
        if (auto* brick = dynamic_cast<BrickBlock*>(ref.get()); brick && !brick->get_item()) brick->break_now();
    }
}

// --- BlockDestructionParticles -----------------------------------------------------------------

void BlockDestructionParticles::bind(eng::ClassBuilder<BlockDestructionParticles>&) {}

void BlockDestructionParticles::_ready() {
    static const std::pair<const char*, Vector2> kinds[] = {
        {"TL", {-1, -3}}, {"TR", {1, -3}}, {"BL", {-1, -1}}, {"BR", {1, -1}}};
    fragments_.clear();
    for (const auto& [name, dir] : kinds) {
        auto* n = get_node_as<Node2D>(eng::NodePath(name));
        if (!n) continue;
        // The upper pieces start three times as fast upward as the lower ones: TL gets (-70,
        // -210), BR gets (70, -70).
        fragments_.push_back({eng::ObjectRef<Node2D>(n), dir, dir * 70.0, 0.0});
    }
    set_physics_process(true);
    // Long enough for every fragment to have fallen out of any view.
    start(expire());
}

eng::Task BlockDestructionParticles::expire() {
    co_await eng::wait(LIFETIME);
    queue_free();
}

void BlockDestructionParticles::_physics_process(double delta) {
    for (Fragment& f : fragments_) {
        Node2D* n = f.node.get();
        if (!n) continue;
        n->set_position(n->get_position() + f.velocity * delta);
        // Gravity is added per physics tick and not scaled by delta. A piece starting at -210
        // stops rising after 14 ticks, one at -70 is falling after 5.
        f.velocity.y += 15.0;
        // Three turns per second, left pieces one way and right pieces the other. The exact angle
        // is kept in f.rotation and only the shown one snaps to quarter turns: 130 shows as 90,
        // 140 as 180. Snapping the stored angle would lose small steps, such as 18 degrees at 60
        // ticks per second.
        f.rotation += 1080.0 * f.direction.x * delta;
        n->set_rotation_degrees(std::round(f.rotation / 90.0) * 90.0);
    }
}

}  // namespace kestrin
