// The player's power-ups, hits, invulnerability, star, hammer and death (see player.h).
#include <algorithm>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "level/disco_level.h"
#include "level/level.h"
#include "level/level_persistance.h"
#include "level/level_transition.h"
#include "player/normal_state.h"
#include "player/player.h"
#include "player/scalable_collision.h"

namespace kestrin {

using namespace eng;

PowerUpState* Player::find_power_state(const std::string& name) const {
    Node* states = get_node_or_null(NodePath("PowerStates"));
    if (!states || name.empty()) return nullptr;
    for (Node* c : states->get_children())
        if (auto* p = dynamic_cast<PowerUpState*>(c); p && (p->state_name == name || p->get_name() == name)) return p;
    return nullptr;
}

int Player::power_state_index(const PowerUpState* s) const {
    Node* states = get_node_or_null(NodePath("PowerStates"));
    if (!states || !s) return 0;
    int i = 0;
    for (Node* c : states->get_children()) {
        if (c == s) return std::clamp(i, 0, 9);
        if (dynamic_cast<PowerUpState*>(c)) ++i;
    }
    return 0;
}

void Player::write_power_digit() {
    Global* g = Global::get();
    if (!g || player_id < 0 || size_t(player_id) >= g->player_power_states.size()) return;
    g->player_power_states[size_t(player_id)] = char('0' + power_state_index(power_state_.get()));
}

void Player::handle_power_up_states(double delta) {
    bool small = hitbox_size() == "Small";
    bool crouch = get_crouching();
    // Exactly the shapes of the current hitbox size collide; every shape follows the crouch.
    for (const auto& ref : hitbox_shapes_) {
        Node* c = ref.get();
        if (!c) continue;
        const bool on = c->is_in_group("SmallCollisions") ? small : !small;
        if (auto* shape = dynamic_cast<CollisionShapeNode2D*>(c)) {
            if (shape->is_disabled() == on) shape->set_disabled(!on);
            shape->set_visible(on);
        }
        set_scalable_crouching(c, crouch);
    }
    if (Node2D* indicator = checkpoint_indicator_.get())
        indicator->set_position(Vector2(indicator->get_position().x, small ? -24.0 : -40.0));
    if (PowerUpState* p = power_state_.get()) p->update(delta);
    if (is_invincible) DiscoLevel::combo_meter = 100.0;
    if (Node2D* h = hammer_.get(); h && h->is_visible() != has_hammer) h->set_visible(has_hammer);
    if (Area2D* hh = hammer_hitbox_.get(); hh && hh->get_collision_layer() != (has_hammer ? 1u : 0u))
        hh->set_collision_layer(has_hammer ? 1u : 0u);
}

// ----- Power-ups -----

void Player::spawn_score_note(int64_t points) {
    // The spawner only shows the note: the player adds its points itself.
    if (Node* notes = get_node_or_null(NodePath("ScoreNoteSpawner")); notes && notes->has_method("spawn_note"))
        notes->call("spawn_note", {Variant(points)});
}

void Player::spawn_one_up_note() {
    if (Node* notes = get_node_or_null(NodePath("ScoreNoteSpawner")); notes && notes->has_method("spawn_one_up_note"))
        notes->call("spawn_one_up_note");
}

void Player::get_power_up(const std::string& power_name, bool give_points) {
    if (is_dead) return;
    Global* g = Global::get();
    if (give_points) {
        if (g) g->score += 1000;
        DiscoLevel::combo_amount += 1;
        spawn_score_note(1000);
    }
    play_sfx("power_up");
    PowerUpState* current = power_state_.get();
    std::string name = power_name;
    // The classic damage rules: a small player takes the big step first.
    if (Settings::get_int("difficulty", "damage_style", 1) == 0 && current && name != current->state_name &&
        name != "Big" && current->state_name != "Big")
        name = "Big";
    PowerUpState* target = find_power_state(name);
    if (!target) {
        push_warning("Player: no power state named '" + name + "'");
        return;
    }
    if (target == current || (current && target->power_tier < current->power_tier)) return;
    // Two pick-ups in one tick (or one during a hit's shrink) would run two transformations
    // over each other: the later one only scores.
    if (transformation_running_) return;
    can_hurt = false;
    start(power_up_sequence(ObjectRef<PowerUpState>(target)));
}

Task Player::transform_into(ObjectRef<PowerUpState> target) {
    PowerUpState* t = target.get();
    if (!t) co_return;
    co_await power_up_animation(t->state_name);
    if (!(t = target.get())) co_return;
    set_power_state(t);
    write_power_digit();
}

Task Player::power_up_sequence(ObjectRef<PowerUpState> target) {
    co_await transform_into(target);
    if (!target.get()) co_return;
    handle_power_up_states(0.0);
    can_hurt = true;
    refresh_hitbox();
    // After this tick, when the new shapes are in place, and before the next tick's slide: a
    // crouch decided now shrinks the shapes before they could be pushed out of a low ceiling.
    co_await next_frame();
    check_for_block();
}

void Player::check_for_block() {
    // A player who grew under a low ceiling comes out crouched.
    if (!test_move(get_global_transform(), gravity_vector * -4.0)) return;
    set_crouching(true);
    handle_power_up_states(0.0);
}

Task Player::power_up_animation(std::string new_state) {
    if (NormalState* n = normal_state(); n && n->jump_buffer > 0) n->jump_buffer += 10;
    PowerUpState* target = find_power_state(new_state);
    PowerUpState* old = power_state_.get();
    AnimatedSprite2D* sprite = sprite_.get();
    if (!target || !old || !sprite) co_return;
    transformation_running_ = true;
    ObjectRef<PowerUpState> target_ref(target), old_ref(old);
    ObjectRef<AnimatedSprite2D> sprite_ref(sprite);
    Ref<SpriteFrames> new_frames = frames_of(target), old_frames = frames_of(old);
    SceneTree* tree = get_tree();
    // The sprite (and its grow animation) show and keep moving while the whole game is paused.
    sprite->show();
    ProcessMode sprite_mode = sprite->get_process_mode();
    sprite->set_process_mode(ProcessMode::ALWAYS);
    AnimationPlayer* grow = grow_animation_.get();
    if (grow) grow->set_process_mode(ProcessMode::ALWAYS);
    if (tree) tree->set_pause(true);
    // The player's own frames stop while paused; the flash is fed from here meanwhile.
    start(palette_flash());
    int style = int(Settings::get_int("visuals", "transform_style", 0));
    bool resize = target->hitbox_size != old->hitbox_size;
    if (resize && style == 0) {
        // A growth past Big (Small straight to Fire) also flashes the palette.
        transforming = old->state_name == "Small" && target->state_name != "Big";
        double scale = sprite->speed_scale;
        sprite->speed_scale = 3.0;
        play_animation("Grow");
        co_await wait_real(0.4);
        if (target_ref) set_power_state(target_ref.get());
        play_animation("Grow");
        co_await wait_real(0.4);
        transforming = false;
        if (sprite_ref) sprite_ref->speed_scale = scale;
    } else if (resize) {
        double scale = sprite->speed_scale;
        sprite->speed_scale = 0.0;
        if (target->state_name == "Small") {
            if (grow) grow->play("Shrink");
        } else {
            show_frames(new_frames);
            if (grow) grow->play("Grow");
        }
        co_await wait_real(0.8);
        show_frames(new_frames);
        transforming = false;
        if (sprite_ref) sprite_ref->speed_scale = scale;
    } else if (style == 1) {
        for (int i = 0; i < 6; ++i) {
            show_frames(new_frames);
            co_await wait_real(0.05);
            show_frames(old_frames);
            co_await wait_real(0.05);
        }
    } else {
        double scale = sprite->speed_scale;
        sprite->speed_scale = 0.0;
        transforming = true;
        co_await wait_real(0.6);
        transforming = false;
        if (sprite_ref) sprite_ref->speed_scale = scale;
    }
    if (AnimatedSprite2D* s = sprite_ref.get()) s->set_process_mode(sprite_mode);
    if (AnimationPlayer* gp = grow_animation_.get()) gp->set_process_mode(ProcessMode::INHERIT);
    transformation_running_ = false;
    // A death meanwhile keeps the game paused for its own sequence.
    if (tree && !is_dead) tree->set_pause(false);
    Global* g = Global::get();
    if (g && !is_dead && g->player_action_just_pressed("jump", player_id)) jump();
}

// ----- Hits -----

void Player::damage() {
    if (!can_hurt || is_invincible) return;
    PowerUpState* current = power_state_.get();
    if (!current || !current->damage_state) {
        die();
        return;
    }
    PowerUpState* target = Settings::get_int("difficulty", "damage_style", 1) == 0 ? find_power_state("Small")
                                                                                   : current->damage_state.get();
    if (!target) target = current->damage_state.get();
    DiscoLevel::combo_meter -= 50.0;
    play_sfx("damage");
    // No second hit while the shrink runs; the flicker then keeps it so for two seconds.
    can_hurt = false;
    start(damage_sequence(ObjectRef<PowerUpState>(target)));
}

Task Player::damage_sequence(ObjectRef<PowerUpState> target) {
    co_await transform_into(target);
    if (!target.get()) co_return;
    do_i_frames();
}

void Player::do_i_frames() {
    can_hurt = false;
    start(i_frames());
}

Task Player::i_frames() {
    // 25 times hidden, then shown, 0.04 s each. Every blink ends at its place on one clock for
    // the whole flicker: a wait ends on a whole frame, so 50 waits of 2.4 frames each would
    // stretch the two seconds to two and a half.
    constexpr int BLINKS = 50;
    constexpr double BLINK = 0.04;
    ObjectRef<AnimatedSprite2D> sprite = sprite_;
    Ref<eng::SceneTreeTimer> clock = get_tree()->create_timer(BLINKS * BLINK, false);
    for (int i = 0; i < BLINKS; ++i) {
        if (AnimatedSprite2D* s = sprite.get()) s->set_visible(i % 2 == 1);
        double elapsed = BLINKS * BLINK - clock->get_time_left();
        co_await wait((i + 1) * BLINK - elapsed - 1e-9);
        if (!is_inside_tree()) co_return;
    }
    can_hurt = true;
    refresh_hitbox();
}

void Player::refresh_hitbox() {
    ObjectRef<Area2D> hb = hitbox_;
    if (!hb) return;
    // Off at the end of this tick, on again one tick later: whatever still overlaps it is met
    // afresh (an enemy the player shrank inside hurts again once the flicker is over).
    hb->set_deferred("monitoring", false);
    hb->set_deferred("monitorable", false);
    start(hitbox_back());
}

Task Player::hitbox_back() {
    co_await next_tick();
    if (Area2D* hb = hitbox_.get()) {
        hb->set_deferred("monitoring", true);
        hb->set_deferred("monitorable", true);
    }
}

// ----- Star and hammer -----

void Player::super_star() {
    DiscoLevel::combo_meter += 1.0;
    is_invincible = true;
    ++star_count_;
    if (Timer* t = star_timer_.get()) t->start();
}

void Player::on_timeout() {
    if (AudioManager* audio = AudioManager::get()) audio->stop_music_override(AudioManager::STAR);
    start(star_end(star_count_));
}

Task Player::star_end(uint64_t star) {
    co_await wait(1.0);
    // A star collected since keeps the player invincible on its own timer.
    if (star != star_count_) co_return;
    is_invincible = false;
}

void Player::hammer_get() {
    has_hammer = true;
    if (Timer* t = hammer_timer_.get()) t->start();
    if (AudioManager* audio = AudioManager::get()) audio->set_music_override(AudioManager::HAMMER, 0, false);
}

void Player::on_hammer_timeout() {
    has_hammer = false;
    if (AudioManager* audio = AudioManager::get()) audio->stop_music_override(AudioManager::HAMMER);
}

void Player::stop_all_timers() {
    if (Timer* t = star_timer_.get()) t->stop();
    if (Timer* t = hammer_timer_.get()) t->stop();
}

// ----- Death -----

void Player::die(bool pit) {
    if (states_ && (states_->is_state("Dead") || states_->is_state("Pipe") || states_->is_state("LevelExit"))) return;
    if (is_dead) return;
    is_dead = true;
    if (pit) hide();
    dead.emit();
    Global* g = Global::get();
    if (g) {
        g->p_switch_active = false;
        g->p_switch_timer = 0.0;
        g->total_deaths += 1;
    }
    stop_all_timers();
    // The death runs to its end in a paused game.
    set_process_mode(ProcessMode::ALWAYS);
    if (sprite_) sprite_->set_process_mode(ProcessMode::ALWAYS);
    if (states_) {
        if (states_->has_node(NodePath("Dead")))
            states_->transition_to("Dead", Dictionary{{"Pit", pit}});
        else if (states_->has_node(NodePath("Freeze")))
            states_->transition_to("Freeze");
    }
    if (get_tree()) get_tree()->set_pause(true);
    Level::can_set_time = true;
    Level::first_load = true;
    start(death_wait());
}

Task Player::death_wait() {
    Global* g = Global::get();
    bool race = g && g->current_game_mode == Global::WISPEL_RACE;
    if (AudioManager* audio = AudioManager::get())
        audio->set_music_override(race ? AudioManager::RACE_LOSE : AudioManager::DEATH, 999, false);
    co_await wait_real(race ? 5.0 : 3.0);
    death_load();
}

void Player::death_load() {
    Global* g = Global::get();
    if (PowerUpState* small = find_power_state("Small")) set_power_state(small);
    if (!g) return;
    g->player_power_states = "0000";
    if (g->death_load) return;
    g->death_load = true;
    bool inf = Settings::get_int("difficulty", "inf_lives") != 0;
    if ((g->current_game_mode == Global::CAMPAIGN || g->current_game_mode == Global::MARATHON) && !inf) g->lives -= 1;
    Level* level = Level::current();
    switch (g->current_game_mode) {
        case Global::CUSTOM_LEVEL:
            LevelTransition::level_to_transition_to = "Scenes/Levels/LevelEditor";
            g->transition_to_scene("Scenes/Levels/LevelTransition");
            return;
        case Global::LEVEL_EDITOR:
            if (Node* ed = g->level_editor.get(); ed && ed->has_method("stop_testing")) ed->call("stop_testing");
            return;
        case Global::CHALLENGE: g->transition_to_scene("Scenes/Levels/ChallengeMiss"); return;
        case Global::WISPEL_RACE:
            g->reset_values();
            g->clear_saved_values();
            g->death_load = false;
            if (level) Level::start_level_path = level->scene_path();
            if (level) level->reload_level();
            return;
        default: break;
    }
    if (g->lives <= 0 && !inf) {
        g->death_load = false;
        g->transition_to_scene("Scenes/Levels/GameOver");
    } else if (g->time <= 0) {
        g->transition_to_scene("Scenes/Levels/TimeUp");
    } else {
        LevelPersistance::reset_states();
        if (level) level->reload_level();
    }
}

}  // namespace kestrin
