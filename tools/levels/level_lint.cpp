/*
 * Tests a compiled level against the rules of play and returns the broken ones as text. Header and
 * target checks come first and need just the entities, the other compiled levels and the files
 * under data_dir. A Grid of solid cells is then built, and a Reach search flies a simulated player
 * through it from the start cell, collecting the cells it can stand on; the goal, pipe and coin
 * heaven checks read that set. Without exactly one start on solid ground the run ends early,
 * because the later checks measure from it.
 */
#include "level_lint.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <queue>
#include <set>
#include <sstream>

namespace kestrin::levels {

Physics Physics::parse(const std::string& file, const std::string& text) {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw LevelError({file, 1, 1}, std::string("not JSON: ") + e.what());
    }
    Physics p;
    // A key that is missing or holds something other than a number stops the load, so the defaults
    // of Physics never show through a partial file.
    auto read = [&](const char* key, double& out) {
        if (!j.contains(key) || !j[key].is_number()) throw LevelError({file, 1, 1}, std::string("missing number ") + key);
        out = j[key].get<double>();
    };
    read("JUMP_GRAVITY", p.jump_gravity);
    read("JUMP_HEIGHT", p.jump_height);
    read("JUMP_INCR", p.jump_incr);
    read("JUMP_CANCEL_DIVIDE", p.jump_cancel_divide);
    read("FALL_GRAVITY", p.fall_gravity);
    read("MAX_FALL_SPEED", p.max_fall_speed);
    read("WALK_SPEED", p.walk_speed);
    read("RUN_SPEED", p.run_speed);
    // The reach simulation divides by the cancel divisor and loops until gravity has turned a jump
    // around, so a zero or negative value would give endless or meaningless flights.
    if (p.jump_gravity <= 0 || p.fall_gravity <= 0 || p.jump_cancel_divide <= 0 || p.run_speed <= 0)
        throw LevelError({file, 1, 1}, "gravities, the cancel divisor and the run speed must be positive");
    return p;
}

namespace {

// Pixels to cells, rounding down rather than towards zero: -1 gives cell -1, where a plain cast of
// -1/16 would give 0 and merge the cells on both sides of the origin.
int floor_div(double v) { return int(std::floor(v / 16.0)); }

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string scene_key(std::string path) {
    if (path.rfind("res://", 0) == 0) path = path.substr(6);
    if (ends_with(path, ".scene.json")) path.resize(path.size() - 11);
    return path;
}

// The cell an entity was anchored from (its offset, when small, keeps it there).
std::pair<int, int> body_cell(const Placed& p) {
    // Taking the anchor off and adding 8 lands on the cell's centre plus the offset, so offsets
    // from -8 up to but not including 8 stay in the cell. With a bottom anchor in column 3 and an
    // offset of 5, x is 61, and 61 - 8 + 8 is still column 3.
    double ax = 0, ay = 0;
    anchor_point(p.glyph.anchor, ax, ay);
    return {floor_div(p.x - ax + 8), floor_div(p.y - ay + 8)};
}

double num_prop(const Placed& p, const std::string& key, double fallback) {
    const Json* v = p.glyph.prop(key);
    return v && v->is_number() ? v->get<double>() : fallback;
}

// Absent and non-text properties both give empty text, so callers test for empty instead of for
// presence.
std::string str_prop(const Placed& p, const std::string& key) {
    const Json* v = p.glyph.prop(key);
    return v && v->is_string() ? v->get<std::string>() : "";
}

bool is_pipe(const Placed& p) { return ends_with(p.glyph.scene, "Pipes/PipeArea"); }

// The grid the reach envelope walks: solid tiles plus solid blocks and platforms.
struct Grid {
    const Level& lv;
    std::set<std::pair<int, int>> solid_entities;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // inclusive bounds of the level's cells

