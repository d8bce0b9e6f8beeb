/*
 * Turns the command line into an Options value and holds the help text that goes with it.
 * parse_options makes one pass over argv, where a flag sets a bool and the other options take the
 * argument after them. Only then does it check which options go together and turn on headless for
 * the modes that imply it. It stops at the first bad argument with false and a message in error;
 * values stored before that stay in opt, so opt is meant for use only after true. Paths and scene
 * names are passed on as plain text, without a look at the disk.
 */
#include "app/options.h"

#include <charconv>
#include <cstring>

namespace kestrin {

// The text is kept by hand beside the parser: a new option needs both a branch in parse_options
// and its lines here.
std::string usage() {
    return "usage: kestrin [options]\n"
           "  --headless          no window and no audio device; every frame is one tick of 1/60 s\n"
           "  --user-dir DIR      the user folder (default $XDG_DATA_HOME/kestrin)\n"
           "  --data-dir DIR      the hand-written packaged tree (default: found next to the binary)\n"
           "  --scene PATH        start this packaged scene (default Wrapper)\n"
           "  --frames N          quit with status 0 after N frames\n"
           "  --input FILE        play timed input, one line per event, FRAME counted from 0:\n"
           "                        FRAME: press ACTION [STRENGTH]   FRAME: release ACTION\n"
           "                        FRAME: key press|release KEY     (a key name: Z, Enter, Escape, Left)\n"
           "                        FRAME: pad press|release BUTTON [DEVICE]\n"
           "                        FRAME: mouse move X Y            (game-picture pixels)\n"
           "                        FRAME: mouse press|release left|right|middle|wheel_up|wheel_down\n"
           "                        FRAME: text WORDS                (typed into the focused text field)\n"
           "  --screenshot F:FILE write the picture of frame F (counted from 0) as PNG\n"
           "  --map FILE          with --headless and a level --scene: after the frames (10 when\n"
           "                      --frames is not given), write the whole level as PNG and exit\n"
           "  --validate-scenes   check every packaged scene file (and that the sheets painted from the ROM\n"
           "                      reach their nodes through the packs) and exit\n"
           "  --proof             with --scene: quit as soon as the level is finished (status 0),\n"
           "                      or with status 1 when the player dies or the frames run out\n"
           "  --challenge         play the level in challenge mode; a proof must collect the five\n"
           "                      red coins and the egg\n"
           "  --race-colour N     race the rival of colour N (0 White, 1 Green, 2 Red, 3 Black, 4 Gold)\n"
           "  --record FILE       write the run's action presses to FILE in the --input format;\n"
           "                      the window then runs one tick per frame, as headless runs do\n"
           "  --find-route FILE   with --scene: search inputs that finish the level (headless)\n"
           "                      and write them to FILE in the --input format; with --input the\n"
           "                      search starts after that script's last line and the route\n"
           "                      written begins with it\n"
           "  --full-run DIR      with --headless and a campaign's first level as --scene: play the\n"
           "                      campaign through its cards and cutscenes, each level by its proof\n"
           "                      DIR/<Campaign>/<Folder>/<name>.proof, up to --full-run-end SCENE\n"
           "  --help              this text\n";
}

bool parse_options(int argc, char** argv, Options& opt, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as this option's value. It moves the loop's own i forward, so
        // the value is not read again as an option.
        auto value = [&](std::string& out) {
            // With argc 3 and the option at i 2 there is no argument left, so out stays untouched
            // and the message names the option.
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (a == "--headless") opt.headless = true;
        else if (a == "--help" || a == "-h") opt.help = true;
        else if (a == "--validate-scenes") opt.validate_scenes = true;
        else if (a == "--proof") opt.proof = true;
        else if (a == "--challenge") opt.challenge = true;
        else if (a == "--race-colour") {
            std::string v;
            if (!value(v)) return false;
            // The length is tested first, so an empty value never reaches the digit tests. "12"
            // and "-1" are refused too, and race_colour keeps its -1.
            if (v.size() != 1 || v[0] < '0' || v[0] > '4') {
                error = "--race-colour is 0 (White) to 4 (Gold), not '" + v + "'";
                return false;
            }
            opt.race_colour = v[0] - '0';
        } else if (a == "--record") {
            if (!value(opt.record_file)) return false;
        } else if (a == "--find-route") {
            if (!value(opt.route_file)) return false;
        } else if (a == "--full-run") {
            if (!value(opt.full_run_root)) return false;
        } else if (a == "--full-run-end") {
            if (!value(opt.full_run_end)) return false;
        }
        else if (a == "--user-dir") {
            if (!value(opt.user_dir)) return false;
        } else if (a == "--data-dir") {
            if (!value(opt.data_dir)) return false;
        } else if (a == "--screenshot") {
            std::string v;
            if (!value(v)) return false;
            // The first colon ends the frame number, so the file name may hold further colons.
            size_t colon = v.find(':');
            Options::Screenshot shot;
            // Without a colon the range is empty, which from_chars reports as an error instead of
            // reading a number. For "12:a.png" colon is 2, frame becomes 12 and p stops on the
            // colon.
            auto [p, ec] = std::from_chars(v.data(), v.data() + (colon == std::string::npos ? 0 : colon), shot.frame);
            // The last test refuses a number that ends early: in "1x:a.png" p stops at the x.
            // "12:" fails because no file name follows.
            if (colon == std::string::npos || colon + 1 >= v.size() || ec != std::errc() || p != v.data() + colon) {
                error = "--screenshot expects FRAME:FILE, got '" + v + "'";
                return false;
            }
            shot.file = v.substr(colon + 1);
            // Appended, so the option can be given several times, while a repeated single-value
            // option keeps its last value.
            opt.screenshots.push_back(shot);
        } else if (a == "--map") {
            if (!value(opt.map_file)) return false;
        } else if (a == "--input") {
            if (!value(opt.input_script)) return false;
        } else if (a == "--scene") {
            if (!value(opt.scene)) return false;
        } else if (a == "--frames") {
            std::string n;
            if (!value(n)) return false;
            auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), opt.frames);
            // from_chars takes no sign or leading space for an unsigned number, so "-5" gives an
            // error; "60x" parses as 60 but leaves p short of the end.
            if (ec != std::errc() || p != n.data() + n.size()) {
                error = "--frames expects a whole number, got '" + n + "'";
                return false;
            }
        } else {
            error = "unknown argument '" + a + "'";
            return false;
        }
    }
    // Worked out after the loop so that the order of the options does not matter.
    bool level_run = opt.proof || opt.challenge || !opt.route_file.empty();
    // The default scene stands for "no level chosen", so naming it outright with --scene is
    // refused as well.
    if (level_run && opt.scene == "Wrapper") {
        error = "--proof, --challenge and --find-route need a level started with --scene";
        return false;
    }
    if (!opt.full_run_root.empty()) {
        // level_run also covers --proof, --challenge and --find-route here, since a full run takes
        // none of them.
        if (opt.scene == "Wrapper" || opt.full_run_end.empty() || level_run || !opt.input_script.empty()) {
            error = "--full-run needs a first level (--scene) and a last one (--full-run-end), and takes no "
                    "--proof, --challenge, --find-route or --input";
            return false;
        }
        opt.headless = true;
    }
    // Set last, so a route search is headless whether or not --headless was given.
    if (!opt.route_file.empty()) opt.headless = true;
    return true;
}

}  // namespace kestrin
