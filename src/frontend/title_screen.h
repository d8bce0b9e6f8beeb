// The title screen: the hub from which every campaign and mode starts. It is a level, so a
// live level view themed after the campaign save's world runs behind the logo and the menu
// lists. The lists (TitleScreenOptions) emit their choices; the scene wires them to the
// operations below, which set the game mode and the run state and leave through the
// between-level card, or open the pickers whose choices end in the start operations.
//
// A screen or a panel that is not part of the game yet never strands the player: a missing
// scene or level is reported by name and the menu stays; a missing picker is either stepped
// over (where a default choice exists: the stored character, the saved world, no ghost) or
// reported like a missing scene.
#pragma once

#include <functional>
#include <string>

#include "level/level.h"

namespace kestrin {

class TitleScreenOptions;

class TitleScreen : public Level {
    ENG_CLASS(TitleScreen, Level)
public:
    static void bind(eng::ClassBuilder<TitleScreen>& b);
    TitleScreen();

    // Theme of the last level entered (every level records it).
    static inline std::string last_theme = "Overworld";
    std::string last_campaign = "KTR1";  // campaign whose save the title last applied
    bool has_achievements_to_unlock = false;  // the menu music waits for the popup
    eng::ObjectRef<TitleScreenOptions> active_options;  // the list that has the cursor
    int star_offset_x = 0, star_offset_y = 0;

    // Where the achievement stars sit before their offset.
    static constexpr double STAR_ROW_X = 96.0, STAR_ROW_Y = 12.0;

    // ----- Operations the scene's lists reach -----
    // Leaves the first list for the campaign's menu (the stripped one in the fourth campaign),
    // re-theming the view when the campaign changed.
    void campaign_selected();
    // The story options; a beaten campaign asks for the quest first.
    void open_story_options();
    // "TOP- " and the high score in six digits; preselects new game on a fresh save, else continue.
    void get_highscore();
    // A new game: the quest choice when beaten, the character, then 1-1 with fresh stats.
    void new_game_selected();
    // Goes on from the save: the world choice when beaten (or in debug mode), the character.
    void continue_game();
    // The story again: from 1-1 with the quest choice when beaten, else the character choice.
    void continue_story();
    // Back from the story options: the campaign's menu again.
    void on_story_options_closed();
    // Coins and score 0, three lives, every player small.
    void clear_stats();
    // World 1 level 1, and its scene as the card's next.
    void go_back_to_first_level();
    // Starts the campaign at the current world and level through the card.
    void start_game();
    // Challenge mode with fresh stats; the world and level are picked next.
    void challenge_hunt_selected();
    // Starts the challenge at the current world and level through the card.
    void challenge_hunt_start();
    // The extra worlds from world 9 with fresh stats.
    void world_9_selected();
    // A full timed run of the campaign from world 1.
    void start_full_run();
    // The marathon picker chose a full run: the category, the character, then the run.
    void marathon_full_run();
    // The marathon picker chose a level run: the world, the level, then check_for_warpless.
    void marathon_level_run();
    // A level run: the category on a level with warps, else the ghost when the level has a best,
    // then the character and the run.
    void check_for_warpless();
    // After the category choice: the ghost when the level has a best in it, then the character.
    void check_for_ghost();
    // Starts the single-level run at the current world and level through the card.
    void start_level_run();
    // The achievements screen, the race menu, the credits (which come back here).
    void go_to_achievement_menu();
    void go_to_wispel_menu();
    void go_to_credits();
    // The settings screen; the active list takes no input until it is closed.
    void open_options();
    // The settings screen was closed: the active list takes input again.
    void settings_closed();
    // Ends the program.
    void quit_game();
    // Starts the menu music (after a pending achievement popup has had its time).
    void play_bgm();
    // Places the achievement stars and shows those unlocked.
    void setup_stars();
    // Shows the popup for achievements unlocked since the last announcement.
    void check_for_unlocked_achievements();
    // Loads and applies the campaign save and themes the view after it.
    void update_title();
    // Shows the options that beating the current campaign opens, hides them otherwise.
    void show_unlocked_options();

    // The title's own entering step (the level's is not run).
    void enter_level() override;
    Global::Room get_room_type() const override { return Global::TITLE_SCREEN; }

    // Goes to a packaged scene; a scene that is not in the game is reported and the menu stays.
    // Returns whether the change was started.
    bool go_to_scene(const std::string& scene_path);
    // Leaves for LevelTransition::level_to_transition_to through the card; a level that is not
    // in the game is reported by name and the menu stays. Returns whether it left.
    bool go_to_card();
    // Opens the panel at path and runs on_chosen when it emits its choice signal (`selected`
    // unless named); its `cancelled` gives input back to the list that opened it. Without such a
    // panel, on_chosen runs at once when skippable, else the choice is reported as unavailable
    // and the list takes input again.
    void open_panel(const std::string& path, std::function<void()> on_chosen, bool skippable,
                    const std::string& choice_signal = "selected");

    void _ready() override;
    void _process(double delta) override;
    void _exit_tree() override;

private:
    eng::ObjectRef<eng::Node> pending_panel_;
    bool settings_open_ = false;
    uint64_t pending_selected_ = 0, pending_cancelled_ = 0;
    std::string pending_signal_ = "selected";  // the choice signal of the pending panel
    void drop_pending_panel();
    void show_story_options();
    void reactivate_list();
    // Whether the current level has a best time in the category (both categories when any).
    static bool level_has_best(bool any_category, bool warp_run);
    eng::Task play_bgm_task();
    eng::Array pending_popup_;  // achievements to announce once the popup is in the tree
    eng::Task time_of_day_next_tick();
    TitleScreenOptions* list(const char* path) const;
    void update_cursor();
    void update_bgm();
};

}  // namespace kestrin
