#include <gtest/gtest.h>

#include "engine/physics/ray_cast_2d.h"
#include "engine/physics/visible_on_screen_notifier_2d.h"
#include "physics_test_util.h"

namespace eng {
namespace {

using test::World;

Area2D* make_area(World& w, const std::string& name, const Vector2& centre, const Vector2& size) {
    auto* a = new Area2D();
    a->set_name(name);
    a->set_position(centre);
    test::add_shape(a, test::rect_shape(size));
    w.level->add_child(a);
    return a;
}

// Records every enter and exit with the tick it came at.
struct Log {
    std::vector<std::string> lines;
    World* w = nullptr;
    void watch(Area2D* a) {
        std::string n = a->get_name();
        auto t = [this] { return std::to_string(w->tree.get_physics_frames()) + ":"; };
        a->body_entered.connect(a, [=, this](Node2D* b) { lines.push_back(t() + n + "+" + b->get_name()); });
        a->body_exited.connect(a, [=, this](Node2D* b) { lines.push_back(t() + n + "-" + b->get_name()); });
        a->area_entered.connect(a, [=, this](Area2D* b) { lines.push_back(t() + n + "+" + b->get_name()); });
        a->area_exited.connect(a, [=, this](Area2D* b) { lines.push_back(t() + n + "-" + b->get_name()); });
    }
};

TEST(Area, EnterAndExitInAFixedOrder) {
    Log log;  // outlives the world: leaving areas still report to it while the tree goes
    World w;
    log.w = &w;
    Area2D* a = make_area(w, "A", {0, 0}, {32, 32});
    Area2D* b = make_area(w, "B", {24, 0}, {32, 32});  // overlaps A
    auto* body = w.box(Vector2(200, 0), Vector2(8, 8));
    body->set_name("Box");
    log.watch(a);
    log.watch(b);
    w.tick();
    body->set_position(Vector2(12, 0));  // inside both
    w.tick();
    EXPECT_EQ(a->get_overlapping_bodies(), std::vector<Node2D*>{body});
    EXPECT_TRUE(b->overlaps_area(a));
    body->set_position(Vector2(200, 0));
    w.tick();
    const std::vector<std::string> expected = {"1:A+B", "1:B+A", "2:A+Box", "2:B+Box", "3:A-Box", "3:B-Box"};
    EXPECT_EQ(log.lines, expected);
}

TEST(Area, SwitchingOffAndOnRaisesEnterAgain) {
    Log log;  // outlives the world: leaving areas still report to it while the tree goes
    World w;
    log.w = &w;
    Area2D* a = make_area(w, "A", {0, 0}, {32, 32});
    auto* shape = static_cast<CollisionShape2D*>(a->get_child(0));
    auto* body = w.box(Vector2(0, 0), Vector2(8, 8));
    body->set_name("Box");
    log.watch(a);
    // A script that switches things in its tick, like game code does.
    auto* driver = new test::ScriptedBody();
    int tick = 0;
    driver->on_tick = [&](test::ScriptedBody&) {
        ++tick;
        if (tick == 3) shape->set_disabled(true);
        if (tick == 4) shape->set_disabled(false);
        if (tick == 6) a->set_monitoring(false);
        if (tick == 6) a->set_monitoring(true);       // off and on in one tick
        if (tick == 8) body->set_collision_layer(2);  // no longer in the area's mask
    };
    driver->set_physics_process(true);
    w.level->add_child(driver);
    w.tick(9);
    // A shape switched off leaves at the end of that tick; switched on, it is applied at the end
    // of the tick and enters at the next one. A layer change is seen by the next tick's overlaps.
    const std::vector<std::string> expected = {"1:A+Box", "3:A-Box", "5:A+Box",
                                               "6:A-Box", "7:A+Box", "9:A-Box"};
    EXPECT_EQ(log.lines, expected);
    EXPECT_FALSE(a->has_overlapping_bodies());
}

TEST(Area, MonitorableOffHidesTheAreaButKeepsWhatItSees) {
    Log log;
    World w;
    log.w = &w;
    Area2D* a = make_area(w, "A", {0, 0}, {32, 32});
    Area2D* b = make_area(w, "B", {8, 0}, {32, 32});
    auto* body = w.box(Vector2(4, 0), Vector2(8, 8));
    body->set_name("Box");
    log.watch(a);
    log.watch(b);
    w.tick();
    a->set_monitorable(false);
    w.tick(2);
    const std::vector<std::string> expected = {"1:A+B", "1:A+Box", "1:B+A", "1:B+Box", "2:B-A"};
    EXPECT_EQ(log.lines, expected);
    EXPECT_TRUE(a->overlaps_area(b));
    EXPECT_FALSE(b->overlaps_area(a));
}

TEST(Area, ShapeScaledByCodeIsPickedUpAtTheNextTick) {
    Log log;
    World w;
    log.w = &w;
    Area2D* a = make_area(w, "A", {0, 0}, {16, 16});
    auto* body = w.box(Vector2(20, 0), Vector2(8, 8));
    body->set_name("Box");
    log.watch(a);
    w.tick();
    static_cast<Node2D*>(a->get_child(0))->set_scale(Vector2(3, 1));  // now 48 wide: reaches x = 24
    w.tick(2);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"2:A+Box"}));
}

