/*
 * Plays out the end of a level at its castle, from completion to the exit that the game mode calls
 * for. The completion signal starts a timed wait, after which do_sequence shows fireworks, may
 * grant a bonus and calls exit_level, each step awaited in turn. Meanwhile _physics_process looks
 * for players in the doorway and has them pose, and the end of the tally raises the flag; the exit
 * waits for neither. A small visual class switches the castle between tiles and a sprite.
 */
#include "level/end_castle.h"

#include <memory>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/platform/random.h"
#include "engine/render/animation_player.h"
#include "engine/scene/packed_scene.h"
#include "level/level.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/physics/physics_body_2d.h"
#include "level/level_end_common.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(CastleVisual)
ENG_REGISTER(EndCastle)

// ----- CastleVisual -----

void CastleVisual::bind(ClassBuilder<CastleVisual>& b) {
    b.property("use_sprite", &CastleVisual::use_sprite);
    b.method("update_visibility", &CastleVisual::update_visibility);
}

CastleVisual::CastleVisual() { set_process(true); }

void CastleVisual::update_visibility() {
    if (auto* tiles = get_node_as<CanvasItem>(NodePath("Tiles"))) tiles->set_visible(!use_sprite);
    if (auto* sprite = get_node_as<CanvasItem>(NodePath("Sprite"))) sprite->set_visible(use_sprite);
}

void CastleVisual::_ready() { update_visibility(); }

// A pack's asset description may switch use_sprite at any time.
void CastleVisual::_process(double) { update_visibility(); }

// ----- EndCastle -----

void EndCastle::bind(ClassBuilder<EndCastle>& b) {
    b.property("time_save", &EndCastle::time_save);
    b.method("update_cam_limit", &EndCastle::update_cam_limit);
    b.method("on_level_complete", &EndCastle::on_level_complete);
    b.method("on_pose_finished", &EndCastle::on_pose_finished);
    b.method("on_music_finished", &EndCastle::on_music_finished);
    b.method("on_tally_finished", &EndCastle::on_tally_finished);
    b.method("spawn_firework", &EndCastle::spawn_firework);
}

EndCastle::EndCastle() {
    set_process(true);
    set_physics_process(true);
}

EndCastle::Fireworks EndCastle::fireworks_for(const std::string& campaign, int64_t coins, int64_t time_save) {
    Fireworks f;
    // Last digits of negative values count as positive ones.
    const int64_t t = ((time_save % 10) + 10) % 10;
    if (campaign == "KTRVX") {
        const int64_t c = ((coins % 10) + 10) % 10;
        // The last digits must match or nothing is fired. 22 coins at time 312 share a 2, which
        // gives 6 fireworks, and 22 divides by 11, so the bonus is added. 13 coins at time 303
        // give 3 fireworks and no bonus.
        if (c != t) return f;
        f.count = c % 2 == 0 ? 6 : 3;
        f.bonus = coins % 11 == 0;
        return f;
    }
    // Here the coins play no part and the digit is itself the count: 301 gives 1, 306 gives 6 and
    // 300 gives none.
    if (t == 1 || t == 3 || t == 6) f.count = int(t);
    return f;
}

// The mode is looked at before the campaign, so a KTRNOX level played in MARATHON_PRACTICE still
// ends at the marathon results.
EndCastle::ExitAction EndCastle::exit_action(int game_mode, const std::string& campaign) {
    switch (game_mode) {
        case Global::MARATHON_PRACTICE: return MARATHON_RESULTS;
        case Global::CUSTOM_LEVEL: return CUSTOM_LEVEL_MENU;
        case Global::LEVEL_EDITOR: return STOP_TESTING;
        default: return campaign == "KTRNOX" ? DISCO_RESULTS : NEXT_LEVEL;
    }
}

void EndCastle::_ready() {
    if (Global* g = Global::get()) g->level_complete_begin.connect(this, &EndCastle::on_level_complete);
    if (auto* overlay = get_node_as<CanvasItem>(NodePath("Overlay"))) overlay->hide();
    if (auto* sprite = get_node_as<CanvasItem>(NodePath("OverlaySprite"))) sprite->hide();
}

// do_sequence will not leave while this flag is set, so it is cleared when the castle goes.
void EndCastle::_exit_tree() { is_transitioning = false; }

