/*
 * Passes one on/off flip around by group call: a struck switch block, or a timed block whose count
 * runs out, calls on_switch_hit on the WispelBlocks group, and each listener here inverts its own
 * active flag. Senders leave active alone until the broadcast comes back to them as listeners.
 * Static members tie blocks of one type together: has_hit gives the switch blocks a common rest,
 * while main_block and can_tick coordinate the timed blocks' countdown.
 */
#include "entities/switches_on_off.h"

#include <algorithm>
#include <cmath>

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/cpu_particles2d.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(WispelOnOffSwitch)
ENG_REGISTER(WispelOnOffBlock)
ENG_REGISTER(TimedWispelBlock)
ENG_REGISTER(AnimationPauser)
ENG_REGISTER(OnOffFanRed)

namespace {

AnimatedSprite2D* sprite_of(Node* self) { return self->get_node_as<AnimatedSprite2D>(NodePath("Sprite")); }

void play_sprite(Node* self, const std::string& name) {
    if (auto* s = sprite_of(self)) {
        auto frames = s->get_sprite_frames();
        if (frames && frames->has_animation(name)) s->play(name);
    }
}

void play_global(const std::string& name) {
    if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx(name);
}

}  // namespace

void send_on_off_broadcast(SceneTree* tree) {
    if (tree) tree->call_group("WispelBlocks", "on_switch_hit");
}

// ---------------------------------------------------------------------------------------------
// Switch block

void WispelOnOffSwitch::bind(ClassBuilder<WispelOnOffSwitch>& b) {
    b.property("active", &WispelOnOffSwitch::active);
    b.method("on_block_hit", &WispelOnOffSwitch::on_block_hit);
    // The broadcast looks the handler up by this bound name, so it must match the string in
    // send_on_off_broadcast.
    b.method("on_switch_hit", &WispelOnOffSwitch::on_switch_hit);
    b.method("on_wispel_hit", &WispelOnOffSwitch::on_wispel_hit);
}

void WispelOnOffSwitch::_ready() {
    Block::_ready();
    can_hit = true;
    has_hit = false;
    play_sprite(this, active ? "On" : "Off");
}

void WispelOnOffSwitch::_exit_tree() {
    // A block freed during its rest must not leave every other switch block deaf.
    if (!can_hit) has_hit = false;
    Block::_exit_tree();
}

void WispelOnOffSwitch::on_block_hit() {
    // can_hit is this block's own rest, has_hit the one shared by the switch blocks. Both are set
    // before the broadcast goes out, so a hit arriving while it runs is dropped too.
    if (!can_hit || has_hit) return;
    has_hit = true;
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx("switch", get_global_position());
    can_hit = false;
    send_on_off_broadcast(get_tree());
    start(cooldown());
}

Task WispelOnOffSwitch::cooldown() {
    co_await wait(HIT_COOLDOWN);
    can_hit = true;
    has_hit = false;
}

void WispelOnOffSwitch::on_switch_hit() {
    active = !active;
    play_sprite(this, active ? "On" : "Off");
}

void WispelOnOffSwitch::on_wispel_hit() {
    // This path neither reads nor sets can_hit and has_hit, so the rest after a block hit does not
    // hold it back.
    if (active) return;
    play_global("switch");
    send_on_off_broadcast(get_tree());
}

// ---------------------------------------------------------------------------------------------
// Solid block

void WispelOnOffBlock::bind(ClassBuilder<WispelOnOffBlock>& b) {
    b.property("active", &WispelOnOffBlock::active);
    b.property("hurtbox", &WispelOnOffBlock::hurtbox);
    b.property("player_in_area", &WispelOnOffBlock::player_in_area).storage = false;
    b.property("player_stuck", &WispelOnOffBlock::player_stuck).storage = false;
    b.method("on_switch_hit", &WispelOnOffBlock::on_switch_hit);
    b.method("on_player_entered", &WispelOnOffBlock::on_player_entered);
    b.method("on_player_exited", &WispelOnOffBlock::on_player_exited);
    b.method("damage_player", &WispelOnOffBlock::damage_player);
    b.method("update", &WispelOnOffBlock::update);
}

void WispelOnOffBlock::_ready() {
    StaticBody2D::_ready();
    update();
}

