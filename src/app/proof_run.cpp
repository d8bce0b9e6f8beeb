/*
 * Referees one level from inside the scene tree and reduces the run to a status and one report
 * line. Nodes are hooked as they are added; the first suitable level then fixes the scene, label,
 * starting stopwatch and gold time. Signals note when an ending is touched or the player dies,
 * while the per-tick and per-frame passes watch for a won race, a change of scene or a level
 * reached by warp. These paths lead to finish or fail, and both end in decide, which sets the
 * status. Callers test for RUNNING before they get there, so the first verdict stands.
 */
#include "app/proof_run.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/global.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "entities/coin_heaven.h"
#include "entities/pipe_area.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/race_wispel.h"
#include "frontend/speedrun_handler.h"
#include "frontend/wispel_race_handler.h"
#include "level/castle_bridge.h"
#include "level/castle_spudge.h"
#include "level/end_flagpole.h"
#include "level/level.h"
#include "player/player.h"
#include "player/state_machine.h"

namespace kestrin {

namespace {
// The rivals' colours, slowest first, as the verdicts name them.
const char* const COLOUR_NAMES[] = {"White", "Green", "Red", "Black", "Gold"};
}  // namespace

using namespace eng;

ENG_REGISTER(ProofRun)

void ProofRun::bind(ClassBuilder<ProofRun>&) {}

ProofRun::ProofRun() {
    set_name("ProofRun");
    // A death pauses the tree; the referee still has to see what follows.
    set_process_mode(ProcessMode::ALWAYS);
    // Both passes are needed: races, attendants and warps are checked per tick, while a change of
    // scene is looked for in both.
    set_physics_process(true);
    set_process(true);
}

// Clears the static counters that finish later reads, so coins from an earlier attempt cannot
// count for this one. Without challenge the game mode is left as it is.
void ProofRun::prepare(bool challenge) {
    if (!challenge) return;
    if (Global* g = Global::get()) g->current_game_mode = Global::CHALLENGE;
    ChallengeModeHandler::current_run_red_coins_collected = 0;
    ChallengeModeHandler::red_coins = 0;
}

void ProofRun::_enter_tree() {
    // Only nodes added after this connection are seen, so the referee has to enter the tree before
    // the level does.
    get_tree()->node_added.connect(this, [this](Node* n) { on_node_added(n); });
}

int64_t ProofRun::tick() const { return get_tree() ? int64_t(get_tree()->get_physics_frames()) : 0; }

// Kinds that send a signal are connected; race handlers and attendants are kept as references
// instead, because their state is polled each tick.
void ProofRun::on_node_added(Node* node) {
    if (status_ != RUNNING) return;
    if (auto* p = dynamic_cast<Player*>(node)) {
        p->dead.connect(this, [this] { on_player_died(); });
    } else if (auto* pole = dynamic_cast<EndFlagpole*>(node)) {
        pole->player_reached.connect(this, [this] { on_ending_touched(); });
    } else if (auto* bridge = dynamic_cast<CastleBridge*>(node)) {
        bridge->axe_touched.connect(this, [this] { on_ending_touched(); });
    } else if (dynamic_cast<WispelRaceHandler*>(node)) {
        races_.emplace_back(node);
    } else if (dynamic_cast<CastleSpudge*>(node)) {
        attendants_.emplace_back(node);
    }
}

// In a full run the finished level may still be current when the next referee starts; comparing
// instance ids keeps it from being taken for the new one.
bool ProofRun::referees(const Level& level) const {
    const Global* g = Global::get();
    return level.get_instance_id() != after_level && !(g && g->current_room == Global::PIPE_CUTSCENE);
}

void ProofRun::watch_level() {
    // A non-empty scene_ marks the level as chosen, so the rest runs once and later levels do not
    // replace it.
    if (!scene_.empty()) return;
    Level* level = Level::current();
    Global* g = Global::get();
    if (!level || !g || !referees(*level)) return;
    // Named as --scene names it: the packaged path without the file's extension.
    scene_ = level->scene_path();
    // In a full run the stopwatch runs on from the levels before; each level counts its own.
    start_time_ = SpeedrunHandler::timer;
    std::string kind = "proof";
    if (challenge) kind = "challenge";
    else if (race_colour >= 0 && race_colour < 5) {
        kind = COLOUR_NAMES[race_colour];
        // tolower needs a value in the unsigned char range. Colour 2 turns "Red" into "red", and
        // the label reads "red" and the scene.
        kind[0] = char(std::tolower(static_cast<unsigned char>(kind[0])));
    }
    label_ = kind + " " + scene_;
    side_room_ = g->current_room == Global::BONUS_ROOM || g->current_room == Global::COIN_HEAVEN;
    coin_heaven_ = g->current_room == Global::COIN_HEAVEN;
    // Side rooms and races keep gold_ at -1, which finish takes as no time limit. This relies on
    // the race handler having been added by now.
    if (!side_room_ && races_.empty()) gold_ = SpeedrunHandler::level_gold_warpless_time(level->campaign, level->world_id, level->level_id);
}

void ProofRun::_physics_process(double) {
    if (status_ != RUNNING) return;
    // Comes first, because the checks below use scene_ and start_time_.
    watch_level();
    // A coin heaven started on its own has no level to return to, and without one the game
    // would stay in it; the run ends as the game asks to leave, so any return scene will do.
    if (coin_heaven_ && Level::vine_return_level.empty()) Level::vine_return_level = scene_;
    for (auto& ref : races_) {
        auto* race = dynamic_cast<WispelRaceHandler*>(ref.get());
        // The reference may no longer lead to a live node; the cast then gives null and the entry
        // is skipped.
        if (race && race->has_won()) {
            finish(SpeedrunHandler::timer, tick(), tick());
            return;
        }
    }
    // A campaign's last castle is left only when the player asks, once the ending has played:
    // the level is done from then on.
    for (auto& ref : attendants_) {
        auto* attendant = dynamic_cast<CastleSpudge*>(ref.get());
        if (attendant && attendant->can_menu && ending_tick_ >= 0) {
            finish(ending_time_, ending_tick_, tick());
            return;
        }
    }
    // This may decide the run, hence the second status test below.
    check_leaving();
    // A warp run is done when the card has opened the level the warp chose.
    if (warp_tick_ >= 0 && status_ == RUNNING)
        if (Level* level = Level::current(); level && level->scene_path() != scene_) {
            // Stored before finish, which puts it in the report line.
            warped_to_ = level->scene_path();
            finish(warp_time_, warp_tick_, tick());
        }
}

void ProofRun::_process(double) {
    // Shares was_transitioning_ with the tick pass, so whichever sees a change first handles it
    // and the other does not count it again.
    if (status_ == RUNNING) check_leaving();
}

void ProofRun::check_leaving() {
    Global* g = Global::get();
    bool transitioning = g && g->transitioning_scene;
    // Only the step from false to true counts. The flag is stored before the early return, so a
    // change already under way when the level is chosen is not taken for leaving it.
    bool started = transitioning && !was_transitioning_;
    was_transitioning_ = transitioning;
    if (!started || scene_.empty()) return;
    // Side rooms finish with the time of leaving, main levels with the time noted when their
    // ending was touched.
    if (side_room_) finish(SpeedrunHandler::timer, tick(), tick());
    else if (ending_tick_ >= 0) finish(ending_time_, ending_tick_, tick());
    else if (WarpPipeArea::has_warped && warp_tick_ < 0) {
        // Only notes the moment; the run stays undecided until _physics_process sees a level with
        // another path.
        warp_tick_ = tick();
        warp_time_ = SpeedrunHandler::timer;
        // A warp is measured against the level's any% gold time, where it has one.
        Level* level = Level::current();
        gold_ = level ? SpeedrunHandler::level_gold_any_time(level->campaign, SpeedrunHandler::level_key(level->world_id, level->level_id)) : -1;
    }
    // Any other change of scene (a pipe into a bonus room and back) is part of the route.
}

bool ProofRun::leaving() const {
    if (status_ == RUNNING && WarpPipeArea::has_warped) return true;
    if (status_ != RUNNING || !side_room_) return false;
    if (PipeArea::exiting_pipe_id != -1) return true;
    auto* heaven = dynamic_cast<CoinHeaven*>(Level::current());
    return heaven && heaven->warping;
}

void ProofRun::on_ending_touched() {
    // The first touch counts, so a later one cannot move the finish time.
    if (status_ != RUNNING || ending_tick_ >= 0 || side_room_) return;
    ending_tick_ = tick();
    ending_time_ = SpeedrunHandler::timer;
}

void ProofRun::on_player_died() {
    if (status_ != RUNNING) return;
    RaceWispel* r = rival();
    auto* path = r && !r->path.is_empty() ? dynamic_cast<RacePath*>(r->get_node_or_null(r->path)) : nullptr;
    // A death with the rival's path at 1.0 or beyond is reported as a lost race, not as an
    // ordinary death.
    if (path && path->get_progress_ratio() >= 1.0) fail("the rival reached the end of its path first, at tick " + std::to_string(tick()) + where());
    else fail("the player died at tick " + std::to_string(tick()) + where());
}

std::string ProofRun::where() const {
    double x = 0, y = 0;
    if (!player_position(x, y)) return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, " at x %.0f, y %.0f", x, y);
    return buf;
}

