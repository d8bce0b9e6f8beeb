/*
 * Books coins and red coins: score and coin count go to Global, red-coin count and ids to
 * ChallengeModeHandler. A placed coin waits for a player's area and is booked in collect; a popped
 * one is booked in _ready, as soon as it appears, then flies until vanish ends it. A bump from
 * below only swaps the placed coin for a popped one and leaves the booking to that one. Both ways
 * of losing a placed coin share one flag, collected_ or taken_, so whichever comes first shuts out
 * the other.
 */
#include "entities/coin.h"

#include <functional>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/physics/tile_map_layer.h"
#include "engine/render/animated_sprite2d.h"
#include "frontend/challenge_mode_handler.h"
#include "level/disco_level.h"
#include "player/player.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;
using eng::NodePath;
using eng::Variant;
using eng::Vector2;

ENG_REGISTER(Coin)
ENG_REGISTER(SpinningCoin)
ENG_REGISTER(RedCoin)
ENG_REGISTER(SpinningRedCoin)

namespace {

bool extra_particles() { return Settings::get_int("visuals", "extra_particles", 0) == 1; }

// The area itself is not the player; its owner is. A null area or an owner of another class gives
// false.
bool from_player(eng::Area2D* area) { return area && dynamic_cast<Player*>(area->get_owner()); }

void play(const Variant& sound, const Vector2& at, double pitch = 1.0) {
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx(sound, at, pitch);
}

void add_score(int64_t n) {
    if (Global* g = Global::get()) g->score += n;
}

void add_coin() {
    if (Global* g = Global::get()) g->set_coins(g->get_coins() + 1);
}

// An instance of a scene placed at a global position beside a node (as its sibling).
Node2D* place_beside(Node* node, const eng::Ref<eng::PackedScene>& scene, const Vector2& at) {
    Node* parent = node ? node->get_parent() : nullptr;
    auto inst = scene ? scene->instantiate_as<Node2D>() : nullptr;
    // release() hands the instance over to the parent, so both checks come first: with no parent,
    // the instance still belongs to inst and goes with it.
    if (!inst || !parent) return nullptr;
    Node2D* placed = parent->add_child(inst.release());
    placed->set_global_position(at);
    return placed;
}

// A sparkle as the child of a coin; the coin goes when the sparkle reports it has finished
// (or at once when the sparkle cannot report).
Node2D* sparkle_then_free(Node2D* coin, const eng::Ref<eng::PackedScene>& scene) {
    auto inst = scene ? scene->instantiate_as<Node2D>() : nullptr;
    if (!inst) return nullptr;
    Node2D* sparkle = coin->add_child(inst.release());
    // If the sparkle has no "finished" signal, or the connection fails, nothing would ever free
    // the coin, so it is queued for deletion here, and the sparkle, being its child, goes with it.
    if (!sparkle->has_signal("finished") || !sparkle->connect("finished", coin, "queue_free")) coin->queue_free();
    // Hides the coin under its sparkle. SpinningCoin also relies on this, since its flight stops
    // once "Sprite" is gone.
    if (Node* sprite = coin->get_node_or_null(NodePath("Sprite"))) sprite->queue_free();
    return sparkle;
}

// Steps a popped coin's flight: position by velocity, then 15 px/s more fall each tick.
void fly(Node2D* coin, Vector2& velocity, double delta) {
    // The move uses the velocity from before this tick's fall. Starting at -300, the first step
    // moves at -300 and leaves -285; the twentieth leaves 0, the top of the arc, and from then on
    // the coin falls.
    coin->set_position(coin->get_position() + velocity * delta);
    velocity.y += 15.0;
}

}  // namespace

// --- Coin --------------------------------------------------------------------------------------

void Coin::bind(eng::ClassBuilder<Coin>& b) {
    b.property("COIN_SPARKLE", &Coin::COIN_SPARKLE).class_name = "PackedScene";
    b.property("spinning_coin_scene", &Coin::spinning_coin_scene).class_name = "PackedScene";
    b.method("area_entered", &Coin::area_entered);
    b.method("collect", &Coin::collect);
    b.method("summon_block_coin", &Coin::summon_block_coin);
    b.method("summon_particle", &Coin::summon_particle);
    b.signal("collected", &Coin::collected);
}

