/*
 * Turns menu choices into a game mode and run state, held in Global, SpeedrunHandler and
 * LevelTransition, and then leaves for a level or another screen. enter_level picks the campaign
 * and collects new achievements, _ready clears what the last run left and applies the save, and
 * _process keeps the cursor and the music in step with the menu. Many operations chain pickers
 * through open_panel, one continuation opening the next, until a start operation sets the level
 * path and calls go_to_card. At most one panel is pending; while it or the settings screen is up,
 * the cursor is hidden and back does not ask to quit.
 */
#include "frontend/title_screen.h"

#include <algorithm>

#include "core/audio_manager.h"
#include "core/save_manager.h"
#include "core/settings.h"
#include "engine/io/translation.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/packed_scene.h"
#include "engine/ui/label.h"
#include "frontend/achievement_menu.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/credits_level.h"
#include "frontend/speedrun_handler.h"
#include "frontend/title_screen_options.h"
#include "level/disco_level.h"
#include "level/game_hud.h"
#include "level/level_transition.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(TitleScreen)

static const char* const CARD_SCENE = "Scenes/Levels/LevelTransition";

// These strings are the names by which methods are reached from outside C++. Two are also used in
// this code: _ready connects the popup's end to "play_bgm" and open_options connects to
// "settings_closed", so renaming either here means renaming it there.
void TitleScreen::bind(ClassBuilder<TitleScreen>& b) {
    b.property("last_campaign", &TitleScreen::last_campaign);
    b.property("has_achievements_to_unlock", &TitleScreen::has_achievements_to_unlock);
    b.property("active_options", &TitleScreen::active_options);
    b.property("star_offset_x", &TitleScreen::star_offset_x);
    b.property("star_offset_y", &TitleScreen::star_offset_y);
    b.method("campaign_selected", &TitleScreen::campaign_selected);
    b.method("open_story_options", &TitleScreen::open_story_options);
    b.method("get_highscore", &TitleScreen::get_highscore);
    b.method("new_game_selected", &TitleScreen::new_game_selected);
    b.method("continue_game", &TitleScreen::continue_game);
    b.method("continue_story", &TitleScreen::continue_story);
    b.method("on_story_options_closed", &TitleScreen::on_story_options_closed);
    b.method("clear_stats", &TitleScreen::clear_stats);
    b.method("go_back_to_first_level", &TitleScreen::go_back_to_first_level);
    b.method("start_game", &TitleScreen::start_game);
    b.method("challenge_hunt_selected", &TitleScreen::challenge_hunt_selected);
    b.method("challenge_hunt_start", &TitleScreen::challenge_hunt_start);
    b.method("world_9_selected", &TitleScreen::world_9_selected);
    b.method("start_full_run", &TitleScreen::start_full_run);
    b.method("marathon_full_run", &TitleScreen::marathon_full_run);
    b.method("marathon_level_run", &TitleScreen::marathon_level_run);
    b.method("check_for_warpless", &TitleScreen::check_for_warpless);
    b.method("check_for_ghost", &TitleScreen::check_for_ghost);
    b.method("start_level_run", &TitleScreen::start_level_run);
    b.method("go_to_achievement_menu", &TitleScreen::go_to_achievement_menu);
    b.method("go_to_wispel_menu", &TitleScreen::go_to_wispel_menu);
    b.method("go_to_credits", &TitleScreen::go_to_credits);
    b.method("open_options", &TitleScreen::open_options);
    b.method("settings_closed", &TitleScreen::settings_closed);
    b.method("quit_game", &TitleScreen::quit_game);
    b.method("play_bgm", &TitleScreen::play_bgm);
    b.method("setup_stars", &TitleScreen::setup_stars);
    b.method("update_title", &TitleScreen::update_title);
}

TitleScreen::TitleScreen() {
    set_process(true);
    auto_set_theme = true;
}

// An empty path counts as missing, so a level path that was never set takes the same reported
// route as a scene that is not packaged.
static bool scene_exists(const std::string& path) {
    return !path.empty() && ResourceLoader::exists(PackedScene::file_of(path));
}

