/*
 * Gives each ground enemy its own answer to stomps, hits and walls. Most leave the walking to a
 * BasicEnemyMovement child and steer it through can_move and its speeds, while Delvish moves its
 * own body. Handlers that change an enemy's state first test is_dying or a flag of their own,
 * since more than one contact can report the same hit. What an enemy leaves behind is added to a
 * parent node, so it outlives the enemy.
 */
#include "entities/ground_walkers.h"

#include <cmath>

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/core/scene_tree.h"
#include "engine/render/animation_player.h"
#include "entities/enemy_gib.h"
#include "level/disco_level.h"
#include "player/player.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;
using eng::NodePath;
using eng::Vector2;

ENG_REGISTER(Stumpel)
ENG_REGISTER(Hopgnat)
ENG_REGISTER(Skelkin)
ENG_REGISTER(Kablit)
ENG_REGISTER(Prickel)
ENG_REGISTER(Delvish)
ENG_REGISTER(Barrel)
ENG_REGISTER(Cactile)

namespace {
// Sets the horizontal scale instead of multiplying it, so calling this on every tick does not flip
// the sprite back and forth. A direction of 0 would squash the sprite to no width and is ignored.
void mirror(Node2D* visuals, int direction) {
    if (!visuals || direction == 0) return;
    Vector2 s = visuals->get_scale();
    s.x = direction;
    visuals->set_scale(s);
}

// Takes an area out of every contact for good, without freeing it inside its own signal.
void remove_area(eng::Area2D* area) {
    if (!area) return;
    area->set_monitoring(false);
    area->set_monitorable(false);
    area->queue_free();
}
}  // namespace

// --- Stumpel -----------------------------------------------------------------------------------

void Stumpel::bind(eng::ClassBuilder<Stumpel>& b) {
    b.property("angry", &Stumpel::angry);
    b.method("stomped_on", &Stumpel::stomped_on);
    b.method("damage", &Stumpel::damage);
}

// Hopgnat runs this too: its physics step does nothing while movement_ is empty.
void Stumpel::_ready() {
    sprite_ = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"));
    movement_ = get_node_as<BasicEnemyMovement>(NodePath("BasicEnemyMovement"));
    play_anim(sprite_.get(), "Walk");
}

// The flag is set before anything else, so another contact during the half second until
// remove_later frees the body brings no second bounce or combo.
void Stumpel::flatten(Player* player) {
    if (flattened_ || is_dying()) return;
    flattened_ = true;
    play_sfx_here("enemy_stomp");
    add_combo();
    if (BasicEnemyMovement* m = movement_.get()) m->can_move = false;
    if (player) player->enemy_bounce_off();
    play_anim(sprite_.get(), "Stomped");
    remove_area(get_node_as<eng::Area2D>(NodePath("Hitbox")));
    start(remove_later());
}

eng::Task Stumpel::remove_later() {
    co_await eng::wait(0.5);
    queue_free();
}

void Stumpel::stomped_on(Player* player) { flatten(player); }

// The first hit only makes it angry, and the next one kills it and pays points. One whose scene
// already sets angry therefore dies at the first hit.
void Stumpel::damage(Node2D* object) {
    if (flattened_ || is_dying()) return;
    if (angry) {
        die_from_object(object);
        if (Node* notes = score_note_adder.get()) notes->call("spawn_note", {SECOND_HIT_POINTS});
        return;
    }
    play_sfx_here("kick");
    velocity.y = -150.0;
    // Without an object to run from, it keeps its present direction.
    if (object) direction = direction_away_from(object);
    angry = true;
    play_anim(sprite_.get(), "Angry");
    // Doubles whatever the speed is at this moment; angry, set above, keeps a later hit from
    // doubling it again.
    if (BasicEnemyMovement* m = movement_.get()) m->move_speed *= 2;
}

// --- Hopgnat -----------------------------------------------------------------------------------

