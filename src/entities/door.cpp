/*
 * Leads players through pairs of doors that share a door_id, within one scene or into another
 * sublevel of the editor. Pressing up at a door unlocks it with a key or starts enter_sequence,
 * which records exiting_door_id and then has the "Doors" group run run_door_check or asks the
 * editor for the sublevel. The door that recognises itself as the partner brings out all the
 * players; if none does, a fallback a tick later lets them out. The P-switch timer is paused from
 * the unlocking or entering until close_sequence ends.
 */
#include "entities/door.h"

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/core/scene_tree.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/animation_player.h"
#include "entities/key_item.h"
#include "player/player.h"
#include "player/state_machine.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(Door)

void Door::bind(ClassBuilder<Door>& b) {
    b.property("door_id", &Door::door_id, PropertyHint::RANGE, "0,99");
    b.property("sublevel_id", &Door::sublevel_id, PropertyHint::RANGE, "0,4");
    b.property("locked", &Door::locked);
    b.property("start_locked", &Door::start_locked);
    b.property("can_enter", &Door::can_enter);
    b.method("check_if_unlocked", &Door::check_if_unlocked, {Variant(true)});
    b.method("run_door_check", &Door::run_door_check);
}

Door::Door() {
    set_physics_process(true);
    // Doors find each other only through this group: both the unlocking and the search for the
    // partner are group calls.
    add_to_group("Doors");
}

Door* Door::same_scene_exiting_door() { return dynamic_cast<Door*>(same_scene_door_.get()); }

static Node* level_editor() {
    Global* g = Global::get();
    return g ? g->level_editor.get() : nullptr;
}

static void set_door_transition(bool on) {
    if (Node* editor = level_editor(); editor && editor->has_property("play_door_transition"))
        editor->set("play_door_transition", on);
}

void Door::play_sprite(const std::string& name) {
    auto* sprite = get_node_as<AnimatedSprite2D>(NodePath("Sprite"));
    if (sprite && sprite->get_sprite_frames() && sprite->get_sprite_frames()->has_animation(name)) sprite->play(name);
}

void Door::play_animation(const std::string& name) {
    auto* anim = get_node_as<AnimationPlayer>(NodePath("AnimationPlayer"));
    if (anim && anim->has_animation(name)) anim->play(name);
}

void Door::play_sfx(const std::string& name) {
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx(name, get_global_position());
}

void Door::freeze_player(Player* player) {
    if (!player) return;
    if (player->states()) player->states()->transition_to("Freeze");
    player->play_animation("Idle");
    player->velocity = Vector2();
}

void Door::_ready() {
    if (start_locked) locked = true;
    play_sprite(locked ? "Locked" : "Idle");
    start(lock_check_later());
}

// Runs without the "Unlock" animation, since the door was opened earlier and not in front of the
// player.
Task Door::lock_check_later() {
    co_await next_tick();
    // A door of an id opened earlier in the attempt is open again.
    if (locked) check_if_unlocked(false);
}

void Door::_physics_process(double) {
    Global* g = Global::get();
    auto* detection = get_node_as<Area2D>(NodePath("PlayerDetection"));
    if (!g || !detection) return;
    for (Area2D* area : detection->get_overlapping_areas()) {
        auto* player = dynamic_cast<Player*>(area->get_owner());
        // can_enter is tested again for each area, because unlocking or entering for an earlier
        // area in this same loop clears it, and a second player must not start the sequence again.
        if (!player || !can_enter) continue;
        if (!g->player_action_just_pressed("move_up", player->player_id) || !player->is_actually_on_floor()) continue;
        if (locked && KeyItem::total_collected > 0) {
            unlock_door(player);
        } else if (locked) {
            play_sfx("door_locked");
            play_sprite("Locked");
            play_animation("Locked");
        } else {
            player_enter(player);
        }
    }
}

void Door::check_if_unlocked(bool animate) {
    // The list holds ids, not doors, so one key opens both ends of a pair. A door that is already
    // open returns here and does not replay its animation.
    if (!locked || !unlocked_doors.has(Variant(door_id))) return;
    locked = false;
    play_sprite("Idle");
    if (animate) play_animation("Unlock");
}

void Door::unlock_door(Player* player) {
    if (!player) return;
    // Blocks further presses during the wait before entering; otherwise another press could spend
    // a second key or start a second trip.
    can_enter = false;
    play_sfx("door_unlock");
    if (Global* g = Global::get()) g->p_switch_timer_paused = true;
    KeyItem::total_collected = std::max(0, KeyItem::total_collected - 1);
    freeze_player(player);
    play_sprite("Idle");
    // The id has to be in the list before the group call, because check_if_unlocked looks it up
    // there. This door is in the group too, and that call is what clears its own locked flag.
    unlocked_doors.push_back(Variant(door_id));
    if (SceneTree* tree = get_tree()) tree->call_group("Doors", "check_if_unlocked", {Variant(true)});
    play_animation("Unlock");
    start(unlock_sequence(ObjectRef<Player>(player)));
}