// The inner max keeps the upper bound at 1 or more, because std::clamp needs low <= high. With 8
// worlds a stored world 9 becomes 8; with a count of 0 the result is 1.
static void clamp_world(Global* g) { g->world_num = std::clamp(g->world_num, 1, std::max(1, Level::get_world_count())); }

// Gives nullptr both when the node is absent and when it is of another type, so callers test the
// result before using it.
TitleScreenOptions* TitleScreen::list(const char* path) const {
    return dynamic_cast<TitleScreenOptions*>(get_node_or_null(NodePath(path)));
}

// ---------------------------------------------------------------------------------------------
// Entering, ready and every frame

void TitleScreen::enter_level() {
    Global* g = Global::get();
    if (!g) {
        push_error("title screen entered without Global");
        return;
    }
    check_for_unlocked_achievements();
    g->debugged_in = false;
    // The stored campaign comes from the settings file: anything but a campaign id is the first.
    std::string stored = Settings::get_value("game", "campaign", "KTR1").as_string();
    const auto& ids = Global::CAMPAIGNS;
    // last_campaign is set to this same value below, so campaign_selected reloads the save only if
    // the player has switched campaign since.
    g->current_campaign = std::find(ids.begin(), ids.end(), stored) != ids.end() ? stored : "KTR1";
    g->in_title_screen = true;
    g->current_game_mode = Global::NONE;
    last_campaign = g->current_campaign;
}

void TitleScreen::_ready() {
    Global* g = Global::get();
    if (!g) return;
    setup_stars();
    // The star offsets may differ by theme, so the row is placed again whenever the theme changes,
    // not just once here.
    g->level_theme_changed.connect(this, [this] { setup_stars(); });
    if (Node* warning = find_child("DevBuildWarning", true, false)) warning->set("visible", g->is_snapshot);

    DiscoLevel::in_disco_level = false;
    // The pause belongs to the tree and not to the scene, so it would outlast a level that was
    // left from its pause panel: StoryPause::dismiss hides the panel without resuming the game.
    get_tree()->set_pause(false);
    if (AudioManager* audio = AudioManager::get()) audio->stop_all_music();

    g->reset_values();
    g->second_quest = false;
    // These are statics and outlast the scene change. Without the reset, the timer or ghost of a
    // timed run would carry over into the next game started from here.
    SpeedrunHandler::timer = 0.0;
    SpeedrunHandler::timer_active = false;
    SpeedrunHandler::show_timer = false;
    SpeedrunHandler::ghost_active = false;
    SpeedrunHandler::ghost_enabled = false;
    if (Node* ghost = g->player_ghost.get(); ghost && ghost->has_method("apply_data")) ghost->call("apply_data", {Variant()});
    get_tree()->call_group("PlayerGhosts", "delete");

    g->current_level = nullptr;
    clamp_world(g);
    update_title();

    // The popup was asked for while entering; it can play now that it is in the tree.
    Node* popup = get_node_or_null(NodePath("AchievementUnlock"));
    // The popup must offer both the method and the signal: the music is started by "finished", so
    // a popup without it would leave the menu waiting. In that case the branch below starts the
    // wait directly.
    if (!pending_popup_.empty() && popup && popup->has_method("show_popup") && popup->has_signal("finished")) {
        popup->connect("finished", this, "play_bgm", {}, CONNECT_ONE_SHOT);
        popup->call("show_popup", {pending_popup_});
    } else if (has_achievements_to_unlock) {
        play_bgm();
    }
    pending_popup_.clear();

    // Done last, so that the list opens after the save has been applied and the options that
    // depend on it have been shown or hidden.
    if (TitleScreenOptions* first = active_options.get()) first->open();
}

void TitleScreen::_process(double) {
    if (Global* g = Global::get()) g->can_time_tick = false;
    update_cursor();
    update_bgm();
    // Back held on the first list, which has nowhere to go back to, quits the game.
    TitleScreenOptions* l = active_options.get();
    // can_exit is false on a list that back cannot close. The other tests keep one press of back
    // from cancelling a picker or the settings screen and raising the quit dialog as well.
    if (l && l->active && !l->can_exit && !pending_panel_.get() && !settings_open_ &&
        Input::get().is_action_just_pressed("ui_back"))
        if (Node* quit = get_node_or_null(NodePath("QuitDialog")); quit && quit->has_method("start")) quit->call("start");
}