void Coin::area_entered(eng::Area2D* area) {
    if (from_player(area)) collect();
}

void Coin::collect() {
    if (collected_) return;
    // Set before the signal and the score, so a second area, or a listener that calls back, cannot
    // book the coin twice.
    collected_ = true;
    // The node may live on while its sparkle plays, but AllCoinsCollectedCheck counts whatever is
    // still in this group, so a taken coin has to leave it at once.
    remove_from_group("Coins");
    collected.emit();
    if (auto* hitbox = get_node_as<eng::Area2D>(NodePath("Hitbox"))) {
        hitbox->area_entered.disconnect_target(get_instance_id());
        // collect can be running inside this hitbox's own area_entered signal, so monitoring is
        // switched off deferred and not in the middle of it.
        hitbox->set_deferred("monitoring", false);
    }
    add_coin();
    DiscoLevel::combo_meter += 10;
    add_score(200);
    play("coin", get_global_position());
    // A non-null sparkle means that summon_particle has already arranged the freeing. With
    // particles off, or no sparkle scene, the coin goes at once below.
    if (extra_particles() && summon_particle()) return;
    remove_self();
}

Node2D* Coin::summon_particle() { return sparkle_then_free(this, COIN_SPARKLE); }

void Coin::remove_self() {
    // The coin's position is relative to its parent, here the layer itself, so it converts to a
    // cell without going through global coordinates.
    if (auto* layer = dynamic_cast<eng::TileMapLayer*>(get_parent()))
        layer->erase_cell(layer->local_to_map(get_position()));
    queue_free();
}

void Coin::summon_block_coin() {
    if (collected_) return;
    collected_ = true;
    // No score or coin is added here: a SpinningCoin books itself in _ready, and adding them here
    // as well would pay twice.
    place_beside(this, spinning_coin_scene, get_global_position());
    remove_self();
}

// --- SpinningCoin ------------------------------------------------------------------------------

void SpinningCoin::bind(eng::ClassBuilder<SpinningCoin>& b) {
    b.property("particle", &SpinningCoin::particle).class_name = "PackedScene";
    b.property("velocity", &SpinningCoin::velocity);
    b.method("vanish", &SpinningCoin::vanish);
    b.method("summon_particle", &SpinningCoin::summon_particle);
}

// There is no pick-up for a popped coin: entering the tree is what counts it, so each instance
// added is worth one coin and 200 points.
void SpinningCoin::_ready() {
    add_coin();
    add_score(200);
    play("coin", get_global_position());
    set_physics_process(true);
}

void SpinningCoin::_physics_process(double delta) {
    // Once vanish has started a sparkle, "Sprite" is removed, and the coin then stays put so that
    // the sparkle does not drift away with it.
    if (has_node(NodePath("Sprite"))) fly(this, velocity, delta);
}

Node2D* SpinningCoin::summon_particle() { return sparkle_then_free(this, particle); }

void SpinningCoin::vanish() {
    if (is_queued_for_deletion()) return;
    if (extra_particles() && summon_particle()) return;
    queue_free();
}

// --- Red coins ---------------------------------------------------------------------------------

Variant RedCoinSounds::pick(const eng::Array& table, int count) {
    // Needed before the clamp, whose upper bound would be -1 for an empty table. With five sounds,
    // count 0 gives entry 0, and count 7 is held at entry 4.
    if (table.empty()) return Variant();
    return table[size_t(std::clamp(count, 0, int(table.size()) - 1))];
}

bool red_coin_taken_before(int id) {
    return ChallengeModeHandler::is_coin_collected(id) || ChallengeModeHandler::is_coin_permanently_collected(id);
}

void show_red_coin_as_taken(Node2D* coin) {
    // A lambda cannot name itself, so it is held in a std::function that it captures by reference;
    // this works because the walk ends before the function returns. Each canvas item loses only
    // the lowest layer bit, so a mask of 3 becomes 2 and other layers still show it.
    std::function<void(Node*)> off = [&](Node* n) {
        if (auto* ci = dynamic_cast<eng::CanvasItem*>(n)) ci->visibility_layer &= ~1u;
        for (Node* c : n->get_children()) off(c);
    };
    off(coin);
    if (auto* sprite = coin->get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"))) {
        auto frames = sprite->get_sprite_frames();
        if (frames && frames->has_animation("Collected")) sprite->play("Collected");
    }
}

