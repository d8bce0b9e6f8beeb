/*
 * Gives enemies their shared gravity, spawning and ways to die. Each kill here and the level-end
 * sweep pass through take(), which marks the enemy and queues its removal, so two hits in one tick
 * count once. Kills then raise the combo and emit killed while the node still exists; the sweep
 * pays points instead. The free functions at the end find and face the player for the enemy
 * families.
 */
#include "entities/enemy.h"

#include <algorithm>

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/random.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/scene/packed_scene.h"
#include "level/disco_level.h"
#include "player/player.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;

ENG_REGISTER(Enemy)
ENG_REGISTER(BasicEnemy)

void Enemy::bind(eng::ClassBuilder<Enemy>& b) {
    b.property("on_screen_enabler", &Enemy::on_screen_enabler);
    b.property("score_note_adder", &Enemy::score_note_adder);
    b.property("direction", &Enemy::direction);
    b.property("ignore_flag_die", &Enemy::ignore_flag_die);
    b.signal("killed", &Enemy::killed, {"direction"});
    b.method("damage_player", &Enemy::damage_player);
    // The default lets it be called by name without a delta, which the body below ignores anyway.
    b.method("apply_enemy_gravity", &Enemy::apply_enemy_gravity, {1.0 / 60.0});
    b.method("die", &Enemy::die);
    b.method("die_from_object", &Enemy::die_from_object);
    b.method("flag_die", &Enemy::flag_die);
    b.method("die_from_hammer", &Enemy::die_from_hammer);
}

void Enemy::damage_player(Player* player) {
    if (player) player->damage();
}

// Added per tick, not scaled by delta. With the fallback values a body at rest reaches the cap of
// 280 after 28 ticks.
void Enemy::apply_enemy_gravity(double) {
    Global* g = Global::get();
    double gravity = g ? g->entity_gravity : 10.0;
    double cap = g ? double(g->entity_max_fall_speed) : 280.0;
    velocity.y = std::min(velocity.y + gravity, cap);
}

// The flag blocks a second kill, and the deletion test also covers removal queued by other code.
// The removal is deferred, so callers may go on using the enemy after this returns true.
bool Enemy::take() {
    if (dying_ || is_queued_for_deletion()) return false;
    dying_ = true;
    queue_free();
    return true;
}

void Enemy::add_combo() { DiscoLevel::combo_amount += 1; }

void Enemy::play_sfx_here(const std::string& name) const {
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx(name, get_global_position());
}

// An enemy at x 120 hit from x 100 gives 1, and one at x 80 gives -1. A null obj counts as level
// and gives a random side.
int Enemy::direction_away_from(const Node2D* obj) const {
    double dx = obj ? get_global_position().x - obj->get_global_position().x : 0.0;
    if (dx > 0) return 1;
    if (dx < 0) return -1;
    return eng::rng::randi_range(0, 1) == 0 ? -1 : 1;
}

Node* Enemy::spawn_parent() const {
    // While riding, the direct parent is the carrier, so spawned things go one level higher;
    // otherwise they would move along with it. If there is no such level, the parent is used.
    if (rides_track() && get_parent() && get_parent()->get_parent())
        return get_parent()->get_parent();
    return get_parent();
}

bool Enemy::rides_track() const {
    Node* joint = get_node_or_null(eng::NodePath("TrackJoint"));
    return joint && joint->get("is_attached").as_bool();
}

eng::Node2D* Enemy::spawn_beside(const eng::Ref<eng::PackedScene>& scene, const eng::Vector2& at,
                                 std::optional<int> direction) const {
    Node* parent = spawn_parent();
    auto inst = scene ? scene->instantiate_as<eng::Node2D>() : nullptr;
    if (!inst || !parent) return nullptr;
    // Set by registered name, so scenes without a direction are spawned all the same.
    if (direction && inst->has_property("direction")) inst->set("direction", *direction);
    eng::Node2D* node = parent->add_child(inst.release());
    node->set_global_position(at);
    return node;
}

void Enemy::die() {
    if (!take()) return;
    add_combo();
    killed.emit(eng::rng::randi_range(0, 1) == 0 ? -1 : 1);
}

void Enemy::die_from_object(Node2D* obj) {
    if (dying_ || is_queued_for_deletion()) return;
    int dir = direction_away_from(obj);
    // The result can be ignored, because the guard above has just tested the same conditions.
    take();
    add_combo();
    killed.emit(dir);
}

void Enemy::die_from_hammer(Node2D* obj) {
    if (dying_ || is_queued_for_deletion()) return;
    int dir = direction_away_from(obj);
    take();
    add_combo();
    play_sfx_here("hammer_hit");
    killed.emit(dir);
}

void Enemy::flag_die() {
    eng::VisibleOnScreenNotifier2D* notifier = on_screen_enabler.get();
    // An enemy without a notifier is not swept, as nothing can tell whether it is on screen.
    if (!notifier || ignore_flag_die || !notifier->is_on_screen()) return;
    if (!take()) return;
    Node* notes = score_note_adder.get();
    // Without a note spawner the enemy still goes, but pays no points.
    if (!notes) return;
    // The enemy is worth 500 once: the spawner adds it itself when it is made to.
    if (!notes->get("add_score").as_bool())
        if (Global* g = Global::get()) g->score += FLAG_DIE_POINTS;
    notes->call("spawn_note", {FLAG_DIE_POINTS});
}

// --- BasicEnemy --------------------------------------------------------------------------------

void BasicEnemy::_ready() { set_physics_process(true); }

void BasicEnemy::_physics_process(double delta) {
    apply_enemy_gravity(delta);
    // At 60 ticks a second this keeps five sixths of the speed: 60 becomes 50. The floor state is
    // the one left by the previous tick's move.
    if (is_on_floor()) velocity.x *= 1.0 - 10.0 * delta;
    move_and_slide();
}

void play_anim(eng::AnimatedSprite2D* sprite, const std::string& name) {
    if (sprite && sprite->get_sprite_frames() && sprite->get_sprite_frames()->has_animation(name)) sprite->play(name);
}

eng::Node2D* first_player(const eng::Node* from) {
    eng::SceneTree* tree = from ? from->get_tree() : nullptr;
    // Only the first member is tried: if it is not a 2D node the result is null, even if a later
    // member would do.
    return tree ? dynamic_cast<eng::Node2D*>(tree->get_first_node_in_group("Players")) : nullptr;
}

void face_player(Enemy* e) {
    eng::Node2D* p = first_player(e);
    // Also covers a null enemy, for which first_player returns null before e is used.
    if (!p) return;
    double dx = p->get_global_position().x - e->get_global_position().x;
    if (dx != 0.0) e->direction = dx > 0 ? 1 : -1;
}

}  // namespace kestrin