void TitleScreen::_exit_tree() {
    if (Global* g = Global::get()) g->in_title_screen = false;
    Level::_exit_tree();
}

// Runs every frame, so the cursor follows the selection without the lists having to report a
// change. An index with no option behind it hides the cursor.
void TitleScreen::update_cursor() {
    auto* cursor = dynamic_cast<Control*>(get_node_or_null(NodePath("Cursor")));
    if (!cursor) return;
    TitleScreenOptions* l = active_options.get();
    Control* option = l ? l->option_at(l->selected_index) : nullptr;
    // A picker over the list hides the cursor until the list has it back.
    cursor->set_visible(option && l->is_visible_in_tree() && !pending_panel_.get() && !settings_open_);
    // The cursor sits 8 to the left of the option and 4 below its top: an option at (100, 80) puts
    // it at (92, 84).
    if (option) cursor->set_global_position(option->get_global_position() + Vector2(-8, 4));
}

// Reads the setting every frame, so switching the menu music on or off takes effect at once. Off
// pauses the stream and does not stop it. While an achievement is still to be announced, the
// player is left unstarted and play_bgm_task ends that wait.
void TitleScreen::update_bgm() {
    auto* bgm = dynamic_cast<AudioStreamPlayer*>(get_node_or_null(NodePath("BGM")));
    if (!bgm) return;
    if (Settings::get_int("audio", "menu_bgm", 1) == 0) {
        bgm->set_stream_paused(true);
        return;
    }
    bgm->set_stream_paused(false);
    if (!bgm->is_playing() && !has_achievements_to_unlock) bgm->play();
}

void TitleScreen::play_bgm() { start(play_bgm_task()); }

Task TitleScreen::play_bgm_task() {
    if (has_achievements_to_unlock) {
        // The flag stays true through these three seconds, which also holds back update_bgm;
        // clearing it earlier would let the music start over the announcement.
        co_await wait(3.0);
        has_achievements_to_unlock = false;
    }
    // Read after the wait, so a change made in the settings during those seconds counts.
    if (Settings::get_int("audio", "menu_bgm", 1) == 0) co_return;
    co_await next_tick();
    // update_bgm may have started the music in the tick since the flag was cleared, so it is
    // played only if still silent and does not restart.
    if (auto* bgm = dynamic_cast<AudioStreamPlayer*>(get_node_or_null(NodePath("BGM"))); bgm && !bgm->is_playing())
        bgm->play();
}

void TitleScreen::setup_stars() {
    Global* g = Global::get();
    auto* stars = dynamic_cast<Control*>(get_node_or_null(NodePath("AchievementStars")));
    if (!g || !stars) return;
    // The offsets are added to the fixed row position: offsets of 8 and -4 give (104, 8).
    stars->set_position({STAR_ROW_X + star_offset_x, STAR_ROW_Y + star_offset_y});
    const std::string& got = g->achievements;
    stars->set_visible(got.find('1') != std::string::npos);
    const auto children = stars->get_children();
    // The achievements string holds one character per achievement, matched to the children by
    // index. "0100" shows only the second star; children past the end of the string are hidden.
    for (size_t i = 0; i < children.size(); ++i) children[i]->set("visible", i < got.size() && got[i] == '1');
}

// Compares what is unlocked with what was last announced, character by character. With "0110"
// unlocked and "01" announced, index 1 is skipped and index 2, past the end of the announced
// string, is queued. The announced string is then replaced, so the next visit does not queue the
// same ones again.
void TitleScreen::check_for_unlocked_achievements() {
    Global* g = Global::get();
    if (!g) return;
    const std::string& got = g->achievements;
    const std::string& shown = AchievementMenu::unlocked_achievements;
    pending_popup_.clear();
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] == '1' && (i >= shown.size() || shown[i] != '1')) pending_popup_.push_back(int64_t(i));
    if (!pending_popup_.empty()) has_achievements_to_unlock = true;
    AchievementMenu::unlocked_achievements = got;
}