// On false x and y keep the caller's values.
bool ProofRun::player_position(double& x, double& y) const {
    if (!get_tree()) return false;
    auto* p = dynamic_cast<Node2D*>(get_tree()->get_first_node_in_group("Players"));
    if (!p) return false;
    Vector2 pos = p->get_global_position();
    x = pos.x;
    y = pos.y;
    return true;
}

std::string ProofRun::player_state() const {
    if (!get_tree()) return "";
    auto* p = dynamic_cast<Player*>(get_tree()->get_first_node_in_group("Players"));
    return p && p->states() ? p->states()->get_state() : "";
}

static std::string seconds(double t) {
    char buf[32];
    // Cuts to hundredths instead of rounding up: 12.349 prints as 12.34. The small addition makes
    // up for binary fractions, as 0.29 * 100 comes out just under 29 and would print as 0.28.
    std::snprintf(buf, sizeof buf, "%.2f", std::floor(t * 100.0 + 1e-6) / 100.0);
    return buf;
}

// Reaching the goal can still end in FAILED, through the challenge or gold checks below. time is a
// stopwatch reading, so 95 with a start of 60 gives 35 s, while at and left stay absolute ticks.
void ProofRun::finish(double time, int64_t at, int64_t left) {
    time -= start_time_;
    finish_time_ = time;
    finish_tick_ = at;
    std::string line = label_ + ": finished in " + seconds(time) + " s at tick " + std::to_string(at);
    if (std::string race = race_verdict(time); !race.empty()) line += race;
    else line += gold_ > 0 ? " (gold time " + seconds(gold_) + " s)" : " (no gold time)";
    // A main level touched at tick 1800 and left at 2100 reports both.
    if (left != at) line += ", left the level at tick " + std::to_string(left);
    if (!warped_to_.empty()) line += ", warped into " + warped_to_;
    if (challenge) {
        int64_t mask = ChallengeModeHandler::current_run_red_coins_collected;
        std::string missing;
        for (int bit = 0; bit < 6; ++bit) {
            // Bits 0 to 4 are the red coins and bit 5 is the egg: a mask of 31 misses only the
            // egg, 47 only red coin 4.
            if (mask & (int64_t(1) << bit)) continue;
            if (!missing.empty()) missing += ", ";
            missing += bit < 5 ? "red coin " + std::to_string(bit) : std::string("the egg");
        }
        if (!missing.empty()) {
            decide(FAILED, line + "; but it missed " + missing);
            return;
        }
        // The score as the results screen keeps it: the clock is tallied by the time the
        // game asks to leave.
        Global* g = Global::get();
        const int w = g ? g->world_num : 0, l = g ? g->level_num : 0;
        // World and level count from 1, so this test must come before the table is indexed with w
        // - 1 and l - 1.
        if (g && ChallengeModeHandler::in_table(w, l)) {
            const double target =
                ChallengeModeHandler::CHALLENGE_TARGETS(g->current_campaign)[size_t(w - 1)][size_t(l - 1)];
            line += ", score " + std::to_string(g->score) + " of " + std::to_string(int64_t(target));
            if (double(g->score) < target) {
                decide(FAILED, line + "; below the level's score target");
                return;
            }
        }
    }
    // With a gold time of 40 s the limit passed on is 80 s. After a warp gold_ holds the any% time
    // instead.
    if (gold_ > 0 && !SpeedrunHandler::met_target_time(time, 2 * gold_)) {
        decide(FAILED, line + "; later than twice the gold time");
        return;
    }
    decide(FINISHED, line);
}