void WispelOnOffBlock::update() {
    play_sprite(this, active ? "On" : "Off");
    if (auto* c = get_node_as<CollisionShapeNode2D>(NodePath("Collision"))) c->set_deferred("disabled", !active);
    if (CollisionShapeNode2D* h = hurtbox.get()) h->set_deferred("disabled", !active);
}

void WispelOnOffBlock::on_switch_hit() {
    player_stuck = false;
    active = !active;
    // With the player inside, only the flag flips and the shapes stay as they were. Starting from
    // off, one broadcast makes active true and on_player_exited then turns the block solid; a
    // second one before the exit brings active back to false, which the shapes still match, so the
    // exit has nothing to apply.
    if (player_in_area) {
        player_stuck = true;
        return;
    }
    update();
}

void WispelOnOffBlock::on_player_entered() { player_in_area = true; }

void WispelOnOffBlock::on_player_exited() {
    player_in_area = false;
    if (player_stuck && active) {
        player_stuck = false;
        update();
    }
}

void WispelOnOffBlock::damage_player(Object* player) {
    if (auto* p = dynamic_cast<Player*>(player)) p->damage();
}

// ---------------------------------------------------------------------------------------------
// Timed block

void TimedWispelBlock::bind(ClassBuilder<TimedWispelBlock>& b) {
    b.property("time", &TimedWispelBlock::time, PropertyHint::RANGE, "0,3");
    b.property("active", &TimedWispelBlock::active);
    b.method("on_timeout", &TimedWispelBlock::on_timeout);
    b.method("block_hit", &TimedWispelBlock::block_hit);
    b.method("on_switch_hit", &TimedWispelBlock::on_switch_hit);
}

void TimedWispelBlock::_ready() {
    Block::_ready();
    main_block = ObjectRef<TimedWispelBlock>(this);
    show_count();
    if (auto* t = get_node_as<Timer>(NodePath("Timer"))) t->start();
}

void TimedWispelBlock::_exit_tree() {
    // can_tick is static and would outlive the blocks, so a hold is lifted here; one block leaving
    // lifts it for them all.
    can_tick = true;
    Block::_exit_tree();
}

void TimedWispelBlock::show_count() {
    // Builds names such as On3 or Off1. The clamp keeps the count to one digit, since a broadcast
    // sets time to 4.
    play_sprite(this, std::string(active ? "On" : "Off") + char('0' + std::clamp(time, 0, 3)));
}

void TimedWispelBlock::on_timeout() {
    // The race's starting countdown holds the blocks too; the race is not built yet, so only
    // can_tick (which the race will also drive) is read here.
    if (!can_tick) return;
    time = std::clamp(time - 1, 0, 3);
    // Every timed block counts, but one alone sends at zero: a second broadcast would flip
    // everything back.
    if (main_block.get() == this) {
        if (time == 0) {
            send_on_off_broadcast(get_tree());
            return;
        }
        if (time == 1 || time == 2) play_global("timer_beep");
    }
    show_count();
}

void TimedWispelBlock::block_hit() {
    if (!can_hit) return;
    can_hit = false;
    send_on_off_broadcast(get_tree());
    start(hit_cooldown());
}

Task TimedWispelBlock::hit_cooldown() {
    co_await wait(HIT_COOLDOWN);
    can_hit = true;
}

void TimedWispelBlock::on_switch_hit() {
    play_global("switch");
    // The timer rests through the colour turn so that no tick changes the sprite halfway;
    // turn_colour starts it again.
    if (auto* t = get_node_as<Timer>(NodePath("Timer"))) t->stop();
    time = 4;
    active = !active;
    start(turn_colour());
}

Task TimedWispelBlock::turn_colour() {
    // A second broadcast during the turn starts a fresh turn; the older one gives up.
    const uint64_t generation = ++turn_generation_;
    const std::string anim = active ? "BlueToRed" : "RedToBlue";
    AnimatedSprite2D* s = sprite_of(this);
    auto frames = s ? s->get_sprite_frames() : nullptr;
    // Waits only for an animation that ends: a looping one would not report a finish, and the
    // count would never restart. Without a usable animation the restart follows at once.
    if (frames && frames->has_animation(anim) && !frames->get_animation_loop(anim)) {
        s->play(anim);
        co_await signal_of(s->animation_finished);
        // If the first turn holds generation 1 and a second broadcast raises the counter to 2, the
        // first wakes, finds 1 against 2 and leaves the restart to the second.
        if (generation != turn_generation_) co_return;
    }
    if (auto* t = get_node_as<Timer>(NodePath("Timer"))) t->start();
    // on_timeout takes one off, so 4 becomes 3 and the sprite shows On3 or Off3, without a beep.
    time = 4;
    on_timeout();
}

