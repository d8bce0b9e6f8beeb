// FullRun: a whole campaign played through the story flow, level after level, each level by
// its own proof. The run starts at a campaign's first level; whenever a level begins (after
// the card, and the pipe cutscene where there is one) its proof file is played from that
// frame, and a fresh ProofRun referees it. Lives, power-ups, score and the clock's rules carry
// from level to level as they do for a player, so a level that can only be finished from its
// own start (small, with a full clock) fails here. The run is finished when the campaign's
// last castle is; it fails as soon as one level fails or a level has no proof.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/input/input_script.h"

namespace kestrin {

class ProofRun;

class FullRun : public eng::Node {
    ENG_CLASS(FullRun, eng::Node)
public:
    enum Status { RUNNING, FINISHED, FAILED };

    static void bind(eng::ClassBuilder<FullRun>& b);
    FullRun();

    // The folder holding the level proofs, as `content/levels` of the source tree:
    // <proof_root>/<Campaign>/<Folder>/<name>.proof for Scenes/Levels/<Campaign>/<Folder>/<name>.
    std::string proof_root;
    // The last level of the run, as a packaged scene path.
    std::string last_level;

    // Starts the first level's referee; called once it is in the tree, before the first level.
    void begin();
    // Called at the start of every frame before its ticks: plays the current level's proof.
    void apply(uint64_t frame);

    Status status() const { return status_; }
    // One line per level finished, then the verdict of the whole run.
    std::string report() const;
    // Fails a run that is still undecided (the frames ran out).
    void give_up(const std::string& why);

    void _physics_process(double delta) override;

private:
    Status status_ = RUNNING;
    std::vector<std::string> lines_;
    std::string verdict_;
    ProofRun* referee_ = nullptr;
    eng::InputScript script_;
    bool script_loaded_ = false;
    uint64_t offset_ = 0;
    double total_time_ = 0;
    void start_referee(eng::ObjectID after_level, bool now);
    void decide(Status s, const std::string& verdict);
};

}  // namespace kestrin