void Hopgnat::bind(eng::ClassBuilder<Hopgnat>& b) { b.property("jump_meter", &Hopgnat::jump_meter); }

void Hopgnat::_ready() {
    Stumpel::_ready();
    set_physics_process(true);
}

void Hopgnat::_physics_process(double delta) {
    // Without this return the flattened gnat would lose its "Stomped" animation to "Idle" or "Fly"
    // on the next tick.
    if (flattened_) return;
    BasicEnemyMovement* m = movement_.get();
    if (!m) return;
    jump_meter += delta;
    // The count restarts at every mark: on the floor the mark starts a hop, in the air it
    // only restarts the count; after landing the gnat stands until the next mark.
    if (jump_meter >= HOP_EVERY - 1e-9) {
        m->bounce_on_land = true;
        m->move_speed = 30;
        jump_meter = 0.0;
    } else if (is_on_floor()) {
        m->bounce_on_land = false;
        m->move_speed = 0;
    }
    play_anim(sprite_.get(), is_on_floor() ? "Idle" : "Fly");
}

// --- Skelkin -----------------------------------------------------------------------------------

void Skelkin::bind(eng::ClassBuilder<Skelkin>& b) {
    b.property("break_particle_scene", &Skelkin::break_particle_scene);
    b.method("stomped_on", &Skelkin::stomped_on);
    b.method("summon_particle", &Skelkin::summon_particle);
}

