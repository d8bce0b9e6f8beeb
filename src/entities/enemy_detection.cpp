/*
 * Sorts what overlaps an entity into gameplay signals, and decides whether the entity runs or
 * survives outside the view. At _ready a detector connects its hitbox to its own area_entered,
 * which resolves the incoming area to the node behind it, filters that node by class and state,
 * then emits. A handler may free that node, so a detector that still needs it afterwards keeps an
 * ObjectRef across the emit. The two screen components act on their parent or owner instead,
 * switching its process mode or queueing it for deletion.
 */
#include "entities/enemy_detection.h"

#include "core/global.h"
#include "engine/core/scene_tree.h"
#include "entities/enemy_movement.h"

namespace kestrin {

using eng::Area2D;
using eng::Node;
using eng::Node2D;

ENG_REGISTER(EnemyPlayerDetection)
ENG_REGISTER(FireballDetection)
ENG_REGISTER(ExplosionDetection)
ENG_REGISTER(IcicleDetection)
ENG_REGISTER(ShellDetection)
ENG_REGISTER(OffScreenDespawner)
ENG_REGISTER(OnScreenEnabler)

namespace {
// The entity an area belongs to: the root of its scene, or the node it sits under.
Node2D* area_owner(const Area2D* area) {
    if (!area) return nullptr;
    // The owner is tried first because an area can sit several levels below the root. The parent
    // serves when the owner is absent or is not a Node2D; if that fails too, the result is null
    // and the callers drop the contact.
    if (auto* o = dynamic_cast<Node2D*>(area->get_owner())) return o;
    return dynamic_cast<Node2D*>(area->get_parent());
}

// Connects the hitbox's entries to the detector; a missing hitbox is reported when required.
template <class D>
void hook_hitbox(D* detector, bool required) {
    // The hitbox is read once, from _ready, so it has to be assigned before then; one set later is
    // not connected.
    Area2D* area = detector->hitbox.get();
    if (!area) {
        if (required) {
            Node* owner = component_owner(detector);
            eng::push_error(std::string(D::static_class_name()) + " of \"" + (owner ? owner->get_name() : "?") +
                           "\" has no hitbox: the entity ignores that contact");
        }
        return;
    }
    // The callback captures a reference instead of a bare pointer, so an entry that arrives after
    // the detector is gone does nothing.
    eng::ObjectRef<D> self(detector);
    area->area_entered.connect(detector, [self](Area2D* a) {
        if (D* d = self.get()) d->area_entered(a);
    });
}
}  // namespace

// --- EnemyPlayerDetection ----------------------------------------------------------------------

void EnemyPlayerDetection::bind(eng::ClassBuilder<EnemyPlayerDetection>& b) {
    b.property("hitbox", &EnemyPlayerDetection::hitbox);
    b.property("height", &EnemyPlayerDetection::height);
    b.signal("player_hit", &EnemyPlayerDetection::player_hit, {"player"});
    b.signal("player_stomped_on", &EnemyPlayerDetection::player_stomped_on, {"player"});
    b.signal("invincible_player_hit", &EnemyPlayerDetection::invincible_player_hit, {"player"});
    b.signal("hammer_player_hit", &EnemyPlayerDetection::hammer_player_hit, {"player"});
    b.method("area_entered", &EnemyPlayerDetection::area_entered);
    b.method("player_entered", &EnemyPlayerDetection::player_entered);
    b.method("hammer_entered", &EnemyPlayerDetection::hammer_entered);
}

void EnemyPlayerDetection::_ready() { hook_hitbox(this, true); }

void EnemyPlayerDetection::area_entered(Area2D* area) {
    auto* player = dynamic_cast<Player*>(area_owner(area));
    if (!player) return;
    // The area's own name separates a hammer strike from body contact, since both resolve to the
    // same Player. This branch returns even when hammer_entered emits nothing, so the hammer's
    // area can't stomp or hurt by contact.
    if (area->get_name() == "HammerHitbox") {
        hammer_entered(player);
        return;
    }
    player_entered(player);
}

void EnemyPlayerDetection::player_entered(Player* player) {
    Node2D* owner = component_owner(this);
    if (!player || !owner) return;
    if (player->is_invincible) {
        invincible_player_hit.emit(player);
        return;
    }
    // Y grows downward, so a positive velocity is a fall. Slow or level contact can still be a
    // stomp through the height test: with height 4 and the owner at y 100, a player at 95 is above
    // (99 < 100), but one at 96 is not (100 < 100 fails).
    bool falling = player->velocity.y >= 15.0;
    bool above = player->get_global_position().y + height < owner->get_global_position().y;
    // Water rules out the stomp for both tests, so a swimmer dropping onto the entity takes the
    // side hit.
    if (!player->in_water && (falling || above))
        player_stomped_on.emit(player);
    else
        player_hit.emit(player);
}

void EnemyPlayerDetection::hammer_entered(Player* player) {
    if (player && player->has_hammer) hammer_player_hit.emit(player);
}

// --- FireballDetection -------------------------------------------------------------------------

void FireballDetection::bind(eng::ClassBuilder<FireballDetection>& b) {
    b.property("hitbox", &FireballDetection::hitbox);
    b.property("play_sfx_on_hit", &FireballDetection::play_sfx_on_hit);
    b.signal("fireball_hit", &FireballDetection::fireball_hit, {"fireball"});
    b.method("area_entered", &FireballDetection::area_entered);
}

// A missing hitbox is skipped without a report here, because a scene may leave it out to make its
// entity immune.
void FireballDetection::_ready() { hook_hitbox(this, false); }

void FireballDetection::area_entered(Area2D* area) {
    Node2D* fireball = area_owner(area);
    if (!fireball || !fireball->is_class("FireBall")) return;
    // The handlers of fireball_hit may free the fireball; the reference turns null then, and the
    // burst below is skipped.
    eng::ObjectRef<Node2D> keep(fireball);
    fireball_hit.emit(fireball);
    // The fireball bursts whatever the entity made of the hit.
    if (Node2D* f = keep.get()) f->call("hit", {play_sfx_on_hit});
}

// --- ExplosionDetection ------------------------------------------------------------------------

void ExplosionDetection::bind(eng::ClassBuilder<ExplosionDetection>& b) {
    b.property("hitbox", &ExplosionDetection::hitbox);
    b.signal("explosion_entered", &ExplosionDetection::explosion_entered, {"explosion"});
    b.method("area_entered", &ExplosionDetection::area_entered);
}

void ExplosionDetection::_ready() { hook_hitbox(this, false); }

void ExplosionDetection::area_entered(Area2D* area) {
    Node2D* explosion = area_owner(area);
    if (explosion && explosion->is_class("Explosion")) explosion_entered.emit(explosion);
}

// --- IcicleDetection ---------------------------------------------------------------------------

void IcicleDetection::bind(eng::ClassBuilder<IcicleDetection>& b) {
    b.property("hitbox", &IcicleDetection::hitbox);
    b.signal("icicle_detected", &IcicleDetection::icicle_detected, {"icicle"});
    b.method("area_entered", &IcicleDetection::area_entered);
}

void IcicleDetection::_ready() { hook_hitbox(this, false); }

void IcicleDetection::area_entered(Area2D* area) {
    Node2D* icicle = area_owner(area);
    // The class test has to come before the property read, so that "falling" is asked only of an
    // icicle.
    if (icicle && icicle->is_class("Icicle") && icicle->get("falling").as_bool()) icicle_detected.emit(icicle);
}

// --- ShellDetection ----------------------------------------------------------------------------

void ShellDetection::bind(eng::ClassBuilder<ShellDetection>& b) {
    b.property("hitbox", &ShellDetection::hitbox);
    b.signal("moving_shell_entered", &ShellDetection::moving_shell_entered, {"shell"});
    b.method("area_entered", &ShellDetection::area_entered);
    b.method("destroy_shell", &ShellDetection::destroy_shell);
}

void ShellDetection::_ready() { hook_hitbox(this, true); }

void ShellDetection::area_entered(Area2D* area) {
    Node2D* shell = area_owner(area);
    // The owner is excluded because a shell can carry this component itself and would otherwise
    // report its own areas.
    if (!shell || !shell->is_class("Shell") || shell == component_owner(this)) return;
    auto* body = dynamic_cast<eng::CharacterBody2D*>(shell);
    // Movement is judged before the signal goes out, so a handler that stops the shell doesn't
    // cost it the combo. Only horizontal speed counts: a shell falling straight down is ignored.
    if (!body || body->velocity.x == 0.0) return;
    eng::ObjectRef<Node2D> keep(shell);
    moving_shell_entered.emit(shell);
    if (Node2D* s = keep.get()) s->call("add_combo");
}

void ShellDetection::destroy_shell(Node2D* shell) {
    // The method is looked up by name, so a node without die_from_object is left alone instead of
    // failing the call.
    if (shell && shell->has_method("die_from_object")) shell->call("die_from_object", {component_owner(this)});
}

// --- OnScreenEnabler ---------------------------------------------------------------------------

void OnScreenEnabler::bind(eng::ClassBuilder<OnScreenEnabler>& b) { b.property("enabled", &OnScreenEnabler::enabled); }

void OnScreenEnabler::hold(bool still) {
    Node* target = get_parent();
    if (!enabled || !target) return;
    // Release sets INHERIT, not the mode the parent had before, so a parent given another mode
    // loses it the first time it comes on screen.
    target->set_process_mode(still ? eng::ProcessMode::DISABLED : eng::ProcessMode::INHERIT);
}

void OnScreenEnabler::_enter_tree() {
    eng::VisibleOnScreenNotifier2D::_enter_tree();
    // The stored connection ids keep a node that leaves the tree and enters again from connecting
    // twice.
    if (!entered_conn_) entered_conn_ = screen_entered.connect(this, [this] { hold(false); });
    if (!exited_conn_) exited_conn_ = screen_exited.connect(this, [this] { hold(true); });
    // The signals report changes only, so the starting state is applied here; otherwise a parent
    // placed off screen would run until its first exit.
    hold(!is_on_screen());
}

// --- OffScreenDespawner ------------------------------------------------------------------------

void OffScreenDespawner::bind(eng::ClassBuilder<OffScreenDespawner>& b) {
    b.property("can_despawn", &OffScreenDespawner::can_despawn).storage = false;
    b.method("on_screen_exited", &OffScreenDespawner::on_screen_exited);
}

void OffScreenDespawner::_enter_tree() {
    // Each entry into the tree restarts the grace, so the flag is runtime state and is bound
    // without storage.
    can_despawn = false;
    start(despawn_grace());
}

eng::Task OffScreenDespawner::despawn_grace() {
    co_await eng::wait(0.5);
    can_despawn = true;
}

void OffScreenDespawner::on_screen_exited() {
    Global* g = Global::get();
    Node* owner = component_owner(this);
    if (!owner) return;
    // Without a level editor the owner is removed whatever can_despawn says; the grace matters
    // only to the delayed path below.
    if (!g || !g->level_editor.get()) {
        owner->queue_free();
        return;
    }
    if (g->level_editor_is_playtesting() || g->current_game_mode == Global::CUSTOM_LEVEL) start(despawn_next_tick());
}

eng::Task OffScreenDespawner::despawn_next_tick() {
    co_await eng::next_tick();
    Node* owner = component_owner(this);
    // The owner and the flag are looked up after the wait, so they reflect the later tick. An exit
    // during the grace is dropped, and the entity stays until another exit is reported.
    if (owner && can_despawn) owner->queue_free();
}

}  // namespace kestrin
