/*
 * Replaces a dying entity's picture with a short-lived falling copy or a puff of smoke. GibSpawner
 * announces the spawn, duplicates the picture, hands the copy to a new EntityGib and places that
 * beside the owner, so it outlives the owner's removal. From then on the gib integrates its own
 * velocity without collision until its age reaches LIFETIME. The gib must receive its picture
 * before it enters the tree, because its _ready discards it when there is none.
 */
#include "entities/enemy_gib.h"

#include <algorithm>
#include <cmath>

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/scene/packed_scene.h"
#include "entities/enemy_movement.h"
#include "level/disco_level.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;
using eng::Vector2;

ENG_REGISTER(EntityGib)
ENG_REGISTER(GibSpawner)

namespace {
double fall_cap() {
    Global* g = Global::get();
    return g ? double(g->entity_max_fall_speed) : 280.0;
}
}  // namespace

// --- EntityGib ---------------------------------------------------------------------------------

void EntityGib::bind(eng::ClassBuilder<EntityGib>& b) {
    b.property("gib_type", &EntityGib::gib_type, eng::PropertyHint::ENUM, "Spin,Drop,Poof");
    b.property("visuals", &EntityGib::visuals).storage = false;
    b.property("velocity", &EntityGib::velocity);
    b.property("direction", &EntityGib::direction);
}

void EntityGib::set_visuals_copy(std::unique_ptr<Node2D> copy) {
    if (!copy) return;
    // Frozen on the frame it showed when its owner died.
    copy->set_process_mode(eng::ProcessMode::DISABLED);
    // The gib itself is placed where the picture was, so the copy sits at its origin; a leftover
    // local position would shift the corpse.
    copy->set_position(Vector2());
    // The reference is taken before release() empties the pointer; add_child then owns the node.
    visuals = copy.get();
    add_child(copy.release());
}

void EntityGib::_ready() {
    if (!visuals) {
        queue_free();
        return;
    }
    // Only a spinning gib gets a launch, and it overwrites any velocity set earlier. A dropping
    // gib keeps its own, zero by default, and simply falls.
    if (gib_type == GibType::SPIN) velocity = Vector2(100.0 * direction, -200.0);
    set_physics_process(true);
}

void EntityGib::_physics_process(double delta) {
    // Gravity is a fixed step per tick, not scaled by delta. A spin starting at -200 is at -5
    // after 13 ticks and 10 after 14, so it rises for 13 ticks before falling.
    velocity.y = std::min(velocity.y + 15.0, fall_cap());
    if (gib_type == GibType::SPIN) {
        if (Node2D* v = visuals.get()) v->set_rotation_degrees(std::round(180.0 * direction / 45.0) * 45.0);
        // Horizontal speed decays by half its value per second: at 60 ticks a second each tick
        // keeps about 0.992 of it.
        velocity.x *= 1.0 - delta / 2.0;
    } else if (gib_type == GibType::DROP) {
        Vector2 s = get_scale();
        // The flip goes on the gib, not on the picture, so the scale copied from the entity stays
        // intact below it.
        s.y = -1.0;
        set_scale(s);
        velocity.x = 0.0;
    }
    set_position(get_position() + velocity * delta);
    age_ += delta;
    if (age_ >= LIFETIME) queue_free();
}

// --- GibSpawner --------------------------------------------------------------------------------

void GibSpawner::bind(eng::ClassBuilder<GibSpawner>& b) {
    b.property("visuals", &GibSpawner::visuals);
    b.property("gib_type", &GibSpawner::gib_type, eng::PropertyHint::ENUM, "Spin,Drop,Poof");
    b.property("play_death_sfx", &GibSpawner::play_death_sfx);
    b.signal("gib_about_to_spawn", &GibSpawner::gib_about_to_spawn);
    // summon_gib (direction = 1, play_sfx = play_death_sfx, override_gib_type = gib_type)
    b.method_array("summon_gib", -1, [](GibSpawner& s, const eng::Array& args) {
        int direction = args.size() > 0 ? int(args[0].as_int()) : 1;
        bool sfx = args.size() > 1 ? args[1].as_bool() : s.play_death_sfx;
        GibType type = args.size() > 2 ? GibType(args[2].as_int()) : s.gib_type;
        s.summon_gib(direction, sfx, type);
        return eng::Variant();
    });
    b.method("play_die_sfx", &GibSpawner::play_die_sfx);
    b.method("summon_poof", &GibSpawner::summon_poof);
    b.method("stomp_die", &GibSpawner::stomp_die, {true});
}