// The order matters: the save has to be applied first, since the options read game_beaten from it
// and the view is themed after its world.
void TitleScreen::update_title() {
    Global* g = Global::get();
    if (!g) return;
    if (SaveManager* sm = SaveManager::get()) sm->apply_save(sm->load_save(g->current_campaign));
    // A save may stand at a world the campaign does not have: the view needs one that exists.
    clamp_world(g);
    show_unlocked_options();
    update_theme();
    start(time_of_day_next_tick());
}

void TitleScreen::show_unlocked_options() {
    Global* g = Global::get();
    // A beaten campaign offers its next quest from the first level; the second campaign, once
    // beaten, its extra world too.
    const bool beaten = g && g->game_beaten;
    if (Node* next = get_node_or_null(NodePath("StoryMode/StoryOptions/List/NextQuest"))) next->set("visible", beaten);
    if (Node* extra = get_node_or_null(NodePath("MoreOptions/List/World9")))
        extra->set("visible", beaten && g->current_campaign == "KTRVX");
}

// Waits a tick after update_theme before touching the background. The time is read after the wait,
// so it reflects the theme as it stands then. "Night" gives 1 and anything else gives 0.
Task TitleScreen::time_of_day_next_tick() {
    co_await next_tick();
    Global* g = Global::get();
    Node* bg = get_node_or_null(NodePath("LevelBG"));
    if (!g || !bg || !bg->has_property("time_of_day")) co_return;
    bg->set("time_of_day", g->get_theme_time() == "Night" ? 1 : 0);
    if (bg->has_method("update_visuals")) bg->call("update_visuals");
}

// ---------------------------------------------------------------------------------------------
// Leaving

bool TitleScreen::go_to_scene(const std::string& scene_path) {
    Global* g = Global::get();
    if (!g) return false;
    // Tested before the transition starts, so a missing scene leaves the title running and its
    // list open again.
    if (!scene_exists(scene_path)) {
        g->log_error(scene_path + " is not in the game yet");
        reactivate_list();
        return false;
    }
    g->transition_to_scene(scene_path);
    return true;
}

// Expects LevelTransition::level_to_transition_to to be set already. The level itself is checked
// even though the card is the scene opened next, because a missing level found only at the card
// would leave the player with no menu to return to.
bool TitleScreen::go_to_card() {
    Global* g = Global::get();
    if (!g) return false;
    const std::string level = LevelTransition::level_to_transition_to;
    if (!scene_exists(level)) {
        g->log_error("level " + level + " is not in the game yet");
        // The start operation has already set its mode, so it is taken back before the menu
        // resumes.
        g->current_game_mode = Global::NONE;
        reactivate_list();
        return false;
    }
    if (scene_exists(CARD_SCENE)) {
        g->transition_to_scene(CARD_SCENE);
    } else {
        // Until the card is packaged the level opens directly.
        g->death_load = false;
        g->transition_to_scene(level);
    }
    return true;
}

void TitleScreen::reactivate_list() {
    if (TitleScreenOptions* l = active_options.get()) l->open();
}

// Removes both connections of the pending panel, so whichever signal fires also cancels the other.
// Panels such as SpeedrunTypeSelect serve more than one flow, and a connection left behind would
// run an old flow's continuation. Calling it with nothing pending does nothing harmful: the ids
// are just zeroed again.
void TitleScreen::drop_pending_panel() {
    if (Node* panel = pending_panel_.get()) {
        if (SignalBase* s = panel->get_signal(pending_signal_)) s->disconnect(pending_selected_);
        if (SignalBase* s = panel->get_signal("cancelled")) s->disconnect(pending_cancelled_);
    }
    pending_panel_ = nullptr;
    pending_selected_ = pending_cancelled_ = 0;
}

