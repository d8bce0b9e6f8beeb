/*
 * Drives the castle boss from two sides: a physics tick that aims, falls and moves it, and timed
 * actions that the scene triggers. Flames and volleys run as coroutines, each restarting its own
 * timer near its end, which is what keeps the fight going. Since the bridge can seize the boss
 * while a coroutine waits, they test is_falling() again after waiting. The bridge works in two
 * calls, first hanging the boss and stripping its timers, then dropping it without collision and
 * removing it by the clock. The flame is a separate body that gets its heading and height once, at
 * launch.
 */
#include "entities/drakmor.h"

#include <algorithm>
#include <cmath>

#include "assets/json_document.h"
#include "assets/resource_setter_new.h"
#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/input/input.h"
#include "engine/physics/area_2d.h"
#include "engine/platform/random.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/animation_player.h"
#include "engine/scene/packed_scene.h"
#include "entities/enemy_detection.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;
using eng::NodePath;
using eng::ObjectRef;
using eng::Task;
using eng::Vector2;

ENG_REGISTER(Drakmor)
ENG_REGISTER(DrakmorFlame)

namespace {

// A packaged scene path without the file's extension, the way levels and scenes name them.
std::string scene_name(std::string path) {
    static const std::string ext = ".scene.json";
    // The strict comparison leaves a path that is nothing but the extension as it is.
    if (path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0)
        path.resize(path.size() - ext.size());
    return path;
}

// Whether a generator's `entity_scene` (a loaded scene or its path) is the boss's flame.
bool is_flame_scene(const eng::Variant& v) {
    // A value that yields neither a string nor a resource leaves the path empty and is no flame.
    // The extension is cut first, so "DrakmorFlame" and "DrakmorFlame.scene.json" under the same
    // folder both match.
    std::string path;
    if (v.is(eng::VariantType::STRING))
        path = v.as_string();
    else if (auto res = v.as_resource())
        path = res->get_path();
    return !path.empty() && scene_name(path) == Drakmor::FLAME_SCENE;
}

// A node queued for deletion can still be found by name until it is really freed, so it is treated
// as gone already.
bool present(const Node* n) { return n && !n->is_queued_for_deletion(); }

}  // namespace

// --- Drakmor ------------------------------------------------------------------------------------

void Drakmor::bind(eng::ClassBuilder<Drakmor>& b) {
    b.property("can_hammer", &Drakmor::can_hammer);
    b.property("can_fire", &Drakmor::can_fire);
    b.property("is_real", &Drakmor::is_real);
    b.property("music_enabled", &Drakmor::music_enabled);
    b.property("can_fall", &Drakmor::can_fall).storage = false;
    b.property("health", &Drakmor::health).storage = false;
    // Bound through its setter, because a write has to move the boss and not just store a number.
    b.property("pace_offset", &Drakmor::get_pace_offset, &Drakmor::set_pace_offset).storage = false;
    b.method("jump", &Drakmor::jump);
    b.method("breathe_fire", &Drakmor::breathe_fire);
    b.method("throw_hammers", &Drakmor::throw_hammers);
    b.method("fireball_hit", &Drakmor::fireball_hit);
    b.method("play_music", &Drakmor::play_music);
    b.method("show_smoke", &Drakmor::show_smoke);
    b.method("on_gib_about_to_spawn", &Drakmor::on_gib_about_to_spawn);
    // The default makes a call without an argument the drop, not the hang.
    b.method("bridge_fall", &Drakmor::bridge_fall, {false});
    b.method("get_target_y", &Drakmor::get_target_y);
}

void Drakmor::_ready() {
    for (const char* name : {"JumpTimer", "HammerTime", "FlameTimer"})
        if (eng::Timer* t = live_timer(name)) t->start();
    play_sprite("Idle");
    show_hand_hammer(false);
    set_physics_process(true);
}

eng::Timer* Drakmor::live_timer(const char* name) const {
    auto* t = get_node_as<eng::Timer>(NodePath(name));
    return present(t) ? t : nullptr;
}

void Drakmor::play_sprite(const std::string& anim) {
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("SpriteScaleJoint/Sprite"));
    if (sprite && sprite->get_sprite_frames() && sprite->get_sprite_frames()->has_animation(anim)) sprite->play(anim);
}

void Drakmor::show_hand_hammer(bool on) {
    if (auto* hammer = get_node_as<Node2D>(NodePath("Hammer"))) hammer->set_visible(on);
}

