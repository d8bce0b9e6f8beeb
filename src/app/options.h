// The command line of the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

struct Options {
    bool headless = false;
    bool help = false;
    bool validate_scenes = false;
    std::string user_dir;
    std::string data_dir;
    std::string scene = "Wrapper";
    std::string input_script;  // headless: timed action presses
    struct Screenshot {
        uint64_t frame = 0;
        std::string file;
    };
    std::vector<Screenshot> screenshots;  // pictures to write at given frames
    uint64_t frames = 0;  // 0: run until quit
    std::string map_file;  // headless: after the frames, the whole level scene as PNG
    bool proof = false;       // end the run when the level started with --scene is finished
    bool challenge = false;   // play it in challenge mode; a proof then needs every red coin and the egg
    std::string record_file;  // write the run's action presses in the --input format
    std::string route_file;   // search inputs that finish the level and write them there
    int race_colour = -1;     // a race level's rival colour, 0 White to 4 Gold; -1 leaves it
    std::string full_run_root;  // play the campaign from --scene to --full-run-end by the level proofs there
    std::string full_run_end;   // the last level of a full run
};

// Fills opt from argv; false with a message naming the bad argument.
bool parse_options(int argc, char** argv, Options& opt, std::string& error);
std::string usage();

}  // namespace kestrin
