#include "app/route_finder.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "engine/core/main_loop.h"
#include "engine/input/input.h"
#include "app/proof_run.h"

namespace kestrin {

namespace {

// The actions a route holds, in the order of Chunk's flags.
constexpr std::array<const char*, 5> ACTIONS{"move_right_0", "move_left_0", "run_0", "move_down_0", "jump_0"};
enum { RIGHT, LEFT, RUN, DOWN, JUMP };

// What a chunk holds. Jump starts on the chunk's first frame, or on its second after a release,
// so that a jump still held from the chunk before is a fresh press.
struct Chunk {
    std::array<bool, 4> held;  // right, left, run, down
    int jump_from;             // -1: jump released
};
constexpr Chunk ALPHABET[] = {
    {{true, false, true, false}, -1},  {{true, false, true, false}, 0}, {{true, false, true, false}, 1},
    {{true, false, false, false}, -1}, {{true, false, false, false}, 1}, {{false, false, false, false}, -1},
    {{false, true, true, false}, -1},  {{false, true, true, false}, 1}, {{false, false, false, true}, -1},
    {{false, false, false, false}, 1},
};
constexpr int ALPHABET_SIZE = int(sizeof ALPHABET / sizeof ALPHABET[0]);
constexpr int PLAY_OUT = -1;  // the chunk code that plays on with nothing held
// How long the coordinator waits for the next report; a play-out may run minutes of game time.
constexpr int REPORT_TIMEOUT_MS = 120000;

using Held = std::array<bool, ACTIONS.size()>;

Held held_at(int code, int frame) {
    Held h{};
    if (code < 0 || code >= ALPHABET_SIZE) return h;
    const Chunk& c = ALPHABET[code];
    for (size_t i = 0; i < c.held.size(); ++i) h[i] = c.held[i];
    h[JUMP] = c.jump_from >= 0 && frame >= c.jump_from;
    return h;
}

// ----- The game's side: every process that holds a state -----

struct Game {
    eng::MainLoop* loop = nullptr;
    ProofRun* proof = nullptr;
    uint64_t max_frames = 0;
    int chunk_frames = 8;
    Held current{};
    std::string socket_name;
    std::vector<int> inherited;  // descriptors a child must not keep
};
Game game;

void apply(const Held& h) {
    for (size_t i = 0; i < h.size(); ++i) {
        if (h[i] == game.current[i]) continue;
        if (h[i]) eng::Input::get().action_press(ACTIONS[i]);
        else eng::Input::get().action_release(ACTIONS[i]);
        game.current[i] = h[i];
    }
}

void play(int code) {
    int frames = code == PLAY_OUT ? int(game.max_frames) : game.chunk_frames;
    for (int f = 0; f < frames && game.proof->status() == ProofRun::RUNNING; ++f) {
        if (game.loop->frames_run() >= game.max_frames) {
            game.proof->give_up("not finished within " + std::to_string(game.max_frames) + " frames");
            break;
        }
        apply(held_at(code, f));
        game.loop->fixed_iteration();
    }
}

bool write_all(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool read_line(int fd, std::string& line) {
    line.clear();
    char c;
    while (true) {
        ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) return false;
        if (c == '\n') return true;
        line += c;
    }
}

sockaddr_un address(socklen_t& len) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // An abstract name: nothing to clean up on disk, gone with the coordinator.
    std::memcpy(a.sun_path + 1, game.socket_name.data(), std::min(game.socket_name.size(), sizeof a.sun_path - 2));
    len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::min(game.socket_name.size(), sizeof a.sun_path - 2));
    return a;
}

std::string state_line(int id) {
    double x = 0, y = 0;
    game.proof->player_position(x, y);
    std::ostringstream s;
    s << "R " << id << ' ' << int(game.proof->status()) << ' ' << x << ' ' << y << ' '
      << (game.proof->ending() || game.proof->leaving() ? 1 : 0) << ' ' << (game.current[JUMP] ? 1 : 0) << '\n'
      << game.proof->report() << '\n';
    return s.str();
}

[[noreturn]] void serve(int conn);

// Forks a child that plays one chunk from this state, reports to the coordinator and then
// serves as a state of its own.
void spawn(int id, int code) {
    pid_t pid = ::fork();
    if (pid != 0) return;  // the parent goes on; a failed fork shows as a missing report
    for (int fd : game.inherited) ::close(fd);
    game.inherited.clear();
    play(code);
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    socklen_t len = 0;
    sockaddr_un a = address(len);
    if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&a), len) != 0) ::_exit(1);
    if (!write_all(s, state_line(id))) ::_exit(1);
    serve(s);
}