void TitleScreen::open_panel(const std::string& path, std::function<void()> on_chosen, bool skippable,
                             const std::string& choice_signal) {
    // Has to come before pending_signal_ is overwritten below, because the old panel's connection
    // is looked up under the old signal name.
    drop_pending_panel();
    Node* panel = get_node_or_null(NodePath(path));
    SignalBase* selected = panel ? panel->get_signal(choice_signal) : nullptr;
    if (!panel || !selected || !panel->has_method("open")) {
        if (skippable) {
            // Runs within this same call, so a chain of absent pickers collapses: a new game on a
            // beaten campaign with neither picker present goes straight through to start_game.
            on_chosen();
            return;
        }
        if (Global* g = Global::get()) {
            g->log_warning("that choice is not in the game yet");
            // Callers may have set their mode before opening the picker; as the choice cannot be
            // made, it goes back to none.
            g->current_game_mode = Global::NONE;
        }
        reactivate_list();
        return;
    }
    pending_panel_ = panel;
    pending_signal_ = choice_signal;
    // The handler takes an array and ignores it, so the choice signal may carry arguments of any
    // number. Only the fact of the choice is used here; on_chosen reads its data from shared state
    // such as world_num.
    pending_selected_ = selected->connect_array(
        get_instance_id(),
        [this, on_chosen](const Array&) {
            // Dropped before on_chosen runs, because on_chosen may open the next picker. The other
            // way round, the drop would disconnect that new picker instead.
            drop_pending_panel();
            on_chosen();
        },
        CONNECT_ONE_SHOT);
    if (SignalBase* cancelled = panel->get_signal("cancelled"))
        pending_cancelled_ = cancelled->connect_array(
            get_instance_id(),
            [this](const Array&) {
                drop_pending_panel();
                reactivate_list();
            },
            CONNECT_ONE_SHOT);
    // Opened only after both connections are in place, so a signal emitted while opening is not
    // missed.
    panel->call("open");
}

// ---------------------------------------------------------------------------------------------
// Menu operations

void TitleScreen::campaign_selected() {
    Global* g = Global::get();
    if (!g) return;
    if (TitleScreenOptions* first = list("Options1")) first->close();
    // The save is loaded and the view re-themed only for a real change; choosing the same campaign
    // again keeps the state already applied.
    if (g->current_campaign != last_campaign) {
        last_campaign = g->current_campaign;
        update_title();
    }
    TitleScreenOptions* next = list(g->current_campaign == "KTRNOX" ? "Options2Stripped" : "Options2");
    if (next) next->open();
}

void TitleScreen::open_story_options() {
    Global* g = Global::get();
    if (!g) return;
    if (g->game_beaten)
        open_panel("QuestSelect", [this] { show_story_options(); }, true);
    else
        show_story_options();
}

// The list is looked for inside StoryMode first and then directly under the title, so either scene
// layout works. The other lists are closed before this one opens, leaving one list to take input.
void TitleScreen::show_story_options() {
    TitleScreenOptions* story = list("StoryMode/StoryOptions");
    if (!story) story = list("StoryOptions");
    if (!story) return;
    story->selected_index = 1;
    for (const char* p : {"Options2", "Options2Stripped", "Options1"})
        if (TitleScreenOptions* l = list(p)) l->close();
    // A fresh save has nothing to continue: the cursor starts on the new game then.
    get_highscore();
    story->open();
}

// Does two jobs: fills the label and places the story cursor. A high score of 4200 reads "TOP-
// 004200". At 1-1 with score 0 the cursor goes to index 0; at 1-1 with 500 points, or at 1-2 with
// none, it goes to index 1.
void TitleScreen::get_highscore() {
    Global* g = Global::get();
    if (!g) return;
    auto* label = dynamic_cast<Label*>(find_child("HighScore", true, false));
    if (label) label->set_text(eng::tr("TOP") + "- " + GameHUD::padded(g->high_score, 6));
    TitleScreenOptions* story = list("StoryMode/StoryOptions");
    if (!story) story = list("StoryOptions");
    if (story) story->selected_index = (g->world_num == 1 && g->level_num == 1 && g->score <= 0) ? 0 : 1;
}