// Only the change since the last write is applied: from 10 to 25 with the boss at x 200 gives 215,
// so movement from elsewhere is kept. NaN or infinity is refused because later writes add to the
// position and could never bring it back.
void Drakmor::set_pace_offset(double x) {
    if (!std::isfinite(x)) return;
    Vector2 p = get_position();
    p.x += x - pace_offset_;
    pace_offset_ = x;
    set_position(p);
}

void Drakmor::_physics_process(double delta) {
    eng::SceneTree* tree = get_tree();
    target_player = tree ? dynamic_cast<Node2D*>(tree->get_first_node_in_group("Players")) : nullptr;
    // Once the bridge has it, it keeps facing right whatever is under it.
    if (is_on_floor() && !hanging_) {
        // Exactly level with the player keeps the old heading.
        if (Node2D* p = target_player.get()) {
            // Reached only on the floor, so the boss does not turn in the middle of a hop.
            double dx = p->get_global_position().x - get_global_position().x;
            if (dx != 0.0) direction = dx > 0 ? 1 : -1;
        }
        // Pacing writes the position through pace_offset, so no horizontal speed is needed on the
        // ground.
        velocity.x = 0.0;
    }
    if (auto* joint = get_node_as<Node2D>(NodePath("SpriteScaleJoint"))) {
        Vector2 s = joint->get_scale();
        s.x = direction;
        joint->set_scale(s);
    }
    // While the boss hangs, can_fall is off and the vertical speed zeroed by bridge_fall stays
    // zero, so this tick does not pull it down.
    if (can_fall) apply_enemy_gravity(delta);
    move_and_slide();
    Global* g = Global::get();
    if (g && g->debug_mode && eng::Input::get().is_action_just_pressed("editor_move_player")) die();
}

// The pull is per tick and ignores delta. A hop starting at -100 loses 2.5 each tick and so
// reaches its top after 40 ticks. The cap limits downward speed only.
void Drakmor::apply_enemy_gravity(double) {
    Global* g = Global::get();
    double cap = g ? double(g->entity_max_fall_speed) : 280.0;
    velocity.y = std::min(velocity.y + GRAVITY, cap);
}

void Drakmor::jump() {
    if (is_on_floor()) velocity.y = HOP_SPEED;
    // Restarted even when the boss was in the air and did not hop; otherwise one badly timed
    // timeout would end the hopping.
    if (eng::Timer* t = live_timer("JumpTimer")) t->start(eng::rng::randf_range(1.0, 2.5));
}

double Drakmor::get_target_y(Node2D* player) const {
    if (!player) return get_global_position().y;
    double py = player->get_global_position().y;
    // Y grows downward. With the boss at 200, a player at 150 is high above (166 < 200) and gives
    // 118, while a player at 190 gives 182. Without a player the flame levels out at the boss's
    // own height.
    return py + 16.0 < get_global_position().y ? py - 32.0 : py - 8.0;
}

// --- Flames

void Drakmor::breathe_fire() {
    // A refusal does not restart FlameTimer, so the flames stay off until something calls this
    // again.
    if (!can_fire || is_dying()) return;
    start(flame_sequence());
}

Task Drakmor::flame_sequence() {
    play_sprite("FireCharge");
    co_await eng::wait(FLAME_CHARGE);
    // A charge caught by the bridge's fall is swallowed.
    if (is_falling() || is_dying()) co_return;
    Node* parent = spawn_parent();
    auto scene = eng::PackedScene::load(FLAME_SCENE);
    if (parent && scene) {
        if (auto flame = scene->instantiate_as<DrakmorFlame>()) {
            // Everything is read after the charge: the flame takes the heading the boss has now
            // and the player's height at this moment, and does not follow the player later.
            flame->mode = DrakmorFlame::Mode::AIMED;
            flame->direction = direction;
            flame->target_y = int(std::lround(get_target_y(target_player.get())));
            // The mouth mirrors with the heading: a boss at (300, 200) facing left breathes from
            // (282, 180).
            Vector2 at = get_global_position() + Vector2(FLAME_MOUTH_X * direction, FLAME_MOUTH_Y);
            // release() hands the flame to the parent, and placed is only a borrowed pointer. The
            // global position is set after adding, when the parent's transform counts.
            DrakmorFlame* placed = parent->add_child(flame.release());
            placed->set_global_position(at);
        }
    }
    play_sprite("FireBreathe");
    // Restarted even if no flame could be made. The shortest pause, 1.5 s, is longer than
    // FLAME_SHOW, so "Idle" returns before the next charge begins.
    if (eng::Timer* t = live_timer("FlameTimer")) t->start(eng::rng::randf_range(1.5, 4.5));
    co_await eng::wait(FLAME_SHOW);
    play_sprite("Idle");
}

