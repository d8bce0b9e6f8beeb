/*
 * Compares the attempt's coin mask and score with the saved records, flashes newly earned medals,
 * then merges the attempt into those records. _ready() takes the medal flags from the saved tables
 * before anything is merged, and the medal methods check against these flags. Those methods and
 * the board updates are bound by name and are not called from this class's own code. Once can_exit
 * is set, a jump press runs exit_sequence(), which saves, plays the end animation and opens the
 * menu. ChallengeMiss shares only the retry steps and guards its ways out with one flag.
 */
#include "level/game_hud.h"
#include "frontend/challenge_mode_results.h"

#include <cmath>
#include <sstream>

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/save_manager.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/translation.h"
#include "engine/render/animation_player.h"
#include "frontend/challenge_mode_handler.h"
#include "level/level.h"
#include "level/level_transition.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(ChallengeModeResults)
ENG_REGISTER(ChallengeMiss)

namespace {

constexpr double FAST_FORWARD = 5.0;
constexpr double FLASH_SECONDS = 0.1;
constexpr int FLASHES = 4;
constexpr double EGG_MEDAL_DELAY = 0.5;

// Nodes are reached by property and method name, so a missing node or one of another kind is
// skipped rather than stopping the screen; show_node() and play() work the same way.
void set_text(Node* n, const std::string& text) {
    if (n && n->has_property("text")) n->set("text", text);
}
void show_node(Node* n, bool v) {
    if (n && n->has_property("visible")) n->set("visible", v);
}
// Shows, in a row of coin icons, which of the five red coins a mask holds.
void show_coin_row(Node* row, int64_t mask, bool only_mark = false) {
    if (!row) return;
    int id = 0;
    for (Node* coin : row->get_children()) {
        // Child order stands for bit number: mask 5 (bits 0 and 2) marks the first and third coin.
        // Children after the fifth are left alone, so the egg's bit never shows here.
        if (id > ChallengeModeHandler::R_COIN_5) break;
        const bool has = (mask >> id) & 1;
        // With only_mark a clear bit leaves the icon as it is, so coins marked from the saved mask
        // stay marked when the attempt's mask is laid over them.
        if (coin->has_property("frame") && (has || !only_mark)) coin->set("frame", has ? 1 : 0);
        ++id;
    }
}
void play(Node* n, const std::string& anim) {
    if (n && n->has_method("play")) n->call("play", {anim});
}
int64_t run_mask() { return ChallengeModeHandler::current_run_red_coins_collected; }

}  // namespace

void ChallengeModeResults::bind(ClassBuilder<ChallengeModeResults>& b) {
    b.property("can_exit", &ChallengeModeResults::can_exit);
    b.method("update_coins_display", &ChallengeModeResults::update_coins_display);
    b.method("update_score", &ChallengeModeResults::update_score);
    b.method("give_red_coin_medal", &ChallengeModeResults::give_red_coin_medal);
    b.method("give_score_medal", &ChallengeModeResults::give_score_medal);
    b.method("give_talvo_medal", &ChallengeModeResults::give_talvo_medal);
    b.method("save_results", &ChallengeModeResults::save_results);
    b.method("open_menu", &ChallengeModeResults::open_menu);
    b.method("retry_level", &ChallengeModeResults::retry_level);
    b.method("go_to_title_screen", &ChallengeModeResults::go_to_title_screen);
}

ChallengeModeResults::ChallengeModeResults() { set_process(true); }

// World 2, level 1 of KTR1 reads row 1, column 0, which is 40000. The range check has to come
// first, since the table is indexed without one.
double ChallengeModeResults::current_target() {
    Global* g = Global::get();
    if (!g || !ChallengeModeHandler::in_table(g->world_num, g->level_num)) return 0.0;
    return ChallengeModeHandler::CHALLENGE_TARGETS(g->current_campaign)[size_t(g->world_num - 1)]
                                                                       [size_t(g->level_num - 1)];
}

void ChallengeModeResults::set_hud_visible(bool visible) { GameHUD::set_shown(visible); }

void ChallengeModeResults::_enter_tree() {
    Control::_enter_tree();
    set_hud_visible(false);
}

void ChallengeModeResults::_exit_tree() {
    Control::_exit_tree();
    set_hud_visible(true);
    if (SceneTree* t = get_tree()) {
        t->set_time_scale(1.0);
        // A medal flash cut short by leaving must not leave the next screen paused.
        t->set_pause(false);
    }
}

