/*
 * A player's touch passes through a one-time latch into a coroutine that clears hazards, settles
 * the run's timing and awards, drops the boss and bridge in a paused tree, and then awaits the
 * victory. A bridge without a boss goes straight from the touch to the victory. Nodes needed after
 * a wait are held as ObjectRef and tested again, since they may be freed in between. The physics
 * step does nothing until the victory sets cam_move, then pans the bridge's own camera to the
 * right.
 */
#include "level/castle_bridge.h"

#include <algorithm>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/physics/area_2d.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/render/camera2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/packed_scene.h"
#include "frontend/speedrun_handler.h"
#include "level/level.h"
#include "level/level_end_common.h"
#include "player/player.h"
#include "engine/physics/physics_body_2d.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(CastleBridge)

namespace {
constexpr const char* BRIDGE_PARTICLE = "Scenes/Prefabs/Particles/BridgeDestruction";
}

void CastleBridge::bind(ClassBuilder<CastleBridge>& b) {
    b.property("end_timer", &CastleBridge::end_timer);
    b.property("do_tally", &CastleBridge::do_tally);
    b.method("on_area_entered", &CastleBridge::on_area_entered);
    b.method("destroy_bridge", &CastleBridge::destroy_bridge);
    b.signal("axe_touched", &CastleBridge::axe_touched);
    b.signal("victory_begin", &CastleBridge::victory_begin);
}

CastleBridge::CastleBridge() { set_physics_process(true); }

int CastleBridge::clear_achievement(const std::string& campaign) {
    if (campaign == "KTR1") return Global::KTR1_CLEAR;
    if (campaign == "KTRVX") return Global::KTRVX_CLEAR;
    if (campaign == "KTRQ") return Global::KTRQ_CLEAR;
    if (campaign == "KTRNOX") return Global::KTRNOX_CLEAR;
    return -1;
}

void CastleBridge::_ready() { start(limit_after_tick()); }

// The camera stops at the axe once the level's own limits have entered.
Task CastleBridge::limit_after_tick() {
    co_await next_tick();
    if (Node* limit = get_node_or_null(NodePath("Axe/CameraRightLimit")); limit && limit->has_method("apply_camera_limit"))
        limit->call("apply_camera_limit");
}

void CastleBridge::on_area_entered(Area2D* area) {
    // Areas that do not belong to a player give null and are ignored.
    if (auto* p = player_of_area_owner(area)) destroy_bridge(p);
}

void CastleBridge::destroy_bridge(Node* node) {
    if (!is_player(node) || touched_) return;
    // Set before the coroutine starts, so a second player or a second overlap cannot run the
    // destruction again.
    touched_ = true;
    start(run_destruction(ObjectRef<Node>(node)));
}

Task CastleBridge::run_destruction(ObjectRef<Node> player_ref) {
    Global* g = Global::get();
    if (!g) co_return;
    SceneTree* tree = get_tree();
    g->can_pause = false;
    // Flames and hammers already in the air are removed first, so they are gone before the
    // sequence goes on.
    for (Node* n : tree->get_nodes_in_group("Enemies"))
        if (n->is_class("DrakmorFlame") || n->is_class("Hammer")) n->queue_free();
    // Practice ends its run at any bridge, a full marathon only at the one marked end_timer.
    if (g->current_game_mode == Global::MARATHON_PRACTICE || (g->current_game_mode == Global::MARATHON && end_timer))
        SpeedrunHandler::end_run();
    if (end_timer) {
        // Past world 8 this achievement comes in addition to the campaign's clear achievement, not
        // instead of it.
        if (g->world_num > 8) g->unlock_achievement(Global::KTRVX_WORLD9);
        if (int id = clear_achievement(g->current_campaign); id >= 0) g->unlock_achievement(id);
    }
    const std::vector<Node*> bosses = tree->get_nodes_in_group("Drakmor");
    drakmor_present = !bosses.empty();
    if (auto* p = dynamic_cast<CharacterBody2D*>(player_ref.get())) p->velocity = Vector2();
    g->can_time_tick = false;
    axe_touched.emit();
    if (Node* axe = get_node_or_null(NodePath("Axe"))) {
        // queue_free removes the axe later, so monitoring is turned off to stop reports of
        // overlaps until then.
        if (auto* area = dynamic_cast<Area2D*>(axe)) area->set_monitoring(false);
        axe->queue_free();
    }
    if (Node* anim = get_node_or_null(NodePath("AxeAnim"))) {
        auto* sprite = dynamic_cast<AnimatedSprite2D*>(anim);
        // Axe art without a "Cut" animation is simply removed.
        if (sprite && sprite->get_sprite_frames() && sprite->get_sprite_frames()->has_animation("Cut"))
            sprite->play("Cut");
        else
            anim->queue_free();
    }
    if (drakmor_present) {
        std::vector<ObjectRef<Node>> all;
        int falling = 0;
        for (Node* b : bosses) {
            // Every boss is kept for the second call below, including those that fall by
            // themselves and are not counted. With two bosses of which one ignores the flag,
            // falling is 1: one gets bridge_fall(true) now, and both get bridge_fall(false) after
            // the last piece.
            all.emplace_back(b);
            if (b->get("ignore_flag_die").as_bool()) continue;
            ++falling;
            if (b->has_method("bridge_fall")) b->call("bridge_fall", {true});
        }
        // Every boss already falls by itself: nothing is left to drop, and no victory follows.
        if (falling == 0) co_return;
        tree->set_pause(true);
        // The waits from here to the unpausing use real time because the tree is paused. With ten
        // visible pieces they add up to 0.5 + 0.067 + 10 x 0.067 + 1.0, about 2.24 seconds.
        co_await wait_real(CHAIN_DELAY);
        AudioManager* audio = AudioManager::get();
        if (auto* chain = get_node_as<Node2D>(NodePath("BridgeChain"))) {
            if (audio) audio->play_sfx("bridge_break", chain->get_global_position());
            chain->queue_free();
        }
        co_await wait_real(PIECE_DELAY);
        // The pieces are collected before the first one breaks, in child order, which is also the
        // order they break in. Hidden ones are left out so they cost neither a sound nor a delay.
        std::vector<ObjectRef<Node2D>> pieces;
        if (Node* bridge = get_node_or_null(NodePath("Bridge")))
            for (Node* c : bridge->get_children())
                if (auto* piece = dynamic_cast<Node2D*>(c); piece && piece->is_visible()) pieces.emplace_back(piece);
        for (auto& piece : pieces) {
            if (!piece.is_valid()) continue;
            if (audio) audio->play_sfx("bridge_break", piece->get_global_position());
            break_piece(piece.get());
            co_await wait_real(PIECE_DELAY);
        }
        for (auto& b : all)
            if (b.is_valid() && b->has_method("bridge_fall")) b->call("bridge_fall", {false});
        co_await wait_real(AFTER_FALL);
        // The pause ends before the victory, so the level runs again while the camera pans.
        tree->set_pause(false);
    }
    co_await victory_sequence(player_ref);
}

