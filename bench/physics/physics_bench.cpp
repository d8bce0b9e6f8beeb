// One physics tick of a level-sized world: 300 character bodies walking and jumping on a
// 2,000 x 30 cell tile map, with 50 areas watching them.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/physics_body_2d.h"
#include "engine/physics/tile_map_layer.h"

namespace {

using namespace eng;

// Times SceneTree::physics_step on a world that Level builds once, before the timing loop starts.
// A step runs each Walker's _physics_process, which steers by the contacts its previous move left,
// works out a velocity and hands it to move_and_slide. Areas report walkers through body_entered
// into a counter held by the same Level. The figures read out after the loop come from that state,
// as a check that the walkers were still landing and crossing areas.
class Walker : public CharacterBody2D {
public:
    double dir = 1.0;
    int tick = 0;
    int jump_every = 60;
    void _physics_process(double) override {
        ++tick;
        if (is_on_wall()) dir = -dir;
        // sign(0) is 0 and differs from dir, so a standing start gains 8 once and then 4 a tick. A
        // turn from 96 to -96 brakes by 8 for 12 ticks, passes zero with one more 8, then gains 4
        // for 22 ticks.
        double step = sign(velocity.x) != dir ? 8.0 : 4.0;
        velocity.x = move_toward(velocity.x, 96.0 * dir, step);
        if (is_on_floor() && tick % jump_every == 0) velocity.y = -320.0;
        // Gravity already acts in the tick of the jump, so -320 leaves here as -309.
        velocity.y = std::min(velocity.y + (velocity.y < 0 ? 11.0 : 25.0), 280.0);
        move_and_slide();
        if (get_position().y > 600) {  // fell into a pit: back on top
            set_position(Vector2(get_position().x, 0));
            velocity = Vector2();
        }
    }
};

struct Level {
    SceneTree tree;
    std::vector<Walker*> walkers;
    int entered = 0;

    Level() {
        auto* root = tree.get_root()->add_child(new Node2D());
        auto ts = std::make_shared<TileSet>();
        ts->add_physics_layer();
        auto atlas = std::make_shared<TileSetAtlasSource>();
        atlas->create_tile({0, 0});
        atlas->create_tile({1, 0});
        atlas->get_tile_data({0, 0}, 0)->add_collision_polygon(
            0, {{{-8, -8}, {8, -8}, {8, 8}, {-8, 8}}, false, 1.0});
        atlas->get_tile_data({1, 0}, 0)->add_collision_polygon(
            0, {{{-8, -8}, {8, -8}, {8, 8}, {-8, 8}}, true, 1.0});
        ts->add_source(atlas, 0);
        auto* layer = new TileMapLayer();
        layer->set_tile_set(ts);
        uint32_t seed = 12345;
        // Walkers draw from this sequence after the platforms, so one more or one fewer draw for
        // the map changes every jump_every. The shift drops the low 8 bits, which repeat within
        // 256 draws.
        auto rnd = [&seed](uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        };
        // 30 rows: rows 0..25 air with platforms and walls, 26..29 ground with pits.
        for (int x = 0; x < 2000; ++x) {
            // Columns 94, 95 and 96 of every 97 stay open down to the bottom.
            bool pit = x % 97 > 93;
            for (int y = 26; y < 30; ++y)
                if (!pit) layer->set_cell({x, y}, 0, {0, 0});
            if (x % 23 == 0)
                for (int y = 23; y < 26; ++y) layer->set_cell({x, y}, 0, {0, 0});  // a wall of 3
            if (x % 7 < 4) layer->set_cell({x, 18 + int(rnd(4))}, 0, {x % 3 ? 0 : 1, 0});
        }
        root->add_child(layer);
        auto box = std::make_shared<RectangleShape2D>();
        box->set_size({12, 15});
        for (int i = 0; i < 300; ++i) {
            auto* w = new Walker();
            // The ground's top is at y = 416; a box 15 high centred on 408 ends at 415.5, just
            // above it.
            w->set_position(Vector2(40 + i * 106.0, 26 * 16 - 8));
            w->dir = i % 2 ? 1.0 : -1.0;
            w->jump_every = 40 + int(rnd(60));
            auto* cs = new CollisionShape2D();
            cs->set_shape(box);
            w->add_child(cs);
            w->set_collision_layer(2);
            // The mask leaves out layer 2, so walkers do not block one another.
            w->set_collision_mask(1);
            w->set_physics_process(true);
            root->add_child(w);
            walkers.push_back(w);
        }
        auto zone = std::make_shared<RectangleShape2D>();
        zone->set_size({64, 64});
        for (int i = 0; i < 50; ++i) {
            auto* a = new Area2D();
            a->set_position(Vector2(300 + i * 630.0, 26 * 16 - 32));
            a->set_collision_mask(2);
            auto* cs = new CollisionShape2D();
            cs->set_shape(zone);
            a->add_child(cs);
            a->body_entered.connect(a, [this](Node2D*) { ++entered; });
            root->add_child(a);
        }
        for (int i = 0; i < 60; ++i) tree.physics_step();  // settle on the floor
    }
};

void BM_PhysicsTick(benchmark::State& state) {
    Level level;
    for (auto _ : state) level.tree.physics_step();
    int on_floor = 0;
    for (Walker* w : level.walkers) on_floor += w->is_on_floor();
    state.counters["bodies_on_floor"] = on_floor;
    // A total, not a rate: it includes the settling ticks and grows with the iteration count.
    state.counters["area_enters"] = level.entered;
}
BENCHMARK(BM_PhysicsTick)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
