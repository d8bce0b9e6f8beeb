// The castle at the end of a flagpole level and its drawing.
//   EndCastle    waits for the level completion, takes the walking player in at its door,
//                raises its flag when the tally ends, sets off fireworks by the clock's last
//                digit and leaves the level for the next screen of the game mode
//   CastleVisual draws a castle from its "Tiles" child or, for packs that give one picture,
//                from its "Sprite" child
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/node2d.h"
#include "engine/core/task.h"

namespace kestrin {

class CastleVisual : public eng::Node2D {
    ENG_CLASS(CastleVisual, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<CastleVisual>& b);
    bool use_sprite = false;
    CastleVisual();
    // Shows exactly one of "Tiles" and "Sprite".
    void update_visibility();
    void _ready() override;
    void _process(double delta) override;
};

class EndCastle : public eng::Node2D {
    ENG_CLASS(EndCastle, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<EndCastle>& b);
    // Game-time seconds from the level completion to the castle's sequence.
    static constexpr double MUSIC_TIME = 5.5, RACE_MUSIC_TIME = 3.5;
    static constexpr int FIREWORK_POINTS = 500;
    static constexpr int FIREWORK_BONUS_POINTS = 2000;
    static constexpr const char* FIREWORK_SCENE = "Scenes/Prefabs/Particles/Firework";

    // What the castle's ending does next, by game mode.
    enum ExitAction { MARATHON_RESULTS, CUSTOM_LEVEL_MENU, STOP_TESTING, DISCO_RESULTS, NEXT_LEVEL };
    // The fireworks of a level end and whether a bonus (a life, or points) comes with them.
    struct Fireworks {
        int count = 0;
        bool bonus = false;
    };

    // The level clock when the level completion came.
    int64_t time_save = 0;
    // A castle has started leaving the level; cleared when a castle leaves the game.
    static inline bool is_transitioning = false;

    EndCastle();
    // The fireworks for the campaign, the coins held and the clock's value at completion.
    static Fireworks fireworks_for(const std::string& campaign, int64_t coins, int64_t time_save);
    // Where the castle's ending leads in a game mode and campaign.
    static ExitAction exit_action(int game_mode, const std::string& campaign);

    // Runs the castle's camera limit again (the castle's animation calls it).
    void update_cam_limit();
    void on_level_complete();
    void on_pose_finished(eng::Node* player);
    void on_music_finished();
    void on_tally_finished();
    eng::Task do_sequence();
    eng::Task show_fireworks(int count);
    void spawn_firework();
    eng::Task exit_level();
    // Whether this castle completed its sequence and asked to leave.
    bool has_left() const { return left_; }

    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
    void _exit_tree() override;

private:
    bool completed_ = false;
    bool left_ = false;
    eng::Task wait_for_music(double seconds);
    eng::Task pose_at_door(eng::ObjectRef<eng::Node> player);
    void grant_bonus();
};

}  // namespace kestrin
