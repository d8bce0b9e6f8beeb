// The level base: the root node of every level scene (and of the title screen, the credits,
// coin heaven, the pipe cutscene and the second campaign's ending). It carries the level's own
// settings, pushes them into Global when it enters, keeps the class-level state that outlives
// one scene, builds the scene path of a world-level, and leaves for the next level or restarts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/global.h"
#include "engine/core/node.h"
#include "engine/core/node2d.h"
#include "engine/core/task.h"

namespace kestrin {

class Level : public eng::Node {
    ENG_CLASS(Level, eng::Node)
public:
    static void bind(eng::ClassBuilder<Level>& b);
    Level();

    // The 19 theme names in level-file index order.
    static const std::vector<std::string>& THEME_IDXS();
    // Worlds per campaign id.
    static const std::map<std::string, int>& WORLD_COUNTS();
    // Theme of each world by campaign id (empty when the campaign has no such world).
    static std::string WORLD_THEMES(const std::string& campaign, int world);
    // Base names of the scenes that are bonus rooms, by campaign id.
    static const std::vector<std::string>& BONUS_ROOMS(const std::string& campaign);

    // ----- Settings of the scene -----
    eng::Variant music;  // music description document or nil
    std::string theme = "Overworld";
    std::string theme_time = "Day";
    bool auto_set_theme = false;
    int time_limit = 400;
    std::string campaign = "KTR1";
    int world_id = 1;
    int level_id = 1;
    int vertical_height = -208;  // y of the top of the level
    bool can_backscroll = false;

    // ----- Class-level state, kept across scene changes -----
    // The next level to enter starts afresh / resets the clock.
    static inline bool first_load = true;
    static inline bool can_set_time = true;
    // Scene path that reloading restarts.
    static inline std::string start_level_path;
    static inline int next_world = 1;
    static inline int next_level = 2;
    static inline std::string next_level_file_path;
    // The coin-heaven hand-over.
    static inline bool in_vine_level = false;
    static inline std::string vine_return_level;
    static inline std::string vine_warp_level;

    // Scenes/Levels/<current campaign>/World<w>/<w>-<l> ("World-1/-1-1" for the minus world).
    static std::string get_scene_string(int world_num = 0, int level_num = 0) {
        std::string c = Global::get() ? Global::get()->current_campaign : "KTR1";
        std::string w = std::to_string(world_num), l = std::to_string(level_num);
        return "Scenes/Levels/" + c + "/World" + w + "/" + w + "-" + l;
    }
    // Worlds of Global's current campaign.
    static int get_world_count();

    // The entering step, run when the level enters the tree before its children do.
    virtual void enter_level();
    // Pushes theme, time of day, campaign and room into Global (and the background).
    void update_theme();
    // Works out next_world, next_level and its scene path.
    virtual void update_next_level_info();
    // Leaves for the next level through the between-level card (or the mode's results screen).
    void transition_to_next_level();
    // Restarts from start_level_path (through the card outside the race).
    void reload_level();
    // MAIN_ROOM, or BONUS_ROOM when the scene's base name is a bonus room of `campaign`.
    virtual Global::Room get_room_type() const;

    // Music override numbers of the audio manager used here (none; the death and race tunes).
    // The packaged scene path of this level ("Scenes/Levels/KTR1/World1/1-1", no extension).
    std::string scene_path() const;
    // The live Level of the game, or null.
    static Level* current();

    void _enter_tree() override;

private:
    eng::Task end_overrides_next_frame();
};

// Nodes placed under it exist only in challenge mode; in challenge mode it also removes the
// nodes the challenge version leaves out.
class ChallengeNodes : public eng::Node {
    ENG_CLASS(ChallengeNodes, eng::Node)
public:
    static void bind(eng::ClassBuilder<ChallengeNodes>& b);
    eng::Array nodes_to_delete;  // node paths
    bool force_on = false;
    // Red coins of the current attempt already collected (ids 0 to 4), set in challenge mode.
    static inline int red_coins = 0;
    void _ready() override;
};

// A theme marker of the classic look; removes itself once ready.
class ClassicThemeNode : public eng::Node {
    ENG_CLASS(ClassicThemeNode, eng::Node)
public:
    static void bind(eng::ClassBuilder<ClassicThemeNode>& b);
    std::string classic_theme = "Overworld";
    eng::Array nodes_to_delete;
    void _ready() override;
};

// An authoring guide for level designers; gone in the running game.
class LevelGuide : public eng::Node2D {
    ENG_CLASS(LevelGuide, eng::Node2D)
public:
    void _ready() override;
};

// An empty marker.
class WarpRunSetter : public eng::Node {
    ENG_CLASS(WarpRunSetter, eng::Node)
};

// Gives its level a random outdoor theme when it enters.
class RandomThemePicker : public eng::Node {
    ENG_CLASS(RandomThemePicker, eng::Node)
public:
    static const std::vector<std::string>& THEMES();
    void _enter_tree() override;
};

}  // namespace kestrin
