// The two screens that end a life in special ways. The game-over screen follows a death with no
// lives left: it resets the run's counters, moves the run back by the difficulty setting's rule,
// writes the campaign save and returns to the title screen or to the card, directly or through
// a small menu. The time-up screen follows a death by the clock while lives remain and returns
// through the card to the level.
#pragma once

#include "engine/core/node.h"
#include "engine/core/task.h"

namespace kestrin {

class GameOver : public eng::Node {
    ENG_CLASS(GameOver, eng::Node)
public:
    static void bind(eng::ClassBuilder<GameOver>& b);
    GameOver();

    static constexpr const char* SCENE = "Scenes/Levels/GameOver";
    // Game time (that also runs while paused) before the screen takes a press.
    static constexpr double INPUT_DELAY = 0.1;

    bool reset_level = false;  // leaving continues at the card (true) or quits to the title (false)
    bool has_menu = false;     // the first confirm shows the menu instead of leaving
    bool can_continue = false;

    // The confirm: shows the menu, or leaves by reset_level. The scene's timer ends here too.
    void go_back_to_title();
    // Resets the run and continues at the card with the current world and level.
    void continue_on();
    // Resets the run and goes to the title screen.
    void quit_to_menu();
    // Lives 3, score, coins and powers cleared, the challenge attempt forgotten; outside
    // challenge mode the world and level move back by game_over_behaviour, the run's per-level
    // state resets and the campaign save is written.
    void reset_values();

    void _enter_tree() override;
    void _ready() override;
    void _process(double delta) override;

private:
    bool leaving_ = false;  // one way out: a later press or the timer does nothing
    eng::Task take_input_later();
    eng::Task leave_after_transition();
};

class TimeUp : public eng::Node {
    ENG_CLASS(TimeUp, eng::Node)
public:
    static void bind(eng::ClassBuilder<TimeUp>& b);
    TimeUp();

    static constexpr const char* SCENE = "Scenes/Levels/TimeUp";

    // Goes to the card, which opens the level again with a fresh clock.
    void go_back_to_title();

    void _ready() override;
    void _process(double delta) override;
};

}  // namespace kestrin
