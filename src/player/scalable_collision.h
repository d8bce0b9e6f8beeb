// The player's body shapes that follow the character's hitbox scales and shrink while
// crouching. Each shape is centred on its own origin and placed every physics tick so that its
// bottom edge stays `offset.y` above the player's origin, whatever its scale. A node whose
// metadata "scalable" is false keeps its height (y scale 1, no crouching, not moved); its width
// still follows the x scale.
#pragma once

#include "engine/physics/collision_object_2d.h"

namespace kestrin {

// x: width scale; y: height scale; z: height factor while crouching.
struct HitboxScale {
    double x = 1, y = 1, z = 1;
    bool operator==(const HitboxScale&) const = default;
};

// The scale a shape takes for a hitbox and the crouch flag (see the note above on "scalable").
eng::Vector2 scaled_hitbox(const HitboxScale& hitbox, bool crouching, bool scalable);
// Whether the node's metadata leaves it scalable (absent counts as true).
bool is_scalable(const eng::Node* node);

class ScalableCollisionPolygon : public eng::CollisionPolygon2D {
    ENG_CLASS(ScalableCollisionPolygon, eng::CollisionPolygon2D)
public:
    static void bind(eng::ClassBuilder<ScalableCollisionPolygon>& b);
    ScalableCollisionPolygon();

    eng::Vector2 offset;
    double height = 0;  // the polygon's unscaled height
    HitboxScale hitbox;
    bool crouching = false;

    // Takes the scale of hitbox and crouching and the place that keeps the bottom edge.
    void apply_shape();
    void _physics_process(double delta) override;
};

class ScalableCollisionShape : public eng::CollisionShape2D {
    ENG_CLASS(ScalableCollisionShape, eng::CollisionShape2D)
public:
    static void bind(eng::ClassBuilder<ScalableCollisionShape>& b);
    ScalableCollisionShape();

    eng::Vector2 offset;
    // A polygon whose vertical scale also shrinks this rectangle (none: its own scale only).
    eng::ObjectRef<eng::Node> link;
    HitboxScale hitbox;
    bool crouching = false;

    void apply_shape();
    void _physics_process(double delta) override;
};

// Sets hitbox and crouching of a shape node of either kind; false for any other node.
bool set_scalable_hitbox(eng::Node* node, const HitboxScale& hitbox);
bool set_scalable_crouching(eng::Node* node, bool crouching);

}  // namespace kestrin