// The new game's own start: from the first level with fresh stats.
void TitleScreen::new_game_selected() {
    Global* g = Global::get();
    if (!g) return;
    g->second_quest = false;
    g->current_game_mode = Global::CAMPAIGN;
    // The stats are cleared in the last continuation, not up front, so cancelling a picker leaves
    // the loaded progress as it was. start_game comes last because it builds the level path from
    // the world and level set just before.
    auto start_fresh = [this] {
        clear_stats();
        go_back_to_first_level();
        start_game();
    };
    if (g->game_beaten)
        open_panel("StoryMode/QuestSelect",
                   [this, start_fresh] { open_panel("StoryMode/NoBeatenCharSelect", start_fresh, true); }, true);
    else
        open_panel("StoryMode/NewUnbeatenGame/NoBeatenCharSelect", start_fresh, true);
}

void TitleScreen::continue_game() {
    Global* g = Global::get();
    if (!g) return;
    // Loaded again because other menu choices may have altered the state since update_title: the
    // challenge and world 9 entries, for example, clear the saved values before their pickers
    // open.
    if (SaveManager* sm = SaveManager::get()) sm->apply_save(sm->load_save(g->current_campaign));
    clamp_world(g);
    g->current_game_mode = Global::CAMPAIGN;
    auto pick_character = [this] {
        open_panel("StoryMode/ContinueUnbeatenGame/CharacterSelect", [this] { start_game(); }, true);
    };
    if (g->game_beaten || g->debug_mode)
        // Without a world picker the run goes on where the save stands.
        open_panel("StoryMode/ContinueBeatenGame/WorldSelect", pick_character, true, "world_selected");
    else
        pick_character();
}

// Works from the values held in Global and does not reload the save. When beaten or in debug mode,
// 1-1 is set before the pickers open; otherwise the current world and level stand.
void TitleScreen::continue_story() {
    Global* g = Global::get();
    if (!g) return;
    g->current_game_mode = Global::CAMPAIGN;
    auto pick_character = [this] { open_panel("StoryMode/NoBeatenCharSelect", [this] { start_game(); }, true); };
    if (g->game_beaten || g->debug_mode) {
        go_back_to_first_level();
        open_panel("StoryMode/QuestSelect", pick_character, true);
    } else {
        pick_character();
    }
}

void TitleScreen::on_story_options_closed() {
    // Back from the story options leads to the menu they were opened from.
    Global* g = Global::get();
    bool stripped = g && g->current_campaign == "KTRNOX";
    if (TitleScreenOptions* l = list(stripped ? "Options2Stripped" : "Options2")) l->open();
}

void TitleScreen::clear_stats() {
    if (Global* g = Global::get()) g->clear_saved_values();
}

void TitleScreen::go_back_to_first_level() {
    Global* g = Global::get();
    if (!g) return;
    g->world_num = 1;
    g->level_num = 1;
    LevelTransition::level_to_transition_to = get_scene_string(1, 1);
}

// The shared end of the campaign flows. The mode, world_num and level_num must be set by the
// caller; the level path is rebuilt here from those two numbers, replacing any earlier one.
void TitleScreen::start_game() {
    Global* g = Global::get();
    if (!g) return;
    PipeCutscene::seen_cutscene = false;
    Level::first_load = true;
    g->reset_values();
    LevelTransition::level_to_transition_to = get_scene_string(g->world_num, g->level_num);
    go_to_card();
}

void TitleScreen::challenge_hunt_selected() {
    Global* g = Global::get();
    if (!g) return;
    g->second_quest = false;
    g->current_game_mode = Global::CHALLENGE;
    g->reset_values();
    g->clear_saved_values();
    g->score = 0;
    // Neither picker is skippable, as a challenge has no default level. If one is absent,
    // open_panel reports it, resets the mode and gives the list its input back.
    open_panel(
        "ChallengeHunt/WorldSelect",
        [this] { open_panel("ChallengeHunt/LevelSelect", [this] { challenge_hunt_start(); }, false, "level_selected"); },
        false, "world_selected");
}