void ChallengeModeResults::_ready() {
    Global* g = Global::get();
    // The greeting is two words side by side; a one-word translation leaves the second empty.
    std::istringstream words(tr("CHALLENGE_DIALOGUE_RESULTS"));
    std::string first, second;
    words >> first >> second;
    set_text(get_node_or_null(NodePath("Bubble/Word1")), first);
    set_text(get_node_or_null(NodePath("Bubble/Word2")), second);

    const int w = g ? g->world_num : 0, l = g ? g->level_num : 0;
    const int64_t saved = ChallengeModeHandler::saved_mask(w, l);
    const double target = current_target();
    // All five bits must be present: a saved 47 has the egg and four coins, 47 & 31 is 15, so
    // there is no coin medal yet.
    coin_medal = (saved & ChallengeModeHandler::ALL_RED_COINS) == ChallengeModeHandler::ALL_RED_COINS;
    // Outside the tables score and target are both 0, and 0 >= 0 would grant the medal, hence the
    // range check.
    score_medal = ChallengeModeHandler::in_table(w, l) && ChallengeModeHandler::saved_score(w, l) >= target;
    talvo_medal = ChallengeModeHandler::is_coin_collected(ChallengeModeHandler::TALVO_EGG, saved);

    play(get_node_or_null(NodePath("ChallengeResults")), "Results");

    show_node(get_node_or_null(NodePath("Medals/Coin")), coin_medal);
    show_node(get_node_or_null(NodePath("Medals/Score")), score_medal);
    show_node(get_node_or_null(NodePath("Medals/Talvo")), talvo_medal);
    set_text(get_node_or_null(NodePath("Bubble/Score")), std::to_string(g ? g->score : 0));
    show_coin_row(get_node_or_null(NodePath("Bubble/Coins")), run_mask());
    show_coin_row(get_node_or_null(NodePath("Board/Coins")), saved);
    // The cast to a whole number keeps std::to_string from printing decimals: 40000, not
    // 40000.000000.
    set_text(get_node_or_null(NodePath("Board/Target")), "/ " + std::to_string(int64_t(target)));
    set_text(get_node_or_null(NodePath("Board/WorldLevel")), std::to_string(w) + "-" + std::to_string(l));
    static const char* const COLOURS[] = {"Green", "Yellow", "Red", "Blue"};
    Node* talvo = get_node_or_null(NodePath("Talvo"));
    show_node(talvo, false);
    if (l >= 1 && l <= 4) play(talvo, COLOURS[l - 1]);
}

void ChallengeModeResults::_process(double) {
    SceneTree* t = get_tree();
    Global* g = Global::get();
    if (!t || !g) return;
    const bool held = g->player_action_pressed("jump", 0);
    // Set afresh every frame, so letting go of jump restores normal speed; a jump held during the
    // end animation no longer speeds it up.
    t->set_time_scale(held && !can_exit && !exiting ? FAST_FORWARD : 1.0);
    if (can_exit && g->player_action_just_pressed("jump", 0)) {
        // Cleared before the sequence starts, so a second press during the end animation does not
        // start another one and save twice.
        can_exit = false;
        exiting = true;
        start(exit_sequence());
    }
}

Task ChallengeModeResults::exit_sequence() {
    // Saving comes first, so leaving during the end animation does not lose the attempt's records.
    save_results();
    if (Node* results = get_node_or_null(NodePath("ChallengeResults")); results && results->has_method("stop"))
        results->call("stop");
    auto* end = get_node_as<AnimationPlayer>(NodePath("ChallengeEnd"));
    if (end && end->has_animation("End")) {
        end->play("End");
        co_await signal_of(end->animation_finished);
    }
    open_menu();
}

void ChallengeModeResults::update_coins_display() {
    show_coin_row(get_node_or_null(NodePath("Board/Coins")), run_mask(), true);
}

void ChallengeModeResults::update_score() {
    Global* g = Global::get();
    set_text(get_node_or_null(NodePath("Board/Score")), std::to_string(g ? g->score : 0));
}

void ChallengeModeResults::give_red_coin_medal() {
    Global* g = Global::get();
    if (!g) return;
    // Coins add up over attempts: saved 7 and an attempt with 24 make 31, a full set. coin_medal
    // keeps a set that was already complete on arrival from flashing again.
    const int64_t all = ChallengeModeHandler::saved_mask(g->world_num, g->level_num) | run_mask();
    if ((all & ChallengeModeHandler::ALL_RED_COINS) == ChallengeModeHandler::ALL_RED_COINS && !coin_medal)
        start(medal_animation(get_node_or_null(NodePath("Medals/Coin"))));
}

void ChallengeModeResults::give_score_medal() {
    Global* g = Global::get();
    if (!g) return;
    if (double(g->score) >= current_target() && !score_medal)
        start(medal_animation(get_node_or_null(NodePath("Medals/Score"))));
}

