// The route finder: searches timed inputs that finish the level the game has just started,
// and writes them in the --input format. The headless game is deterministic, so the state
// after any input prefix is a process: the search forks the game at the end of every kept
// prefix and plays each short chunk of held actions in a child of its own. A beam of the
// prefixes that got furthest right alive is kept from round to round; the first prefix after
// which the level's ending begins (or its exit is taken) is played out to the end, and it is
// written only when the referee calls the level finished.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {
class MainLoop;
}

namespace kestrin {

class ProofRun;

struct RouteSearch {
    int chunk_frames = 8;     // frames a chunk of held actions lasts
    int beam = 8;             // prefixes kept each round
    int parallel = 4;         // children playing at once
    uint64_t max_frames = 0;  // give up beyond this frame (0: 60 game minutes)
    int stuck_frames = 1200;  // give up when no prefix got further right for this long
    // A start played before the search (the game's --input script, applied by the loop):
    // the search begins on the frame after its last line, and the route written begins with
    // these lines.
    uint64_t prefix_frames = 0;
    std::vector<std::string> prefix_lines;
};

// Runs the search on the game in `loop`, which must not have run a frame yet. Returns the
// process's exit status: 0 with the route written to `out_file`, 1 when none was found or
// the file could not be written; `report` says which, with the referee's line.
int find_route(eng::MainLoop& loop, ProofRun& proof, const std::string& out_file, const RouteSearch& search,
               std::string& report);

}  // namespace kestrin
