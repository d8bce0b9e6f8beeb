// GameHUD: the in-game heads-up display, the child "GameHUD" of the Global scene, so it lives
// through every scene change. Every frame it rebuilds its texts from the run state (score,
// coins, keys, world and level, clock, lives, character) in the classic or the modern layout,
// adds the parts of the current mode (challenge coins, medal and egg radar; the fourth
// campaign's combo meter and rank; the stopwatch), counts the level clock down (reporting
// time-up to the players) and opens the pause panel.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/render/canvas_layer.h"

namespace kestrin {

class GameHUD : public eng::CanvasLayer {
    ENG_CLASS(GameHUD, eng::CanvasLayer)
public:
    static void bind(eng::ClassBuilder<GameHUD>& b);
    GameHUD();

    // Life icon description per character index (the built-in four; custom ones appended).
    static inline std::vector<std::string> character_icons = {
        "Assets/Sprites/Players/Ferrow/LifeIcon.json", "Assets/Sprites/Players/Yarrel/LifeIcon.json",
        "Assets/Sprites/Players/Spudge/LifeIcon.json", "Assets/Sprites/Players/Spudgina/LifeIcon.json"};
    static const std::map<std::string, eng::Color>& RANK_COLOURS();
    int current_chara = 0;
    double delta_time = 0.0;

    // The HUD of Global, if it has one.
    static GameHUD* get();
    // Shows or hides the HUD of Global: full-screen menus hide it while they are up.
    static void set_shown(bool shown);

    // Shows player 0's character name and life icon.
    void update_character_info();
    // One tick of the level clock.
    void on_timeout();
    // Opens the pause panel of the current mode.
    void activate_pause_menu();
    void handle_main_hud();
    void handle_modern_hud();
    // Challenge mode: the red coins of this attempt, the faint ones of earlier attempts, the
    // score medal and the egg, in both layouts.
    void handle_challenge_mode_hud();
    // Both radars flash faster as player 0 nears the block that holds the egg.
    void handle_talvo_radar();
    // The fourth campaign: combo, meter and the live rank's medal.
    void handle_disco_combo();
    // While the stopwatch is shown: the stopwatch in place of the clock, the level clock beside
    // it in the timed modes, and the difference to the best time.
    void handle_speedrun_timer();
    void handle_pausing();

    // The texts of the classic layout.
    static std::string score_text(int64_t score) { return padded(score, 6); }
    static std::string coin_text(int64_t coins) { return "*" + padded(coins, 2); }
    static std::string level_text(int world, int level);
    static std::string time_text(int64_t time, int64_t time_limit_setting);
    static std::string padded(int64_t v, int width);

    void _ready() override;
    void _process(double delta) override;

    // Packaged scene of the egg a block may hold.
    static constexpr const char* TALVO_EGG_SCENE = "Scenes/Prefabs/Entities/Items/TalvoEgg";
    // Half the width of the picture the layouts are drawn for when centred (hud_size 1).
    static constexpr double CENTRED_HALF_WIDTH = 128.0;

private:
    // The scene's offsets of both layouts (their full-width placement) and the placement in use.
    double main_offsets_[4] = {0, 0, 0, 0}, modern_offsets_[4] = {0, 0, 0, 0};
    int placed_hud_size_ = -1;
    std::string character_name_;  // translation key or own name of player 0's character
    void place_layouts(int hud_size);
    void set_frame_of(const char* path, int frame);
    void set_text(const char* unique_name, const std::string& text);
    void set_visible_of(const char* path, bool visible);
    bool players_exist() const;
};

}  // namespace kestrin