Task Door::unlock_sequence(ObjectRef<Player> player) {
    co_await wait(ENTER_DELAY);
    // The player may have been freed during the wait, so the reference is tested again.
    if (player) player_enter(player.get());
}

void Door::player_enter(Player* player) {
    if (!player) return;
    can_enter = false;
    start(enter_sequence(ObjectRef<Player>(player)));
}

Task Door::enter_sequence(ObjectRef<Player> player) {
    Global* g = Global::get();
    if (g) g->p_switch_timer_paused = true;
    // Both are set before the wait: run_door_check compares ids with exiting_door_id, and a
    // door_found left over from the previous trip would silence the fallback.
    exiting_door_id = door_id;
    door_found = false;
    freeze_player(player.get());
    play_sprite("Open");
    play_sfx("door_open");
    set_door_transition(true);
    co_await wait(ENTER_DELAY);
    // Outside the editor's levels there is one scene only: the partner is in it.
    Node* editor = level_editor();
    // Without an editor, current takes this door's own sublevel_id, so the test below always picks
    // the same-scene way. With an editor showing sublevel 0 and a door set to 2, the editor is
    // asked to change to 2; if it already shows 2, the partner is looked for here.
    int current = editor && editor->has_property("sub_level_id") ? int(editor->get("sub_level_id").as_int()) : sublevel_id;
    if (current == sublevel_id) {
        if ((g = Global::get())) {
            // Started but not awaited, so the players are moved while the transition runs; only a
            // fade adds the extra wait before that.
            g->start(g->do_fake_transition());
            if (g->fade_transition) co_await wait(FADE_EXTRA);
        }
        // Marks the door that was entered. It carries the searched id itself and would otherwise
        // answer as its own partner.
        same_scene_door_ = ObjectRef<Node2D>(this);
        if (SceneTree* tree = get_tree()) tree->call_group("Doors", "run_door_check");
    } else {
        same_scene_door_ = ObjectRef<Node2D>();
        if (editor && editor->has_method("transition_to_sublevel")) editor->call("transition_to_sublevel", {Variant(sublevel_id)});
    }
    can_enter = true;
}

void Door::run_door_check() {
    // -1 means that no trip is under way. player_exit sets it back to -1, so doors called after
    // the partner stop here.
    if (exiting_door_id == -1) return;
    Door* entry = same_scene_exiting_door();
    bool partner = door_id == exiting_door_id && (!entry || entry != this);
    if (!partner) {
        // A door called before the partner cannot know whether one will follow, so it only
        // schedules a check. With ids 3, 5, 3 and the first one entered, the first two schedule
        // it, the third sets door_found, and both checks then do nothing.
        start(fallback_check());
        return;
    }
    door_found = true;
    // Only a trip within one scene has an entry door, and only then are the camera limits of that
    // scene reset.
    if (entry)
        if (SceneTree* tree = get_tree()) tree->call_group("CameraLimits", "return_camera_to_normal");
    exit_all_players();
}

Task Door::fallback_check() {
    co_await next_tick();
    // Nobody answered: the players must not stay frozen in the doorway.
    if (!door_found) exit_all_players();
}

void Door::exit_all_players() {
    SceneTree* tree = get_tree();
    if (!tree) return;
    // Brings out every player in the group, not just the one who went in, so nobody is left behind
    // at the entry door.
    for (Node* n : tree->get_nodes_in_group("Players"))
        if (auto* p = dynamic_cast<Player*>(n)) player_exit(p);
}

void Door::player_exit(Player* player) {
    if (!player) return;
    exiting_door_id = -1;
    can_enter = false;
    set_door_transition(false);
    // This runs once per player, but the entry door is reset only on the first call, since the
    // reference is emptied here.
    if (Door* entry = same_scene_exiting_door()) {
        entry->play_sprite("Idle");
        same_scene_door_ = ObjectRef<Node2D>();
    }
    player->set_global_position(get_global_position());
    player->recenter_camera();
    play_sprite("Close");
    start(close_sequence(ObjectRef<Player>(player)));
}

Task Door::close_sequence(ObjectRef<Player> player) {
    co_await wait(CLOSE_DELAY);
    play_sprite("Close");
    if (player && player->states()) player->states()->transition_to("Normal");
    play_sfx("door_close");
    // can_enter was held back until now so that a press of up on arrival does not send the player
    // straight back through.
    can_enter = true;
    if (Global* g = Global::get()) g->p_switch_timer_paused = false;
}

}  // namespace kestrin