void serve(int conn) {
    game.inherited.push_back(conn);
    ::signal(SIGCHLD, SIG_IGN);  // children are never waited for
    std::string line;
    while (read_line(conn, line)) {
        int id = 0, code = 0;
        if (std::sscanf(line.c_str(), "X %d %d", &id, &code) == 2) spawn(id, code);
        else break;
    }
    ::_exit(0);
}

// ----- The coordinator's side -----

struct Prefix {
    int sock = -1;  // the process that holds the state after this prefix
    std::vector<int> codes;
    int status = 0;
    double x = 0, y = 0;
    bool ending = false, jump_held = false;
    std::string report;
};

struct Job {
    int parent;  // index into the beam, -1 for the coordinator's own state
    int code;
};

void write_route(const std::vector<int>& codes, const RouteSearch& search, const Held& start, std::ostream& out) {
    for (const std::string& line : search.prefix_lines) out << line << '\n';
    Held held = start;
    int frame = int(search.prefix_frames);
    auto step = [&](const Held& h) {
        for (size_t i = 0; i < h.size(); ++i)
            if (h[i] != held[i]) out << frame << ": " << (h[i] ? "press " : "release ") << ACTIONS[i] << '\n';
        held = h;
    };
    for (int code : codes)
        for (int f = 0; f < game.chunk_frames; ++f, ++frame) step(held_at(code, f));
    step(Held{});
}

}  // namespace