void EndCastle::update_cam_limit() {
    if (Node* limit = get_node_or_null(NodePath("CameraRightLimit")); limit && limit->has_method("apply_camera_limit"))
        limit->call("apply_camera_limit");
}

void EndCastle::on_level_complete() {
    Global* g = Global::get();
    // A repeated signal would start a second music wait, and with it another round of fireworks.
    if (completed_ || !g) return;
    completed_ = true;
    if (auto* overlay = get_node_as<CanvasItem>(NodePath("Overlay"))) overlay->show();
    if (auto* sprite = get_node_as<CanvasItem>(NodePath("OverlaySprite"))) sprite->show();
    if (auto* door = get_node_as<Area2D>(NodePath("Overlay/PlayerDetection"))) door->set_collision_layer_value(1, true);
    g->score_tally_finished.connect(this, &EndCastle::on_tally_finished);
    // Kept now because the fireworks are worked out only after the music wait, and they go by the
    // time at completion.
    time_save = g->time;
    start(wait_for_music(g->current_game_mode == Global::WISPEL_RACE ? RACE_MUSIC_TIME : MUSIC_TIME));
}

// A fixed length stands in for the end of the music, so the sequence goes on even if no music is
// playing.
Task EndCastle::wait_for_music(double seconds) {
    co_await wait(seconds);
    on_music_finished();
}

void EndCastle::_process(double) {
    auto* visual = get_node_as<CanvasItem>(NodePath("SmallCastleVisual"));
    if (auto* overlay = get_node_as<CanvasItem>(NodePath("Overlay")); overlay && visual) {
        const bool sprite = visual->get("use_sprite").as_bool();
        // Alpha is used here because visibility already tells whether the level is complete, as
        // set by _ready and on_level_complete. The two can then change independently.
        overlay->modulate.a = sprite ? 0.0 : 1.0;
    }
    if (auto* wall = get_node_as<CanvasItem>(NodePath("Wall"))) wall->hide();
    Global* g = Global::get();
    auto* visual2 = get_node_as<CanvasItem>(NodePath("SmallCastleVisual2"));
    // Checked on every frame, so a change of campaign in the editor swaps the castle at once.
    if (g && g->level_editor.is_valid() && visual && visual2) {
        const bool quest = g->current_campaign == "KTRQ";
        visual->set_visible(!quest);
        visual2->set_visible(quest);
    }
}

void EndCastle::_physics_process(double) {
    auto* door = get_node_as<Area2D>(NodePath("PlayerDetection"));
    if (!door) return;
    const Vector2 at = get_global_position();
    for (Node* n : get_tree()->get_nodes_in_group("Players")) {
        auto* p = dynamic_cast<Node2D*>(n);
        // can_pose limits this to one pose: it is cleared below, so the next tick passes the same
        // player by.
        if (!p || !is_player(p) || !p->get("can_pose").as_bool() || !player_in_state(p, "LevelExit")) continue;
        bool inside = false;
        for (Area2D* a : door->get_overlapping_areas()) inside |= player_of_area_owner(a) == static_cast<Node*>(p);
        if (!inside) continue;
        const Vector2 pos = p->get_global_position();
        // The pose waits until the player has reached the castle's x. At exactly that x, a smaller
        // y still holds it back.
        if (pos.x < at.x || (pos.x == at.x && pos.y < at.y)) continue;
        AnimatedSprite2D* sprite = player_sprite(p);
        if (!sprite || !sprite->get_sprite_frames() || !sprite->get_sprite_frames()->has_animation("PoseDoor")) continue;
        p->set("is_posing", true);
        p->set("can_pose", false);
        p->set_global_position(at);
        p->call("play_animation", {std::string("PoseDoor")});
        start(pose_at_door(ObjectRef<Node>(p)));
    }
}

Task EndCastle::pose_at_door(ObjectRef<Node> player) {
    AnimatedSprite2D* sprite = player_sprite(player.get());
    if (!sprite) co_return;
    // The pose ends on either signal: a looping pose never finishes.
    auto done = std::make_shared<bool>(false);
    // Whichever signal does not fire stays connected and may run after this coroutine has ended,
    // so the flag is shared rather than local.
    sprite->animation_finished.connect(this, [done]() { *done = true; }, CONNECT_ONE_SHOT);
    sprite->animation_looped.connect(this, [done]() { *done = true; }, CONNECT_ONE_SHOT);
    while (!*done && player.is_valid()) co_await next_frame();
    // A player freed during the pose ends the wait above and has nothing left to restore.
    if (player.is_valid()) on_pose_finished(player.get());
}