void TitleScreen::challenge_hunt_start() {
    Global* g = Global::get();
    if (!g) return;
    g->second_quest = false;
    PipeCutscene::seen_cutscene = false;
    Level::first_load = true;
    // The coin sounds start from the red coins already saved for the level.
    ChallengeModeHandler::begin_attempt(g->world_num, g->level_num);
    LevelTransition::level_to_transition_to = get_scene_string(g->world_num, g->level_num);
    go_to_card();
}

void TitleScreen::world_9_selected() {
    Global* g = Global::get();
    if (!g) return;
    g->second_quest = false;
    g->current_game_mode = Global::CAMPAIGN;
    g->reset_values();
    g->clear_saved_values();
    // Set before the picker opens, so that they serve as the default: without a picker the step is
    // skipped and the game starts at 9-1.
    g->world_num = 9;
    g->level_num = 1;
    open_panel("ExtraWorldSelect", [this] { start_game(); }, true, "world_selected");
}

void TitleScreen::start_full_run() {
    Global* g = Global::get();
    if (!g) return;
    g->second_quest = false;
    g->current_game_mode = Global::MARATHON;
    SpeedrunHandler::timer = 0.0;
    // is_warp_run selects which of the two records the run is measured against, so the category
    // has to be settled before this point.
    SpeedrunHandler::best_time = SpeedrunHandler::is_warp_run ? SpeedrunHandler::marathon_best_any_time
                                                              : SpeedrunHandler::marathon_best_warpless_time;
    SpeedrunHandler::show_timer = true;
    // The timer is visible at zero but not yet running; nothing in this class starts it.
    SpeedrunHandler::timer_active = false;
    g->clear_saved_values();
    g->world_num = 1;
    g->level_num = 1;
    g->reset_values();
    PipeCutscene::seen_cutscene = false;
    LevelTransition::level_to_transition_to = get_scene_string(1, 1);
    go_to_card();
}

void TitleScreen::marathon_full_run() {
    open_panel("SpeedrunTypeSelect",
               [this] { open_panel("MarathonMode/CharacterSelect", [this] { start_full_run(); }, true); }, true);
}

void TitleScreen::marathon_level_run() {
    // The per-level bests live in the recordings; the pickers show them from here on.
    if (SpeedrunHandler* handler = SpeedrunHandler::get()) handler->load_best_times();
    open_panel(
        "MarathonMode/WorldSelect",
        [this] { open_panel("MarathonMode/LevelSelect", [this] { check_for_warpless(); }, false, "level_selected"); },
        false, "world_selected");
}

// The range check protects the fixed table, indexed from zero: 13-4 reads [12][3]. A negative time
// means no record, while 0 counts as one. With only a warpless time of 42.5, the any_category
// query is true, the warp_run query false. warp_run is ignored when any_category is set.
bool TitleScreen::level_has_best(bool any_category, bool warp_run) {
    Global* g = Global::get();
    if (!g || g->world_num < 1 || g->world_num > 13 || g->level_num < 1 || g->level_num > 4) return false;
    auto it = SpeedrunHandler::best_level_any_times.find(SpeedrunHandler::level_key(g->world_num, g->level_num));
    bool any = it != SpeedrunHandler::best_level_any_times.end() && it->second >= 0;
    bool warpless = SpeedrunHandler::best_level_warpless_times[size_t(g->world_num - 1)][size_t(g->level_num - 1)] >= 0;
    if (any_category) return any || warpless;
    return warp_run ? any : warpless;
}

void TitleScreen::check_for_warpless() {
    Global* g = Global::get();
    if (!g) return;
    // Cleared so that an earlier run's category and ghost do not carry over. A level without warps
    // never asks for the category and so runs as warpless.
    SpeedrunHandler::is_warp_run = false;
    SpeedrunHandler::ghost_enabled = false;
    auto pick_character = [this] { open_panel("MarathonMode/CharacterSelect", [this] { start_level_run(); }, true); };
    const auto warps = SpeedrunHandler::WARP_LEVELS(g->current_campaign);
    const std::string key = SpeedrunHandler::level_key(g->world_num, g->level_num);
    // On a level with warps the ghost question is put off to check_for_ghost, since which record
    // matters depends on the category still to be chosen.
    if (std::find(warps.begin(), warps.end(), key) != warps.end())
        open_panel("SpeedrunTypeSelect", [this] { check_for_ghost(); }, true);
    else if (level_has_best(true, false))
        // No ghost picker means no ghost: the run goes on without one.
        open_panel("MarathonMode/HasRan/GhostSelect", pick_character, true);
    else
        pick_character();
}

