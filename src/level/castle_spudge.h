// The ends of a castle after its bridge:
//   CastleSpudge        the attendant: stops the player, shows its thank-you lines, then leaves
//                       for the next world or, as a campaign's last attendant, plays the ending
//                       and waits for a press to go on to the credits (or the mode's screen)
//   CastleChallengeEnd  challenge mode's castle end: tally, then the castle results
//   VexholtEndingDoor   the door from the second campaign's last castle into its ending scene
#pragma once

#include <string>

#include "engine/core/node2d.h"
#include "engine/core/task.h"

namespace kestrin {

class CastleSpudge : public eng::Node2D {
    ENG_CLASS(CastleSpudge, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<CastleSpudge>& b);
    // Where an attendant leads after its lines, and where the ending leads after the press.
    enum Exit { MARATHON_RESULTS, CUSTOM_LEVEL_MENU, STOP_TESTING, DISCO_RESULTS, TITLE_SCREEN, NEXT_LEVEL, CREDITS };
    static constexpr double MESSAGE_DELAY = 3.0, LINE_GAP = 1.0, LEAVE_AFTER = 7.0, MENU_AFTER = 5.0;
    static constexpr int ENDING_PRIORITY = 999999;

    bool play_end_music = false;  // the campaign's last attendant
    bool can_menu = false;        // "jump_0" leaves the ending

    CastleSpudge();
    // An ordinary attendant's exit.
    static Exit attendant_exit(int game_mode, const std::string& campaign, int world);
    // The last attendant's exit after the press.
    static Exit ending_exit(int game_mode, const std::string& campaign, int world);
    // Whether the attendant shows the timed-run lines instead of the standard ones.
    static bool speedrun_lines(int game_mode, bool last_attendant);

    // The level completion reached the attendant (once).
    void begin();
    // Leaves after the lines (ordinary attendant).
    void exit_level();
    // Leaves the ending (last attendant, after the press).
    void velvine_level_exit();
    bool has_begun() const { return begun_; }

    void _ready() override;
    void _process(double delta) override;

private:
    bool begun_ = false;
    eng::Task run_lines();
    eng::Task run_ending();
    eng::Task show_lines(std::string group);
};

class CastleChallengeEnd : public eng::Node2D {
    ENG_CLASS(CastleChallengeEnd, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<CastleChallengeEnd>& b);
    static constexpr const char* RESULTS_SCENE = "Scenes/Levels/ChallengeModeCastleResults";
    // Puts the players behind the castle, tallies, and opens the castle results (once).
    void begin();

private:
    bool begun_ = false;
    eng::Task run();
};

class VexholtEndingDoor : public eng::Node2D {
    ENG_CLASS(VexholtEndingDoor, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<VexholtEndingDoor>& b);
    std::string scene;  // the ending scene the door leads to
    // Opens the door once the castle music ends (timed runs get their results instead).
    void begin();

private:
    bool begun_ = false;
    eng::Task run();
};

// Runs a node's camera right limit again, when it has one.
void reapply_camera_limit(eng::Node* owner);

}  // namespace kestrin
