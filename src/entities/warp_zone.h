// The warp zone (three warp pipes whose worlds it sets), the camera stop in front of it, and the
// wall that a big, crouching player passes through on the way to the minus world.
#pragma once

#include <string>

#include "engine/core/node2d.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/render/camera2d.h"

namespace kestrin {

class WarpZone : public eng::Node2D {
    ENG_CLASS(WarpZone, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<WarpZone>& b);
    static constexpr const char* SIDES[3] = {"Left", "Middle", "Right"};

    bool enable_sides = true;
    // The worlds of the left, middle and right pipes (-1 is the minus world).
    eng::Array pipe_destinations{eng::Variant(-1), eng::Variant(-1), eng::Variant(-1)};

    // A destination as its label shows it: 10 and above as letters from "A", else the number.
    static std::string destination_text(int world);
    // Shows the labels, removes the biting plants and sets the worlds of the pipes.
    void activate();
    void _ready() override;

private:
    int destination(size_t side) const;
};

class WarpZoneCameraLimit : public eng::Node2D {
    ENG_CLASS(WarpZoneCameraLimit, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<WarpZoneCameraLimit>& b);

    int y_limit = -176;

    WarpZoneCameraLimit();
    // Stops the screen at this marker unless the camera already looks past it.
    void enter_screen();
    // The right limit remembered as the level began.
    int remembered_limit() const { return old_limit_; }
    void _ready() override;
    void _physics_process(double delta) override;

private:
    int old_limit_ = 0;
    eng::ObjectRef<eng::Camera2D> camera_;
};

class MinusWorldBlock : public eng::StaticBody2D {
    ENG_CLASS(MinusWorldBlock, eng::StaticBody2D)
public:
    static void bind(eng::ClassBuilder<MinusWorldBlock>& b);

    // A player in the air, facing left, crouching and big may pass through sideways.
    bool valid = false;

    MinusWorldBlock();
    void _physics_process(double delta) override;
};

}  // namespace kestrin