// Returns the first rival that a handler's path leads to, and null when there is no race.
RaceWispel* ProofRun::rival() const {
    for (const auto& ref : races_) {
        auto* race = dynamic_cast<WispelRaceHandler*>(ref.get());
        if (race && !race->wispel.is_empty())
            if (auto* r = dynamic_cast<RaceWispel*>(race->get_node_or_null(race->wispel))) return r;
    }
    return nullptr;
}

// An empty result makes finish write the gold time instead.
std::string ProofRun::race_verdict(double time) const {
    if (RaceWispel* rival = this->rival()) {
        const int colour = WispelRaceHandler::wispel_colour;
        const int beaten = WispelRaceHandler::colours_beaten(time, rival->time_needed, colour);
        return std::string(" (race against ") + (colour >= 0 && colour < 5 ? COLOUR_NAMES[colour] : "?") + ", " + std::to_string(rival->time_needed.size()) +
               " colours timed: beats " + std::to_string(beaten) + ")";
    }
    return "";
}

void ProofRun::fail(const std::string& why) {
    // The label is still empty if the run fails before a level was chosen.
    decide(FAILED, (label_.empty() ? std::string("proof") : label_) + ": " + why);
}

void ProofRun::give_up(const std::string& why) {
    if (status_ == RUNNING) fail(why + where());
}

void ProofRun::decide(Status s, const std::string& line) {
    status_ = s;
    report_ = line;
    // The report is stored before quitting, so it can be read once the loop ends.
    if (quit_when_done && get_tree()) get_tree()->quit(s == FINISHED ? 0 : 1);
}

}  // namespace kestrin