// Only the areas that still see a freed body report it, in the order they entered the space:
// neither one freed before it nor one it had already left.
TEST(Area, FreedBodyLeavesTheAreasThatSeeItAtOnce) {
    Log log;  // outlives the world: leaving areas still report to it while the tree goes
    World w;
    log.w = &w;
    std::vector<Area2D*> areas;
    for (const char* name : {"A", "B", "C", "D"}) {
        areas.push_back(make_area(w, name, {0, 0}, {64, 64}));
        areas.back()->set_monitorable(false);  // the areas do not see one another
        log.watch(areas.back());
    }
    auto* body = w.box(Vector2(0, 0), Vector2(8, 8));
    body->set_name("Box");
    w.tick();
    areas[1]->free();
    areas[3]->set_position({200, 0});
    w.tick();
    body->free();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"1:A+Box", "1:B+Box", "1:C+Box", "1:D+Box", "2:D-Box",
                                                   "2:A-Box", "2:C-Box"}));
    EXPECT_FALSE(areas[0]->has_overlapping_bodies());
    EXPECT_FALSE(areas[2]->has_overlapping_bodies());
}

TEST(Area, PausedAreaReportsNothingUntilTheTreeResumes) {
    Log log;
    World w;
    log.w = &w;
    Area2D* frozen = make_area(w, "Frozen", {0, 0}, {32, 32});
    Area2D* awake = make_area(w, "Awake", {0, 0}, {32, 32});
    awake->set_process_mode(ProcessMode::ALWAYS);
    auto* body = w.box(Vector2(200, 0), Vector2(8, 8));
    body->set_name("Box");
    log.watch(frozen);
    log.watch(awake);
    w.tick();
    log.lines.clear();
    w.tree.set_pause(true);
    body->set_position(Vector2(0, 0));
    w.tick(3);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"2:Awake+Box"}));
    EXPECT_FALSE(frozen->has_overlapping_bodies());
    w.tree.set_pause(false);
    w.tick();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"2:Awake+Box", "5:Frozen+Box"}));
}

TEST(RayCast, HitsBodiesAndOnlyAreasWhenAsked) {
    World w;
    auto* floor = w.box(Vector2(0, 40), Vector2(64, 16));  // top at 32
    floor->set_name("Floor");
    make_area(w, "Zone", {0, 16}, {64, 8});
    auto* holder = w.body(Vector2(0, 0), Vector2(8, 8));
    auto* ray = new RayCast2D();
    ray->target_position = Vector2(0, 100);
    holder->add_child(ray);
    w.tick();
    ASSERT_TRUE(ray->is_colliding());  // its own parent body is skipped
    EXPECT_EQ(ray->get_collider(), floor);
    EXPECT_DOUBLE_EQ(ray->get_collision_point().y, 32.0);
    EXPECT_EQ(ray->get_collision_normal(), Vector2(0, -1));
    ray->collide_with_areas = true;
    ray->force_raycast_update();
    ASSERT_TRUE(ray->is_colliding());
    EXPECT_EQ(ray->get_collider()->get_name(), "Zone");
    EXPECT_DOUBLE_EQ(ray->get_collision_point().y, 12.0);
    ray->collide_with_areas = false;
    ray->target_position = Vector2(0, 20);  // too short
    ray->force_raycast_update();
    EXPECT_FALSE(ray->is_colliding());
    ray->target_position = Vector2(0, 100);
    ray->set_enabled(false);
    w.tick();
    EXPECT_FALSE(ray->is_colliding());
}

