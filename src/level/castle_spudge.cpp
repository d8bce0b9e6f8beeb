/*
 * Plays out the end of a castle once the level completion has been signalled, then moves the game
 * on to its next scene. The attendant either shows a few lines and leaves by itself, or, where the
 * ending music is set, saves the beaten game, plays the ending and waits for the jump button.
 * Static functions choose the exit from mode, campaign and world without touching any state, and
 * one helper carries the choice out. The challenge end and the ending door are simpler sequences
 * started through their own begin. Each begin latches begun_, so repeated signals or calls have no
 * effect.
 */
#include "level/castle_spudge.h"

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/save_manager.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/translation.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/render/animated_sprite2d.h"
#include "engine/ui/label.h"
#include "frontend/credits_level.h"
#include "frontend/speedrun_handler.h"
#include "level/level.h"
#include "level/level_end_common.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(CastleSpudge)
ENG_REGISTER(CastleChallengeEnd)
ENG_REGISTER(VexholtEndingDoor)

void reapply_camera_limit(Node* owner) {
    // Shared by the three begin methods. An owner without this child, or whose child lacks the
    // method, is left as it is.
    if (Node* limit = owner->get_node_or_null(NodePath("CameraRightLimit")); limit && limit->has_method("apply_camera_limit"))
        limit->call("apply_camera_limit");
}

namespace {
void leave(CastleSpudge::Exit exit) {
    Global* g = Global::get();
    if (!g) return;
    switch (exit) {
        case CastleSpudge::MARATHON_RESULTS: g->open_marathon_results(); break;
        case CastleSpudge::CUSTOM_LEVEL_MENU: g->transition_to_scene("Scenes/Levels/CustomLevelMenu"); break;
        case CastleSpudge::STOP_TESTING:
            // The editor is held by reference and may be gone, in which case nothing happens.
            if (Node* editor = g->level_editor.get(); editor && editor->has_method("stop_testing")) editor->call("stop_testing");
            break;
        case CastleSpudge::DISCO_RESULTS: g->open_disco_results(); break;
        case CastleSpudge::TITLE_SCREEN: g->transition_to_scene("Scenes/Levels/TitleScreen"); break;
        case CastleSpudge::NEXT_LEVEL:
            if (Level* level = Level::current()) level->transition_to_next_level();
            break;
        case CastleSpudge::CREDITS:
            // Set before the scene change so that the credits find it when they start.
            CreditsLevel::go_to_title_screen = true;
            g->transition_to_scene("Scenes/Levels/Credits");
            break;
    }
}

bool timed_run(int mode) { return mode == Global::MARATHON || mode == Global::MARATHON_PRACTICE; }
}  // namespace

// ----- CastleSpudge -----

void CastleSpudge::bind(ClassBuilder<CastleSpudge>& b) {
    b.property("play_end_music", &CastleSpudge::play_end_music);
    b.method("begin", &CastleSpudge::begin);
    b.method("exit_level", &CastleSpudge::exit_level);
    b.method("velvine_level_exit", &CastleSpudge::velvine_level_exit);
}

CastleSpudge::CastleSpudge() { set_process(true); }

// The order of the tests matters: mode comes before campaign and campaign before world, so
// practice in KTRNOX opens the marathon results. A full marathon has no case here and normally
// goes on to the next level.
CastleSpudge::Exit CastleSpudge::attendant_exit(int mode, const std::string& campaign, int world) {
    if (mode == Global::MARATHON_PRACTICE) return MARATHON_RESULTS;
    if (mode == Global::CUSTOM_LEVEL) return CUSTOM_LEVEL_MENU;
    if (mode == Global::LEVEL_EDITOR) return STOP_TESTING;
    if (campaign == "KTRNOX") return DISCO_RESULTS;
    if (world < 1) return TITLE_SCREEN;
    return NEXT_LEVEL;
}

CastleSpudge::Exit CastleSpudge::ending_exit(int mode, const std::string& campaign, int world) {
    if (timed_run(mode)) return MARATHON_RESULTS;
    if (mode == Global::CUSTOM_LEVEL) return CUSTOM_LEVEL_MENU;
    if (mode == Global::LEVEL_EDITOR) return STOP_TESTING;
    // World 8 of KTRVX is followed by further worlds, so its ending continues the game; world 8 of
    // KTR1 in campaign mode goes to the credits.
    if (campaign == "KTRVX" && world == 8) return NEXT_LEVEL;
    if (mode == Global::CAMPAIGN) return CREDITS;
    return TITLE_SCREEN;
}

bool CastleSpudge::speedrun_lines(int mode, bool last_attendant) {
    return mode == Global::MARATHON_PRACTICE || (mode == Global::MARATHON && last_attendant);
}

void CastleSpudge::_ready() {
    const std::string name = player_character_name();
    for (const char* path : {"StandardMSG/ThankYou", "SpeedrunMSG/ThankYou"})
        if (auto* label = get_node_as<Label>(NodePath(path)))
            label->set_text(replace_placeholder(tr(label->get_text()), "PLAYER", name));
    Global* g = Global::get();
    if (g && g->current_campaign == "KTRNOX")
        if (auto* sprite = get_node_as<AnimatedSprite2D>(NodePath("Sprite")))
            sprite->play("Idle");
    if (g) g->level_complete_begin.connect(this, &CastleSpudge::begin);
}