void Skelkin::_ready() {
    play_anim(get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite")), "Walk");
    set_physics_process(true);
}

void Skelkin::_physics_process(double) { mirror(get_node_as<Node2D>(NodePath("Sprite")), direction); }

// Switches layers, hitbox and walking together, so that stomped_on and get_up cannot leave it half
// solid. It has to be called with true again after each call with false, or the Skelkin stays
// passable and still.
void Skelkin::set_solid(bool on) {
    set_collision_layer_value(5, on);
    set_collision_mask_value(5, on);
    set_collision_mask_value(6, on);
    if (auto* shape = get_node_as<eng::CollisionShapeNode2D>(NodePath("Hitbox/Shape"))) shape->set_disabled(!on);
    if (auto* m = get_node_as<BasicEnemyMovement>(NodePath("BasicEnemyMovement"))) m->can_move = on;
}

// crumbled_ stays set until get_up has finished, so the heap cannot be stomped again while it
// lies, shakes or rises.
void Skelkin::stomped_on(Player* player) {
    if (crumbled_ || is_dying()) return;
    crumbled_ = true;
    // The bones pay nothing and leave the player's stomp chain as it was.
    if (player) player->enemy_bounce_off(false);
    play_anim(get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite")), "Crumble");
    play_sfx_here("skelkin_crumble");
    set_solid(false);
    start(get_up());
}

// Lies, shakes, then rises. The child nodes are looked up after the waits instead of being held
// across them.
eng::Task Skelkin::get_up() {
    co_await eng::wait(LIE_TIME);
    auto* shake = get_node_as<eng::AnimationPlayer>(NodePath("ShakeAnimation"));
    if (shake && shake->has_animation("Shake")) shake->play("Shake");
    co_await eng::wait(SHAKE_TIME);
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"));
    // Ends the shake and puts back what it moved before the rising animation starts.
    if (shake && shake->has_animation("RESET")) shake->play("RESET");
    if (sprite && sprite->get_sprite_frames() && sprite->get_sprite_frames()->has_animation("GetUp")) {
        sprite->play("GetUp");
        co_await eng::signal_of(sprite->animation_finished);
    }
    // Comes after the wait for "GetUp", so it can be stomped, and touched again, only once it
    // stands. Without that animation this happens as soon as the shake is over.
    crumbled_ = false;
    set_solid(true);
    play_anim(get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite")), "Walk");
}

void Skelkin::summon_particle() {
    play_sfx_here("skelkin_crumble");
    Node* parent = get_parent();
    if (!break_particle_scene || !parent) return;
    std::unique_ptr<Node> inst = break_particle_scene->instantiate();
    auto* bits = dynamic_cast<Node2D*>(inst.get());
    // If the root is not a Node2D, inst still owns it and frees it on this return. Otherwise bits
    // stays usable after release, because the parent then owns the node.
    if (!bits) return;
    Vector2 at = get_global_position() + Vector2(0, -10);
    parent->add_child(inst.release());
    bits->set_global_position(at);
}

// --- Kablit ------------------------------------------------------------------------------------

void Kablit::bind(eng::ClassBuilder<Kablit>& b) {
    b.property("held_scene", &Kablit::held_scene);
    b.method("stomped_on", &Kablit::stomped_on);
    b.method("summon_held", &Kablit::summon_held);
    b.method("fireball_hit", &Kablit::fireball_hit);
}

void Kablit::_ready() { play_anim(get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite")), "Walk"); }

// The bounce and the sound come before the change, so the player gets them even if no bomb can be
// made.
void Kablit::stomped_on(Player* player) {
    if (is_dying()) return;
    if (player) player->enemy_bounce_off();
    play_sfx_here("enemy_stomp");
    summon_held();
}

// The test for a queued deletion makes one Kablit turn into one bomb even when a stomp and a
// fireball arrive in the same frame.
Node2D* Kablit::summon_held() {
    if (is_dying() || is_queued_for_deletion()) return nullptr;
    Node* parent = spawn_parent();
    if (!held_scene || !parent) {
        eng::push_error("Kablit \"" + get_name() + "\" has no lit bomb to become (held_scene)");
        return nullptr;
    }
    std::unique_ptr<Node> inst = held_scene->instantiate();
    auto* bomb = dynamic_cast<Node2D*>(inst.get());
    if (!bomb) return nullptr;
    // Set before add_child so that the bomb already knows its direction when its _ready runs.
    if (bomb->has_property("direction")) bomb->set("direction", direction);
    Vector2 at = get_global_position();
    parent->add_child(inst.release());
    bomb->set_global_position(at);
    // Reached only once the bomb is in the level; every failure above leaves the Kablit walking.
    queue_free();
    return bomb;
}

// Passes the fireball as the kicker, so the new bomb flies away from it. The method is looked up
// by name because held_scene can be any 2D scene, and a null bomb is skipped.
void Kablit::fireball_hit(Node2D* fireball) {
    if (Node2D* bomb = summon_held(); bomb && bomb->has_method("kick")) bomb->call("kick", {fireball});
}

// --- Prickel -----------------------------------------------------------------------------------

void Prickel::bind(eng::ClassBuilder<Prickel>& b) { b.property("in_egg", &Prickel::in_egg); }

void Prickel::_ready() { set_physics_process(true); }

void Prickel::_physics_process(double) {
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"));
    auto* m = get_node_as<BasicEnemyMovement>(NodePath("BasicEnemyMovement"));
    if (in_egg) {
        // Both speeds are held at zero while it falls, so the movement part cannot walk the egg
        // sideways in either quest.
        if (m) m->move_speed = m->second_quest_speed = 0;
        play_anim(sprite, "Egg");
        if (is_on_floor()) {
            // The player's side is taken once, at landing; after that this step no longer turns it
            // towards the player.
            face_player(this);
            if (m) {
                m->move_speed = WALK_SPEED;
                m->second_quest_speed = SECOND_QUEST_WALK_SPEED;
            }
            in_egg = false;
        }
        return;
    }
    play_anim(sprite, "Walk");
    mirror(sprite, direction);
}

// --- Delvish -----------------------------------------------------------------------------------

void Delvish::bind(eng::ClassBuilder<Delvish>&) {}

void Delvish::_ready() {
    play_anim(get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite")), "Walk");
    set_physics_process(true);
}

void Delvish::_physics_process(double delta) {
    face_player(this);
    mirror(get_node_as<Node2D>(NodePath("Sprite")), direction);
    apply_enemy_gravity(delta);
    // Reports the contact from the last move_and_slide. A wall on the right has a normal of -1, so
    // the hop starts at -50 px/s, away from it.
    if (is_on_wall()) {
        // A hop over the wall, pushed back from it.
        velocity.x = 50.0 * get_wall_normal().x;
        velocity.y = -100.0;
    }
    // Closes the fraction delta * ACCEL of the gap to the wanted speed, so it slows and turns
    // gradually when the player changes sides, and the push from a wall fades over several ticks.
    velocity.x += (MOVE_SPEED * direction - velocity.x) * delta * ACCEL;
    move_and_slide();
}

// --- Barrel ------------------------------------------------------------------------------------

void Barrel::bind(eng::ClassBuilder<Barrel>& b) {
    b.method("bounce_up", &Barrel::bounce_up);
    b.method("summon_particle", &Barrel::summon_particle);
}

void Barrel::_ready() {
    play_anim(get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite")), "Roll");
    set_physics_process(true);
}

// A wall ahead has a normal opposite to the direction: rolling right (1), it must be exactly -1. A
// slanted surface therefore does not break the barrel, nor does a wall behind it.
void Barrel::_physics_process(double) {
    // Rolling into a wall ahead breaks it; falling against one does not.
    if (is_on_floor() && is_on_wall() && get_wall_normal().x == -double(direction)) die();
}

// Replaces the vertical speed instead of adding to it, so a falling barrel bounces as high as a
// resting one.
void Barrel::bounce_up() { velocity.y = -200.0; }

void Barrel::summon_particle() {
    Node* parent = get_parent();
    if (!parent) return;
    auto scene = eng::PackedScene::load(BREAK_PARTICLE);
    if (!scene) return;
    std::unique_ptr<Node> inst = scene->instantiate();
    auto* bits = dynamic_cast<Node2D*>(inst.get());
    if (!bits) return;
    Vector2 at = get_global_position() - Vector2(0, 8);
    parent->add_child(inst.release());
    bits->set_global_position(at);
}

// The common end of all three kinds of death below. The guard lets the pieces and the sound come
// once even if several hits arrive together.
void Barrel::break_apart() {
    if (is_dying() || is_queued_for_deletion()) return;
    summon_particle();
    play_sfx_here("block_break");
    take();
}

void Barrel::die() { break_apart(); }
void Barrel::die_from_object(Node2D*) { break_apart(); }
void Barrel::die_from_hammer(Node2D*) {
    // Repeats the test in break_apart because the hammer sound plays before that call and would
    // otherwise be heard for a barrel already gone.
    if (is_dying() || is_queued_for_deletion()) return;
    play_sfx_here("hammer_hit");
    break_apart();
}

// --- Cactile -----------------------------------------------------------------------------------

void Cactile::bind(eng::ClassBuilder<Cactile>& b) {
    b.property("length", &Cactile::get_length, &Cactile::set_length, eng::PropertyHint::RANGE, "1,10");
    b.property("wave", &Cactile::wave).storage = false;
    b.method("summon_part_gibs", &Cactile::summon_part_gibs);
}

// Before the node is ready only the number is kept, and _ready shows the segments. The boxes are
// not touched here: the next physics tick sees that the length differs from shaped_length_ and
// resizes them.
void Cactile::set_length(int n) {
    length_ = std::clamp(n, 1, MAX_LENGTH);
    if (is_node_ready()) show_segments();
}

void Cactile::show_segments() {
    Node* parts = get_node_or_null(NodePath("Parts"));
    if (!parts || parts->get_child_count() == 0) return;
    auto head = std::dynamic_pointer_cast<eng::SpriteFrames>(get_meta("head_frames").as_resource());
    auto* body_frames = dynamic_cast<eng::AnimatedSprite2D*>(parts->get_child(0));
    // Index of the highest shown segment: length 3 with five parts gives 2. A length beyond the
    // parts present stops at the last one.
    int top = std::min(length_, parts->get_child_count()) - 1;
    // Walks the hidden segments too, so that after a change of length the surplus ones disappear
    // and a former head above the bottom gets its body frames back.
    for (int i = 0; i < parts->get_child_count(); ++i) {
        auto* seg = dynamic_cast<eng::AnimatedSprite2D*>(parts->get_child(i));
        if (!seg) continue;
        seg->set_visible(i <= top);
        // The top segment of the shown stack wears the head.
        if (i == top && head)
            seg->set_sprite_frames(head);
        else if (i != 0 && body_frames && seg->get_sprite_frames() == head)
            seg->set_sprite_frames(body_frames->get_sprite_frames());
    }
}

void Cactile::_ready() {
    // Each stack sizes its own box: the scene's shape resources are shared by every instance.
    for (const char* path : {"Collision", "BodyHitbox/Shape"}) {
        auto* cs = get_node_as<eng::CollisionShape2D>(NodePath(path));
        if (cs && cs->get_shape()) cs->set_shape(std::static_pointer_cast<eng::Shape2D>(cs->get_shape()->duplicate()));
    }
    show_segments();
    fit_shapes();
    set_physics_process(true);
}

// The stack stands on its origin and grows upwards. For length 3 the box is 46 px high with its
// centre at y -23, and the head's hitbox sits at -40.
void Cactile::fit_shapes() {
    double height = 16.0 * length_ - 2.0;
    if (auto* head = get_node_as<Node2D>(NodePath("HeadHitbox"))) head->set_position({0, -16.0 * length_ + 8.0});
    // The sizes are written only when the length has changed; the positions are set on every call.
    if (shaped_length_ != length_) {
        for (const char* path : {"Collision", "BodyHitbox/Shape"}) {
            auto* cs = get_node_as<eng::CollisionShape2D>(NodePath(path));
            auto rect = cs ? std::dynamic_pointer_cast<eng::RectangleShape2D>(cs->get_shape()) : nullptr;
            if (rect) rect->set_size({rect->get_size().x, height});
        }
        shaped_length_ = length_;
    }
    if (auto* box = get_node_as<Node2D>(NodePath("Collision"))) {
        box->set_position({0, -height / 2.0});
        if (auto* body = get_node_as<Node2D>(NodePath("BodyHitbox"))) body->set_position({0, box->get_position().y});
    }
}

void Cactile::_physics_process(double delta) {
    fit_shapes();
    wave += delta;
    Node* parts = get_node_or_null(NodePath("Parts"));
    if (!parts) return;
    // The bottom segment stands; the others sway, neighbours opposite ways.
    for (int i = 1; i < parts->get_child_count(); ++i) {
        auto* seg = dynamic_cast<Node2D*>(parts->get_child(i));
        if (!seg) continue;
        Vector2 p = seg->get_position();
        // Sways by at most 1 px either way, with a full swing about every 0.79 s. Odd segments
        // take the sine as it is and even ones its negative.
        p.x = std::sin(8.0 * wave) * (i % 2 == 0 ? -1.0 : 1.0);
        seg->set_position(p);
    }
}

void Cactile::summon_part_gibs() {
    Node* parts = get_node_or_null(NodePath("Parts"));
    if (!parts) return;
    for (int i = 0; i < parts->get_child_count(); ++i) {
        auto* seg = dynamic_cast<eng::CanvasItem*>(parts->get_child(i));
        // Segments hidden by show_segments throw no pieces, so a short stack does not burst like a
        // full one.
        if (!seg || !seg->is_visible()) continue;
        // The sides alternate up the stack: three segments throw to -1, 1 and -1.
        if (auto* gibs = seg->get_node_as<GibSpawner>(NodePath("GibSpawner"))) gibs->summon_gib_default(i % 2 == 0 ? -1 : 1);
    }
}

}  // namespace kestrin
