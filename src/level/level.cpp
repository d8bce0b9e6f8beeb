/*
 * Sets up a level scene as it enters the tree, passes its settings to Global and picks the scene
 * that follows it. Entering pushes theme and room first; then first_load decides who owns the
 * world and level numbers: a fresh level writes its own into Global, a later room takes them from
 * Global. Leaving sets first_load again and stores the target path in LevelTransition for the
 * between-level card before Global is asked to change scene. This hand-over state is static, so it
 * outlives the level node that set it. Small helper nodes at the end trim the scene by game mode
 * or swap its theme.
 */
#include "level/level.h"

#include <algorithm>

#include "assets/resource_setter_new.h"
#include "core/audio_manager.h"
#include "core/save_manager.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/random.h"
#include "entities/pipe_area.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/speedrun_handler.h"
#include "frontend/title_screen.h"
#include "level/checkpoint.h"
#include "level/level_persistance.h"
#include "level/level_transition.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(Level)
ENG_REGISTER(ChallengeNodes)
ENG_REGISTER(ClassicThemeNode)
ENG_REGISTER(LevelGuide)
ENG_REGISTER(WarpRunSetter)
ENG_REGISTER(RandomThemePicker)

const std::vector<std::string>& Level::THEME_IDXS() {
    // A theme's position here is its index in level files, so inserting a name anywhere but at the
    // end would shift the meaning of the ones behind it.
    static const std::vector<std::string> t = {
        "Overworld", "Underground", "Desert", "Snow",       "Jungle", "Beach",       "Garden",
        "Mountain",  "Skyland",     "Autumn", "Pipeland",   "Space",  "Underwater",  "Volcano",
        "GhostHouse", "Castle",     "CastleWater", "Airship", "Bonus"};
    return t;
}

const std::map<std::string, int>& Level::WORLD_COUNTS() {
    static const std::map<std::string, int> m = {{"KTR1", 8}, {"KTRVX", 13}, {"KTRQ", 8}, {"KTRNOX", 8}};
    return m;
}

std::string Level::WORLD_THEMES(const std::string& c, int world) {
    static const std::map<int, std::string> first = {
        {-1, "Overworld"}, {1, "Overworld"}, {2, "Desert"},  {3, "Snow"},      {4, "Jungle"},
        {5, "Desert"},     {6, "Snow"},      {7, "Jungle"},  {8, "Overworld"}, {9, "Space"},
        {10, "Autumn"},    {11, "Pipeland"}, {12, "Skyland"}, {13, "Volcano"}};
    static const std::map<int, std::string> second = {{1, "Overworld"}, {2, "Garden"},   {3, "Beach"},
                                                      {4, "Mountain"},  {5, "Garden"},   {6, "Beach"},
                                                      {7, "Mountain"},  {8, "Overworld"}};
    // KTRQ has a table of its own and the other campaigns share the first one, so world 6 is
    // "Beach" in KTRQ and "Snow" elsewhere. A world that the table lacks, such as 9 in KTRQ, gives
    // an empty name.
    const auto& table = c == "KTRQ" ? second : first;
    auto it = table.find(world);
    return it == table.end() ? "" : it->second;
}

const std::vector<std::string>& Level::BONUS_ROOMS(const std::string& c) {
    static const std::vector<std::string> classic = {"1-1a", "1-2a", "2-1a", "3-1a", "4-1a", "4-2a",
                                                     "5-1a", "6-2a", "6-2c", "7-1a", "8-1a", "8-2a"};
    static const std::vector<std::string> vx = {"1-1a",  "2-1a",  "2-2a",  "3-1b",  "4-2a",  "5-1a", "5-3a",
                                                "7-1c",  "7-2a",  "10-1a", "12-1a", "13-1a", "13-2a", "13-4b"};
    static const std::vector<std::string> q = {"1-1a", "1-2a", "6-2a", "6-2b", "6-2c",
                                               "6-2d", "6-3a", "7-1a", "7-3a"};
    static const std::vector<std::string> none;
    if (c == "KTR1" || c == "KTRNOX") return classic;
    if (c == "KTRVX") return vx;
    if (c == "KTRQ") return q;
    return none;
}

void Level::bind(ClassBuilder<Level>& b) {
    b.property("music", &Level::music);
    b.property("theme", &Level::theme);
    b.property("theme_time", &Level::theme_time, PropertyHint::ENUM, "Day,Night");
    b.property("auto_set_theme", &Level::auto_set_theme);
    b.property("time_limit", &Level::time_limit);
    b.property("campaign", &Level::campaign);
    b.property("world_id", &Level::world_id);
    b.property("level_id", &Level::level_id);
    b.property("vertical_height", &Level::vertical_height);
    b.property("can_backscroll", &Level::can_backscroll);
    b.method("update_theme", &Level::update_theme);
    b.method("update_next_level_info", &Level::update_next_level_info);
    b.method("transition_to_next_level", &Level::transition_to_next_level);
    b.method("reload_level", &Level::reload_level);
}