    // Starts from the rectangle of the map and widens it left, right and down for entities placed
    // outside it. max(1, ...) keeps an empty map at one cell, so the bounds stay ordered.
    explicit Grid(const Level& level) : lv(level) {
        x0 = lv.origin_x;
        x1 = lv.origin_x + std::max(1, lv.width()) - 1;
        y0 = lv.origin_y;
        y1 = lv.origin_y + std::max(1, int(lv.rows.size())) - 1;
        for (const auto& p : lv.entities) {
            auto c = body_cell(p);
            x0 = std::min(x0, c.first);
            x1 = std::max(x1, c.first);
            y1 = std::max(y1, c.second);
            if (p.glyph.has("solid") || p.glyph.has("platform")) solid_entities.insert(c);
        }
    }
    // Stops the player from every side.
    bool wall(int x, int y) const {
        // Columns outside the bounds count as walls, but rows above and below stay open, which is
        // what lets a flight leave through the bottom.
        if (x < x0 || x > x1) return true;  // the camera keeps the player inside
        return lv.tile_collision(x, y) == "solid" || solid_entities.count({x, y}) != 0;
    }
    // Stops the player only when it comes down onto the cell's top.
    bool oneway(int x, int y) const { return x >= x0 && x <= x1 && lv.tile_collision(x, y) == "oneway"; }
    bool floor(int x, int y) const { return wall(x, y) || oneway(x, y); }
    // The cell itself must be free of solid and one-way tiles and the one below must carry. The
    // test against y1 keeps the row below inside the level.
    bool stand(int x, int y) const { return !floor(x, y) && y + 1 <= y1 && floor(x, y + 1); }
};

// A flight with both flags false ended without a footing and adds nothing to the search.
struct Outcome {
    bool landed = false, fell = false;
    int x = 0, y = 0;
};

// The reach envelope: the player's box flown through the grid tick by tick.
class Reach {
public:
    // Works out the two scales that make the simulated jump one tile more cautious than the real
    // one. Both references are kept, so the grid and the physics must outlive this object.
    Reach(const Grid& g, const Physics& ph) : g_(g), ph_(ph) {
        // One tile less height and one tile less width than a full running jump.
        double full = apex(1.0);
        // Bisects for the largest take-off scale whose apex stays 16 pixels under the full one; 40
        // halvings are far finer than a pixel. With the default physics the full jump rises about
        // 89 pixels and the scale settles near 0.91. If 0.3 is already too high, it stays at 0.3.
        double lo = 0.3, hi = 1.0;
        for (int i = 0; i < 40; ++i) {
            double mid = (lo + hi) / 2;
            (apex(mid) > full - 16 ? hi : lo) = mid;
        }
        vy_scale_ = lo;
        double full_range = range(1.0, 1.0), short_range = range(vy_scale_, 1.0);
        // The weaker jump is shorter in the air too, so the speed is scaled to make its range the
        // full range less 16 pixels. With the defaults that is (149 - 16) / 133, about 1. The
        // lower limits guard against a zero divisor and a jump that goes nowhere.
        vx_scale_ = std::max(0.1, (full_range - 16) / std::max(1.0, short_range));
    }

    // Every stand cell reachable from the start, and whether the bottom can be fallen out of.
    void explore(int sx, int sy) {
        // Breadth-first search over stand cells. A cell enters the queue only when it is new to
        // reached, so the search ends once no flight or step finds another one.
        std::queue<std::pair<int, int>> todo;
        auto push = [&](int x, int y) {
            if (reached.insert({x, y}).second) todo.push({x, y});
        };
        push(sx, sy);
        while (!todo.empty()) {
            auto [cx, cy] = todo.front();
            todo.pop();
            for (int dir : {-1, 1}) {
                int nx = cx + dir;
                // A neighbour is walked onto when it can be stood on. When it is open but has no
                // footing, the player goes over the edge in a flight without a jump.
                if (!g_.wall(nx, cy)) {
                    if (g_.stand(nx, cy))
                        push(nx, cy);
                    else
                        for (double f : {0.0, 0.5, 1.0}) {
                            Outcome o = fly(cx * 16 + 8 + dir * 12, (cy + 1) * 16, dir * f * ph_.run_speed * vx_scale_, 0, 0, false);
                            take(o, push);
                        }
                }
                for (double speed : {0.0, 0.3, 0.6, 1.0}) {
                    // A standing jump is the same in both directions, so it is tried once, with
                    // dir at -1.
                    if (speed == 0.0 && dir > 0) continue;
                    double vx = speed * ph_.run_speed;
                    // Take-off speed grows in steps of 25 units of run speed. At the default 160
                    // that is 300 + 8 * 6 = 348 before scaling, and up is negative.
                    double vy = -(ph_.jump_height + ph_.jump_incr * std::floor(vx / 25.0)) * vy_scale_;
                    // The hold is the number of ticks the jump button stays down. 1000 exceeds the
                    // 900 ticks a flight may last, so that jump is not cut short.
                    for (int hold : {2, 8, 16, 1000}) take(fly(cx * 16 + 8, (cy + 1) * 16, dir * vx * vx_scale_, vy, hold, true), push);
                }
            }
        }
    }