// --- Hammers

void Drakmor::throw_hammers() {
    if (!can_hammer || is_dying()) return;
    start(hammer_sequence());
}

Task Drakmor::hammer_sequence() {
    show_hand_hammer(true);
    co_await eng::wait(HAMMER_LIFT);
    // The hammer's scene is looked up once per volley; without one the volley only mimes.
    auto scene = eng::PackedScene::load(hammer_scene_path);
    // Both ends count, so a volley has 3 to 6 throws. Each takes two steps of 0.1 s after the 0.5
    // s lift, about 1.1 to 1.7 s in all.
    int count = int(eng::rng::randi_range(3, 6));
    for (int i = 0; i < count; ++i) {
        show_hand_hammer(true);
        if (is_falling()) {
            show_hand_hammer(false);
            co_return;
        }
        co_await eng::wait(HAMMER_STEP);
        // Tested on both sides of the step, since the drop can come during either wait of the
        // loop. The hand hammer is hidden before leaving, or it would stay visible during the
        // fall.
        if (is_falling()) {
            show_hand_hammer(false);
            co_return;
        }
        auto* hand = get_node_as<Node2D>(NodePath("Hammer"));
        // The throw starts where the hand hammer is, or at the boss itself if the scene has none.
        spawn_beside(scene, hand ? hand->get_global_position() : get_global_position(), direction);
        play_sprite("Idle");
        show_hand_hammer(false);
        co_await eng::wait(HAMMER_STEP);
    }
    // Started only after the last throw, so the timer does not begin a second volley over this
    // one.
    if (eng::Timer* t = live_timer("HammerTime")) t->start();
}

// --- Hits and death

void Drakmor::fireball_hit() {
    // With 5 health the fifth hit kills; that hit plays "bump" but neither the hurt animation nor
    // "kick".
    if (is_dying() || health <= 0) return;
    health -= 1;
    play_sfx_here("bump");
    if (health <= 0) {
        die();
        return;
    }
    if (auto* hurt = get_node_as<eng::AnimationPlayer>(NodePath("HurtAnimation")); hurt && hurt->has_animation("Hurt")) {
        // Stopped first so that a hit during the animation plays it from the start.
        hurt->stop();
        hurt->play("Hurt");
    }
    play_sfx_here("kick");
}

void Drakmor::play_music() {
    eng::SceneTree* tree = get_tree();
    if (!tree) return;
    // The level's flame generators stop for the fight, whatever the music does.
    for (Node* gen : tree->get_nodes_in_group("EntityGenerators"))
        if (gen->has_property("entity_scene") && is_flame_scene(gen->get("entity_scene"))) gen->queue_free();
    if (music_started_ || !music_enabled) return;
    if (Settings::get_int("audio", "extra_bgm", 1) == 0) return;
    Global* g = Global::get();
    if (g && g->level_editor.is_valid()) return;
    AudioManager* audio = AudioManager::get();
    if (!audio) return;
    // Set only once every refusal is passed, so a call that was turned away can be followed by one
    // that succeeds.
    music_started_ = true;
    audio->set_music_override(AudioManager::DRAKMOR, MUSIC_PRIORITY, false);
}

void Drakmor::show_smoke() {
    if (is_real) return;
    Node* parent = get_parent();
    auto scene = eng::PackedScene::load(SMOKE_SCENE);
    if (!parent || !scene) return;
    auto inst = scene->instantiate();
    // inst keeps ownership until release(), so an instance that is not a 2D node is freed on the
    // early return.
    auto* smoke = dynamic_cast<Node2D*>(inst.get());
    if (!smoke) return;
    Vector2 at = get_global_position();
    smoke->set_scale(smoke->get_scale() * 2.0);
    // Added beside the boss, not under it, so the smoke survives the boss's removal.
    parent->add_child(inst.release());
    smoke->set_global_position(at);
    play_sfx_here("magic");
}

