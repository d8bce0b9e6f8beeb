// ProofRun: the referee of a run that must finish one level. It watches the game from the
// first tick of a level scene started on its own and decides when that level is finished:
// a main level once its flagpole or axe ending has begun and the game leaves the level (or, in
// a campaign's last castle, waits for the player to leave the ending), a bonus room or coin
// heaven once the player leaves it through its exit, a race at the goal (a race has no gold
// time: the rival is its clock, and the verdict tells how many colours the time beats).
// It fails the run when the player dies, when a challenge run misses a red coin or the egg, or
// when a main level takes longer than twice its gold time. Level designers' proofs, the route
// finder and CI all go through it, so "finished" means one thing everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace kestrin {

class Level;
class RaceWispel;

class ProofRun : public eng::Node {
    ENG_CLASS(ProofRun, eng::Node)
public:
    enum Status { RUNNING, FINISHED, FAILED };

    static void bind(eng::ClassBuilder<ProofRun>& b);
    ProofRun();

    // Before the level scene starts: challenge runs play in challenge mode with an empty
    // collection for the attempt.
    static void prepare(bool challenge);

    // Set before entering the tree. With quit_when_done the tree quits as soon as the run is
    // decided (status 0 when finished, 1 when failed).
    bool challenge = false;
    bool quit_when_done = true;
    // A race run against a chosen colour names it instead of "proof" (-1: not chosen).
    int race_colour = -1;
    // A run that follows another through the story flow starts with the next level: the level
    // just finished, and the cutscenes between, are not its own.
    eng::ObjectID after_level = 0;
    // Whether the level is one this run referees: not `after_level`, not a pipe cutscene.
    bool referees(const Level& level) const;

    Status status() const { return status_; }
    // The line that tells how the run went; "" while it runs.
    const std::string& report() const { return report_; }
    // Fails a run that is still undecided (the frames ran out).
    void give_up(const std::string& why);
    // Stopwatch time and tick of the finish; -1 until then.
    double finish_time() const { return finish_time_; }
    int64_t finish_tick() const { return finish_tick_; }
    // The level's ending has begun (flagpole or axe touched) but the game has not left it yet.
    bool ending() const { return ending_tick_ >= 0 && status_ == RUNNING; }
    // A bonus room or coin heaven is being left through its exit (a pipe taken, the way home
    // begun), or any level by a warp pipe, but the game has not changed scene yet.
    bool leaving() const;
    // Gold time of the level started, or -1 where the table gives none.
    double gold_time() const { return gold_; }
    // The started scene's packaged path ("" before it enters).
    const std::string& scene() const { return scene_; }
    // The first player's position and state ("" when there is no player).
    bool player_position(double& x, double& y) const;
    std::string player_state() const;
    // The started scene is a bonus room or coin heaven: leaving it is its end.
    bool is_side_room() const { return side_room_; }

    void _enter_tree() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;

private:
    Status status_ = RUNNING;
    std::string report_;
    std::string scene_;
    std::string label_;  // "proof", "challenge" or a race colour, then the scene
    bool side_room_ = false;
    bool coin_heaven_ = false;
    bool was_transitioning_ = false;
    double gold_ = -1;
    double start_time_ = 0;  // the stopwatch when the level began
    double finish_time_ = -1;
    int64_t finish_tick_ = -1;
    int64_t ending_tick_ = -1;
    double ending_time_ = -1;
    // A warp pipe taken: when, and the level it led to once that has loaded.
    int64_t warp_tick_ = -1;
    double warp_time_ = -1;
    std::string warped_to_;
    std::vector<eng::ObjectRef<eng::Node>> races_;
    std::vector<eng::ObjectRef<eng::Node>> attendants_;
    void on_node_added(eng::Node* node);
    void on_ending_touched();
    void on_player_died();
    void watch_level();
    void check_leaving();
    void finish(double time, int64_t tick, int64_t left_tick);
    void fail(const std::string& why);
    void decide(Status s, const std::string& line);
    int64_t tick() const;
    std::string where() const;
    // " (race against <colour>, ...: beats N)" for a race, "" for any other level.
    std::string race_verdict(double time) const;
    // The rival of the race level started, or null.
    RaceWispel* rival() const;
};

}  // namespace kestrin
