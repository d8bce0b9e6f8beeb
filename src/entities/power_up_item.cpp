/*
 * Turns contact with a player's area into a reward, and moves the items until that happens. An
 * overlap goes through on_area_entered, which refuses it while the item rises or once it is taken,
 * and then reaches the virtual collect_item, where each kind of item pays out its own way. Two
 * flags guard this path: one is held for the length of the rise, the other is set once by take().
 * Walking items add a tick that applies gravity, turns at walls and slides. Score notes go through
 * a spawner child when there is one, and the score is kept from being counted twice.
 */
#include "entities/power_up_item.h"

#include <cmath>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/render/animation_player.h"
#include "entities/score_note_spawner.h"
#include "level/disco_level.h"
#include "player/player.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;
using eng::NodePath;
using eng::Vector2;

ENG_REGISTER(PowerUpItem)
ENG_REGISTER(WalkingItem)
ENG_REGISTER(SuperMushroom)
ENG_REGISTER(SuperStar)
ENG_REGISTER(HammerItem)
ENG_REGISTER(ClockItem)
ENG_REGISTER(Wespin)

// --- PowerUpItem -------------------------------------------------------------------------------

void PowerUpItem::bind(eng::ClassBuilder<PowerUpItem>& b) {
    b.property("power_up_state", &PowerUpItem::power_up_state);
    b.property("direction", &PowerUpItem::direction);
    b.method("collect_item", &PowerUpItem::collect_item);
    b.method("on_area_entered", &PowerUpItem::on_area_entered);
    b.method("block_dispense_tween", &PowerUpItem::block_dispense_tween);
    b.method("block_bounce_up", &PowerUpItem::block_bounce_up);
    b.signal("collected", &PowerUpItem::collected);
    b.signal("physics_tick", &PowerUpItem::physics_tick, {"delta"});
}

PowerUpItem::PowerUpItem() { set_physics_process(true); }

Player* PowerUpItem::player_of(eng::Area2D* area) { return area ? dynamic_cast<Player*>(area->get_owner()) : nullptr; }

ScoreNoteSpawner* PowerUpItem::note_spawner() const {
    return get_node_as<ScoreNoteSpawner>(NodePath("ScoreNoteSpawner"));
}

// The spawner's own add_score flag decides who counts: when it is set, spawn_note has already
// raised the score, and adding here again would pay double. With amount 2000, add true and a
// spawner that does not count, the note shows 2000 and the score rises by 2000 here. Without a
// spawner the points are still paid, with no note.
void PowerUpItem::note(int64_t amount, bool add) {
    ScoreNoteSpawner* spawner = note_spawner();
    const bool spawner_adds = spawner && spawner->add_score;
    if (spawner) spawner->spawn_note(amount);
    if (add && !spawner_adds)
        if (Global* g = Global::get()) g->score += amount;
}

void PowerUpItem::play_sfx_here(const std::string& name) {
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx(name, get_global_position());
}

// Nothing resets the flag, so a second overlap is refused even though queue_free leaves the node
// alive until the end of the frame, and the clock stays for a whole animation.
bool PowerUpItem::take() {
    if (taken_) return false;
    taken_ = true;
    return true;
}

void PowerUpItem::collect_item(Player* player) {
    collected.emit();
    if (player) player->get_power_up(power_up_state);
    queue_free();
}

void PowerUpItem::on_area_entered(eng::Area2D* area) {
    Player* player = player_of(area);
    // take() has to come last: a foreign area or a touch during the rise must not use up the one
    // pick-up.
    if (!player || rising_ || !take()) return;
    collect_item(player);
}

// WalkingItem replaces this tick with walk() and does not emit the signal.
void PowerUpItem::_physics_process(double delta) { physics_tick.emit(delta); }

void PowerUpItem::block_dispense_tween() {
    if (rising_) return;
    start(rise_step());
}

eng::Task PowerUpItem::rise_step() {
    rising_ = true;
    const int old_z = z_index;
    z_index = -2;
    show();
    play_sfx_here("item_appear");
    // Processing stops for the rise, so gravity and walking cannot work against the tween on the
    // same position.
    set_physics_process(false);
    set_process(false);
    // The item first drops 8 px, and the relative tween then lifts it 15, so it ends 7 px above
    // where it was placed: y 100 goes to 108 and then to 93.
    set_position(get_position() + Vector2(0, 8));
    auto tween = create_tween();
    tween->tween_property(this, "position:y", -15.0, 1.0).as_relative();
    co_await eng::wait_for(tween);
    // A block riding a track hands the item to the level beside the rider.
    Node* parent = get_parent();
    // The rider is looked for two levels up, because the item's parent is the block and the
    // block's parent is the rider. The move also needs the rider to have a parent of its own.
    Node* grand = parent ? parent->get_parent() : nullptr;
    if (grand && grand->is_class("TrackRider") && grand->get_parent()) reparent(grand->get_parent(), true);
    velocity.y = 0.0;
    set_physics_process(true);
    set_process(true);
    z_index = old_z;
    rising_ = false;
}

void PowerUpItem::block_bounce_up(Node2D* block) {
    // The block an item rises out of is still bouncing: that is no hop.
    if (!block || rising_) return;
    // The 0.1 settles the tie. A block at x 100 and an item at x 100 give d = 0.1 and direction
    // -1; an item at x 104 gives -3.9 and direction 1, away from the block.
    const double d = block->get_global_position().x - get_global_position().x + 0.1;
    direction = d > 0 ? -1 : 1;
    velocity.y = -200.0;
}