    std::set<std::pair<int, int>> reached;
    bool fell_out = false;

private:
    template <class Push>
    void take(const Outcome& o, Push& push) {
        if (o.fell) fell_out = true;
        if (o.landed) push(o.x, o.y);
    }

    bool hits(double fx, double fy) const {
        // The box is 12 wide and 14 high with (fx, fy) at the middle of its feet. The small
        // amounts taken off the right and bottom edges keep a box that just touches a cell border
        // out of the next cell: feet at y = 32 are still in row 1.
        int ax = floor_div(fx - 6), bx = floor_div(fx + 5.999), ay = floor_div(fy - 14), by = floor_div(fy - 0.001);
        for (int x = ax; x <= bx; ++x)
            for (int y = ay; y <= by; ++y)
                if (g_.wall(x, y)) return true;
        return false;
    }

    Outcome fly(double fx, double fy, double vx, double vy, int hold, bool jumping) const {
        Outcome o;
        // A start inside a wall yields an outcome with neither flag set.
        if (hits(fx, fy)) return o;
        bool cut = false;
        for (int tick = 0; tick < 900; ++tick) {
            // Letting go of the button divides the remaining upward speed once. From then on the
            // stronger fall gravity applies, even while the player still rises.
            if (jumping && !cut && tick >= hold && vy < 0) {
                vy /= ph_.jump_cancel_divide;
                cut = true;
            }
            bool rising_held = jumping && !cut && vy < 0;
            vy = std::min(vy + (rising_held ? ph_.jump_gravity : ph_.fall_gravity), ph_.max_fall_speed);
            // A wall stops the player for this tick only: the held direction carries it on
            // once it has risen above the wall.
            double nx = fx + vx / 60.0;
            // The sideways move is settled before the vertical one, so the landing test below uses
            // the column the player really reached.
            if (!hits(nx, fy)) fx = nx;
            double ny = fy + vy / 60.0;
            // Coming down through the top of a one-way cell lands on it.
            bool onto_oneway = false;
            // A one-way cell matters only on the tick in which the feet enter a new row. At the
            // default fall speed of 280 a tick covers under 5 pixels, so no 16-pixel row is
            // skipped.
            if (vy > 0 && floor_div(ny - 0.001) != floor_div(fy - 0.001))
                for (double probe : {fx - 6, fx, fx + 5.999}) onto_oneway = onto_oneway || g_.oneway(floor_div(probe), floor_div(ny - 0.001));
            if (onto_oneway || hits(fx, ny)) {
                if (vy > 0) {
                    int row = floor_div(ny - 0.001);
                    // The cell under the centre is preferred, then those under the left and right
                    // edges, since the box may rest on a ledge with just one side. If none can be
                    // stood on, the flight ends without a landing.
                    for (double probe : {fx, fx - 6, fx + 5.999}) {
                        int cx = floor_div(probe);
                        if (g_.stand(cx, row - 1)) {
                            o.landed = true;
                            o.x = cx;
                            o.y = row - 1;
                            return o;
                        }
                    }
                    return o;
                }
                // A bumped head loses its upward speed and keeps its height; fall gravity takes
                // over on the next tick.
                vy = 0;
            } else {
                fy = ny;
            }
            // Fallen means the feet are more than two cells below the lower edge of the last row.
            if (fy > (g_.y1 + 1) * 16 + 32) {
                o.fell = true;
                return o;
            }
        }
        return o;
    }

    // Height of a running jump with the button held, stepped like fly so that the two agree. y
    // grows downwards, so the highest point is the smallest y and is returned with its sign
    // turned.
    double apex(double scale) const {
        double vy = -(ph_.jump_height + ph_.jump_incr * std::floor(ph_.run_speed / 25.0)) * scale, y = 0, top = 0;
        while (vy < 0) {
            vy += ph_.jump_gravity;
            y += vy / 60.0;
            top = std::min(top, y);
        }
        return -top;
    }