TEST(PhysicsSpace, PointAndShapeQueries) {
    World w;
    auto* box = w.box(Vector2(0, 0), Vector2(16, 16));
    Area2D* zone = make_area(w, "Zone", {4, 0}, {16, 16});
    PhysicsSpace* space = PhysicsSpace::for_tree(&w.tree);
    auto hits = space->intersect_point(Vector2(2, 2), 0xFFFFFFFF, true, true);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].get_collider(), box);
    EXPECT_EQ(hits[1].get_collider(), zone);
    EXPECT_TRUE(
        space->intersect_point(Vector2(2, 2), 0xFFFFFFFF, true, false, 32, {box->get_instance_id()}).empty());
    EXPECT_TRUE(space->intersect_point(Vector2(8, 8), 0xFFFFFFFF, true, true).empty());  // on the edge only
    geom::Convex probe;
    probe.count = 1;
    probe.pts[0] = Vector2(12, 0);
    probe.radius = 3;
    auto over = space->intersect_shape(probe, 0xFFFFFFFF, true, true);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].get_collider(), zone);
}

TEST(VisibleOnScreenNotifier, EntersAndExitsTheView) {
    World w;
    PhysicsSpace* space = PhysicsSpace::for_tree(&w.tree);
    auto* n = new VisibleOnScreenNotifier2D();
    n->set_position(Vector2(300, 100));
    w.level->add_child(n);
    space->set_view_rect(Rect2(0, 0, 256, 240));
    std::vector<std::string> log;
    n->screen_entered.connect(n, [&] { log.push_back("in@" + std::to_string(w.tree.get_physics_frames())); });
    n->screen_exited.connect(n, [&] { log.push_back("out@" + std::to_string(w.tree.get_physics_frames())); });
    w.tick();
    n->set_position(Vector2(260, 100));  // its rect reaches back to x = 250
    w.tick();
    n->set_position(Vector2(-30, 100));
    w.tick();
    EXPECT_EQ(log, (std::vector<std::string>{"in@2", "out@3"}));
    EXPECT_FALSE(n->is_on_screen());
}

TEST(Area, PickableAreasReportThePointerComingAndGoing) {
    World w;
    Vector2 pointer(-100, -100);
    bool has_pointer = true;
    PhysicsSpace::set_pointer_provider([&](const Node*, Vector2& p) {
        p = pointer;
        return has_pointer;
    });
    Area2D* left = make_area(w, "L", {0, 0}, {16, 16});
    Area2D* right = make_area(w, "R", {16, 0}, {16, 16});
    Area2D* deaf = make_area(w, "D", {0, 0}, {16, 16});  // not pickable: never hears the pointer
    left->set_input_pickable(true);
    right->set_input_pickable(true);
    std::vector<std::string> log;
    for (Area2D* a : {left, right, deaf}) {
        const std::string n = a->get_name();
        a->mouse_entered.connect(a, [&log, n] { log.push_back(n + "+"); });
        a->mouse_exited.connect(a, [&log, n] { log.push_back(n + "-"); });
    }
    w.tick();
    pointer = Vector2(2, 0);
    w.tick();
    pointer = Vector2(12, 3);  // straight into the neighbour: the exit comes first
    w.tick();
    EXPECT_TRUE(right->is_mouse_over());
    has_pointer = false;  // no pointer at all is over nothing
    w.tick();
    PhysicsSpace::set_pointer_provider(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"L+", "L-", "R+", "R-"}));
    EXPECT_FALSE(right->is_mouse_over());
}

}  // namespace
}  // namespace eng