// --- WalkingItem -------------------------------------------------------------------------------

void WalkingItem::bind(eng::ClassBuilder<WalkingItem>& b) {
    b.property("move_speed", &WalkingItem::move_speed);
    b.property("bounce_on_land", &WalkingItem::bounce_on_land);
    b.property("bounce_height", &WalkingItem::bounce_height);
    b.method("walk", &WalkingItem::walk);
}

void WalkingItem::_physics_process(double delta) { walk(delta); }

void WalkingItem::walk(double delta) {
    // The return matters: going on would move the item a second time in the same tick.
    if (Node* mover = get_node_or_null(NodePath("BasicEnemyMovement")); mover && mover->has_method("handle_movement")) {
        mover->callv("handle_movement", delta);
        return;
    }
    Global* g = Global::get();
    // Gravity is added per tick, not scaled by delta. With the fallback numbers a fall from rest
    // gains 10 a tick and reaches the limit of 280 after 28 ticks.
    velocity.y = std::min(velocity.y + (g ? g->entity_gravity : 10.0), g ? double(g->entity_max_fall_speed) : 280.0);
    // Turn when the last slide met a wall on the walking side.
    if (is_on_wall() && get_wall_normal().x * direction < 0) direction = -direction;
    // In the air a faster sideways speed is kept: at 150 with move_speed 60 the item flies on at
    // 150 and drops to 60 on the floor. Wall and floor tests read the slide of the previous tick,
    // since move_and_slide comes last.
    double speed = std::max(std::abs(velocity.x), double(move_speed));
    if (is_on_floor()) {
        speed = move_speed;
        if (bounce_on_land) velocity.y = bounce_height;
    }
    velocity.x = speed * direction;
    move_and_slide();
}

// --- SuperMushroom -----------------------------------------------------------------------------

void SuperMushroom::bind(eng::ClassBuilder<SuperMushroom>& b) { b.method("give_life", &SuperMushroom::give_life); }

// Poison is tested first and wins if both marks are present. Neither marked kind reaches
// collect_item, so they do not emit `collected` or change the player's power-up.
void SuperMushroom::on_area_entered(eng::Area2D* area) {
    Player* player = player_of(area);
    if (!player || is_rising() || !take()) return;
    if (has_meta("is_poison")) {
        player->damage();
        queue_free();
    } else if (has_meta("is_oneup")) {
        give_life(player);
    } else {
        collect_item(player);
    }
}

void SuperMushroom::give_life(Player*) {
    DiscoLevel::combo_amount += 1;
    play_sfx_here("1_up");
    Global* g = Global::get();
    const bool no_lives = g && (g->current_game_mode == Global::CHALLENGE || g->current_game_mode == Global::WISPEL_RACE);
    if (no_lives || Settings::get_int("difficulty", "inf_lives", 0) != 0) {
        // Here the 2000 points must reach the score even if the spawner only displays, hence add =
        // true.
        note(2000, true);
    } else {
        // The life is counted here because the 1-up note only shows it; without a spawner the life
        // is still given.
        if (g) g->lives += 1;
        if (ScoreNoteSpawner* spawner = note_spawner()) spawner->spawn_one_up_note();
    }
    queue_free();
}

// --- SuperStar ---------------------------------------------------------------------------------

void SuperStar::bind(eng::ClassBuilder<SuperStar>&) {}

SuperStar::SuperStar() { bounce_on_land = true; }

// Replaces the base pick-up without calling it, so power_up_state plays no part and `collected`
// has to be emitted here.
void SuperStar::collect_item(Player* player) {
    collected.emit();
    if (player) player->super_star();
    play_sfx_here("power_up");
    if (AudioManager* audio = AudioManager::get()) audio->set_music_override(AudioManager::STAR, 1, false);
    queue_free();
}

// --- HammerItem, ClockItem, Wespin -------------------------------------------------------------

void HammerItem::bind(eng::ClassBuilder<HammerItem>&) {}

void HammerItem::collect_item(Player* player) {
    if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("power_up");
    note(1000, true);
    DiscoLevel::combo_amount += 1;
    if (player) player->hammer_get();
    queue_free();
}

void ClockItem::bind(eng::ClassBuilder<ClockItem>&) {}

void ClockItem::collect_item(Player*) {
    play_sfx_here("clock_get");
    Global* g = Global::get();
    if (g) {
        // The clock stops at 999: 950 + 100 gives 999, not 1050.
        g->time = std::clamp<int64_t>(g->time + 100, 0, 999);
        g->score += 1000;
    }
    // Taken once: the picture goes now, the node when its label has shown the bonus.
    if (Node* sprite = get_node_or_null(NodePath("Sprite"))) sprite->queue_free();
    auto* anim = get_node_as<eng::AnimationPlayer>(NodePath("LabelAnimation"));
    if (anim && anim->has_animation("Appear")) {
        // Connected before play() so the end of the animation is not missed. Without an "Appear"
        // animation no signal would come, so the other branch frees the node at once.
        anim->animation_finished.connect(this, [this](const std::string&) { queue_free(); }, eng::CONNECT_ONE_SHOT);
        anim->play("Appear");
    } else {
        queue_free();
    }
}

void Wespin::bind(eng::ClassBuilder<Wespin>&) {}

void Wespin::collect_item(Player*) {
    play_sfx_here("wespin");
    note(8000, true);
    DiscoLevel::combo_amount += 1;
    queue_free();
}

}  // namespace kestrin