void Drakmor::on_gib_about_to_spawn() {
    if (is_real) {
        auto* sfx = get_node_as<eng::AudioStreamPlayer>(NodePath("FallSFX"));
        Node* parent = get_parent();
        if (!sfx || !parent) return;
        // The cry outlives the boss: it moves up beside it and goes when it has finished.
        sfx->reparent(parent, false);
        // The handler holds a checked reference, because the sound may be freed with the level
        // before it finishes.
        ObjectRef<Node> ref(sfx);
        sfx->finished.connect(sfx, [ref] {
            if (ref.is_valid()) ref->queue_free();
        });
        sfx->play();
        return;
    }
    Global* g = Global::get();
    if (!g || (g->current_game_mode != Global::CUSTOM_LEVEL && g->current_game_mode != Global::LEVEL_EDITOR)) return;
    // A custom level cannot tell what the disguise hid: it is a Stumpel underneath.
    auto* setter = get_node_as<ResourceSetterNew>(NodePath("DeathSprite/ResourceSetterNew"));
    auto* corpse = get_node_as<eng::AnimatedSprite2D>(NodePath("DeathSprite"));
    if (!setter || !corpse) return;
    auto doc = JsonDocument::at(FAKE_CORPSE);
    // The resource goes in before the frames are read, so the animation names below belong to the
    // new corpse.
    setter->set_resource_json(doc);
    if (auto frames = corpse->get_sprite_frames()) {
        std::vector<std::string> names = frames->get_animation_names();
        if (!names.empty()) corpse->play(frames->has_animation("Walk") ? "Walk" : names.front());
    }
    corpse->offset = {0.0, -8.0};
}

// --- The bridge

void Drakmor::bridge_fall(bool start_fall) {
    if (is_dying()) return;
    if (start_fall) {
        // It hangs in the air on its own while the bridge breaks under the paused tree.
        if (auto* enabler = get_node_as<OnScreenEnabler>(NodePath("OnScreenEnabler"))) enabler->enabled = false;
        // Keeps the physics tick running while the tree is paused.
        set_process_mode(eng::ProcessMode::ALWAYS);
        hanging_ = true;
        direction = 1;
        if (auto* joint = get_node_as<Node2D>(NodePath("SpriteScaleJoint"))) joint->set_scale({1.0, joint->get_scale().y});
        play_sprite("Fall");
        // With the timers gone live_timer returns null, so a sequence still running cannot start
        // another round. Without MoveAnimation nothing paces the hanging boss.
        for (const char* name : {"JumpTimer", "HammerTime", "FlameTimer", "MoveAnimation"})
            if (Node* n = get_node_or_null(NodePath(name))) n->queue_free();
        can_fall = false;
        velocity.y = 0.0;
        return;
    }
    if (auto* sfx = get_node_as<eng::AudioStreamPlayer>(NodePath("FallSFX"))) sfx->play();
    // Does two jobs: flag_die passes the boss over, and is_falling() reads this same flag to stop
    // flames and volleys.
    ignore_flag_die = true;
    can_fall = true;
    // The shape goes only when the deletion is carried out, while the cleared layer and mask below
    // do not wait for it.
    if (Node* c = get_node_or_null(NodePath("Collision"))) c->queue_free();
    // Nothing stops it any more, and nothing is hit by it.
    set_collision_layer(0);
    set_collision_mask(0);
    for (Node* c : get_children())
        if (auto* area = dynamic_cast<eng::Area2D*>(c)) {
            area->set_monitoring(false);
            area->set_monitorable(false);
        }
    start(remove_after_fall());
}

// Frees the boss directly instead of through die(), so there is no killed signal and no combo.
Task Drakmor::remove_after_fall() {
    co_await eng::wait_real(FALL_TIME);
    queue_free();
}

// --- DrakmorFlame -------------------------------------------------------------------------------

void DrakmorFlame::bind(eng::ClassBuilder<DrakmorFlame>& b) {
    b.property("mode", &DrakmorFlame::mode, eng::PropertyHint::ENUM, "Straight,Aimed");
    b.property("target_y", &DrakmorFlame::target_y);
    b.method("play_sfx", &DrakmorFlame::play_sfx);
}

void DrakmorFlame::_ready() { set_physics_process(true); }

void DrakmorFlame::play_sfx() { play_sfx_here("drakmor_flame"); }

void DrakmorFlame::_physics_process(double delta) {
    // Flames pass through everything: they move, they never slide.
    Vector2 p = get_global_position();
    if (mode == Mode::AIMED) {
        double step = AIM_SPEED * delta;
        // The clamp prevents overshoot: at 60 ticks a second a step is about 0.83, so a flame 0.5
        // away moves exactly 0.5 and then stays level.
        p.y += std::clamp(double(target_y) - p.y, -step, step);
    }
    p.x += SPEED * direction * delta;
    set_global_position(p);
    // The sign is the reverse of the boss's joint: the unmirrored picture is the one that flies
    // left.
    if (auto* sprite = get_node_as<Node2D>(NodePath("Sprite"))) sprite->set_scale({-double(direction), sprite->get_scale().y});
}

}  // namespace kestrin