void CastleBridge::break_piece(Node2D* piece) {
    // With the setting at 0 the piece vanishes at once, with a particle effect if those are
    // enabled; any other value lets it drop.
    if (Settings::get_int("visuals", "bridge_animation") == 0) {
        if (Settings::get_int("visuals", "extra_particles") == 1) {
            if (auto scene = PackedScene::load(BRIDGE_PARTICLE)) {
                if (auto node = scene->instantiate_as<Node2D>()) {
                    // The tree is paused while pieces break, so the effect has to process
                    // regardless or it would stand still.
                    node->set_process_mode(ProcessMode::ALWAYS);
                    Node2D* placed = add_child(node.release());
                    placed->set_global_position(piece->get_global_position());
                }
            }
        }
        // Made transparent rather than freed, so the node stays in the bridge.
        piece->modulate.a = 0.0;
        return;
    }
    Ref<Tween> tween = create_tween();
    // Needed for the same pause. A drop lasts 0.5 seconds and pieces follow 0.067 apart, so seven
    // or eight are falling at a time on a long bridge.
    tween->set_pause_mode(Tween::PauseMode::PROCESS);
    tween->tween_property(piece, "position", piece->get_position() + Vector2(0.0, PIECE_DROP), PIECE_FALL_TIME)
        .set_trans(TransitionType::SINE)
        .set_ease(EaseType::IN);
}

Task CastleBridge::victory_sequence(ObjectRef<Node> player_ref) {
    Global* g = Global::get();
    victory_ = true;
    get_tree()->call_group("Enemies", "flag_die");
    // CastleSpudge::begin is connected to this signal, so the attendant's part starts here.
    g->level_complete_begin.emit();
    victory_begin.emit();
    if (auto* cam = get_node_as<Camera2D>(NodePath("Camera"))) {
        // The pan starts from what the game camera shows on screen, so the view does not jump at
        // the switch. This has to be read before make_current, after which the viewport's camera
        // would be this one.
        Vector2 centre = cam->get_global_position();
        if (auto* vp = dynamic_cast<Viewport*>(get_viewport_node()))
            if (Camera2D* game_cam = vp->get_camera_2d(); game_cam && game_cam != cam)
                centre = game_cam->get_screen_center_position();
        cam->set_global_position(centre);
        cam->limit_right = Player::camera_right_limit;
        cam->set_enabled(true);
        cam->make_current();
        cam_move = true;
    }
    player_transition(player_ref.get(), "LevelExit");
    AudioManager* audio = AudioManager::get();
    // A race skips the castle music and the tally and leaves as soon as its win music has ended.
    if (g->current_game_mode == Global::WISPEL_RACE) {
        if (audio) audio->set_music_override(AudioManager::RACE_WIN, 99, false);
        co_await wait_for_override_end();
        if (Level* level = Level::current()) level->transition_to_next_level();
        co_return;
    }
    if (audio) audio->set_music_override(AudioManager::CASTLE_COMPLETE, 99);
    co_await wait(1.0);
    if (do_tally) co_await g->tally_time();
}

void CastleBridge::_physics_process(double delta) {
    if (!cam_move) return;
    auto* cam = get_node_as<Camera2D>(NodePath("Camera"));
    if (!cam) return;
    Vector2 pos = cam->get_global_position();
    // Read on every step, so a limit that changes during the pan still takes effect.
    const double limit = double(Player::camera_right_limit);
    if (pos.x >= limit) return;
    // At 60 steps a second this moves 1.6 px a step; the minimum keeps the last step from passing
    // the limit.
    pos.x = std::min(limit, pos.x + CAM_SPEED * delta);
    cam->set_global_position(pos);
}

}  // namespace kestrin