int find_route(eng::MainLoop& loop, ProofRun& proof, const std::string& out_file, const RouteSearch& search,
               std::string& report) {
    game.loop = &loop;
    game.proof = &proof;
    game.chunk_frames = std::max(1, search.chunk_frames);
    game.max_frames = search.max_frames ? search.max_frames : 60ull * 60 * 60;
    game.socket_name = "kestrin-route-" + std::to_string(::getpid());
    proof.quit_when_done = false;

    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    socklen_t len = 0;
    sockaddr_un a = address(len);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listener, 64) != 0) {
        report = "route: cannot open the search's socket: " + std::string(std::strerror(errno));
        return 1;
    }
    game.inherited.push_back(listener);
    ::signal(SIGCHLD, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);

    // The given start, then the search from where it leaves the player.
    for (uint64_t f = 0; f < search.prefix_frames && proof.status() == ProofRun::RUNNING; ++f) loop.fixed_iteration();
    if (proof.status() != ProofRun::RUNNING) {
        report = "route: the start given with --input already ends the run: " + proof.report();
        return 1;
    }
    for (size_t i = 0; i < ACTIONS.size(); ++i) game.current[i] = eng::Input::get().is_action_pressed(ACTIONS[i]);
    const Held start = game.current;

    std::vector<Prefix> beam;
    auto close_prefix = [](Prefix& p) {
        if (p.sock < 0) return;
        ::close(p.sock);  // the process serving it reads the end and leaves
        game.inherited.erase(std::remove(game.inherited.begin(), game.inherited.end(), p.sock), game.inherited.end());
        p.sock = -1;
    };
    // Sends the jobs out, at most `parallel` playing at once, and collects what each found.
    // Ids run on from call to call, so that a child that reports too late is not taken for
    // one of the next round's.
    int next_id = 0;
    auto run = [&](const std::vector<Job>& jobs) {
        std::vector<Prefix> out(jobs.size());
        size_t sent = 0, received = 0;
        const int base = next_id;
        next_id += int(jobs.size());
        int parallel = std::max(1, search.parallel);
        auto send = [&] {
            const Job& j = jobs[sent];
            int id = base + int(sent);
            if (j.parent < 0) spawn(id, j.code);
            else write_all(beam[size_t(j.parent)].sock, "X " + std::to_string(id) + ' ' + std::to_string(j.code) + '\n');
            ++sent;
        };
        while (sent < jobs.size() && int(sent) < parallel) send();
        while (received < sent) {
            // A child that died on the way never reports: its try counts as failed.
            pollfd wait_for{listener, POLLIN, 0};
            if (::poll(&wait_for, 1, REPORT_TIMEOUT_MS) <= 0) break;
            int s = ::accept(listener, nullptr, nullptr);
            if (s < 0) break;
            std::string line, text;
            int id = -1, status = 0, ending = 0, jump = 0;
            double x = 0, y = 0;
            if (!read_line(s, line) || !read_line(s, text) ||
                std::sscanf(line.c_str(), "R %d %d %lf %lf %d %d", &id, &status, &x, &y, &ending, &jump) != 6 ||
                id < base || size_t(id - base) >= jobs.size()) {
                ::close(s);
                continue;
            }
            game.inherited.push_back(s);
            Prefix& p = out[size_t(id - base)];
            p.sock = s;
            const Job& j = jobs[size_t(id - base)];
            if (j.parent >= 0) p.codes = beam[size_t(j.parent)].codes;
            if (j.code != PLAY_OUT) p.codes.push_back(j.code);
            p.status = status;
            p.x = x;
            p.y = y;
            p.ending = ending != 0;
            p.jump_held = jump != 0;
            p.report = text;
            ++received;
            if (sent < jobs.size()) send();
        }
        return out;
    };

    uint64_t rounds = game.max_frames / uint64_t(game.chunk_frames);
    double best_x = -1e18;
    uint64_t best_round = 0;
    for (uint64_t round = 0; round < rounds; ++round) {
        std::vector<Job> jobs;
        if (beam.empty() && round == 0)
            for (int c = 0; c < ALPHABET_SIZE; ++c) jobs.push_back({-1, c});
        for (size_t b = 0; b < beam.size(); ++b)
            for (int c = 0; c < ALPHABET_SIZE; ++c) jobs.push_back({int(b), c});
        if (jobs.empty()) break;
        std::vector<Prefix> found = run(jobs);
        for (Prefix& p : beam) close_prefix(p);
        beam.clear();

        // Prefixes after which the level is as good as done: play each out, first found first.
        for (Prefix& p : found) {
            if (p.sock < 0 || !(p.ending || p.status == ProofRun::FINISHED)) continue;
            Prefix done = p;
            if (p.status == ProofRun::RUNNING) {
                beam = {p};
                auto played = run({Job{0, PLAY_OUT}});
                beam.clear();
                done = played.empty() ? Prefix{} : played[0];
                close_prefix(done);
            }
            if (done.status != ProofRun::FINISHED) continue;
            std::ofstream out(out_file, std::ios::trunc);
            out << "# Found by the route finder (kestrin --find-route); " << done.report << '\n';
            write_route(p.codes, search, start, out);
            out.close();
            for (Prefix& q : found) close_prefix(q);
            if (!out) {
                report = "route: cannot write '" + out_file + "'";
                return 1;
            }
            report = done.report;
            return 0;
        }

        // Keep the prefixes that got furthest right alive, one for each place and jump hold.
        std::vector<Prefix*> alive;
        for (Prefix& p : found)
            if (p.sock >= 0 && p.status == ProofRun::RUNNING) alive.push_back(&p);
        std::stable_sort(alive.begin(), alive.end(), [](const Prefix* l, const Prefix* r) { return l->x > r->x; });
        std::set<std::tuple<long, long, bool>> seen;
        for (Prefix* p : alive) {
            auto key = std::make_tuple(std::lround(p->x), std::lround(p->y), p->jump_held);
            if (int(beam.size()) < search.beam && seen.insert(key).second) {
                beam.push_back(*p);
                p->sock = -1;
            }
        }
        for (Prefix& p : found) close_prefix(p);
        if (beam.empty()) {
            report = "route: no route found: every try after " + std::to_string(round * uint64_t(game.chunk_frames)) +
                     " frames failed";
            for (const Prefix& p : found)
                if (!p.report.empty()) {
                    report += " (" + p.report + ")";
                    break;
                }
            return 1;
        }
        if (beam[0].x > best_x + 1.0) {
            best_x = beam[0].x;
            best_round = round;
        } else if ((round - best_round) * uint64_t(game.chunk_frames) > uint64_t(search.stuck_frames)) {
            report = "route: stuck at x " + std::to_string(std::lround(best_x)) + " for " +
                     std::to_string(search.stuck_frames) + " frames";
            for (Prefix& p : beam) close_prefix(p);
            return 1;
        }
    }
    for (Prefix& p : beam) close_prefix(p);
    report = "route: not finished within " + std::to_string(game.max_frames) + " frames";
    return 1;
}

}  // namespace kestrin