void RedCoin::bind(eng::ClassBuilder<RedCoin>& b) {
    b.property("id", &RedCoin::id, eng::PropertyHint::RANGE, "0,4");
    b.property("already_collected", &RedCoin::already_collected);
    b.property("sounds", &RedCoin::sounds);
    b.method("on_area_entered", &RedCoin::on_area_entered);
    b.method("collect", &RedCoin::collect);
    b.method("summon_bounced_coin", &RedCoin::summon_bounced_coin);
    b.method("summon_particle", &RedCoin::summon_particle);
    b.signal("collected", &RedCoin::collected);
}

void RedCoin::_ready() {
    // The id must be set before the coin enters the tree, because it is looked up only here;
    // collect later goes by already_collected.
    if (red_coin_taken_before(id)) {
        already_collected = true;
        show_red_coin_as_taken(this);
    }
}

void RedCoin::on_area_entered(eng::Area2D* area) {
    if (from_player(area)) collect();
}

void RedCoin::collect() {
    if (taken_) return;
    taken_ = true;
    collected.emit();
    // A coin taken before still gives its 200 points, but it sounds at double pitch and leaves
    // red_coins alone, so the count covers new coins only.
    if (already_collected) {
        play("coin", get_global_position(), 2.0);
    } else {
        // The sound is picked before the count rises, so the first new coin reads entry 0.
        play(RedCoinSounds::pick(sounds, ChallengeModeHandler::red_coins), get_global_position());
        ChallengeModeHandler::red_coins += 1;
    }
    add_score(200);
    ChallengeModeHandler::set_value(id, true);
    summon_particle();
    queue_free();
}

// Unlike Coin's sparkle, this one is a sibling, so it outlives the red coin, which collect frees
// right afterwards.
Node2D* RedCoin::summon_particle() {
    if (!extra_particles()) return nullptr;
    auto sparkle = eng::PackedScene::load("Scenes/Prefabs/Particles/CoinSparkle");
    return place_beside(this, sparkle, get_global_position());
}

void RedCoin::summon_bounced_coin() {
    if (taken_) return;
    // Neither the count nor the id is recorded here. The popped coin does both in _ready, and
    // would take itself for an old one if its id were already marked.
    taken_ = true;
    auto scene = eng::PackedScene::load(SPINNING_RED_COIN);
    auto inst = scene ? scene->instantiate_as<Node2D>() : nullptr;
    if (inst && get_parent()) {
        // The id is set before the popped coin enters, since it counts itself on entering.
        inst->set("id", id);
        Node2D* placed = get_parent()->add_child(inst.release());
        placed->set_global_position(get_global_position() + Vector2(0, 8));
    }
    queue_free();
}

void SpinningRedCoin::bind(eng::ClassBuilder<SpinningRedCoin>& b) {
    b.property("velocity", &SpinningRedCoin::velocity);
    b.property("id", &SpinningRedCoin::id, eng::PropertyHint::RANGE, "0,4");
    b.property("already_collected", &SpinningRedCoin::already_collected);
    b.property("sounds", &SpinningRedCoin::sounds);
    b.method("vanish", &SpinningRedCoin::vanish);
}

void SpinningRedCoin::_ready() {
    if (red_coin_taken_before(id)) {
        already_collected = true;
        show_red_coin_as_taken(this);
        play("coin", get_global_position(), 2.0);
    } else {
        // The count rises first here, so the pick goes one back: with three coins taken it becomes
        // 4 and reads entry 3, the same sound that RedCoin::collect would choose.
        ChallengeModeHandler::red_coins += 1;
        play(RedCoinSounds::pick(sounds, ChallengeModeHandler::red_coins - 1), get_global_position());
    }
    add_score(200);
    ChallengeModeHandler::set_value(id, true);
    set_physics_process(true);
}

void SpinningRedCoin::_physics_process(double delta) { fly(this, velocity, delta); }

void SpinningRedCoin::vanish() { queue_free(); }

}  // namespace kestrin