void GibSpawner::play_die_sfx() {
    Node2D* owner = component_owner(this);
    if (AudioManager* audio = AudioManager::get(); audio && owner) audio->play_sfx("kick", owner->get_global_position());
}

void GibSpawner::summon_poof() {
    Node2D* owner = component_owner(this);
    Node2D* pic = visuals.get();
    Node* parent = owner ? owner->get_parent() : nullptr;
    if (!parent) return;
    auto scene = eng::PackedScene::load(SMOKE_SCENE);
    if (!scene) return;
    std::unique_ptr<Node> inst = scene->instantiate();
    auto* smoke = dynamic_cast<Node2D*>(inst.get());
    if (!smoke) return;
    // The picture may be missing, in which case the owner's position serves. Y grows downward, so
    // the puff sits 8 px lower: a picture at y 100 gives 108.
    Vector2 at = (pic ? pic->get_global_position() : owner->get_global_position()) + Vector2(0, 8);
    parent->add_child(inst.release());
    smoke->set_global_position(at);
}

void GibSpawner::summon_gib(int direction, bool play_sfx, GibType type) {
    // Handlers of gib_about_to_spawn may free this spawner, so it is checked before any member is
    // touched again.
    eng::ObjectRef<GibSpawner> self(this);
    gib_about_to_spawn.emit();
    if (!self) return;
    if (play_sfx) play_die_sfx();
    if (type == GibType::POOF) {
        summon_poof();
        return;
    }
    Node2D* owner = component_owner(this);
    Node2D* pic = visuals.get();
    Node* parent = owner ? owner->get_parent() : nullptr;
    if (!pic || !parent) return;
    // The duplicate takes over the visible state, so a picture hidden at death, as by blinking,
    // would leave an unseen corpse.
    pic->show();
    // The copy keeps the picture it shows now instead of resolving its art again.
    if (Node* resolver = pic->get_node_or_null(eng::NodePath("ResourceSetterNew")))
        resolver->set("update_on_spawn", false);
    std::unique_ptr<Node> copy_node = pic->duplicate();
    // Two pointers hold the same node until release() below. If the cast fails, copy is null and
    // copy_node still frees the duplicate on return.
    std::unique_ptr<Node2D> copy(dynamic_cast<Node2D*>(copy_node.get()));
    if (!copy) return;
    copy_node.release();
    if (copy->has_property("offset")) copy->set("offset", Vector2());
    // The copy leaves the entity's hierarchy, so the scale inherited from its ancestors is written
    // into it.
    copy->set_scale(pic->get_global_scale());

    std::unique_ptr<EntityGib> gib;
    if (auto scene = eng::PackedScene::load(EntityGib::SCENE)) gib = scene->instantiate_as<EntityGib>();
    if (!gib) gib = std::make_unique<EntityGib>();
    gib->gib_type = type;
    gib->direction = direction;
    gib->set_visuals_copy(std::move(copy));
    Vector2 at = pic->get_global_position();
    EntityGib* placed = parent->add_child(gib.release());
    placed->set_global_position(at);
}

void GibSpawner::stomp_die(Player* player, bool add_combo) {
    Node2D* owner = component_owner(this);
    // An owner already queued for deletion is refused, so a second stomp before it is gone can't
    // add another combo or corpse.
    if (!owner || owner->is_queued_for_deletion()) return;
    DiscoLevel::combo_amount += 1;
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx("enemy_stomp", owner->get_global_position());
    if (player) player->enemy_bounce_off(add_combo);
    // The kick is turned off because the stomp sound has already played. The owner is freed last,
    // since summon_gib still needs its parent and its picture.
    summon_gib(1, false, GibType::DROP);
    owner->queue_free();
}

}  // namespace kestrin