void CastleSpudge::begin() {
    Global* g = Global::get();
    if (begun_ || !g) return;
    begun_ = true;
    // The body joins collision layer 1 only now, so before the victory nothing that scans that
    // layer meets it there.
    if (auto* body = get_node_as<CollisionObject2D>(NodePath("Body"))) body->set_collision_layer_value(1, true);
    // A time equal to the best leaves the message hidden. Alpha is used instead of visibility, so
    // a show() on the node, as show_lines does to its lines, cannot reveal it.
    if (auto* pb = dynamic_cast<CanvasItem*>(find_child("PBMessage", true, false)))
        pb->modulate.a = SpeedrunHandler::timer < SpeedrunHandler::best_time ? 1.0 : 0.0;
    if (play_end_music) {
        // Set before write_save so that the beaten state is there when the save is written.
        g->game_beaten = true;
        if (SaveManager* saves = SaveManager::get()) saves->write_save(g->current_campaign);
        // Runs alongside run_lines, which is started below in both cases.
        start(run_ending());
    }
    if (auto* time = dynamic_cast<Label*>(find_child("Time", true, false)))
        time->set_text(replace_placeholder(time->get_text(), "TIME", SpeedrunHandler::time_string(SpeedrunHandler::timer)));
    reapply_camera_limit(this);
    start(run_lines());
}

// The group is taken by value because the coroutine outlives the call; a reference to a caller's
// temporary would dangle after the first wait.
Task CastleSpudge::show_lines(std::string group) {
    Node* holder = get_node_or_null(NodePath(group));
    if (!holder) co_return;
    std::vector<ObjectRef<Node>> lines;
    for (Node* c : holder->get_children()) lines.emplace_back(c);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The first line appears at once and the gap falls only between lines, so four lines take
        // three gaps.
        if (i > 0) co_await wait_real(LINE_GAP);
        if (auto* item = dynamic_cast<CanvasItem*>(lines[i].get())) item->show();
    }
}

Task CastleSpudge::run_lines() {
    Global* g = Global::get();
    co_await wait(MESSAGE_DELAY);
    // Started without waiting for it, so LEAVE_AFTER counts from the first line, not the last.
    start(show_lines(speedrun_lines(g->current_game_mode, play_end_music) ? "SpeedrunMSG" : "StandardMSG"));
    // At the ending the player leaves with the button, through run_ending and _process.
    if (play_end_music) co_return;
    co_await wait(LEAVE_AFTER);
    exit_level();
}

Task CastleSpudge::run_ending() {
    // Lets the castle-complete music finish before the ending takes over.
    co_await wait_for_override_end();
    if (AudioManager* audio = AudioManager::get()) audio->set_music_override(AudioManager::ENDING, ENDING_PRIORITY, false);
    Global* g = Global::get();
    if (timed_run(g->current_game_mode)) {
        // A timed run skips the speech and can leave as soon as the ending music starts.
        can_menu = true;
        co_return;
    }
    start(show_lines("EndingSpeech"));
    // Counts from the start of the speech, whether or not all its lines are out.
    co_await wait(MENU_AFTER);
    can_menu = true;
}

void CastleSpudge::exit_level() {
    Global* g = Global::get();
    if (g) leave(attendant_exit(g->current_game_mode, g->current_campaign, g->world_num));
}

void CastleSpudge::velvine_level_exit() {
    Global* g = Global::get();
    if (g) leave(ending_exit(g->current_game_mode, g->current_campaign, g->world_num));
}

void CastleSpudge::_process(double) {
    if (!can_menu || !Input::get().is_action_just_pressed("jump_0")) return;
    // Cleared before leaving, so a second press during the transition does not start another one.
    can_menu = false;
    velvine_level_exit();
}

// ----- CastleChallengeEnd -----

void CastleChallengeEnd::bind(ClassBuilder<CastleChallengeEnd>& b) { b.method("begin", &CastleChallengeEnd::begin); }

void CastleChallengeEnd::begin() {
    if (begun_) return;
    begun_ = true;
    // Puts the players behind whatever is drawn at a higher z index.
    for (Node* n : get_tree()->get_nodes_in_group("Players"))
        if (auto* item = dynamic_cast<CanvasItem*>(n)) item->z_index = -2;
    reapply_camera_limit(this);
    start(run());
}

Task CastleChallengeEnd::run() {
    Global* g = Global::get();
    co_await wait(1.0);
    // Awaited, so the six seconds begin only when the tally is finished.
    co_await g->tally_time();
    co_await wait(6.0);
    g->transition_to_scene(RESULTS_SCENE);
}

// ----- VexholtEndingDoor -----

void VexholtEndingDoor::bind(ClassBuilder<VexholtEndingDoor>& b) {
    b.property("scene", &VexholtEndingDoor::scene);
    b.method("begin", &VexholtEndingDoor::begin);
}

void VexholtEndingDoor::begin() {
    if (begun_) return;
    begun_ = true;
    reapply_camera_limit(this);
    start(run());
}

Task VexholtEndingDoor::run() {
    co_await wait_for_override_end();
    co_await wait(1.0);
    Global* g = Global::get();
    // Timed runs go to their results here, before the body is removed and without loading the
    // door's scene.
    if (timed_run(g->current_game_mode)) {
        g->open_marathon_results();
        co_return;
    }
    if (Node* body = get_node_or_null(NodePath("Body"))) body->queue_free();
    // Leaves two seconds between the removal of the body and the scene change.
    co_await wait(2.0);
    g->transition_to_scene(scene);
}

}  // namespace kestrin