    // Distance covered until the player is back at take-off height, on level ground and without
    // walls. It is proportional to vx_scale, which is why the constructor can find the sideways
    // scale with one division.
    double range(double scale, double vx_scale) const {
        double vy = -(ph_.jump_height + ph_.jump_incr * std::floor(ph_.run_speed / 25.0)) * scale, y = 0, x = 0;
        for (int tick = 0; tick < 900; ++tick) {
            vy = std::min(vy + (vy < 0 ? ph_.jump_gravity : ph_.fall_gravity), ph_.max_fall_speed);
            y += vy / 60.0;
            x += ph_.run_speed * vx_scale / 60.0;
            if (y >= 0) break;
        }
        return x;
    }

    const Grid& g_;
    const Physics& ph_;
    // Set by the constructor and applied to flights in explore; apex and range take their scales
    // as arguments instead, since they are used to find these.
    double vy_scale_ = 1, vx_scale_ = 1;
};

// A campaign other than KTRQ shares the first table. A world in neither table has no entry, and
// the theme check then passes it over.
const std::map<int, std::string>& world_themes(const std::string& campaign) {
    static const std::map<int, std::string> first = {{-1, "Overworld"}, {1, "Overworld"}, {2, "Desert"}, {3, "Snow"}, {4, "Jungle"}, {5, "Desert"}, {6, "Snow"}, {7, "Jungle"}, {8, "Overworld"}, {9, "Space"}, {10, "Autumn"}, {11, "Pipeland"}, {12, "Skyland"}, {13, "Volcano"}};
    static const std::map<int, std::string> second = {{1, "Overworld"}, {2, "Garden"}, {3, "Beach"}, {4, "Mountain"}, {5, "Garden"}, {6, "Beach"}, {7, "Mountain"}, {8, "Overworld"}};
    return campaign == "KTRQ" ? second : first;
}

// The pipes of a hand-written scene of data/, as (pipe_id, exit_only).
std::vector<std::pair<int, bool>> data_scene_pipes(const std::string& file) {
    std::vector<std::pair<int, bool>> out;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    Json j = Json::parse(ss.str(), nullptr, false);
    // An unreadable file gives empty text, which is no JSON either, so both cases end as a scene
    // without pipes.
    if (j.is_discarded()) return out;
    std::function<void(const Json&)> walk = [&](const Json& n) {
        if (!n.is_object()) return;
        if (n.contains("instance") && n["instance"].is_string() && ends_with(scene_key(n["instance"].get<std::string>()), "Pipes/PipeArea")) {
            // The reference keeps the temporary object alive, so a pipe without properties reads
            // as pipe_id 0 and not exit-only, the same defaults pipes_of uses for compiled levels.
            const Json& pr = n.contains("properties") ? n["properties"] : Json::object();
            int id = pr.contains("pipe_id") && pr["pipe_id"].is_number() ? pr["pipe_id"].get<int>() : 0;
            bool exit = pr.contains("exit_only") && pr["exit_only"].is_boolean() && pr["exit_only"].get<bool>();
            out.emplace_back(id, exit);
        }
        if (n.contains("children") && n["children"].is_array())
            for (const auto& c : n["children"]) walk(c);
    };
    if (j.contains("root")) walk(j["root"]);
    return out;
}

}  // namespace