void EndCastle::on_pose_finished(Node* node) {
    auto* p = dynamic_cast<CanvasItem*>(node);
    if (!p || !is_player(p)) return;
    p->set("is_posing", false);
    // Puts the player behind whatever is drawn at the default index of 0.
    p->z_index = -2;
}

void EndCastle::on_tally_finished() {
    if (auto* anim = get_node_as<AnimationPlayer>(NodePath("FlagJoint/Flag/Animation")); anim && anim->has_animation("Raise"))
        anim->play("Raise");
}

void EndCastle::on_music_finished() { start(do_sequence()); }

Task EndCastle::do_sequence() {
    Global* g = Global::get();
    if (!g) co_return;
    // A race gets neither fireworks nor bonus. In other modes 6 fireworks take 1 + 6 * 0.5 + 1 = 5
    // s before the exit, since show_fireworks also waits after the last one.
    if (g->current_game_mode != Global::WISPEL_RACE) {
        co_await wait(1.0);
        Fireworks f = fireworks_for(g->current_campaign, g->get_coins(), time_save);
        if (f.count > 0) co_await show_fireworks(f.count);
        if (f.bonus) grant_bonus();
    }
    co_await wait(1.0);
    // Tested after the waits, because a transition may have begun in the meantime.
    if (is_transitioning) co_return;
    is_transitioning = true;
    co_await exit_level();
}

void EndCastle::grant_bonus() {
    Global* g = Global::get();
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx("1_up", get_global_position());
    Node* spawner = get_node_or_null(NodePath("ScoreNoteSpawner"));
    const bool no_life = g->current_game_mode == Global::CHALLENGE || g->current_game_mode == Global::WISPEL_RACE ||
                         Settings::get_int("difficulty", "inf_lives") != 0;
    // The note matches what was given, points or a life. The reward itself does not depend on the
    // spawner being there.
    if (no_life) {
        g->score += FIREWORK_BONUS_POINTS;
        if (spawner && spawner->has_method("spawn_note")) spawner->call("spawn_note", {int64_t(FIREWORK_BONUS_POINTS)});
    } else {
        g->lives += 1;
        if (spawner && spawner->has_method("spawn_one_up_note")) spawner->call("spawn_one_up_note");
    }
}

Task EndCastle::show_fireworks(int count) {
    for (int i = 0; i < count; ++i) {
        spawn_firework();
        co_await wait(0.5);
    }
}

void EndCastle::spawn_firework() {
    // The points are added first, so they count even when the firework scene cannot be loaded.
    if (Global* g = Global::get()) g->score += FIREWORK_POINTS;
    const Vector2 at = get_global_position() + Vector2(rng::randf_range(-48.0, 48.0), rng::randf_range(-150.0, -112.0));
    if (auto scene = PackedScene::load(FIREWORK_SCENE)) {
        if (auto node = scene->instantiate_as<Node2D>(); node && get_parent()) {
            // The parent takes over the released node, which makes the firework a sibling of the
            // castle. Its global position is set after that, because it depends on the parent.
            Node2D* placed = get_parent()->add_child(node.release());
            placed->set_global_position(at);
        }
    }
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx("firework", at);
}

Task EndCastle::exit_level() {
    Global* g = Global::get();
    if (!g) co_return;
    // Level ends line up with the game's frame rule.
    co_await signal_of(g->frame_rule);
    left_ = true;
    switch (exit_action(g->current_game_mode, g->current_campaign)) {
        case MARATHON_RESULTS:
            g->reset_values();
            g->open_marathon_results();
            break;
        case CUSTOM_LEVEL_MENU: g->transition_to_scene("Scenes/Levels/CustomLevelMenu"); break;
        case STOP_TESTING:
            // If the editor is gone or has no stop_testing, the level is simply left running.
            if (Node* editor = g->level_editor.get(); editor && editor->has_method("stop_testing"))
                editor->call("stop_testing");
            break;
        case DISCO_RESULTS: g->open_disco_results(); break;
        case NEXT_LEVEL:
            if (Level* level = Level::current()) level->transition_to_next_level();
            break;
    }
}

}  // namespace kestrin