// ---------------------------------------------------------------------------------------------
// Animation pauser

void AnimationPauser::bind(ClassBuilder<AnimationPauser>& b) {
    b.property("animation_player", &AnimationPauser::animation_player);
    b.property("paused", &AnimationPauser::paused);
    b.method("on_switch_hit", &AnimationPauser::on_switch_hit);
    b.signal("just_paused", &AnimationPauser::just_paused);
    b.signal("resumed", &AnimationPauser::resumed);
}

AnimationPauser::AnimationPauser() { set_process(true); }

void AnimationPauser::_process(double) {
    // Written every frame from paused, so a pauser that starts out paused works before any
    // broadcast, and a speed set elsewhere is replaced by 0 or 1.
    if (AnimationPlayer* a = animation_player.get()) a->speed_scale = paused ? 0.0 : 1.0;
}

void AnimationPauser::on_switch_hit() {
    paused = !paused;
    if (paused)
        just_paused.emit();
    else
        resumed.emit();
}

// ---------------------------------------------------------------------------------------------
// Fan

void OnOffFanRed::bind(ClassBuilder<OnOffFanRed>& b) {
    b.property("active", &OnOffFanRed::active);
    b.property("strength", &OnOffFanRed::strength, PropertyHint::RANGE, "1,4");
    b.property("direction", &OnOffFanRed::direction, PropertyHint::ENUM, "Right,Left,Up,Down");
    b.method("on_switch_hit", &OnOffFanRed::on_switch_hit);
}

OnOffFanRed::OnOffFanRed() { set_physics_process(true); }

// The push shrinks with distance, and its sideways part is halved. At strength 1, rotation 0 and
// offset (100, 0), wind is (2, 0), distance is 0.4 and push is (5, 0), so the result is (2.5, 0).
// At the very centre distance is 1 / 250 = 0.004, which gives (250, 0).
Vector2 OnOffFanRed::wind_push(const Vector2& offset, const Vector2& modifier) const {
    const double r = get_global_rotation();
    const Vector2 wind = Vector2(std::cos(r), std::sin(r)) * double(strength * 2);
    // A body right at the fan's centre would be pushed without bound: closer than one pixel
    // counts as one pixel.
    const double distance = std::max((offset / modifier).length(), 1.0) / 250.0;
    const Vector2 push = wind / distance;
    return Vector2(push.x / 2.0, push.y);
}

void OnOffFanRed::on_switch_hit() { active = !active; }

void OnOffFanRed::_physics_process(double) {
    auto* particles = get_node_as<CPUParticles2D>(NodePath("Particles"));
    AnimatedSprite2D* s = sprite_of(this);
    if (particles) {
        if (particles->get_amount() != strength * 2) particles->set_amount(std::max(1, strength * 2));
        particles->speed_scale = strength / 2.0;
    }
    if (s) s->speed_scale = strength / 2.0;
    if (active) {
        if (auto* hitbox = get_node_as<Area2D>(NodePath("Hitbox"))) {
            Global* g = Global::get();
            for (Area2D* area : hitbox->get_overlapping_areas()) {
                // Overlaps are found through areas, but the velocity sits on the body that owns
                // the area; areas with any other owner are skipped.
                auto* body = dynamic_cast<CharacterBody2D*>(area->get_owner());
                if (!body) continue;
                Vector2 modifier(1, 1);
                if (auto* p = dynamic_cast<Player*>(body); p && g) {
                    // Holding jump halves the vertical offset, so 100 pixels straight up or down
                    // count as 50 and the push doubles; move_down doubles the offset and halves
                    // the push. With both held, move_down wins because it is written last.
                    if (g->player_action_pressed("jump", p->player_id)) modifier.y = 2;
                    if (g->player_action_pressed("move_down", p->player_id)) modifier.y = 0.5;
                }
                body->velocity += wind_push(body->get_global_position() - get_global_position(), modifier);
            }
        }
    }
    // Kept outside the active branch so that switching the fan off also stops its particles.
    if (particles && particles->is_emitting() != active) particles->set_emitting(active);
    play_sprite(this, active ? "On" : "Off");
}

}  // namespace kestrin
