// The between-level card: the black screen before every start or restart of a level. It resets
// the per-level state of the run, marks the level visited, writes the campaign save, shows the
// world and level with the lives (or the mode's own figures), and on confirm (or when its timer
// ends) opens the level, or first the pipe cutscene of that level. Every part of the game that
// sends the player to the card sets level_to_transition_to first.
//
// The pipe cutscene: a short scene of the player walking into a pipe, played once per arrival
// at the levels that have one. Its root is a Level that replaces the level's entering step.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "level/level.h"

namespace kestrin {

class LevelTransition : public eng::Node {
    ENG_CLASS(LevelTransition, eng::Node)
public:
    static void bind(eng::ClassBuilder<LevelTransition>& b);
    LevelTransition();

    static constexpr const char* SCENE = "Scenes/Levels/LevelTransition";
    static constexpr const char* DEFAULT_CUTSCENE = "Scenes/Levels/PipeCutscene";
    // Class-level: the scene the card (and the cutscene) opens next.
    static inline std::string level_to_transition_to = "Scenes/Levels/KTR1/World1/1-1";
    // The custom level's author and name, from the level editor that holds them (set by the
    // editor module; none: the custom-level labels stay empty).
    static inline std::function<std::pair<std::string, std::string>()> custom_level_info;
    // Game time after the card is ready before it takes a confirm.
    static constexpr double INPUT_DELAY = 0.1;

    // [world, level] pairs preceded by a pipe cutscene in a campaign (none for unknown ids).
    static const std::vector<std::pair<int, int>>& PIPE_CUTSCENE_LEVELS(const std::string& campaign);
    // The cutscene scene of a level: its override, else the default one.
    static std::string pipe_cutscene_scene(const std::string& campaign, int world, int level);
    // Whether the level of the campaign has a pipe cutscene before it.
    static bool has_pipe_cutscene(const std::string& campaign, int world, int level);

    // ----- Texts -----
    // " " for the minus world, "A" to "D" for worlds 10 to 13, else the number.
    static std::string world_text(int world);
    // World text, "-" and the level number ("D-2", " -3").
    static std::string world_level_text(int world, int level);
    // The lives line: deaths in the editor modes, then infinite lives, then the count padded to
    // two characters, then the crown for 100 or more.
    static std::string lives_text(int game_mode, int64_t lives, bool inf_lives, int64_t total_deaths);
    // Minutes, seconds and hundredths, two digits each at least, joined by ":".
    static std::string time_text(double seconds);
    // "PB", a line break and the time; "\nNO PB" with no best time (0 or less).
    static std::string marathon_pb_text(double best_time);

    bool can_transition = false;

    // Opens the level (or its pipe cutscene first).
    void transition();
    // The touch skip button: advances once input is taken.
    void on_skip_button_pressed();
    // Fills the challenge figures in place of the lives.
    void handle_challenge_mode_transition();
    // Fills the marathon-practice best time.
    void show_best_time();

    void _ready() override;
    void _process(double delta) override;
    void _exit_tree() override;

private:
    void fill_texts();
    eng::Task take_input_later();
};

class PipeCutscene : public Level {
    ENG_CLASS(PipeCutscene, Level)
public:
    static void bind(eng::ClassBuilder<PipeCutscene>& b);

    // Class-level: the cutscene was shown for the current arrival (a death does not clear it).
    static inline bool seen_cutscene = false;

    // Opens level_to_transition_to as a fresh level, without a second card.
    void go_to_level();
    // The pipe sound at the puppet player "Player1".
    void play_pipe_sfx();
    void enter_level() override;
    void update_next_level_info() override {}
    Global::Room get_room_type() const override { return Global::PIPE_CUTSCENE; }

    void _ready() override;
};

}  // namespace kestrin
