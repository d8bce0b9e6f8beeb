/*
 * Keeps enemies, items and forces coming into a level. Timed generators add up delta and spawn at
 * the edge of the camera's view, while wind and gravity reuse the group-wide switching but act on
 * the players instead. The pipe and the cannon spawn from their own place in the level and cap how
 * many of their things are about. Spawners share one order: instantiate, set a position, hand the
 * node to the parent with add_child, then set the global position once it is in the tree.
 */
#include "entities/generators.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/platform/random.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/render/animation_player.h"
#include "engine/render/camera2d.h"
#include "engine/render/cpu_particles2d.h"
#include "engine/render/viewport.h"
#include "entities/block.h"
#include "player/player.h"
#include "player/player_areas.h"
#include "player/state_machine.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(EntityGenerator)
ENG_REGISTER(WindGenerator)
ENG_REGISTER(GravityInverter)
ENG_REGISTER(PipeGenerator)
ENG_REGISTER(LeapingGillipArea)
ENG_REGISTER(ZipshotCannon)
ENG_REGISTER(GeneratorTrigger)

namespace {

// The first group member that really is a Player, so with several players the spawners aim at the
// one the tree lists first. Null outside a tree or with no player about.
Player* first_player(const Node* from) {
    SceneTree* tree = from->get_tree();
    if (!tree) return nullptr;
    for (Node* n : tree->get_nodes_in_group("Players"))
        if (auto* p = dynamic_cast<Player*>(n)) return p;
    return nullptr;
}

Camera2D* current_camera(const Node* from) {
    auto* vp = dynamic_cast<Viewport*>(from->get_viewport_node());
    return vp ? vp->get_camera_2d() : nullptr;
}

// Zero without a viewport. spawn_entity does not get that far, because current_camera is null in
// the same case and ends it first.
double visible_width(const Node* from) {
    auto* vp = dynamic_cast<Viewport*>(from->get_viewport_node());
    return vp ? vp->get_visible_rect().size.x : 0.0;
}

// One of the four columns left of the screen's centre that entities rise from below.
double random_bottom_offset() { return -32.0 * double(rng::randi_range(1, 4)); }

void log_error(const std::string& text) {
    if (Global* g = Global::get()) g->log_error(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// EntityGenerator

void EntityGenerator::bind(ClassBuilder<EntityGenerator>& b) {
    b.property("entity_scene", &EntityGenerator::entity_scene).class_name = "PackedScene";
    b.property("threshold", &EntityGenerator::threshold);
    b.property("y_pos", &EntityGenerator::y_pos, PropertyHint::ENUM, "Player,Random");
    b.property("direction", &EntityGenerator::direction, PropertyHint::ENUM, "Right,Bottom");
    // Run-time state: registered so that it can be reached by name, but marked as not stored.
    b.property("active", &EntityGenerator::active).storage = false;
    b.property("spawn_meter", &EntityGenerator::spawn_meter).storage = false;
    b.signal("activated", &EntityGenerator::activated);
    // Member pointers to virtual functions call the subclass's own version.
    b.method("activate", &EntityGenerator::activate);
    b.method("deactivate_all_generators", &EntityGenerator::deactivate_all_generators);
    b.method("deactivate", &EntityGenerator::deactivate);
    b.method("spawn_entity", &EntityGenerator::spawn_entity);
}

EntityGenerator::EntityGenerator() { set_physics_process(true); }

void EntityGenerator::_physics_process(double delta) {
    if (!active) return;
    spawn_meter += delta;
    // The meter starts over even when spawn_entity returns null, so a failed spawn waits out a
    // whole new gap instead of being tried again on the next tick.
    if (spawn_meter >= threshold) {
        spawn_entity();
        // Every later gap is the threshold plus up to two seconds.
        spawn_meter = rng::randf_range(-2.0, 0.0);
    }
}

void GeneratorTrigger::bind(eng::ClassBuilder<GeneratorTrigger>& b) {
    b.property("switch_on", &GeneratorTrigger::switch_on);
    b.property("generator_class", &GeneratorTrigger::generator_class);
}

void GeneratorTrigger::_ready() {
    if (auto* area = get_node_as<eng::Area2D>(eng::NodePath("Area")))
        area->area_entered.connect(this, &GeneratorTrigger::on_area_entered);
}

void GeneratorTrigger::on_area_entered(eng::Area2D* area) {
    // An area counts as the player through its owner, so whatever else crosses the strip switches
    // nothing.
    if (!area || !dynamic_cast<Player*>(area->get_owner()) || !get_tree()) return;
    // Gathered before any generator is switched, so that the entities spawned by activate cannot
    // disturb the walk through the group.
    std::vector<EntityGenerator*> generators;
    for (eng::Node* n : get_tree()->get_nodes_in_group("EntityGenerators"))
        if (auto* g = dynamic_cast<EntityGenerator*>(n)) generators.push_back(g);
    if (!switch_on) {
        // One call switches every generator of the level off, each through its own hook (the
        // wind's version skips the hooks, so the base one is asked whichever comes first).
        if (!generators.empty()) generators.front()->EntityGenerator::deactivate_all_generators();
        return;
    }
    for (EntityGenerator* g : generators)
        if (generator_class.empty() || g->is_class(generator_class)) g->activate();
}

// The meter is zeroed here, so the second entity comes one plain threshold after the first,
// without the random extra of later gaps. Listeners to activated are told after the first spawn
// has been tried, whether or not it produced anything.
void EntityGenerator::activate() {
    if (active) return;
    active = true;
    spawn_meter = 0.0;
    spawn_entity();
    activated.emit();
}

// Clears active before each hook, so a deactivate override finds its generator already off. The
// hook also runs for generators that were not active, so an override has to cope with having
// nothing to undo.
void EntityGenerator::deactivate_all_generators() {
    SceneTree* tree = get_tree();
    if (!tree) return;
    for (Node* n : tree->get_nodes_in_group("EntityGenerators")) {
        auto* gen = dynamic_cast<EntityGenerator*>(n);
        if (!gen) continue;
        gen->active = false;
        gen->deactivate();
    }
}

// Climbs one level only: a generator inside another spawns beside the outer one, but a third level
// of nesting would put its entities inside the outermost generator.
Node* EntityGenerator::spawn_parent() const {
    Node* parent = get_parent();
    if (parent && dynamic_cast<EntityGenerator*>(parent)) parent = parent->get_parent();
    return parent;
}

// The checks for scene, camera, parent and player all come before the instance is made, so a
// refused spawn builds nothing.
Node2D* EntityGenerator::spawn_entity() {
    if (!entity_scene) return nullptr;
    Camera2D* cam = current_camera(this);
    Node* parent = spawn_parent();
    if (!cam || !parent) return nullptr;
    const Vector2 centre = cam->get_screen_center_position();
    Vector2 at;
    if (direction == BOTTOM) {
        at = {centre.x + random_bottom_offset(), BOTTOM_Y};
    } else {
        if (y_pos == Y_RANDOM) {
            at.y = rng::randf_range(-152.0, 0.0);
        } else {
            Player* p = first_player(this);
            if (!p) return nullptr;
            at.y = p->get_global_position().y + double(rng::randi_range(-4, 4));
        }
        // Half the view plus 8 px lies just past the right edge: with the centre at x 200 and a
        // width of 400, the entity appears at 408.
        at.x = centre.x + visible_width(this) / 2.0 + 8.0;
    }
    auto inst = entity_scene->instantiate_as<Node2D>();
    if (!inst) {
        log_error("EntityGenerator " + get_name() + ": its entity_scene " + Block::scene_path(entity_scene) +
                  " has no 2D root");
        entity_scene = Ref<PackedScene>();  // once is enough
        return nullptr;
    }
    // Placed before add_child so that its _ready does not run at the origin; the global position
    // set afterwards corrects for a parent that is itself moved or scaled.
    inst->set_position(at);
    Node2D* e = parent->add_child(inst.release());
    e->set_global_position(at);
    return e;
}

// ---------------------------------------------------------------------------------------------
// WindGenerator

void WindGenerator::bind(ClassBuilder<WindGenerator>& b) {
    b.property("wind_force", &WindGenerator::wind_force, PropertyHint::RANGE, "1,8");
    b.property("wind_direction", &WindGenerator::wind_direction, PropertyHint::ENUM, "Right,Left");
}

void WindGenerator::activate() { active = true; }

void WindGenerator::deactivate_all_generators() {
    SceneTree* tree = get_tree();
    if (!tree) return;
    for (Node* n : tree->get_nodes_in_group("EntityGenerators"))
        if (auto* gen = dynamic_cast<EntityGenerator*>(n)) gen->active = false;
}

void WindGenerator::_ready() {
    EntityGenerator::_ready();
    start(move_behind());
}

Task WindGenerator::move_behind() {
    // Drawn behind its siblings; the level's nodes are all in place a moment after the start.
    co_await wait(0.1);
    if (Node* parent = get_parent()) parent->move_child(this, 0);
}

// Replaces the base's spawn meter, so entity_scene and threshold play no part in the wind. It also
// runs while inactive, which is how the particles and the sound follow a change of active without
// any call from the switching code.
void WindGenerator::_physics_process(double delta) {
    const bool to_right = wind_direction != WIND_LEFT;
    // The property's range is only a hint, so the value is clamped again before the particle count
    // and the push are worked out from it.
    const int force = std::clamp(wind_force, 1, 8);
    // The gusts stream in from the side the wind comes from.
    for (const char* side : {"Overlay/Left", "Overlay/Right"}) {
        auto* emitter = get_node_as<Node2D>(NodePath(side));
        if (!emitter) continue;
        // Wind to the right shows the left emitter (true == true) and hides the right one (false
        // == true); wind to the left turns both results round.
        const bool windward = (std::string(side) == "Overlay/Left") == to_right;
        emitter->set_visible(windward);
        if (auto* particles = emitter->get_node_as<CPUParticles2D>(NodePath("Particles"))) {
            // Force 4 runs the particles at speed 1.0 with 64 of them, force 8 at 2.0 with 128.
            // Amount and emission are written only when they differ, not on every tick.
            particles->speed_scale = force / 4.0;
            if (particles->get_amount() != force * 16) particles->set_amount(force * 16);
            if (particles->is_emitting() != active) particles->set_emitting(active);
        }
    }
    auto* sound = get_node_as<AudioStreamPlayer>(NodePath("SFX"));
    if (!active) {
        if (sound && sound->is_playing()) sound->stop();
        return;
    }
    if (sound && !sound->is_playing()) sound->play();
    if (SceneTree* tree = get_tree()) {
        // Force 4 gives 40 px/s, about 0.67 px in a tick of 1/60 s.
        const double push = force * 10.0 * (to_right ? 1.0 : -1.0) * delta;
        for (Node* n : tree->get_nodes_in_group("Players")) {
            auto* p = dynamic_cast<Player*>(n);
            // The push below sets the position directly, without a collision test, so a player at
            // a wall is skipped; otherwise the wind would press them into it.
            if (!p || p->spring_bouncing || p->is_actually_on_wall()) continue;
            if (!p->states() || !p->states()->is_state("Normal")) continue;
            p->set_position(p->get_position() + Vector2(push, 0));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// GravityInverter

void GravityInverter::bind(ClassBuilder<GravityInverter>&) {}

// The players' own gravity is the state here: active is not set, and a player whose gravity
// already points up is skipped, so switching on twice turns nobody twice.
void GravityInverter::activate() {
    SceneTree* tree = get_tree();
    if (!tree) return;
    for (Node* n : tree->get_nodes_in_group("Players"))
        if (auto* p = dynamic_cast<Player*>(n); p && p->gravity_vector != Vector2(0, -1))
            turn_player_gravity_up(p, Vector2(0, -1));
}

// The group-wide switch-off calls this even if activate has not run, so only players not already
// pulled down are turned.
void GravityInverter::deactivate() {
    SceneTree* tree = get_tree();
    if (!tree) return;
    for (Node* n : tree->get_nodes_in_group("Players"))
        if (auto* p = dynamic_cast<Player*>(n); p && p->gravity_vector != Vector2(0, 1)) turn_player_gravity_down(p);
}

// ---------------------------------------------------------------------------------------------
// PipeGenerator

void PipeGenerator::bind(ClassBuilder<PipeGenerator>& b) {
    b.property("item", &PipeGenerator::item).class_name = "PackedScene";
    b.property("item_amount", &PipeGenerator::item_amount).storage = false;
    b.property("direction", &PipeGenerator::direction, PropertyHint::ENUM, "Up,Down,Left,Right");
    b.method("on_timeout", &PipeGenerator::on_timeout);
}

PipeGenerator::PipeGenerator() { set_physics_process(true); }

// Y grows downwards, so UP is negative. An unknown value gives the zero vector, which leaves the
// check ray without length.
Vector2 PipeGenerator::direction_vector(int d) {
    switch (d) {
        case UP: return {0, -1};
        case DOWN: return {0, 1};
        case LEFT: return {-1, 0};
        case RIGHT: return {1, 0};
        default: return {};
    }
}

std::string PipeGenerator::get_direction_string(const Vector2& v) {
    if (v == Vector2(0, -1)) return "Up";
    if (v == Vector2(0, 1)) return "Down";
    if (v == Vector2(-1, 0)) return "Left";
    if (v == Vector2(1, 0)) return "Right";
    return "";
}

void PipeGenerator::_ready() {
    if (auto* t = get_node_as<Timer>(NodePath("Timer"))) t->start();
}

// Aims the ray again on each tick, so a direction changed while running takes effect. For LEFT the
// ray sits at (-1, 0) and its target is (-16, 0), just outside the mouth.
void PipeGenerator::_physics_process(double) {
    const Vector2 dir = direction_vector(direction);
    if (auto* check = get_node_as<RayCast2D>(NodePath("Check"))) {
        check->set_position(dir);
        check->target_position = dir * 16.0;
    }
    // The joint carries the item while it comes out.
    if (Node2D* it = carried_.get())
        if (auto* joint = get_node_as<Node2D>(NodePath("Joint"))) it->set_global_position(joint->get_global_position());
}

// Each refusal simply waits for the next time-out: the quota is tested first, then whether
// something still blocks the mouth.
void PipeGenerator::on_timeout() {
    if (!item || item_amount >= MAX_ITEMS) return;
    if (auto* check = get_node_as<RayCast2D>(NodePath("Check"))) {
        // The ray's stored result belongs to an earlier physics step; the forced update asks about
        // the mouth as it is now.
        check->force_raycast_update();
        if (check->is_colliding()) return;
    }
    auto* joint = get_node_as<Node2D>(NodePath("Joint"));
    Node* parent = get_parent();
    auto inst = item->instantiate_as<Node2D>();
    if (!inst || !joint || !parent) {
        if (!warned_) log_error("PipeGenerator " + get_name() + ": cannot push out " + Block::scene_path(item));
        warned_ = true;
        return;
    }
    // Ends a push that is still running, so that push_out can start the animation anew for this
    // item.
    if (auto* anim = get_node_as<AnimationPlayer>(NodePath("Animations"))) anim->stop();
    // Kept out of sight until push_out has started the animation and a frame has passed.
    inst->hide();
    // Its place comes free whenever it leaves the level, also while it is still coming out.
    ObjectRef<PipeGenerator> self(this);
    inst->tree_exited.connect(this, [self]() {
        if (PipeGenerator* g = self.get()) g->item_amount = std::max(0, g->item_amount - 1);
    });
    Node2D* it = parent->add_child(inst.release());
    it->set_global_position(joint->get_global_position());
    item_amount += 1;
    start(push_out(ObjectRef<Node2D>(it)));
}

// Takes the reference by value because the coroutine outlives the caller's temporary. The item may
// be freed during any wait, so it is fetched from the reference again after each one.
Task PipeGenerator::push_out(ObjectRef<Node2D> ref) {
    Node2D* it = ref.get();
    carried_ = ref;
    // With both callbacks off the item cannot move itself against the joint that carries it.
    it->set_process(false);
    it->set_physics_process(false);
    const int old_z = it->z_index;
    it->z_index = -10;  // behind the pipe
    // Indexed by Direction: a mouth facing UP (0) plays "Down", one facing LEFT (2) plays "Right".
    // The clamp keeps an odd property value inside the array.
    static const char* opposite[] = {"Down", "Up", "Right", "Left"};
    const std::string name = opposite[std::clamp(direction, 0, 3)];
    auto* anim = get_node_as<AnimationPlayer>(NodePath("Animations"));
    if (anim && anim->has_animation(name)) anim->play(name);
    co_await next_frame();
    if (Node2D* shown = ref.get()) shown->show();
    while (anim && anim->is_playing() && anim->get_current_animation() == name) co_await next_frame();
    Node2D* out = ref.get();
    // A later item may have taken the joint over; only the one still carried goes to its end.
    const bool still_carried = out && carried_.get() == out;
    if (still_carried) carried_ = ObjectRef<Node2D>();
    // An item freed or taken out of the tree during the push is left as it is; only one still in
    // the level gets its processing back.
    if (!out || !out->is_inside_tree()) co_return;
    if (still_carried)
        if (auto* joint = get_node_as<Node2D>(NodePath("Joint"))) out->set_global_position(joint->get_global_position());
    // Lets the item start from rest at the mouth, whatever speed its scene gave it.
    if (out->has_property("velocity")) out->set("velocity", Vector2());
    out->set_process(true);
    out->z_index = old_z;
    out->set_physics_process(true);
}

// ---------------------------------------------------------------------------------------------
// LeapingGillipArea

void LeapingGillipArea::bind(ClassBuilder<LeapingGillipArea>&) {}

LeapingGillipArea::LeapingGillipArea() { set_physics_process(true); }

// The break adds delta once per tick however many player areas are inside. The meter is not
// cleared when the player leaves: 0.6 s in one area and 0.4 s in another later on make one fish.
void LeapingGillipArea::_physics_process(double delta) {
    for (Area2D* area : get_overlapping_areas())
        if (player_of_area(area)) {
            meter += delta;
            break;
        }
    if (meter >= 1.0) {
        meter = 0.0;
        spawn_gillip();
    }
}

void LeapingGillipArea::spawn_gillip() {
    Camera2D* cam = current_camera(this);
    Node* parent = get_parent();
    if (!cam || !parent) return;
    auto scene = PackedScene::load(GILLIP);
    auto fish = scene ? scene->instantiate_as<Node2D>() : nullptr;
    if (!fish) {
        if (!warned_) log_error(std::string("LeapingGillipArea ") + get_name() + ": cannot make " + GILLIP);
        warned_ = true;
        return;
    }
    const Vector2 at(cam->get_screen_center_position().x + random_bottom_offset(), EntityGenerator::BOTTOM_Y);
    fish->set_position(at);
    Node2D* f = parent->add_child(fish.release());
    f->set_global_position(at);
}

// ---------------------------------------------------------------------------------------------
// ZipshotCannon

void ZipshotCannon::bind(ClassBuilder<ZipshotCannon>& b) {
    b.property("item", &ZipshotCannon::item).class_name = "PackedScene";
    b.property("timer", &ZipshotCannon::timer).storage = false;
    b.method("fire", &ZipshotCannon::fire);
    b.method("flag_die", &ZipshotCannon::flag_die);
}

ZipshotCannon::ZipshotCannon() { set_physics_process(true); }

// A tick counts with a chance of one in nine, so MAX_TIME takes about 135 ticks on average, or
// 2.25 s at 60 ticks a second, and HARD_TIME about 63. The timer is reset before fire, so a
// refused shot also waits for a full new count.
void ZipshotCannon::_physics_process(double) {
    if (rng::randi_range(0, 8) != 8) return;
    if (--timer > 0) return;
    Global* g = Global::get();
    timer = g && g->second_quest ? HARD_TIME : MAX_TIME;
    fire();
}

// Counts the whole "Enemies" group, so all cannons share one limit. A Zipshot queued for deletion
// is still in the group until it is freed, hence the extra test.
int ZipshotCannon::zipshots_in_level() const {
    SceneTree* tree = get_tree();
    if (!tree) return 0;
    int n = 0;
    for (Node* e : tree->get_nodes_in_group("Enemies"))
        if (e->is_class("Zipshot") && !e->is_queued_for_deletion()) ++n;
    return n;
}

Node2D* ZipshotCannon::fire() {
    if (!is_inside_tree() || zipshots_in_level() >= MAX_ZIPSHOTS) return nullptr;
    if (auto* detect = get_node_as<Area2D>(NodePath("PlayerDetect")))
        for (Area2D* area : detect->get_overlapping_areas())
            if (player_of_area(area)) return nullptr;
    Player* p = first_player(this);
    if (!p) return nullptr;
    const double dx = p->get_global_position().x - get_global_position().x;
    // A player straight above or below gets no shot: one without a side would hang in the air.
    if (dx == 0.0) return nullptr;
    const double dir = dx > 0.0 ? 1.0 : -1.0;
    if (auto* check = get_node_as<Node2D>(NodePath("BlockCheck"))) {
        // Mirroring the ray's parent turns the ray towards the player. It then has to be updated
        // by force, or it would still answer for the side it faced before.
        check->set_scale({dir, 1.0});
        if (auto* ray = check->get_node_as<RayCast2D>(NodePath("RayCast"))) {
            ray->force_raycast_update();
            if (ray->is_colliding()) return nullptr;
        }
    }
    Ref<PackedScene> scene = item ? item : PackedScene::load(ZIPSHOT);
    auto inst = scene ? scene->instantiate_as<Node2D>() : nullptr;
    Node* parent = get_parent();
    if (!inst || !parent) {
        if (!warned_) log_error("ZipshotCannon " + get_name() + ": no shot to fire (" + Block::scene_path(scene) + ")");
        warned_ = true;
        return nullptr;
    }
    Vector2 at = get_global_position() + Vector2(0, 8);
    // A shot that is a character body starts 8 px further towards the player: from a cannon at x
    // 300 firing left, at 292.
    if (dynamic_cast<CharacterBody2D*>(inst.get())) at.x += 8.0 * dir;
    // Set before add_child so that the shot's _ready finds its side and speed. Each is tested
    // first because item may be a scene without these properties.
    if (inst->has_property("direction")) inst->set("direction", int64_t(dir));
    if (inst->has_property("velocity")) inst->set("velocity", Vector2(SHOT_SPEED * dir, 0));
    if (inst->is_class("Zipshot")) {
        // A Zipshot sounds its own shot when it comes on screen.
        if (inst->has_property("cannon")) inst->set("cannon", true);
    } else if (AudioManager* audio = AudioManager::get()) {
        audio->play_sfx("cannon", get_global_position());
    }
    inst->set_position(at);
    Node2D* shot = parent->add_child(inst.release());
    shot->set_global_position(at);
    return shot;
}

void ZipshotCannon::flag_die() { queue_free(); }

}  // namespace kestrin