Level::Level() = default;

int Level::get_world_count() {
    Global* g = Global::get();
    auto it = WORLD_COUNTS().find(g ? g->current_campaign : "KTR1");
    return it == WORLD_COUNTS().end() ? 0 : it->second;
}

Level* Level::current() {
    Global* g = Global::get();
    // Null also comes back when the current node is not a Level, so callers have to test the
    // result.
    return g ? dynamic_cast<Level*>(g->current_level.get()) : nullptr;
}

void Level::_enter_tree() { enter_level(); }

std::string Level::scene_path() const {
    std::string p = get_scene_file_path();
    const std::string ext = ".scene.json";
    // The size test comes first because the subtraction is unsigned and would wrap on a path
    // shorter than the extension.
    if (p.size() > ext.size() && p.compare(p.size() - ext.size(), ext.size(), ext) == 0) p.resize(p.size() - ext.size());
    return p;
}

void Level::enter_level() {
    Global* g = Global::get();
    if (!g) {
        push_error("level '" + get_name() + "' entered without Global");
        return;
    }
    // Set before the theme is pushed, so code reached through the theme signals already finds this
    // level through current().
    g->current_level = this;
    update_theme();
    // Has to run before first_load is cleared below, since the handler is told whether this is a
    // fresh start.
    SpeedrunHandler::level_entered(first_load);
    // The clock is filled once and the flag dropped, so entering another room of the level keeps
    // the time that is left until something raises can_set_time again.
    if (can_set_time) {
        can_set_time = false;
        g->time = time_limit;
    }
    if (first_load) {
        start_level_path = scene_path();
        g->can_time_tick = true;
        g->level_num = level_id;
        g->world_num = world_id;
        if (Node* ghost = g->player_ghost.get(); ghost && ghost->has_property("idx")) ghost->set("idx", 0);
    } else {
        // A room entered later in the run takes the numbers from Global, so whatever its own scene
        // stores is overwritten and the next-level step counts from the level being played.
        level_id = g->level_num;
        world_id = g->world_num;
    }
    // The setting can switch back-scrolling on but never off: with any other value the scene's own
    // can_backscroll stands.
    if (Settings::get_int("difficulty", "back_scroll") == 1 && g->current_game_mode != Global::CUSTOM_LEVEL)
        can_backscroll = true;
    first_load = false;
    g->current_campaign = campaign;
    start(end_overrides_next_frame());
}

Task Level::end_overrides_next_frame() {
    co_await next_frame();
    if (AudioManager* audio = AudioManager::get()) audio->stop_music_override(AudioManager::NONE, true);
}

void Level::update_theme() {
    Global* g = Global::get();
    if (!g) return;
    if (auto_set_theme) {
        theme = WORLD_THEMES(g->current_campaign, g->world_num);
        // Taken over before the room type is worked out below, because the list of bonus rooms is
        // chosen by this campaign.
        campaign = g->current_campaign;
        // Worlds 5 to 8 play at night, and KTRNOX does so in every world: KTRQ world 6 gives
        // "Beach" at "Night", KTRNOX world 2 gives "Desert" at "Night".
        bool night = (g->world_num >= 5 && g->world_num <= 8) || g->current_campaign == "KTRNOX";
        theme_time = night ? "Night" : "Day";
        // Pictures resolved for the theme before this one must not stay.
        ResourceSetterNew::clear_cache();
    }
    // Coin heaven is recognised by its class, since its scene name is not matched against the
    // bonus-room lists.
    g->current_room = is_class("CoinHeaven") ? Global::COIN_HEAVEN : get_room_type();
    g->current_campaign = campaign;
    g->set_level_theme(theme);
    g->set_theme_time(theme_time);
    // A class-level field of the title screen: written here without linking that module.
    TitleScreen::last_theme = theme;
    if (Node* bg = get_node_or_null(NodePath("LevelBG")))
        if (bg->has_method("update_visuals")) bg->call("update_visuals");
}

Global::Room Level::get_room_type() const {
    std::string path = scene_path();
    // "Scenes/Levels/KTR1/World1/1-1a" is cut to "1-1a", which is in the KTR1 list, so it is a
    // bonus room; "1-1" is not and counts as a main room. A path without a slash also works,
    // because npos + 1 wraps to 0 and keeps the whole string.
    std::string base = path.substr(path.find_last_of('/') + 1);
    if (auto dot = base.find('.'); dot != std::string::npos) base = base.substr(0, dot);
    const auto& rooms = BONUS_ROOMS(campaign);
    return std::find(rooms.begin(), rooms.end(), base) != rooms.end() ? Global::BONUS_ROOM : Global::MAIN_ROOM;
}

