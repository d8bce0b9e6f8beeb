// Small builders shared by the physics tests: a tree with a level node, boxes, bodies.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/physics_body_2d.h"

namespace eng::test {

// A character body whose tick is a function, so a test can script it like game code.
class ScriptedBody : public CharacterBody2D {
public:
    std::function<void(ScriptedBody&)> on_tick;
    void _physics_process(double) override {
        if (on_tick) on_tick(*this);
    }
};

class ScriptedPlatform : public AnimatableBody2D {
public:
    std::function<void(ScriptedPlatform&)> on_tick;
    void _physics_process(double) override {
        if (on_tick) on_tick(*this);
    }
};

inline Ref<RectangleShape2D> rect_shape(const Vector2& size) {
    auto s = std::make_shared<RectangleShape2D>();
    s->set_size(size);
    return s;
}

inline CollisionShape2D* add_shape(Node* parent, const Ref<Shape2D>& shape,
                                   const Vector2& offset = Vector2()) {
    auto* cs = new CollisionShape2D();
    cs->set_shape(shape);
    cs->set_position(offset);
    parent->add_child(cs);
    return cs;
}

// The player's walk to the right: 8 px/s on the first tick (from a standstill the speed's sign
// differs from the input), then 4 px/s up to 96 px/s; 25 px/s of gravity a tick.
inline void walk_right(CharacterBody2D& b) {
    double step = sign(b.velocity.x) != 1.0 ? 8.0 : 4.0;
    b.velocity.x = move_toward(b.velocity.x, 96.0, step);
    b.velocity.y = std::min(b.velocity.y + 25.0, 280.0);
    b.move_and_slide();
}

struct World {
    SceneTree tree;
    Node2D* level = nullptr;
    World() { level = tree.get_root()->add_child(new Node2D()); }

    template <class T = StaticBody2D>
    T* box(const Vector2& centre, const Vector2& size, bool one_way = false) {
        auto* b = new T();
        b->set_position(centre);
        auto* cs = new CollisionShape2D();
        cs->set_shape(rect_shape(size));
        cs->set_one_way_collision(one_way);
        b->add_child(cs);
        level->add_child(b);
        return b;
    }
    // A floor of separate 16 px cells whose tops are at y = top, from x0 (inclusive).
    void cell_floor(int x0_cell, int count, double top = 0.0) {
        for (int i = 0; i < count; ++i) box(Vector2((x0_cell + i) * 16 + 8, top + 8), Vector2(16, 16));
    }
    ScriptedBody* body(const Vector2& centre, const Vector2& size) {
        auto* b = new ScriptedBody();
        b->set_position(centre);
        add_shape(b, rect_shape(size));
        b->set_physics_process(true);
        level->add_child(b);
        return b;
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) tree.physics_step();
    }
};

}  // namespace eng::test
