/*
 * Carries players to a coin heaven and back through Level's vine fields, which outlast the change
 * of scene. CoinHeavenWarpPoint names the heaven when the main level loads, and CoinHeaven raises
 * in_vine_level when it loads. On the way out, warp_back freezes the player, awaits the all-coins
 * check and changes to vine_return_level, which CoinHeavenDestinationSetter may have replaced. The
 * next warp point to become ready consumes in_vine_level and places the players.
 */
#include "entities/coin_heaven.h"

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/render/canvas_layer.h"
#include "entities/pipe_area.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(AllCoinsCollectedCheck)
ENG_REGISTER(CoinHeaven)
ENG_REGISTER(CoinHeavenWarpPoint)
ENG_REGISTER(CoinHeavenDestinationSetter)

namespace {

// Starts or stops one of Global's sound players by name (the score tally's two sounds).
void global_sound(Global* g, const char* name, bool play) {
    Node* n = g->get_node_or_null(NodePath(name));
    if (n && n->has_method(play ? "play" : "stop")) n->call(play ? "play" : "stop");
}

}  // namespace

// ----- AllCoinsCollectedCheck -----

void AllCoinsCollectedCheck::bind(ClassBuilder<AllCoinsCollectedCheck>& b) {
    // Callers by name cannot await a Task, so the binding starts it and returns an empty value at
    // once; the `checked` signal tells them when it is over.
    b.method_array("check", 0, [](AllCoinsCollectedCheck& self, const Array&) {
        self.start(self.check());
        return Variant();
    });
    b.signal("checked", &AllCoinsCollectedCheck::checked);
}

bool AllCoinsCollectedCheck::all_collected() const {
    Global* g = Global::get();
    SceneTree* tree = get_tree();
    // Coins leave the group as they are taken, so an empty group means none is left; a level that
    // had no coins passes as well.
    return g && tree && g->current_game_mode == Global::CHALLENGE && tree->get_nodes_in_group("Coins").empty();
}

Task AllCoinsCollectedCheck::check() {
    if (all_collected()) {
        Global* g = Global::get();
        co_await wait(1.0);
        // Only the first CanvasLayer among the children is the banner; later ones stay as they
        // are.
        for (Node* child : get_children())
            if (auto* layer = dynamic_cast<CanvasLayer*>(child)) {
                layer->show();
                break;
            }
        if (AudioManager* audio = AudioManager::get())
            audio->set_music_override(AudioManager::COIN_HEAVEN_BONUS, 99, false, false);
        co_await wait(1.0);
        g->tallying_score = true;
        global_sound(g, "ScoreTally", true);
        Ref<Tween> tween = create_tween();
        // The target is worked out once, when the tween is made: a score of 5200 climbs to 15200.
        tween->tween_property(g, "score", Variant(g->score + BONUS), 2.0);
        co_await wait_for(tween);
        global_sound(g, "ScoreTallyEnd", true);
        global_sound(g, "ScoreTally", false);
        g->tallying_score = false;
        co_await wait(1.0);
    }
    // Reached with or without the bonus. Waiting a frame means `checked` is never emitted inside
    // the call that started the check, so a caller can still connect right after it.
    co_await next_frame();
    checked.emit();
}

// ----- CoinHeaven -----

void CoinHeaven::bind(ClassBuilder<CoinHeaven>& b) {
    b.property("all_coins_check", &CoinHeaven::all_coins_check);
    b.method("warp_back", &CoinHeaven::warp_back);
}

void CoinHeaven::_ready() {
    Level::_ready();
    // Stays set after this level is gone: it is how the warp point of the next level knows where
    // the players come from.
    in_vine_level = true;
}

void CoinHeaven::warp_back(Object* player) {
    if (warping) return;
    warping = true;
    start(warp_back_step(ObjectRef<Player>(dynamic_cast<Player*>(player))));
}

Task CoinHeaven::warp_back_step(ObjectRef<Player> player) {
    // An object that is no Player arrives here as an empty reference; the freeze is skipped, but
    // the trip home still goes on.
    if (Player* p = player.get())
        if (p->states()) p->states()->transition_to("Freeze");
    // Awaited, so the scene does not change during the tally. With the bonus that is 1 + 1 + 2 + 1
    // s, plus the second below: about 6 s in all, against about 1 s without it.
    if (AllCoinsCollectedCheck* check = all_coins_check.get()) co_await check->check();
    co_await wait(1.0);
    // The way home is no pipe trip: a stale id would keep the return point from placing the players.
    PipeArea::exiting_pipe_id = -1;
    if (Global* g = Global::get()) {
        if (vine_return_level.empty()) {
            g->log_error("CoinHeaven " + scene_path() + ": no level to return to");
            co_return;
        }
        g->transition_to_scene(vine_return_level);
    }
}

// ----- CoinHeavenWarpPoint -----

void CoinHeavenWarpPoint::bind(ClassBuilder<CoinHeavenWarpPoint>& b) {
    b.property("heaven_scene", &CoinHeavenWarpPoint::heaven_scene, PropertyHint::FILE,
               "*.scene.json");
}

void CoinHeavenWarpPoint::_ready() {
    // Set before the early returns, since the level's vine needs its target on every load, not
    // just on a return.
    Level::vine_warp_level = heaven_scene;
    if (!Level::in_vine_level) return;
    // Cleared before the pipe test, so a return by pipe uses it up too; otherwise a later load
    // would pull the players to this point.
    Level::in_vine_level = false;
    // A coin heaven left by a pipe: the exit pipe places the players.
    if (PipeArea::exiting_pipe_id != -1) return;
    SceneTree* tree = get_tree();
    if (!tree) return;
    for (Node* n : tree->get_nodes_in_group("Players")) {
        auto* p = dynamic_cast<Player*>(n);
        if (!p) continue;
        p->set_global_position(get_global_position());
        p->recenter_camera();
    }
}

// ----- CoinHeavenDestinationSetter -----

void CoinHeavenDestinationSetter::bind(ClassBuilder<CoinHeavenDestinationSetter>& b) {
    b.property("destination_scene", &CoinHeavenDestinationSetter::destination_scene, PropertyHint::FILE,
               "*.scene.json");
}

void CoinHeavenDestinationSetter::_ready() {
    // An empty destination leaves vine_return_level as it was, so the trip home keeps its earlier
    // target.
    if (destination_scene.empty()) {
        if (Global* g = Global::get()) g->log_warning("CoinHeavenDestinationSetter " + get_name() + ": no destination set");
        return;
    }
    Level::vine_return_level = destination_scene;
}

}  // namespace kestrin