void ChallengeModeResults::give_talvo_medal() {
    if (ChallengeModeHandler::is_coin_collected(ChallengeModeHandler::TALVO_EGG, run_mask())) start(talvo_sequence());
}

Task ChallengeModeResults::talvo_sequence() {
    play(get_node_or_null(NodePath("Smoke")), "Smoke");
    if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("magic");
    show_node(get_node_or_null(NodePath("Talvo")), true);
    if (talvo_medal) co_return;
    co_await wait(EGG_MEDAL_DELAY);
    co_await medal_animation(get_node_or_null(NodePath("Medals/Talvo")));
}

Task ChallengeModeResults::medal_animation(Node* medal_node) {
    // The node is held through an ObjectRef and fetched again after each wait, because it may be
    // freed while the task is suspended.
    ObjectRef<Node> medal(medal_node);
    if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("correct");
    get_tree()->set_pause(true);
    // Four rounds of 0.1 seconds hidden and 0.1 shown take 0.8 seconds in all and end with the
    // medal visible, which is how a newly earned one comes to stay on.
    for (int i = 0; i < FLASHES; ++i) {
        show_node(medal.get(), false);
        co_await wait_real(FLASH_SECONDS);
        show_node(medal.get(), true);
        co_await wait_real(FLASH_SECONDS);
    }
    get_tree()->set_pause(false);
}

void ChallengeModeResults::save_results() {
    Global* g = Global::get();
    if (!g) return;
    const int w = g->world_num, l = g->level_num;
    if (ChallengeModeHandler::in_table(w, l)) {
        double& mask = ChallengeModeHandler::red_coins_collected[size_t(w - 1)][size_t(l - 1)];
        // Merging never drops a coin: saved 5 with an attempt of 34 gives 39. whole_mask() first
        // turns a negative or non-finite saved value into 0.
        mask = double(ChallengeModeHandler::whole_mask(mask) | run_mask());
        double& best = ChallengeModeHandler::top_challenge_scores[size_t(w - 1)][size_t(l - 1)];
        // A best read back damaged (not a number) is replaced rather than kept for ever.
        if (!std::isfinite(best) || double(g->score) >= best) best = double(g->score);
    }
    // The check reads the tables just updated, so it has to follow the merge.
    ChallengeModeHandler::check_for_achievement();
    if (SaveManager* sm = SaveManager::get()) sm->write_save(g->current_campaign);
}

void ChallengeModeResults::open_menu() {
    Node* menu = get_node_or_null(NodePath("Menu"));
    if (menu && menu->has_method("open")) menu->call("open");
}

// World and level stay as they are; only the attempt's state is reset. The scene entered is the
// level transition, so the level to go on to is stored before the switch.
void ChallengeModeResults::retry_challenge_level() {
    Global* g = Global::get();
    if (!g) return;
    g->player_power_states = "0000";
    ChallengeModeHandler::current_run_red_coins_collected = 0;
    g->score = 0;
    LevelTransition::level_to_transition_to = Level::get_scene_string(g->world_num, g->level_num);
    g->transition_to_scene(LevelTransition::SCENE);
}

void ChallengeModeResults::retry_level() { retry_challenge_level(); }

void ChallengeModeResults::go_to_title_screen() {
    if (Global* g = Global::get()) g->transition_to_scene("Scenes/Levels/TitleScreen");
}

// ---------------------------------------------------------------------------------------------

void ChallengeMiss::bind(ClassBuilder<ChallengeMiss>& b) {
    b.property("retry_after", &ChallengeMiss::retry_after);
    b.method("retry", &ChallengeMiss::retry);
}

ChallengeMiss::ChallengeMiss() { set_process(true); }

void ChallengeMiss::_ready() {
    if (AudioManager* audio = AudioManager::get()) audio->stop_all_music();
    start(auto_retry());
}

Task ChallengeMiss::auto_retry() {
    co_await wait(retry_after);
    // The timer is not cancelled when the player acts first: if the screen is still there when it
    // runs out, this call finds leaving_ set and does nothing.
    retry();
}

void ChallengeMiss::_process(double) {
    Global* g = Global::get();
    if (!g || leaving_) return;
    if (g->player_action_just_pressed("jump", 0) || Input::get().is_action_just_pressed("ui_accept")) {
        retry();
    } else if (Input::get().is_action_just_pressed("ui_back")) {
        leaving_ = true;
        g->transition_to_scene("Scenes/Levels/TitleScreen");
    }
}

void ChallengeMiss::retry() {
    if (leaving_) return;
    leaving_ = true;
    ChallengeModeResults::retry_challenge_level();
}

}  // namespace kestrin
