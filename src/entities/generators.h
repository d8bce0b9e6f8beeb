// The level parts that keep enemies coming: the timed entity generator (at the screen's right
// edge or from below it, switched on and off by triggers in the level scene), the wind
// generator and the gravity inverter that reuse its switching, the pipe spawner that pushes
// entities out of a pipe mouth, the leaping-fish area and the bullet cannon.
//
// Scenes put every EntityGenerator in the group "EntityGenerators". A level switches them with
// triggers: areas of a hand-written scene connected to `activate` or `deactivate_all_generators`,
// or the GeneratorTrigger entity a level file can hold.
#pragma once

#include <string>

#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/physics/area_2d.h"
#include "engine/scene/packed_scene.h"

namespace kestrin {

class Player;

class EntityGenerator : public eng::Node2D {
    ENG_CLASS(EntityGenerator, eng::Node2D)
public:
    enum YPos { Y_PLAYER, Y_RANDOM };
    enum Direction { RIGHT, BOTTOM };
    // Below the screen: this far under the level's zero line, left of the screen's centre.
    static constexpr double BOTTOM_Y = 48.0;
    static void bind(eng::ClassBuilder<EntityGenerator>& b);
    EntityGenerator();

    eng::Ref<eng::PackedScene> entity_scene;
    double threshold = 2.0;  // s from the spawn at switch-on to the next
    int y_pos = Y_PLAYER;
    int direction = RIGHT;
    bool active = false;
    double spawn_meter = 0.0;
    eng::Signal<> activated;

    // Switches spawning on (once: a running generator ignores it) with one spawn at once.
    virtual void activate();
    // Switches every generator of the level off and runs each one's deactivate hook.
    virtual void deactivate_all_generators();
    // What a generator does as it is switched off; nothing here.
    virtual void deactivate() {}
    // One entity at the screen's edge; null without a scene, a camera or a place to put it.
    eng::Node2D* spawn_entity();

    void _physics_process(double delta) override;

protected:
    // Where spawned entities go: beside this generator, or beside its parent generator.
    eng::Node* spawn_parent() const;
};

// A strip across the level that a player walking in switches the level's generators on or off:
// every generator (or those of class `generator_class`) on, or all of them off. Its area is the
// child "Area".
class GeneratorTrigger : public eng::Node2D {
    ENG_CLASS(GeneratorTrigger, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<GeneratorTrigger>& b);
    bool switch_on = true;
    std::string generator_class;  // "" for every kind
    void on_area_entered(eng::Area2D* area);
    void _ready() override;
};

// Pushes the players in "Normal" sideways while active instead of spawning.
class WindGenerator : public EntityGenerator {
    ENG_CLASS(WindGenerator, EntityGenerator)
public:
    enum WindDirection { WIND_RIGHT, WIND_LEFT };
    static void bind(eng::ClassBuilder<WindGenerator>& b);
    int wind_force = 4;  // 1..8; px/s of push per unit is 10
    int wind_direction = WIND_RIGHT;

    // Only sets `active`: no spawn and no `activated`.
    void activate() override;
    // Clears `active` everywhere but leaves the other generators' deactivate hooks unrun.
    void deactivate_all_generators() override;
    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Task move_behind();
};

// Turns the players' gravity up when switched on and back down when switched off.
class GravityInverter : public EntityGenerator {
    ENG_CLASS(GravityInverter, EntityGenerator)
public:
    static void bind(eng::ClassBuilder<GravityInverter>& b);
    void activate() override;
    void deactivate() override;
};

// Pushes its item out of a pipe mouth at each time-out, at most three out at once.
class PipeGenerator : public eng::Node2D {
    ENG_CLASS(PipeGenerator, eng::Node2D)
public:
    enum Direction { UP, DOWN, LEFT, RIGHT };
    static constexpr int MAX_ITEMS = 3;
    static void bind(eng::ClassBuilder<PipeGenerator>& b);
    PipeGenerator();

    eng::Ref<eng::PackedScene> item;
    int item_amount = 0;  // its items in the level
    int direction = UP;   // where the pipe's mouth faces

    void on_timeout();
    // "Up", "Down", "Left" or "Right" for the four unit vectors, "" for anything else.
    static std::string get_direction_string(const eng::Vector2& v);
    static eng::Vector2 direction_vector(int direction);

    void _ready() override;
    void _physics_process(double delta) override;

private:
    eng::Task push_out(eng::ObjectRef<eng::Node2D> item);
    eng::ObjectRef<eng::Node2D> carried_;
    bool warned_ = false;
};

// Leaping fish while a player is inside: every area shares one meter, one fish a second.
class LeapingGillipArea : public eng::Area2D {
    ENG_CLASS(LeapingGillipArea, eng::Area2D)
public:
    static constexpr const char* GILLIP = "Scenes/Prefabs/Entities/Enemies/LeapingGillip";
    static void bind(eng::ClassBuilder<LeapingGillipArea>& b);
    LeapingGillipArea();
    static inline double meter = 0.0;
    void _physics_process(double delta) override;

private:
    void spawn_gillip();
    bool warned_ = false;
};

// Fires a Zipshot (or its item) toward the first player now and then, never at point-blank
// range, with a blocked muzzle or with three Zipshots about.
class ZipshotCannon : public eng::Node2D {
    ENG_CLASS(ZipshotCannon, eng::Node2D)
public:
    static constexpr const char* ZIPSHOT = "Scenes/Prefabs/Entities/Enemies/Zipshot";
    static constexpr int MAX_TIME = 15;
    static constexpr int HARD_TIME = 7;
    static constexpr int MAX_ZIPSHOTS = 3;
    static constexpr double SHOT_SPEED = 100.0;
    static void bind(eng::ClassBuilder<ZipshotCannon>& b);
    ZipshotCannon();

    eng::Ref<eng::PackedScene> item;  // none: the Zipshot
    int timer = MAX_TIME;

    // Returns the shot, or null when nothing was fired.
    eng::Node2D* fire();
    void flag_die();
    // The Zipshots now in the level.
    int zipshots_in_level() const;

    void _physics_process(double delta) override;

private:
    bool warned_ = false;
};

}  // namespace kestrin