// Reached once the category is settled. If the category picker was stepped over, is_warp_run is
// still false from check_for_warpless, and the warpless record decides.
void TitleScreen::check_for_ghost() {
    SpeedrunHandler::ghost_enabled = false;
    auto pick_character = [this] {
        open_panel("MarathonMode/HasWarp/CharacterSelect", [this] { start_level_run(); }, true);
    };
    if (level_has_best(false, SpeedrunHandler::is_warp_run))
        open_panel("MarathonMode/HasRan/GhostSelect", pick_character, true);
    else
        pick_character();
}

void TitleScreen::start_level_run() {
    Global* g = Global::get();
    if (!g) return;
    g->second_quest = false;
    g->current_game_mode = Global::MARATHON_PRACTICE;
    SpeedrunHandler::timer = 0.0;
    // -1 stands for no record and remains when the level is out of range or has no entry in the
    // warp table. Such a run starts with no time to beat.
    double best = -1.0;
    if (g->world_num >= 1 && g->world_num <= 13 && g->level_num >= 1 && g->level_num <= 4) {
        if (SpeedrunHandler::is_warp_run) {
            // Looked up with find and not with the index operator, which would insert a zero entry
            // that level_has_best would then take for a record.
            auto it = SpeedrunHandler::best_level_any_times.find(SpeedrunHandler::level_key(g->world_num, g->level_num));
            if (it != SpeedrunHandler::best_level_any_times.end()) best = it->second;
        } else {
            best = SpeedrunHandler::best_level_warpless_times[size_t(g->world_num - 1)][size_t(g->level_num - 1)];
        }
    }
    SpeedrunHandler::best_time = best;
    SpeedrunHandler::show_timer = true;
    SpeedrunHandler::timer_active = false;
    SpeedrunHandler::enable_recording = true;
    g->clear_saved_values();
    g->reset_values();
    PipeCutscene::seen_cutscene = false;
    Level::first_load = true;
    LevelTransition::level_to_transition_to = get_scene_string(g->world_num, g->level_num);
    go_to_card();
}

void TitleScreen::go_to_achievement_menu() { go_to_scene("Scenes/Levels/AchievementMenu"); }
void TitleScreen::go_to_wispel_menu() { go_to_scene("Scenes/Levels/WispelRaceMenu"); }

void TitleScreen::go_to_credits() {
    // Set before the scene change, since the title is on its way out once the transition has
    // started.
    CreditsLevel::go_to_title_screen = true;
    go_to_scene("Scenes/Levels/Credits");
}

void TitleScreen::open_options() {
    Node* menu = get_node_or_null(NodePath("SettingsMenu"));
    if (!menu || !menu->has_method("open") || !menu->has_signal("closed")) {
        if (Global* g = Global::get()) g->log_warning("the settings screen is not in the game yet");
        reactivate_list();
        return;
    }
    // The list is only made inactive, not closed, so it stays in place behind the settings.
    // settings_open_ in turn hides the cursor and keeps _process from acting on back.
    if (TitleScreenOptions* l = active_options.get()) l->active = false;
    settings_open_ = true;
    // One-shot, because each opening connects afresh; lasting connections would pile up and call
    // settings_closed several times for one closing.
    menu->connect("closed", this, "settings_closed", {}, CONNECT_ONE_SHOT);
    menu->call("open");
}

void TitleScreen::settings_closed() {
    settings_open_ = false;
    reactivate_list();
}

void TitleScreen::quit_game() { get_tree()->quit(); }

}  // namespace kestrin
