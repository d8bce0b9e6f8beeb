// The small parts that go with every block: the bounce (BlockAnimations), the component that
// lets something standing on a bouncing block react (BlockBouncingDetection), the component
// that lets any entity strike blocks (BlockHitter), and the break fragments.
#pragma once

#include "engine/core/node2d.h"
#include "engine/core/task.h"
#include "engine/physics/area_2d.h"

namespace kestrin {

class Block;

// Child of a bouncing block: "BlockHit" of its Animations moves Joint, mirrored onto the visuals.
class BlockAnimations : public eng::Node2D {
    ENG_CLASS(BlockAnimations, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<BlockAnimations>& b);
    // Plays one bounce; a bounce in progress is not restarted.
    void bounce_block();
    void _ready() override;
    void _process(double delta) override;

private:
    eng::Task bounce_step();
    // Copies the joint's offset onto the block's visuals.
    void mirror_joint();
    Block* block() const;
    bool running_ = false;
};

// Placed in shells and enemies (a kinematic owner): reports each tick a bouncing block below.
class BlockBouncingDetection : public eng::Node {
    ENG_CLASS(BlockBouncingDetection, eng::Node)
public:
    enum class DetectionType { COLLISION, HITBOX };
    static void bind(eng::ClassBuilder<BlockBouncingDetection>& b);
    DetectionType detection_type = DetectionType::COLLISION;
    eng::ObjectRef<eng::Area2D> hitbox;
    bool can_change_direction = false;
    void _ready() override;
    void _physics_process(double delta) override;
    eng::Signal<eng::Object*> block_bounced;
};

// Lets its owner strike the blocks above it through its hitbox.
class BlockHitter : public eng::Node {
    ENG_CLASS(BlockHitter, eng::Node)
public:
    static void bind(eng::ClassBuilder<BlockHitter>& b);
    eng::ObjectRef<eng::Area2D> hitbox;
    bool get_enabled() const { return enabled_; }
    // Switches the per-tick strikes on or off.
    void set_enabled(bool on);
    void _ready() override;
    void _physics_process(double delta) override;
    eng::Signal<eng::Object*> block_hit;

private:
    bool enabled_ = true;
};

// Four fragments TL, TR, BL, BR thrown apart and spinning in quarter turns.
class BlockDestructionParticles : public eng::Node2D {
    ENG_CLASS(BlockDestructionParticles, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<BlockDestructionParticles>& b);
    struct Fragment {
        eng::ObjectRef<eng::Node2D> node;
        eng::Vector2 direction;
        eng::Vector2 velocity;
        double rotation = 0.0;  // degrees, before rounding to quarter turns
    };
    void _ready() override;
    void _physics_process(double delta) override;
    const std::vector<Fragment>& fragments() const { return fragments_; }

    static constexpr double LIFETIME = 3.0;  // seconds of game time before the fragments go

private:
    eng::Task expire();
    std::vector<Fragment> fragments_;
};

}  // namespace kestrin
