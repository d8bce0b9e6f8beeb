/*
 * Checks tile layers and tile sets, from cell bookkeeping to bodies walking on merged tile
 * colliders. Most physics cases build a tile set, hang a layer under the World's level node, set
 * cells, tick, and then read contacts or collider counts. A cell set on a layer in the tree
 * reaches the physics at the end of the tick, which is why those cases tick before they look.
 * Tiles are 16 px, so cell (x, y) starts at (16x, 16y) and has its centre 8 px further in; the
 * expected positions rest on this.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/physics/tile_map_layer.h"
#include "engine/scene/packed_scene.h"
#include "physics_test_util.h"

namespace eng {
namespace {

using test::ScriptedBody;
using test::World;

const Vector2i SOLID(0, 0), ONE_WAY(1, 0), SLOPE(2, 0), DECOR(3, 0);

// Polygon points are relative to the tile's centre, so -8 to 8 covers the full 16 px cell and
// neighbouring squares share an edge, which is what lets them merge.
TilePolygon square(bool one_way = false) {
    return TilePolygon{{{-8, -8}, {8, -8}, {8, 8}, {-8, 8}}, one_way, 1.0};
}

// Source 0: a solid square, a one-way square, a slope and a tile without collision.
Ref<TileSet> make_tile_set() {
    auto ts = std::make_shared<TileSet>();
    ts->add_physics_layer();
    auto atlas = std::make_shared<TileSetAtlasSource>();
    for (Vector2i t : {SOLID, ONE_WAY, SLOPE, DECOR}) atlas->create_tile(t);
    atlas->get_tile_data(SOLID, 0)->add_collision_polygon(0, square());
    atlas->get_tile_data(ONE_WAY, 0)->add_collision_polygon(0, square(true));
    // With y growing downwards, this triangle has its solid corner at the bottom right and its
    // face climbs from bottom left to top right, so a walk to the right goes uphill.
    atlas->get_tile_data(SLOPE, 0)->add_collision_polygon(
        0, TilePolygon{{{-8, 8}, {8, -8}, {8, 8}}, false, 1.0});
    // This has to stay the first alternative made for SLOPE: it gets id 1, and other cases pass
    // that 1 as a literal.
    int flipped = atlas->create_alternative_tile(SLOPE);
    atlas->get_tile_data(SLOPE, flipped)->flip_h = true;
    ts->add_source(atlas, 0);
    return ts;
}

TileMapLayer* make_layer(World& w, const Ref<TileSet>& ts) {
    auto* layer = new TileMapLayer();
    layer->set_name("Ground");
    layer->set_tile_set(ts);
    w.level->add_child(layer);
    return layer;
}

TEST(TileMapLayer, CellsAndCoordinates) {
    TileMapLayer layer;
    layer.set_tile_set(make_tile_set());
    layer.set_cell({-3, 2}, 0, SOLID);
    layer.set_cell({5, -1}, 0, SLOPE, 1);
    layer.set_cell({0, 0}, 0, DECOR);
    layer.erase_cell({0, 0});
    // Cells come back row by row, not in insertion order: y = -1 precedes y = 2 although (-3, 2)
    // was set first.
    EXPECT_EQ(layer.get_used_cells(), (std::vector<Vector2i>{{5, -1}, {-3, 2}}));
    EXPECT_EQ(layer.get_cell_source_id({5, -1}), 0);
    EXPECT_EQ(layer.get_cell_atlas_coords({5, -1}), SLOPE);
    EXPECT_EQ(layer.get_cell_alternative_tile({5, -1}), 1);
    EXPECT_EQ(layer.get_cell_source_id({0, 0}), -1);
    EXPECT_TRUE(layer.get_cell_tile_data({5, -1})->flip_h);
    // The size counts cells inclusively: x from -3 to 5 is 9 cells and y from -1 to 2 is 4.
    EXPECT_EQ(layer.get_used_rect(), Rect2i(-3, -1, 9, 4));
    // The conversion floors instead of truncating: -0.5 belongs to cell -1, and -16 is still cell
    // -1 while -16.01 falls into -2. Coordinates far out of range clamp to plus or minus 2^30
    // instead of overflowing the integer.
    const std::pair<Vector2, Vector2i> to_map[] = {
        {{0, 0}, {0, 0}},       {{15.99, 16}, {0, 1}},  {{-0.5, -0.5}, {-1, -1}},
        {{-16, -16}, {-1, -1}}, {{-16.01, 3}, {-2, 0}}, {{1e300, -1e300}, {1073741824, -1073741824}},
    };
    for (auto& [local, cell] : to_map)
        EXPECT_EQ(layer.local_to_map(local), cell) << local.x << "," << local.y;
    EXPECT_EQ(layer.map_to_local({-1, 2}), Vector2(-8, 40));
}

TEST(TileMapLayer, FloorOfTilesKeepsTheWholeWalkingDistance) {
    World w;
    TileMapLayer* layer = make_layer(w, make_tile_set());
    for (int x = -4; x < 40; ++x)
        for (int y = 0; y < 2; ++y) layer->set_cell({x, y}, 0, SOLID);
    w.tick();
    // Squares merge per 16 x 16 quadrant: rows, then stacked rows; quadrants -1, 0, 1 and 2.
    EXPECT_EQ(layer->get_collider_count(), 4u);
    auto* b = w.body(Vector2(8, -8), Vector2(14, 16));
    // The flags gather over all ticks, because a snag on a seam between tiles could last a single
    // tick and be gone by the final state.
    bool always_floor = true, ever_wall = false;
    b->on_tick = [&](ScriptedBody& s) {
        test::walk_right(s);
        always_floor &= s.is_on_floor();
        ever_wall |= s.is_on_wall();
    };
    w.tick(40);
    // Speeds run 8, 12, 16 up to 96 over the first 23 ticks and sum to 1196; the other 17 ticks
    // add 17 * 96 = 1632. That makes 2828, and each tick lasts 1/60 s, so a single tick of lost
    // motion would show.
    EXPECT_NEAR(b->get_position().x - 8.0, 2828.0 / 60.0, 1e-9);  // crosses the quadrant seam at x = 256
    EXPECT_TRUE(always_floor);
    EXPECT_FALSE(ever_wall);
    const KinematicCollision* kc = b->get_last_slide_collision();
    ASSERT_NE(kc, nullptr);
    EXPECT_EQ(kc->get_collider(), layer);
}

TEST(TileMapLayer, OneWayTilesAreNeverMergedVertically) {
    World w;
    TileMapLayer* layer = make_layer(w, make_tile_set());
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 2; ++y) layer->set_cell({x, y}, 0, ONE_WAY);
    w.tick();
    EXPECT_EQ(layer->get_collider_count(), 4u);  // two rows in each of two quadrants
    // Falling onto the lower row from inside the upper one passes through it: no ledge.
    auto* jumper = w.body(Vector2(40, 40), Vector2(14, 16));
    // It starts with its head at y = 32, flush with the underside of the lower row. At the peak
    // its centre is at 40 - 63.75 = -23.75 and its feet at -15.75, clear of the top at y = 0, so
    // it has to land from above.
    jumper->velocity = Vector2(0, -450);  // rises 63.75 px in 18 ticks
    auto* lander = w.body(Vector2(100, -40), Vector2(14, 16));
    for (ScriptedBody* b : {jumper, lander})
        b->on_tick = [](ScriptedBody& s) {
            s.velocity.y = std::min(s.velocity.y + 25.0, 280.0);
            s.move_and_slide();
        };
    w.tick(40);
    EXPECT_TRUE(lander->is_on_floor());
    EXPECT_NEAR(lander->get_position().y, -8.0, 1e-6);
    // The jumper rose through both rows and came down on top.
    EXPECT_TRUE(jumper->is_on_floor());
    EXPECT_NEAR(jumper->get_position().y, -8.0, 1e-6);
}

TEST(TileMapLayer, CellChangesTakeEffectAtTheEndOfTheTick) {
    World w;
    TileMapLayer* layer = make_layer(w, make_tile_set());
    auto* zone = new Area2D();
    // The shape covers exactly cell (2, 0), the one the script fills: x from 32 to 48 and y from 0
    // to 16.
    test::add_shape(zone, test::rect_shape(Vector2(16, 16)), Vector2(40, 8));
    w.level->add_child(zone);
    std::vector<Node2D*> entered;
    zone->body_entered.connect(zone, [&](Node2D* n) { entered.push_back(n); });
    auto* ray = new RayCast2D();
    ray->set_position(Vector2(0, 8));
    ray->target_position = Vector2(100, 0);
    w.level->add_child(ray);
    auto* script = new ScriptedBody();
    // Starts true so that the check after the tick also fails if the script never ran.
    bool seen_in_same_tick = true;
    script->on_tick = [&](ScriptedBody&) {
        // The frame counter already reads 1 during the first tick, so the cell is set there and
        // not again in later ones.
        if (w.tree.get_physics_frames() != 1) return;
        layer->set_cell({2, 0}, 0, SOLID);
        ray->force_raycast_update();
        seen_in_same_tick = ray->is_colliding();
    };
    script->set_physics_process(true);
    w.level->add_child(script);
    w.tick();
    EXPECT_FALSE(seen_in_same_tick);
    EXPECT_TRUE(entered.empty());
    w.tick();
    ASSERT_TRUE(ray->is_colliding());
    EXPECT_EQ(ray->get_collider(), layer);
    EXPECT_EQ(ray->get_collision_cell(), Vector2i(2, 0));
    EXPECT_DOUBLE_EQ(ray->get_collision_point().x, 32.0);
    EXPECT_EQ(entered, std::vector<Node2D*>{layer});  // the layer is the body areas see
    layer->set_collision_enabled(false);
    // Two ticks leave room for the switch to take effect at the end of the first and for the ray
    // to look again in the second.
    w.tick(2);
    EXPECT_FALSE(ray->is_colliding());
}

TEST(TileMapLayer, TerrainPaintingConnectsEdges) {
    auto ts = std::make_shared<TileSet>();
    int set = ts->add_terrain_set(TileSet::TerrainMode::MATCH_CORNERS_AND_SIDES);
    int ground = ts->add_terrain(set, "Ground");
    auto atlas = std::make_shared<TileSetAtlasSource>();
    // Nine tiles of a box: the tile at (x, y) joins towards the neighbours inside the 3 x 3.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            atlas->create_tile({x, y});
            TileData* td = atlas->get_tile_data({x, y}, 0);
            td->terrain_set = set;
            td->terrain = ground;
            for (int n = 0; n < CELL_NEIGHBOR_COUNT; ++n) {
                Vector2i o = Vector2i(x, y) + cell_neighbor_offset(CellNeighbor(n));
                bool inside = o.x >= 0 && o.x < 3 && o.y >= 0 && o.y < 3;
                // A bit of -1 means no terrain on that side. Tile (0, 0) thus joins to the right,
                // down and the diagonal between them, while (1, 1) joins on every side, so each
                // place in a 3 x 3 block has one exact match.
                td->set_terrain_peering_bit(CellNeighbor(n), inside ? ground : -1);
            }
        }
    atlas->create_tile(DECOR);
    ts->add_source(atlas, 0);
    TileMapLayer layer;
    layer.set_tile_set(ts);
    std::vector<Vector2i> block;
    for (int y = 5; y < 8; ++y)
        for (int x = -1; x < 2; ++x) block.emplace_back(x, y);
    // Paint cell by cell, each update fixing its neighbours, in an order that is not row order.
    std::reverse(block.begin(), block.end());
    // The terrain comes before the set here, the reverse of add_terrain, and both are plain ints,
    // so a swap still compiles. A half-painted block has shapes that none of the nine tiles
    // matches exactly, so the comparison waits for the finished block.
    for (const Vector2i& c : block) layer.paint_terrain(c, ground, set);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(layer.get_cell_atlas_coords({x - 1, y + 5}), Vector2i(x, y))
                << "cell " << x - 1 << "," << y + 5;
    layer.set_cell({4, 4}, 0, DECOR);
    EXPECT_EQ(layer.get_cell_terrain({0, 6}), ground);
    EXPECT_EQ(layer.get_cell_terrain({4, 4}), TileMapLayer::TERRAIN_NONE);  // a tile of no terrain
    EXPECT_EQ(layer.get_cell_terrain({9, 9}), TileMapLayer::TERRAIN_NONE);  // empty
}

TEST(TileMapLayer, SceneTilesAreInstancedAndErasable) {
    auto ts = make_tile_set();
    auto scenes = std::make_shared<TileSetScenesCollectionSource>();
    auto brick = std::make_shared<PackedScene>();
    std::vector<std::string> errors;
    ASSERT_TRUE(
        brick->parse(R"({"root": {"name": "Brick", "type": "StaticBody2D"}})", "Scenes/Test/Brick", errors));
    int brick_id = scenes->create_scene_tile(brick);
    ts->add_source(scenes, 4);
    World w;
    TileMapLayer* layer = make_layer(w, ts);
    // For a scene source the scene's id goes into the alternative tile argument, with (0, 0) as
    // the atlas coordinates.
    layer->set_cell({3, -2}, 4, {0, 0}, brick_id);
    EXPECT_EQ(layer->get_cell_scene({3, -2}), nullptr);  // instanced with the tick's batch
    w.tick();
    Node* inst = layer->get_cell_scene({3, -2});
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->get_parent(), layer);
    EXPECT_EQ(inst->get_name(), "Brick");
    EXPECT_EQ(static_cast<Node2D*>(inst)->get_position(), Vector2(56, -24));
    // Watches the instance without keeping it alive; the raw inst pointer must not be followed
    // once the cell is erased.
    ObjectRef<Node> ref(inst);
    layer->set_cell({3, -2}, 4, {0, 0}, brick_id);  // unchanged: the same instance stays
    w.tick();
    EXPECT_EQ(layer->get_cell_scene({3, -2}), inst);
    layer->erase_cell({3, -2});
    w.tick();
    EXPECT_EQ(layer->get_cell_scene({3, -2}), nullptr);
    EXPECT_FALSE(ref.is_valid());
}

TEST(TileMapLayer, CompactCellFormat) {
    TileMapLayer a;
    a.set_cell({-2, -1}, 0, SOLID);
    a.set_cell({-1, -1}, 0, SOLID);
    a.set_cell({0, 0}, 0, SLOPE, 1);
    Variant data = a.get_tile_data_variant();
    Dictionary expected;
    expected.set("origin", Array{-2, -1});
    Dictionary legend;
    // A legend entry lists source, atlas x, atlas y and alternative tile.
    legend.set("#", Array{0, 0, 0, 0});
    legend.set("A", Array{0, 2, 0, 1});
    expected.set("legend", legend);
    // A space is an empty cell and trailing blanks are left off, so row 0 has two characters
    // although the used area is three wide. The A in column 2 of row 1 is x = -2 + 2 = 0, y = -1 +
    // 1 = 0.
    expected.set("rows", Array{"##", "  A"});
    EXPECT_EQ(data, Variant(expected)) << data.to_string();
    TileMapLayer b;
    b.set_tile_data_variant(data);
    EXPECT_EQ(b.get_used_cells(), a.get_used_cells());
    EXPECT_EQ(b.get_cell_alternative_tile({0, 0}), 1);
    EXPECT_TRUE(a.set("tile_data", data));  // reachable by name, as scene files set it

    std::vector<std::string> errors;
    LogSink old = set_log_sink([&](LogLevel l, const std::string& m) {
        if (l == LogLevel::ERROR) errors.push_back(m);
    });
    TileMapLayer bad;
    bad.set_name("Front");
    Dictionary d;
    d.set("origin", Array{0, 0});
    Dictionary lg;
    // Three numbers are enough, as the alternative tile may be left out. The x entry below is
    // refused for its negative atlas column even though no row uses it.
    lg.set("#", Array{0, 0, 0});
    lg.set("x", Array{0, -1, 0});
    d.set("legend", lg);
    d.set("rows", Array{"#?#", "##"});
    bad.set_tile_data_variant(d);
    Dictionary far = d;
    // The bad legend entry is still in this data, yet bad2 adds a single error: an origin out of
    // range rejects everything before the legend is looked at.
    far.set("origin", Array{1e9, 0});
    TileMapLayer bad2;
    bad2.set_tile_data_variant(far);
    // Restored before the first ASSERT below, which leaves the test on failure; the sink writes to
    // the local errors by reference.
    set_log_sink(old);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("legend entry 'x'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("'Front'"), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find("row 0, column 1: character '?'"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("origin"), std::string::npos) << errors[2];
    EXPECT_EQ(bad.get_used_cells(), (std::vector<Vector2i>{{0, 0}, {2, 0}, {0, 1}, {1, 1}}));
    EXPECT_TRUE(bad2.get_used_cells().empty());
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

TEST(TileMapLayer, WalkingUpAndDownASlopeStaysOnTheFloor) {
    test::World w;
    TileMapLayer* layer = make_layer(w, make_tile_set());
    // Ground (top y = 0) up to x = 160, a 45 degree slope up to (224, -64), then flat again.
    for (int x = -4; x < 10; ++x) layer->set_cell({x, 0}, 0, SOLID);
    // Step i puts a slope tile at (10 + i, -1 - i) and fills the column beneath it down to y = 0.
    // For i = 2 that is a slope at (12, -3) over solid cells at y = -2, -1 and 0.
    for (int i = 0; i < 4; ++i) {
        layer->set_cell({10 + i, -1 - i}, 0, SLOPE);
        for (int y = -i; y <= 0; ++y) layer->set_cell({10 + i, y}, 0, SOLID);
    }
    for (int x = 14; x < 30; ++x)
        for (int y = -4; y <= 0; ++y) layer->set_cell({x, y}, 0, SOLID);
    auto* b = w.body(Vector2(120, -8), Vector2(14, 16));
    b->floor_constant_speed = true;
    // From rest, gravity moves the body 25 / 60, about 0.4 px, in a tick, while at the start of
    // the descent the ground can fall away by up to 1.6 px. The snap closes that gap; without it
    // the body would leave the floor.
    b->floor_snap_length = 4;
    int ticks = 0, off_floor = 0, on_wall = 0;
    bool saw_slope = false;
    b->on_tick = [&](test::ScriptedBody& s) {
        ++ticks;
        s.velocity.x = ticks <= 90 ? 96 : -96;
        s.velocity.y = std::min(s.velocity.y + 25.0, 280.0);
        Vector2 before = s.get_position();
        bool was_on_slope = s.get_floor_normal().x != 0;
        s.move_and_slide();
        off_floor += !s.is_on_floor();
        if (!s.is_on_floor())
            ADD_FAILURE() << "off floor at tick " << ticks << " at " << s.get_position().x << ","
                          << s.get_position().y;
        on_wall += s.is_on_wall();
        // Measures just the ticks that begin and end on the slope, since one that crosses from
        // flat ground is split over two directions.
        if (was_on_slope && s.get_floor_normal().x != 0) {
            saw_slope = true;
            EXPECT_NEAR(s.get_floor_normal().x, -std::sqrt(0.5), 1e-9);
            EXPECT_NEAR((s.get_position() - before).length(), 1.6, 1e-6)
                << "tick " << ticks;  // constant speed
        }
        if (ticks == 90) {
            // The plateau's top is at -4 * 16 = -64, and half the body's height is 8.
            EXPECT_NEAR(s.get_position().y, -72.0, 1e-6);
        }
    };
    w.tick(180);
    // Without this the checks inside the slope branch could be skipped unnoticed.
    EXPECT_TRUE(saw_slope);
    EXPECT_EQ(off_floor, 0);
    EXPECT_EQ(on_wall, 0);
    EXPECT_NEAR(b->get_position().y, -8.0, 1e-6);
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

// A level scene as a scene file writes it: a tile set sub-resource and compact cell rows.
const char* LEVEL_SCENE = R"({
  "resources": {
    "Tiles": {"type": "TileSet", "properties": {
      "physics_layers": [{"collision_layer": 1, "collision_mask": 1}],
      "terrain_sets": [{"mode": "sides", "terrains": ["Ground"]}],
      "sources": [
        {"id": 0, "tiles": [
          {"at": [0, 0], "collision": "full", "terrain": [0, 0]},
          {"at": [1, 0], "collision": "full_one_way"},
          {"at": [2, 0], "collision": [{"points": [[-8, 8], [8, -8], [8, 8]]}],
           "alternatives": [{"id": 1, "flip_h": true}]}]},
        {"id": 3, "scenes": [{"id": 0, "path": "Scenes/Prefabs/Blocks/NoSuchBrick"}]}]}}
  },
  "root": {"name": "Level", "type": "Node2D", "children": [
    {"name": "Ground", "type": "TileMapLayer", "properties": {
      "tile_set": {"$sub": "Tiles"},
      "tile_data": {"origin": [-2, 0], "legend": {"#": [0, 0, 0], "=": [0, 1, 0], "/": [0, 2, 0, 1]},
                    "rows": ["   ==", "#######/", "########"]}}}]}
})";

TEST(TileMapLayer, LoadsFromASceneFile) {
    PackedScene scene;
    std::vector<std::string> errors;
    ASSERT_TRUE(scene.parse(LEVEL_SCENE, "Scenes/Test/Level", errors)) << (errors.empty() ? "" : errors[0]);
    World w;
    std::unique_ptr<Node> root = scene.instantiate();
    ASSERT_NE(root, nullptr);
    auto* layer = dynamic_cast<TileMapLayer*>(root->get_node_or_null("Ground"));
    ASSERT_NE(layer, nullptr);
    // The tree takes over the node, so the unique_ptr lets go of it. No tick runs before the
    // colliders are counted: cells that arrive with the scene do not wait for the end of one.
    w.level->add_child(root.release());
    Ref<TileSet> ts = layer->get_tile_set();
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(ts->get_source_ids(), (std::vector<int>{0, 3}));
    EXPECT_EQ(ts->get_terrain_set_mode(0), TileSet::TerrainMode::MATCH_SIDES);
    EXPECT_EQ(layer->get_cell_atlas_coords({5, 1}), Vector2i(2, 0));
    EXPECT_TRUE(layer->get_cell_tile_data({5, 1})->flip_h);
    EXPECT_EQ(layer->get_cell_terrain({-2, 1}), 0);
    EXPECT_EQ(layer->get_used_cells().size(), 2u + 8u + 8u);
    // Left of x = 0 both rows stack into one box; right of it the rows differ in span; then the
    // one-way pair and the flipped slope.
    EXPECT_EQ(layer->get_collider_count(), 5u);
    auto* b = w.body(Vector2(32, -40), Vector2(14, 16));
    b->on_tick = [](ScriptedBody& s) {
        s.velocity.y = std::min(s.velocity.y + 25.0, 280.0);
        s.move_and_slide();
    };
    w.tick(30);
    EXPECT_TRUE(b->is_on_floor());
    EXPECT_NEAR(b->get_position().y, -8.0, 1e-6);  // on the one-way pair at y = 0
    // The description reads back the way it was written.
    TileSet copy;
    copy.set_sources_variant(ts->get_sources_variant());
    EXPECT_EQ(copy.get_sources_variant(), ts->get_sources_variant())
        << copy.get_sources_variant().to_string() << "\n"
        << ts->get_sources_variant().to_string();
}

TEST(TileSet, BadDescriptionsNameTheEntry) {
    std::vector<std::string> errors;
    LogSink old = set_log_sink([&](LogLevel l, const std::string& m) {
        if (l == LogLevel::ERROR) errors.push_back(m);
    });
    TileSet ts;
    ts.set_path("Resources/Bad.tileset.json");
    // The description holds four mistakes: a tile height of 0, a polygon of two points, a second
    // tile at [0, 0] and an unknown collision word. Each is reported in the order of the text, and
    // none ends the load early.
    JsonParse doc = json_parse(R"({"tile_size": [16, 0], "sources": [
        {"id": 0, "tiles": [{"at": [0, 0], "collision": [{"points": [[0, 0], [1, 1]]}]},
                            {"at": [0, 0]}, {"at": [1, 0], "collision": "round"}]}]})");
    ASSERT_TRUE(doc.ok());
    EXPECT_FALSE(ts.load_description(doc.value.as_dictionary()));
    set_log_sink(old);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].find("TileSet 'Resources/Bad.tileset.json': tile_size"), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("sources[0].tiles[0].collision[0]"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("sources[0].tiles[1]"), std::string::npos) << errors[2];
    EXPECT_NE(errors[3].find("collision 'round'"), std::string::npos) << errors[3];
    // Tiles (0, 0) and (1, 0) stay although their collision was refused; the repeated entry adds
    // none.
    EXPECT_EQ(ts.get_atlas_source(0)->get_tiles().size(), 2u);  // the good parts are kept
}

}  // namespace
}  // namespace eng