std::vector<std::string> lint_level(const Level& lv, const LintContext& ctx) {
    std::vector<std::string> out;
    auto report = [&](const Where& w, const std::string& what) { out.push_back(w.str() + ": " + what); };
    Where top{lv.file, 1, 1};
    // Compiled levels are looked up first, then the hand-written tree. With the error code a path
    // that cannot be queried counts as absent instead of throwing.
    auto exists = [&](const std::string& path) {
        std::string key = scene_key(path);
        if (ctx.levels.count(key)) return true;
        std::error_code ec;
        return std::filesystem::is_regular_file(std::filesystem::path(ctx.data_dir) / (key + ".scene.json"), ec);
    };
    // (pipe_id, exit_only) of every pipe of a scene.
    auto pipes_of = [&](const std::string& path) {
        // The same scene may exist in both places; the compiled level wins, as it does in exists.
        std::string key = scene_key(path);
        auto it = ctx.levels.find(key);
        if (it == ctx.levels.end()) return data_scene_pipes((std::filesystem::path(ctx.data_dir) / (key + ".scene.json")).string());
        std::vector<std::pair<int, bool>> pipes;
        for (const auto& p : it->second->entities)
            if (is_pipe(p)) {
                const Json* e = p.glyph.prop("exit_only");
                pipes.emplace_back(int(num_prop(p, "pipe_id", 0)), e && e->is_boolean() && e->get<bool>());
            }
        return pipes;
    };

    // The header agrees with the file's place: Scenes/Levels/<campaign>/World<w>/<w>-<l>[a-z].
    {
        std::vector<std::string> parts;
        // a may equal the length, so a path ending in a slash yields a last empty part and the
        // count of five stays honest.
        for (size_t a = 0, b; a <= lv.scene.size(); a = b + 1) {
            b = lv.scene.find('/', a);
            if (b == std::string::npos) b = lv.scene.size();
            parts.push_back(lv.scene.substr(a, b - a));
        }
        if (parts.size() == 5 && parts[2] != lv.campaign)
            report(top, "the file lies in " + parts[2] + " but says campaign = " + lv.campaign);
        int w = 0, l = 0;
        // Optional letters after the level number land in tail: "1-1b" reads as world 1, level 1.
        // A file name without the two numbers, or one in a folder of another world, is left out of
        // this comparison.
        char tail[8] = {0};
        if (parts.size() == 5 && parts[3].rfind("World", 0) == 0 &&
            std::sscanf(parts[4].c_str(), "%d-%d%7s", &w, &l, tail) >= 2 && parts[3] == "World" + std::to_string(w) &&
            (w != lv.world_id || l != lv.level_id))
            report(top, "the file is level " + std::to_string(w) + "-" + std::to_string(l) + " but says world_id = " +
                            std::to_string(lv.world_id) + ", level_id = " + std::to_string(lv.level_id));
    }

    // Targets.
    bool has_warp_point = false;
    // Found before the main loop, because a vine may come earlier in the list than the return
    // point it needs.
    for (const auto& p : lv.entities)
        if (p.glyph.type == "CoinHeavenWarpPoint") has_warp_point = true;
    for (const auto& p : lv.entities) {
        for (const auto& [k, v] : p.glyph.props)
            if (v.is_string() && v.get<std::string>().rfind("Scenes/", 0) == 0 && !exists(v.get<std::string>()))
                report(p.where, p.name + ": " + k + " names " + v.get<std::string>() + ", which is no level source and no scene");
        if (p.glyph.type == "CoinHeavenWarpPoint" && str_prop(p, "heaven_scene").empty())
            report(p.where, p.name + ": a coin heaven return point needs heaven_scene");
        std::string target = str_prop(p, "target_level");
        const Json* exit_only = p.glyph.prop("exit_only");
        bool is_exit = exit_only && exit_only->is_boolean() && exit_only->get<bool>();
        // The pipe a player comes out of must be exit-only and carry the same pipe_id. The exists
        // test keeps a missing target from being reported a second time.
        if (is_pipe(p) && !is_exit && !target.empty() && exists(target)) {
            int id = int(num_prop(p, "pipe_id", 0));
            auto pipes = pipes_of(target);
            if (std::find(pipes.begin(), pipes.end(), std::make_pair(id, true)) == pipes.end())
                report(p.where, p.name + ": " + scene_key(target) + " has no exit-only pipe with pipe_id " + std::to_string(id));
        }
        if (str_prop(p, "item").find("Items/Vine") != std::string::npos && !has_warp_point && lv.root_class != "CoinHeaven")
            report(p.where, p.name + ": a vine needs a coin heaven return point (^) in the level");
        if (ends_with(p.glyph.scene, "Doors/Door")) {
            // door_id falls back to 0, so two doors without one are partners of each other.
            int id = int(num_prop(p, "door_id", 0));
            bool partner = false;
            for (const auto& q : lv.entities)
                if (&q != &p && ends_with(q.glyph.scene, "Doors/Door") && int(num_prop(q, "door_id", 0)) == id) partner = true;
            if (!partner) report(p.where, p.name + ": no other door with door_id " + std::to_string(id));
        }
        // World 2, level 1 of KTR1 gives "Scenes/Levels/KTR1/World2/2-1", in the campaign of the
        // level being checked.
        auto warp_to = [&](int w, int l, const std::string& who) {
            std::string dest = "Scenes/Levels/" + lv.campaign + "/World" + std::to_string(w) + "/" + std::to_string(w) + "-" + std::to_string(l);
            if (!exists(dest)) report(p.where, who + ": the warp leads to " + dest + ", which does not exist");
        };
        if (ends_with(p.glyph.scene, "Pipes/WarpPipeArea")) warp_to(int(num_prop(p, "world_num", 1)), int(num_prop(p, "level_num", 1)), p.name);
        if (ends_with(p.glyph.scene, "Pipes/WarpZone")) {
            // Its three pipes, four cells apart, each on a mouth of the map, to level 1 of a world.
            const Json* d = p.glyph.prop("pipe_destinations");
            const Json* sides = p.glyph.prop("enable_sides");
            // Only an explicit false turns the side pipes off; an absent property means three
            // pipes.
            bool all = !(sides && sides->is_boolean() && !sides->get<bool>());
            if (!d || !d->is_array() || d->size() != 3 || !std::all_of(d->begin(), d->end(), [](const Json& v) { return v.is_number_integer(); })) {
                report(p.where, p.name + ": pipe_destinations must be three worlds, LEFT,MIDDLE,RIGHT");
                continue;
            }
            auto c = body_cell(p);
            static const char* const side_names[] = {"left", "middle", "right"};
            for (int i = 0; i < 3; ++i) {
                if (!all && i != 1) continue;
                std::string who = p.name + "'s " + side_names[i] + " pipe";
                // The entity's cell marks the middle pipe: at column 20 the mouths must start at
                // 16, 20 and 24.
                int mx = c.first + (i - 1) * 4;
                if (lv.tile_char(mx, c.second) != '[' || lv.tile_char(mx + 1, c.second) != ']')
                    report(p.where, who + " has no pipe mouth [] at cell " + std::to_string(mx) + "," + std::to_string(c.second));
                warp_to((*d)[size_t(i)].get<int>(), 1, who);
            }
        }
    }

    Grid grid(lv);
    // Nothing inside walls.
    for (const auto& p : lv.entities) {
        // The overlap flag is how a legend permits an entity inside a solid tile.
        if (p.glyph.has("overlap")) continue;
        auto c = body_cell(p);
        if (lv.tile_collision(c.first, c.second) == "solid")
            report(p.where, p.name + " is inside a solid tile at cell " + std::to_string(c.first) + "," + std::to_string(c.second));
    }

    // The start.
    std::vector<const Placed*> starts, goals, castles, checkpoints, pipes_out;
    for (const auto& p : lv.entities) {
        if (p.glyph.has("start")) starts.push_back(&p);
        if (p.glyph.has("goal")) goals.push_back(&p);
        if (p.glyph.has("castle")) castles.push_back(&p);
        if (p.glyph.has("checkpoint")) checkpoints.push_back(&p);
        const Json* e = p.glyph.prop("exit_only");
        if (is_pipe(p) && !(e && e->is_boolean() && e->get<bool>()) && !str_prop(p, "target_level").empty()) pipes_out.push_back(&p);
    }
    // The reach search needs one starting cell. With none the header position is named, with
    // several the second start is.
    if (starts.size() != 1) {
        report(starts.empty() ? top : starts[1]->where, starts.empty() ? "the level has no player start (@)" : "a second player start");
        return out;
    }
    const Placed& start = *starts[0];
    // Feet on the ground have a y on the border to the row below, so one pixel is taken off to get
    // the row of the body: y = 32 gives row 1.
    int sx = floor_div(start.x), sy = floor_div(start.y - 1);
    if (!grid.stand(sx, sy)) {
        report(start.where, "the player start does not stand on solid ground");
        return out;
    }

    // The end, within the reach envelope.
    std::string base = lv.scene.substr(lv.scene.rfind('/') + 1);
    bool heaven = lv.root_class == "CoinHeaven";
    // A lower-case letter at the end of the scene name marks a bonus room, as in "1-1b".
    bool bonus = !heaven && !base.empty() && base.back() >= 'a' && base.back() <= 'z';
    Reach reach(grid, ctx.physics);
    reach.explore(sx, sy);
    auto reached = [&](const std::function<bool(int, int)>& near) {
        for (const auto& [x, y] : reach.reached)
            if (near(x, y)) return true;
        return false;
    };
    auto pipe_reached = [&](const Placed& p) {
        int dir = int(num_prop(p, "enter_direction", 0));
        return reached([&](int x, int y) {
            double fx = x * 16 + 8, fy = (y + 1) * 16;
            switch (dir) {
                // Feet of a stand cell are multiples of 16, so the exact comparison holds for a
                // mouth that lies on a row border.
                case 0: return std::abs(fx - p.x) <= 12 && fy == p.y;           // stands on the mouth
                case 1: return std::abs(fx - p.x) <= 12 && fy >= p.y && fy <= p.y + 80;  // jumps up into it
                default: return std::abs(fx - p.x) <= 24 && std::abs(fy - p.y) <= 8;  // walks into its side
            }
        });
    };
    bool any_pipe = false;
    for (const Placed* p : pipes_out) any_pipe = any_pipe || pipe_reached(*p);
    // A room with a level end must reach it; any other room (a bonus room, a sublevel on the
    // way) must reach a pipe out; a coin heaven a pipe out or its bottom edge.
    if (!heaven && !goals.empty()) {
        for (const Placed* g : goals) {
            bool flag = ends_with(g->glyph.scene, "EndFlagpole");
            if (flag && castles.empty()) report(g->where, g->name + ": a flagpole needs its castle (C) behind it");
            int gx = floor_div(g->x), gy = floor_div(g->y - 1);
            bool ok = reached([&](int x, int y) {
                // A flagpole counts as reached from a cell at most 16 pixels before it or anywhere
                // beyond, on the row of its foot or up to 10 rows higher. Another goal needs a
                // cell at or past its column and within 3 rows.
                if (flag) return (x * 16 + 8 >= g->x - 16) && y <= gy && y >= gy - 10;
                return x >= gx && std::abs(y - gy) <= 3;
            });
            if (!ok) report(g->where, g->name + " cannot be reached from the player start within the jump envelope");
        }
    } else if (!heaven) {
        if (pipes_out.empty())
            report(top, bonus ? "a bonus room needs a pipe out" : "the level has no end: no flagpole, no bridge and no pipe to another scene");
        else if (!any_pipe)
            report(pipes_out[0]->where, "no pipe out can be reached from the player start");
    } else if (!any_pipe && !reach.fell_out) {
        // Falling out of the bottom is a proper way home from a coin heaven, so fell_out is
        // accepted here alone.
        report(top, "the coin heaven has no reachable way out: no pipe and no edge to fall from");
    }

    // A checkpoint where the level is long; a race restarts whole, so it has none.
    if (!bonus && !heaven && !lv.race && lv.campaign != "KTRNOX" && !goals.empty()) {
        double gx = goals[0]->x;
        // With the start at x = 100 and the goal at 3400 the distance is 206 cells, so a
        // checkpoint has to lie beyond x = 1750.
        if ((gx - start.x) / 16 > 200) {
            bool late = false;
            for (const Placed* c : checkpoints) late = late || c->x > (start.x + gx) / 2;
            if (!late) report(goals[0]->where, "the level is longer than 200 cells and has no checkpoint past its middle");
        }
    }

    // The theme follows the world.
    if (!bonus && !heaven && !lv.own_theme) {
        const auto& table = world_themes(lv.campaign);
        auto it = table.find(lv.world_id);
        if (it != table.end() && it->second != lv.theme)
            report(lv.theme_where, "world " + std::to_string(lv.world_id) + " of " + lv.campaign + " is " + it->second + ", not " + lv.theme + " (say own_theme = true to mean it)");
        // Worlds 5 to 8 are played at night, and so is every KTRNOX level whatever its world.
        bool night = lv.campaign == "KTRNOX" || (lv.world_id >= 5 && lv.world_id <= 8);
        if (lv.theme_time != (night ? "Night" : "Day"))
            report(lv.theme_where, "world " + std::to_string(lv.world_id) + " of " + lv.campaign + " is played at " + (night ? "Night" : "Day") + ", not " + lv.theme_time + " (say own_theme = true to mean it)");
    }
    return out;
}

}  // namespace kestrin::levels
