/*
 * Runs a turtle and its shell as a pair that trade places. A stomp or a bumped block makes the
 * turtle add a shell to the level, with a fresh copy of itself stored inside; if the shell rests
 * long enough, that copy is put back into the level and the shell leaves. In between, players
 * start the shell by kicking it and stop it by stomping, and a sliding shell turns at walls and
 * strikes blocks. can_kick and the hit shape are switched off for a few ticks after each
 * appearance and kick, so one contact does not count twice. The kick count travels with both
 * bodies.
 */
#include "entities/shell.h"

#include <algorithm>
#include <cmath>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/scene/packed_scene.h"
#include "entities/block.h"
#include "level/disco_level.h"
#include "player/player.h"

namespace kestrin {

using eng::Node;
using eng::Node2D;
using eng::NodePath;
using eng::Vector2;

ENG_REGISTER(Shell)
ENG_REGISTER(TurrokMarchel)

namespace {
bool is_mode(int mode) {
    Global* g = Global::get();
    return g && g->current_game_mode == mode;
}

// The side away from the player; exactly level, the way the player faces.
int away_from(const Node2D* self, const Player* player) {
    double dx = self->get_global_position().x - player->get_global_position().x;
    if (dx > 0) return 1;
    if (dx < 0) return -1;
    return player->direction >= 0 ? 1 : -1;
}
}  // namespace

// --- Shell -------------------------------------------------------------------------------------

const std::array<int, 10>& Shell::COMBO_VALS() {
    // The index is the award level, 0 to 9. Level 10 has no entry, since award_score turns it into
    // an extra life or 10000 points.
    static const std::array<int, 10> vals{100, 200, 400, 500, 800, 1000, 2000, 4000, 5000, 8000};
    return vals;
}

void Shell::bind(eng::ClassBuilder<Shell>& b) {
    b.property("moving", &Shell::moving);
    b.property("moving_time", &Shell::moving_time).storage = false;
    b.property("combo", &Shell::combo).storage = false;
    b.property("flipped", &Shell::flipped);
    b.property("can_kick", &Shell::can_kick).storage = false;
    b.property("wake_meter", &Shell::wake_meter).storage = false;
    b.property("can_air_kick", &Shell::can_air_kick);
    b.property("times_kicked", &Shell::times_kicked);
    b.method("on_player_stomped_on", &Shell::on_player_stomped_on);
    b.method("on_player_hit", &Shell::on_player_hit);
    b.method("block_bounced", &Shell::block_bounced);
    b.method("add_combo", &Shell::add_combo);
    b.method("kick", &Shell::kick);
    b.method("award_score", &Shell::award_score);
    b.method("get_kick_award", &Shell::get_kick_award);
    b.method("update_hitbox", &Shell::update_hitbox);
}

eng::CollisionShapeNode2D* Shell::hit_shape() const {
    auto* area = get_node_as<eng::Area2D>(NodePath("Hitbox"));
    // The first child of Hitbox must be its collision shape; with another node in front, the shape
    // would not be switched on and off.
    return area && area->get_child_count() > 0 ? dynamic_cast<eng::CollisionShapeNode2D*>(area->get_child(0)) : nullptr;
}

Node* Shell::notes() const { return get_node_or_null(NodePath("ScoreNoteSpawner")); }

void Shell::_ready() {
    if (auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite")); sprite && flipped) {
        sprite->flip_v = true;
        sprite->set_position(sprite->get_position() + Vector2(0, 1));
    }
    // The shell strikes the blocks (layer 3) that its hit area meets.
    if (auto* area = get_node_as<eng::Area2D>(NodePath("Hitbox"))) area->set_collision_mask_value(3, true);
    if (auto* shape = hit_shape()) shape->set_disabled(true);
    set_collision_layer_value(6, !moving);
    start(emerge());
    set_physics_process(true);
}

// For its first four ticks the shell has no hit shape and refuses kicks, so the stomp that made it
// cannot kick it as well.
eng::Task Shell::emerge() {
    for (int i = 0; i < 4; ++i) co_await eng::next_tick();
    can_kick = true;
    if (auto* shape = hit_shape()) shape->set_disabled(false);
}

void Shell::_physics_process(double delta) {
    set_collision_layer_value(6, !moving);
    // This is the floor state from the previous tick's slide, as move_and_slide runs further down.
    bool floor = is_on_floor();
    if (moving) {
        if (is_on_wall()) {
            direction = -direction;
            play_sfx_here("bump");
        }
        velocity.x = (floor ? MOVE_SPEED : AIR_MOVE_SPEED) * direction;
    } else if (floor) {
        // Only a shell at rest on the floor is stopped. One tossed by a block keeps its sideways
        // speed until it lands.
        velocity.x = 0.0;
    }
    // The speed test keeps the air kick alive while a freshly launched shell still counts as on
    // the floor but is already moving up.
    if (floor && velocity.y >= 0.0) can_air_kick = false;
    apply_enemy_gravity(delta);
    move_and_slide();

    Global* g = Global::get();
    // The second quest fills the meter twice as fast, so waking takes half the time. Sliding sets
    // it back to 0 each tick, and a shell with no stored turtle never wakes.
    wake_meter += delta * (g && g->second_quest ? 2.0 : 1.0);
    if (wake_meter >= WAKE_TIME && old_entity_) {
        wake_up();
        return;
    }
    if (moving) strike_blocks();
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"));
    if (moving) {
        wake_meter = 0.0;
        moving_time += delta;
        play_anim(sprite, "Spin");
    } else {
        // The chain of hits belongs to one slide and starts over when the shell rests.
        combo = 0;
        play_anim(sprite, wake_meter > WAKE_SHOW ? "Wake" : "Idle");
    }
}

void Shell::strike_blocks() {
    auto* area = get_node_as<eng::Area2D>(NodePath("Hitbox"));
    if (!area) return;
    // The blocks are gathered as references first, because a struck block's handlers may free
    // other blocks or the shell itself; both are tested again before each signal. Only blocks
    // whose origin is higher than the shell's count: with the shell at y 96, one at 80 is struck
    // and one at 96 is not.
    std::vector<eng::ObjectRef<Block>> struck;
    for (Node2D* n : area->get_overlapping_bodies())
        if (auto* blk = dynamic_cast<Block*>(n); blk && blk->get_global_position().y < get_global_position().y)
            struck.emplace_back(blk);
    eng::ObjectRef<Shell> self(this);
    for (auto& ref : struck) {
        if (!self) return;
        if (Block* blk = ref.get(); blk && !blk->is_queued_for_deletion()) blk->shell_block_hit.emit(this);
    }
}

void Shell::on_player_stomped_on(Player* player) {
    if (!can_kick || !player || is_dying()) return;
    if (!moving) {
        direction = away_from(this, player);
        kick(player);
        return;
    }
    // A stomp on a sliding shell stops it and pays no award; the next touch kicks it again.
    moving = false;
    DiscoLevel::combo_meter += 10;
    play_sfx_here("enemy_stomp");
    player->enemy_bounce_off(true, moving_time > 0.1);
}

void Shell::on_player_hit(Player* player) {
    if (!can_kick || !player || is_dying()) return;
    if (!moving) {
        direction = away_from(this, player);
        kick(player);
        return;
    }
    // can_kick is off just after a kick, so the player who kicked is not hurt by the shell as it
    // leaves.
    player->damage();
}

void Shell::block_bounced(eng::Object*) {
    velocity.y = -200.0;
    // A bump from below also starts the wait for waking over.
    wake_meter = 0.0;
}

void Shell::update_hitbox() { start(hitbox_lock()); }

// The hit shape returns after two ticks and can_kick one tick later, so an overlap reported as the
// shape comes back is still refused.
eng::Task Shell::hitbox_lock() {
    can_kick = false;
    if (auto* shape = hit_shape()) shape->set_disabled(true);
    co_await eng::next_tick();
    co_await eng::next_tick();
    if (auto* shape = hit_shape()) shape->set_disabled(false);
    co_await eng::next_tick();
    can_kick = true;
}

int Shell::get_kick_award(Player* player) const {
    // With no stomp chain the level is 2, worth 400 points; a chain of 8 or more reaches level 10,
    // the extra life. The windows below replace that level and are tested narrowest first: the
    // last 0.04 of the meter pays 8000, the last 0.25 pays 1000 and the last 0.75 pays 500. In the
    // second quest they pass in half the time.
    int level = std::min((player ? player->stomp_combo : 0) + 2, 10);
    // A shell kicked just before it wakes pays the same whatever the chain.
    if (wake_meter > WAKE_TIME - 0.04)
        level = 9;
    else if (wake_meter > WAKE_TIME - 0.25)
        level = 5;
    else if (wake_meter > WAKE_TIME - 0.75)
        level = 3;
    return level;
}

void Shell::award_score(int award_level) {
    Node* spawner = notes();
    // With a spawner, whether the amount reaches the score is left to the spawner's add_score;
    // without one it is added directly.
    auto note = [&](int amount) {
        if (spawner)
            spawner->call("spawn_note", {amount});
        else if (Global* g = Global::get())
            g->score += amount;
    };
    if (award_level < 10) {
        note(COMBO_VALS()[size_t(std::max(award_level, 0))]);
        return;
    }
    if (is_mode(Global::CHALLENGE) || is_mode(Global::WISPEL_RACE) || Settings::get_int("difficulty", "inf_lives") != 0) {
        note(10000);
        return;
    }
    if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("1_up");
    if (Global* g = Global::get()) g->lives += 1;
    if (spawner) spawner->call("spawn_one_up_note");
}

// The caller must set direction first. The wake meter is left as it is, because get_kick_award
// still reads it here; the next sliding tick clears it.
void Shell::kick(Player* player) {
    update_hitbox();
    DiscoLevel::combo_meter += 25;
    moving = true;
    moving_time = 0.0;
    if (player) player->kick_anim();
    if (can_air_kick) {
        if (Node* spawner = notes())
            spawner->call("spawn_note", {8000});
        else if (Global* g = Global::get())
            g->score += 8000;
    } else {
        award_score(get_kick_award(player));
    }
    play_sfx_here("kick");
    if (is_mode(Global::CHALLENGE)) {
        // Kicks are counted in challenge mode only. The count passes to the turtle and back, so
        // waking up does not reset the limit.
        ++times_kicked;
        if (times_kicked >= CHALLENGE_KICK_LIMIT) die_from_object(player);
    }
}

void Shell::add_combo() {
    // Paid before the step up: successive hits give 500, 800, 1000, 2000, 4000, 5000 and 8000,
    // then level 10 for every later hit, since combo stops at 7.
    award_score(combo + 3);
    if (combo < 7)
        ++combo;
    else if (is_mode(Global::CHALLENGE) && moving_time > CHALLENGE_SLIDE_LIMIT)
        die();
}

void Shell::wake_up() {
    if (waking_ || is_dying() || !old_entity_) return;
    Node* parent = get_parent();
    if (!parent) return;
    waking_ = true;
    // The shell gives up its stored turtle, so a second call finds nothing to release.
    std::unique_ptr<Enemy> turtle = std::move(old_entity_);
    if (auto* t = dynamic_cast<TurrokMarchel*>(turtle.get())) t->times_kicked = times_kicked;
    Vector2 at = get_global_position();
    Enemy* placed = parent->add_child(turtle.release());
    placed->set_global_position(at);
    // _enter_tree recorded the position during add_child, before the turtle was moved here.
    // Without this line a flying turtle would circle around the wrong point.
    if (auto* t = dynamic_cast<TurrokMarchel*>(placed)) t->starting_position = t->get_position();
    take();
}

// --- TurrokMarchel -----------------------------------------------------------------------------

void TurrokMarchel::bind(eng::ClassBuilder<TurrokMarchel>& b) {
    b.property("winged", &TurrokMarchel::winged);
    b.property("shell_scene", &TurrokMarchel::shell_scene, eng::PropertyHint::FILE, "*.scene.json");
    b.property("starting_position", &TurrokMarchel::starting_position).storage = false;
    b.property("fly_wave", &TurrokMarchel::fly_wave).storage = false;
    b.property("dead", &TurrokMarchel::dead).storage = false;
    b.property("times_kicked", &TurrokMarchel::times_kicked);
    b.method("stomped_on", &TurrokMarchel::stomped_on);
    b.method("block_bounced", &TurrokMarchel::block_bounced);
    b.method_array("summon_shell", -1, [](TurrokMarchel& t, const eng::Array& args) {
        t.summon_shell(args.size() > 0 && args[0].as_bool(), args.size() > 1 && args[1].as_bool());
        return eng::Variant();
    });
}

void TurrokMarchel::_enter_tree() {
    Enemy::_enter_tree();
    starting_position = get_position();
    // Both starting phases put the turtle at its starting point: cos 0 gives R - R, and cos pi
    // gives -R + R, where R is FLY_RANGE.
    fly_wave = has_meta("fly_2") ? 0.0 : 3.14159265358979323846;
}

void TurrokMarchel::_ready() {
    // The tick below calls handle_movement itself, so the component must not also run on its own.
    if (auto* walk = get_node_as<BasicEnemyMovement>(NodePath("BasicEnemyMovement"))) walk->auto_call = false;
    set_physics_process(true);
}

// Sets the position directly from the wave, with velocity cleared. With "fly_2" the turtle swings
// between its start and two ranges to the left, bobbing 2 px up and down; otherwise it moves
// between its start and two ranges below. One round takes about 6.28 s.
void TurrokMarchel::fly(double delta) {
    velocity = Vector2();
    fly_wave += delta;
    Vector2 p = get_position();
    if (has_meta("fly_2")) {
        double x = starting_position.x + FLY_RANGE * std::cos(fly_wave) - FLY_RANGE;
        direction = (x - p.x + 0.001) > 0 ? 1 : -1;
        p = {x, starting_position.y + 2.0 * std::sin(4.0 * fly_wave)};
    } else {
        p.y = starting_position.y + FLY_RANGE * std::cos(fly_wave) + FLY_RANGE;
    }
    set_position(p);
}

void TurrokMarchel::_physics_process(double delta) {
    if (winged && (has_meta("is_red") || has_meta("fly_2"))) {
        fly(delta);
    } else if (auto* walk = get_node_as<BasicEnemyMovement>(NodePath("BasicEnemyMovement"))) {
        // A winged turtle that does not fly hops at every landing.
        walk->bounce_on_land = winged;
        walk->handle_movement(delta);
    }
    auto* sprite = get_node_as<eng::AnimatedSprite2D>(NodePath("Sprite"));
    play_anim(sprite, "Walk");
    // The art faces left.
    if (sprite) sprite->flip_h = direction > 0;
    if (auto* wing = get_node_as<eng::AnimatedSprite2D>(NodePath("Wing"))) {
        wing->set_visible(winged);
        wing->flip_h = direction > 0;
        Vector2 p = wing->get_position();
        // Taking the absolute value first keeps the wing on the back: the sign comes from
        // direction alone and does not flip from tick to tick.
        p.x = std::abs(p.x) * (direction > 0 ? -1 : 1);
        wing->set_position(p);
    }
}

// The first stomp on a winged turtle only takes the wings and turns it towards the player. The
// next one sets dead, which refuses further stomps during the tick before the shell appears.
void TurrokMarchel::stomped_on(Player* player) {
    if (dead || is_dying()) return;
    if (player) player->enemy_bounce_off();
    play_sfx_here("enemy_stomp");
    if (winged) {
        add_combo();
        velocity.y = 0.0;
        winged = false;
        if (player) {
            double dx = player->get_global_position().x - get_global_position().x;
            if (dx != 0.0) direction = dx > 0 ? 1 : -1;
        }
        return;
    }
    dead = true;
    start(shell_next_tick());
}

eng::Task TurrokMarchel::shell_next_tick() {
    co_await eng::next_tick();
    // A turtle stomped in mid-air leaves an upside-down shell.
    summon_shell(!is_on_floor(), false);
    take();
}

void TurrokMarchel::block_bounced() {
    if (is_dying()) return;
    summon_shell(true, true);
    take();
}

std::unique_ptr<Enemy> TurrokMarchel::copy_for_later() const {
    // A fresh instance of the turtle's own scene wires its components to its own nodes (a
    // duplicate would keep pointing at this turtle's); the state it carries is copied over.
    std::unique_ptr<TurrokMarchel> copy;
    if (!get_scene_file_path().empty())
        if (auto scene = eng::PackedScene::load(get_scene_file_path())) copy = scene->instantiate_as<TurrokMarchel>();
    if (!copy) {
        std::unique_ptr<Node> dup = duplicate();
        // Ownership moves only when the type matches; otherwise dup frees the copy itself.
        if (dynamic_cast<TurrokMarchel*>(dup.get())) copy.reset(static_cast<TurrokMarchel*>(dup.release()));
    }
    if (!copy) return nullptr;
    copy->set_name(get_name());
    copy->winged = winged;
    copy->direction = direction;
    copy->times_kicked = times_kicked;
    copy->shell_scene = shell_scene;
    copy->ignore_flag_die = ignore_flag_die;
    const eng::Dictionary& meta = get_meta_dict();
    // The metadata must come along, because "fly_2" and "is_red" decide how the turtle moves when
    // it wakes.
    for (size_t i = 0; i < meta.size(); ++i) copy->set_meta(meta.key_at(i).as_string(), meta.value_at(i));
    return copy;
}

Shell* TurrokMarchel::summon_shell(bool flipped, bool launch) {
    if (is_dying() || is_queued_for_deletion()) return nullptr;
    Node* parent = spawn_parent();
    std::string err;
    auto scene = eng::PackedScene::load(shell_scene, &err);
    if (!scene || !parent) {
        eng::push_error("TurrokMarchel \"" + get_name() + "\": no shell to leave (shell_scene \"" + shell_scene +
                        "\")" + (err.empty() ? "" : ": " + err));
        return nullptr;
    }
    auto shell = scene->instantiate_as<Shell>();
    if (!shell) {
        eng::push_error("TurrokMarchel \"" + get_name() + "\": \"" + shell_scene + "\" is not a Shell scene");
        return nullptr;
    }
    // Paid only after every check has passed, so a failed attempt gives no points.
    add_combo();
    // Set before add_child, because the shell's _ready reads it to turn the sprite over.
    shell->flipped = flipped;
    shell->times_kicked = times_kicked;
    shell->direction = direction;
    shell->set_old_entity(copy_for_later());
    if (launch) {
        play_sfx_here("kick");
        shell->can_air_kick = true;
        // A toss, not a slide: moving stays false, so the shell drifts at 50 and stops on landing.
        // Until then a kick pays the flat 8000.
        shell->velocity = Vector2(50.0 * direction, -150.0);
    }
    Vector2 at = get_global_position();
    Shell* placed = parent->add_child(shell.release());
    placed->set_global_position(at);
    return placed;
}

}  // namespace kestrin
