// The challenge results screen: shows what the attempt collected and scored against the level's
// saved medals, flashes each medal earned for the first time, merges the attempt into the saved
// records and offers a retry or the title. Also the short screen shown after a challenge death.
#pragma once

#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace kestrin {

class ChallengeModeResults : public eng::Control {
    ENG_CLASS(ChallengeModeResults, eng::Control)
public:
    static void bind(eng::ClassBuilder<ChallengeModeResults>& b);
    ChallengeModeResults();

    // The level already had that medal before this attempt (fixed when the screen is ready).
    bool coin_medal = false;
    bool score_medal = false;
    bool talvo_medal = false;
    bool exiting = false;
    // The screen takes the exit press; the results sequence sets it at its end.
    bool can_exit = false;

    // Hides the game HUD.
    void _enter_tree() override;
    // Takes the medal flags, starts the results sequence and sets up the board.
    void _ready() override;
    // Shows the HUD again and puts the time scale back to 1.
    void _exit_tree() override;
    // Holding jump speeds the sequence up five times; jump at the end saves and opens the menu.
    void _process(double delta) override;

    // Marks on the board each red coin this attempt collected (never unmarks one).
    void update_coins_display();
    // Writes the attempt's score on the board.
    void update_score();
    // Flashes the coin medal when the attempt completes all five red coins for the first time.
    void give_red_coin_medal();
    // Flashes the score medal when the attempt meets the target for the first time.
    void give_score_medal();
    // Shows the Talvo figure when the attempt found the egg, then flashes the egg medal if new.
    void give_talvo_medal();
    // Merges the attempt into the saved mask and best score, checks the achievement, saves.
    void save_results();
    // Opens the screen's menu panel.
    void open_menu();
    // Starts the same level again from the card, small and with nothing collected.
    void retry_level();
    void go_to_title_screen();

    // The retry steps, shared with the miss screen.
    static void retry_challenge_level();
    // The score target of the current world and level of the current campaign (0 outside).
    static double current_target();

private:
    eng::Task medal_animation(eng::Node* medal);
    eng::Task talvo_sequence();
    eng::Task exit_sequence();
    void set_hud_visible(bool visible);
};

// Shown after a death in challenge mode: the attempt is lost; jump (or a few seconds) starts
// the level again, back goes to the title.
class ChallengeMiss : public eng::Control {
    ENG_CLASS(ChallengeMiss, eng::Control)
public:
    static void bind(eng::ClassBuilder<ChallengeMiss>& b);
    ChallengeMiss();
    double retry_after = 3.0;  // seconds before the level starts again on its own

    void _ready() override;
    void _process(double delta) override;
    void retry();

private:
    bool leaving_ = false;
    eng::Task auto_retry();
};

}  // namespace kestrin