void Level::update_next_level_info() {
    // Levels run from 1 to 4 in each world: 2-3 leads to 2-4, and 2-4 leads to 3-1.
    next_level = level_id % 4 + 1;
    next_world = level_id == 4 ? world_id + 1 : world_id;
    next_level_file_path = get_scene_string(next_world, next_level);
    LevelTransition::level_to_transition_to = next_level_file_path;
}

void Level::transition_to_next_level() {
    Global* g = Global::get();
    if (!g) return;
    if (g->current_game_mode == Global::CHALLENGE) {
        g->transition_to_scene("Scenes/Levels/ChallengeModeResults");
        return;
    }
    if (g->current_game_mode == Global::WISPEL_RACE) {
        g->transition_to_scene("Scenes/Levels/WispelRaceMenu");
        return;
    }
    // Has to precede the warp test, which copies next_level and next_world into Global.
    update_next_level_info();
    PipeCutscene::seen_cutscene = false;
    // A taken warp pipe keeps the world and level it set.
    if (!WarpPipeArea::has_warped) {
        g->level_num = next_level;
        g->world_num = next_world;
        LevelTransition::level_to_transition_to = get_scene_string(g->world_num, g->level_num);
    }
    // The next level must count as fresh, or it would take over Global's numbers instead of
    // setting its own and would leave start_level_path at the old level.
    first_load = true;
    // Written after Global's numbers have moved on, so the save is made for the level ahead and
    // not for the one just finished.
    if (SaveManager* sm = SaveManager::get()) sm->write_save(g->current_campaign);
    g->transition_to_scene(LevelTransition::SCENE);
    Checkpoint::passed_checkpoints.clear();
}

void Level::reload_level() {
    Global* g = Global::get();
    if (!g) return;
    LevelTransition::level_to_transition_to =
        g->current_game_mode == Global::CUSTOM_LEVEL ? "Scenes/Levels/LevelEditor" : start_level_path;
    // The race skips the card and goes straight to the level, so the kept object states are reset
    // here first.
    if (g->current_game_mode == Global::WISPEL_RACE) {
        LevelPersistance::reset_states();
        g->transition_to_scene(LevelTransition::level_to_transition_to);
        return;
    }
    g->transition_to_scene(LevelTransition::SCENE);
}

// ---------------------------------------------------------------------------------------------

void ChallengeNodes::bind(ClassBuilder<ChallengeNodes>& b) {
    b.property("nodes_to_delete", &ChallengeNodes::nodes_to_delete);
    b.property("force_on", &ChallengeNodes::force_on);
}

void ChallengeNodes::_ready() {
    Global* g = Global::get();
    if (!g) return;
    // Forces challenge mode on only when no other mode is active, and before the test below, which
    // would otherwise remove this node.
    if (force_on && g->current_game_mode == Global::NONE) g->current_game_mode = Global::CHALLENGE;
    if (g->current_game_mode != Global::CHALLENGE) {
        // Freeing this node frees its children with it, which is how challenge-only objects vanish
        // in the other modes.
        queue_free();
        return;
    }
    // A room entered mid-attempt picks the coin sounds up where the attempt stands.
    red_coins = ChallengeModeHandler::count_red_coins(ChallengeModeHandler::current_run_red_coins_collected);
    for (const Variant& v : nodes_to_delete) {
        if (v.is_nil()) continue;
        // Paths are looked up from this node, and one that finds nothing is skipped.
        if (Node* n = get_node_or_null(NodePath(v.as_string()))) n->queue_free();
    }
}

void ClassicThemeNode::bind(ClassBuilder<ClassicThemeNode>& b) {
    b.property("classic_theme", &ClassicThemeNode::classic_theme);
    b.property("nodes_to_delete", &ClassicThemeNode::nodes_to_delete);
}

void ClassicThemeNode::_ready() { queue_free(); }

void LevelGuide::_ready() { queue_free(); }

const std::vector<std::string>& RandomThemePicker::THEMES() {
    static const std::vector<std::string> t = {"Overworld", "Desert", "Snow",   "Jungle",
                                               "Garden",    "Beach",  "Mountain", "Autumn"};
    return t;
}

void RandomThemePicker::_enter_tree() {
    Level* level = dynamic_cast<Level*>(get_owner());
    std::string theme = THEMES()[eng::rng::randi() % THEMES().size()];
    // The level entered before this child and has already pushed its own theme, so the pick
    // replaces it in Global. It is stored in the level too, so that a later update_theme without
    // auto_set_theme pushes the same pick again.
    if (level) level->theme = theme;
    if (Global* g = Global::get()) g->set_level_theme(theme);
}

}  // namespace kestrin
