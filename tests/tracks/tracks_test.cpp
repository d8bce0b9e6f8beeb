// Tracks: the pieces a path builds, a rider's timing along it, closed and open ends, flying
// and snapping onto another track, riding blocks, detaching, the path the level file stores,
// and drawing a path with the mouse in the level editor.
#include "../player/player_fixture.h"
#include "editor/level_editor.h"
#include "editor/property_exposer.h"
#include "engine/input/input_event.h"
#include "engine/render/sprite2d.h"
#include "entities/block.h"
#include "entities/track.h"

using namespace eng;

namespace kestrin::test {
namespace {

constexpr Vector2i kRight{1, 0}, kUp{0, -1}, kDown{0, 1}, kDownRight{1, 1}, kUpLeft{-1, -1};

Array steps(std::initializer_list<Vector2i> list) {
    Array a;
    for (Vector2i s : list) a.push_back(s);
    return a;
}

class TrackWorld : public PlayerWorld {
public:
    Track* track(const Array& path, const Vector2& at, int start = Track::CLOSED, int end = Track::CLOSED) {
        auto node = load<Track>("Scenes/Prefabs/Entities/Tracks/Track");
        node->set_path(path);
        node->start_point = start;
        node->end_point = end;
        node->set_position(at);
        return world->add_child(node.release());
    }
    TrackRider* rider(const Vector2& at, int speed = 2, int direction = TrackRider::FORWARD) {
        auto node = load<TrackRider>("Scenes/Prefabs/Entities/Tracks/TrackRider");
        node->set_speed(speed);
        node->direction = direction;
        node->set_position(at);
        return world->add_child(node.release());
    }
    Block* block(const Vector2& at) {
        auto node = load<Block>("Scenes/Prefabs/Entities/Blocks/QuestionBlock");
        node->set_position(at);
        return world->add_child(node.release());
    }
    template <class T>
    std::unique_ptr<T> load(const std::string& path) {
        auto scene = PackedScene::load(path);
        EXPECT_NE(scene, nullptr) << path;
        auto node = scene ? scene->instantiate_as<T>() : nullptr;
        EXPECT_NE(node, nullptr) << path;
        return node;
    }
    // Ticks until the rider has taken its entity and snapped onto a rail (at most 60 ticks).
    void board(TrackRider* r) {
        for (int i = 0; i < 60 && !r->travelling_on_rail; ++i) tick();
        ASSERT_TRUE(r->travelling_on_rail);
    }
    static std::vector<TrackPiece*> pieces_of(const Track* t) {
        std::vector<TrackPiece*> out;
        for (Node* n : t->get_node_or_null(NodePath("Pieces"))->get_children())
            if (auto* p = dynamic_cast<TrackPiece*>(n); p && !p->is_queued_for_deletion()) out.push_back(p);
        return out;
    }
};

TEST_F(TrackWorld, APathBuildsOnePiecePerStepLinkedBothWays) {
    Track* t = track(steps({kRight, kDownRight, kUp}), {40, -40}, Track::CLOSED, Track::OPEN);
    tick();
    const auto pieces = pieces_of(t);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(t->length, 3);
    struct Expect {
        Vector2 at;
        Vector2i from, to;
    };
    const Expect expect[] = {
        {{0, 0}, {}, kRight}, {{16, 0}, {-1, 0}, kDownRight}, {{32, 16}, {-1, -1}, kUp}, {{32, 0}, kDown, {}}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[size_t(i)]->idx, i);
        EXPECT_EQ(pieces[size_t(i)]->get_position(), expect[i].at);
        EXPECT_EQ(pieces[size_t(i)]->starting_direction, expect[i].from);
        EXPECT_EQ(pieces[size_t(i)]->connecting_direction, expect[i].to);
        auto* end = pieces[size_t(i)]->get_node_as<Sprite2D>(NodePath("End"));
        EXPECT_EQ(end->is_visible(), i == 3);
    }
    EXPECT_EQ(pieces[3]->get_node_as<Sprite2D>(NodePath("End"))->get_frame(), 0);  // an open end
    EXPECT_EQ(t->get_node_as<Sprite2D>(NodePath("Point"))->get_frame(), 1);        // a closed start
    EXPECT_EQ(pieces[1]->get_node_as<Sprite2D>(NodePath("Connect"))->region_rect, Rect2(64, 0, 16, 16));
    EXPECT_EQ(pieces[3]->get_node_as<Sprite2D>(NodePath("Connect"))->region_rect, Rect2(112, 16, 16, 16));

    // A copy (the editor keeps copies of its layers during play) builds its own pieces once.
    auto* copy = dynamic_cast<Track*>(world->add_child(t->duplicate().release()));
    ASSERT_NE(copy, nullptr);
    tick();
    EXPECT_EQ(pieces_of(copy).size(), 4u);
    EXPECT_EQ(copy->length, 3);

    // What is not one of the eight steps never becomes part of a path.
    Track* odd = track(Array{Vector2i{2, 0}, kRight, Vector2i{0, 0}}, {200, -40});
    EXPECT_EQ(odd->step_count(), 1);
    EXPECT_TRUE(h.logged("(2, 0) is not a direction"));
}

// The level file's letters are the steps' places in DIRECTIONS; read into a built track they
// become its pieces, and the record written back is the same.
TEST_F(TrackWorld, ThePathFromTheLevelFile) {
    Track* t = track({}, {40, -40});
    tick();
    auto* exposer = t->get_node_as<PropertyExposer>(NodePath(PropertyExposer::NODE_NAME));
    ASSERT_NE(exposer, nullptr);
    exposer->apply_fields({"DEBA", "A", "B", "B"});
    EXPECT_EQ(t->get_path(), steps({kRight, kDownRight, kUp, kUpLeft}));
    EXPECT_EQ(t->start_point, Track::CLOSED);
    EXPECT_EQ(t->end_point, Track::OPEN);
    EXPECT_TRUE(t->is_invisible());
    const auto pieces = pieces_of(t);
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[4]->get_position(), Vector2(16, -16));
    EXPECT_EQ(exposer->get_string(), ",DEBA,A,B,B");
}

TEST_F(TrackWorld, ClosedEndsTurnTheRiderBackForever) {
    Track* t = track(steps({kRight, kRight, kRight}), {40, -40});
    TrackRider* r = rider({40, -40});
    Block* b = block({40, -40});
    board(r);
    ASSERT_EQ(r->attached_entity.get(), b);
    EXPECT_EQ(b->get_parent(), r->get_node_or_null(NodePath("Joint")));
    EXPECT_EQ(r->current_track.get(), t);
    // At speed 2 each 16 px step takes 0.25 s: 15 ticks.
    struct Case {
        int after;
        double x;
        int direction;
    };
    const Case cases[] = {{7, 40 + 16.0 * 7 / 15, TrackRider::FORWARD},
                          {15, 56, TrackRider::FORWARD},
                          {45, 88, TrackRider::BACKWARD},
                          {60, 72, TrackRider::BACKWARD},
                          {90, 40, TrackRider::FORWARD},
                          {105, 56, TrackRider::FORWARD},
                          {135, 88, TrackRider::BACKWARD}};
    int done = 0;
    for (const Case& c : cases) {
        tick(c.after - done);
        done = c.after;
        SCOPED_TRACE(c.after);
        EXPECT_NEAR(r->get_position().x, c.x, 1e-6);
        EXPECT_DOUBLE_EQ(r->get_position().y, -40);
        EXPECT_EQ(r->direction, c.direction);
        EXPECT_TRUE(r->travelling_on_rail);
    }
    EXPECT_EQ(b->get_global_position(), r->get_global_position());  // a block rides centred on the rail
}

TEST_F(TrackWorld, ADiagonalStepTakesLongerByTheSquareRootOfTwo) {
    auto ticks_to_the_end = [&](Vector2i s, double y) {
        track(steps({s, s, s, s}), {40, y});
        TrackRider* r = rider({40, y});
        block({40, y});
        board(r);
        int n = 0;
        while (r->direction == TrackRider::FORWARD && n < 200) {
            tick();
            ++n;
        }
        return n;
    };
    EXPECT_EQ(ticks_to_the_end(kRight, -40), 60);
    // 4 x 1.414 x 0.25 s = 84.84 ticks: the step that ends inside tick 85 ends there.
    EXPECT_EQ(ticks_to_the_end(kDownRight, -200), 85);
    EXPECT_DOUBLE_EQ(TrackRider().step_time(kDownRight), 1.414 / 4);
}

// Off an open end the rider flies on at the step's speed and falls; it passes through the
// track it left and lands on the next one.
TEST_F(TrackWorld, AnOpenEndThrowsTheRiderOntoAnotherTrackNeverBackOntoItsOwn) {
    Track* first = track(steps({kRight, kUp}), {40, -40}, Track::CLOSED, Track::OPEN);
    Track* second = track(steps({kRight, kRight, kRight}), {40, 40});
    TrackRider* r = rider({40, -40});
    block({40, -40});
    board(r);
    tick(30);  // right, then up to the open end
    EXPECT_FALSE(r->travelling_on_rail);
    EXPECT_EQ(r->track_idx, -1);
    EXPECT_FALSE(r->can_attach);
    EXPECT_EQ(r->velocity, Vector2(0, -96));
    tick();
    EXPECT_EQ(r->velocity, Vector2(0, -86));
    tick(6);
    EXPECT_TRUE(r->can_attach);
    // Back down through its own two pieces and on to the other track below.
    for (int i = 0; i < 120 && !r->travelling_on_rail; ++i) tick();
    ASSERT_TRUE(r->travelling_on_rail);
    EXPECT_EQ(r->current_track.get(), second);
    EXPECT_NE(r->current_track.get(), first);
    EXPECT_EQ(r->get_position(), Vector2(56, 40));  // at the piece it touched
    EXPECT_EQ(r->direction, TrackRider::FORWARD);

    // Sideways off an open end: 96 px/s to the right at speed 2, 10 px/s more downward a tick.
    track(steps({kRight}), {40, -200}, Track::CLOSED, Track::OPEN);
    TrackRider* side = rider({40, -200});
    block({40, -200});
    board(side);
    tick(15);
    EXPECT_FALSE(side->travelling_on_rail);
    EXPECT_EQ(side->velocity, Vector2(96, 0));
    const Vector2 at = side->get_position();
    tick(3);
    EXPECT_EQ(side->velocity, Vector2(96, 30));
    EXPECT_NEAR(side->get_position().x, at.x + 3 * 96.0 / 60, 1e-9);
}

TEST_F(TrackWorld, LandingOnAnEndRidesBackFromIt) {
    struct Case {
        const char* what;
        double x;
        int direction;
        int track_idx, rides;
    };
    // A track of two right steps from x = 40: its last piece at 72, its origin at 40.
    const Case cases[] = {{"the last piece", 72, TrackRider::FORWARD, 1, TrackRider::BACKWARD},
                          {"the origin, riding backward", 40, TrackRider::BACKWARD, 0, TrackRider::FORWARD}};
    double y = -40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        track(steps({kRight, kRight}), {40, y});
        TrackRider* r = rider({c.x, y - 30}, 2, c.direction);
        block({c.x, y - 30});
        board(r);
        EXPECT_EQ(r->get_position(), Vector2(c.x, y));
        EXPECT_EQ(r->track_idx, c.track_idx);
        EXPECT_EQ(r->direction, c.rides);
        tick(15);
        EXPECT_NEAR(r->get_position().x, c.rides == TrackRider::BACKWARD ? c.x - 16 : c.x + 16, 1e-6);
        y -= 100;
    }
}

TEST_F(TrackWorld, ARidingBlockGivesItsItemBesideTheRiderAndItsEmptyBlockRidesOn) {
    track(steps({kRight, kRight, kRight}), {40, -40});
    TrackRider* r = rider({40, -40});
    Block* b = block({40, -40});
    b->set_item(PackedScene::load("Scenes/Prefabs/Entities/Items/SpinningCoin"));
    b->set_item_amount(1);
    board(r);
    tick(3);
    const int before = world->get_child_count();
    b->dispense_item();
    tick(8);
    EXPECT_EQ(world->get_child_count(), before + 1);
    const auto coins = world->find_children("*", "SpinningCoin", false, false);
    ASSERT_EQ(coins.size(), 1u);  // beside the rider, not riding
    EXPECT_NEAR(dynamic_cast<Node2D*>(coins[0])->get_global_position().x, r->get_global_position().x, 16);
    auto* empty = dynamic_cast<Node2D*>(r->attached_entity.get());
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->is_class("Block"));
    EXPECT_EQ(empty->get_parent(), r->get_node_or_null(NodePath("Joint")));
    const double x = empty->get_global_position().x;
    tick(5);
    EXPECT_GT(empty->get_global_position().x, x);  // still riding
}

TEST_F(TrackWorld, DetachingLetsTheEntityGoOnceAndFreesTheRider) {
    track(steps({kRight, kRight}), {40, -40});
    TrackRider* r = rider({40, -40});
    auto* platform = world->add_child(load<Node2D>("Scenes/Prefabs/Entities/Platforms/CloudPlatform").release());
    platform->set_position({40, -32});  // where the editor puts a platform in the rider's cell
    board(r);
    tick(7);
    auto* joint = platform->get_node_as<TrackJoint>(NodePath("TrackJoint"));
    ASSERT_TRUE(joint->is_attached);
    EXPECT_FALSE(platform->is_physics_processing());  // it does not drift by itself while riding
    EXPECT_EQ(platform->get_position(), Vector2(0, 8));  // hung at the joint's offset
    const Vector2 at = platform->get_global_position();
    ObjectRef<TrackRider> gone(r);
    joint->detach();
    EXPECT_EQ(platform->get_parent(), world);
    EXPECT_EQ(platform->get_global_position(), at);
    EXPECT_FALSE(joint->is_attached);
    EXPECT_TRUE(platform->is_physics_processing());
    joint->detach();  // nothing the second time
    tick();
    EXPECT_FALSE(gone.is_valid());
    EXPECT_EQ(platform->get_global_position(), at);
}

// A walker rides as a platform does: carried at the joint, its own walking and falling paused.
TEST_F(TrackWorld, AWalkerRidesWithoutWalkingOffTheRail) {
    TrackRider* r = rider({40, -40});
    track(steps({kRight, kRight, kRight}), {40, -40});
    auto* walker = world->add_child(load<Node2D>("Scenes/Prefabs/Entities/Enemies/Stumpel").release());
    walker->set_position({40, -32});
    board(r);
    tick(15);
    ASSERT_EQ(r->attached_entity.get(), walker);
    EXPECT_FALSE(walker->is_physics_processing());
    EXPECT_EQ(walker->get_global_position(), r->get_global_position() + Vector2(0, 8));
}

// ---------------------------------------------------------------------------------------------
// Drawing in the level editor

class TrackEditing : public TrackWorld {
public:
    void SetUp() override {
        TrackWorld::SetUp();
        global->current_game_mode = Global::LEVEL_EDITOR;
        LevelEditor::playing_level = false;
        editor = dynamic_cast<LevelEditor*>(h.load_scene("Scenes/Levels/LevelEditor"));
        ASSERT_NE(editor, nullptr);
        world = editor->entity_layer(0);
        tick();
    }
    void TearDown() override {
        LevelEditor::level_file = Variant();
        TrackWorld::TearDown();
    }
    // Moves the mouse onto a point of the level.
    void point_at(const Vector2& level_point) {
        auto* vp = dynamic_cast<Viewport*>(editor->get_viewport_node());
        InputEventMouseMotion motion;
        motion.position = vp->get_canvas_transform().xform(level_point);
        Input::get().parse_input_event(motion);
    }
    LevelEditor* editor = nullptr;
};

TEST_F(TrackEditing, DraggingDrawsThePathAndPointingBackTakesItBack) {
    Track* t = track({}, {40, -40});
    tick();
    editor->current_state = LevelEditor::TRACK_EDITING;
    t->editing = true;
    t->update_pieces();
    Input::get().action_press("mb_left");
    const Vector2 route[] = {{56, -40}, {72, -24}, {72, -8}};  // right, down-right, down
    for (const Vector2& p : route) {
        point_at(p);
        tick(2);
    }
    EXPECT_EQ(t->get_path(), steps({kRight, kDownRight, kDown}));
    auto pieces = pieces_of(t);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[3]->get_position(), Vector2(32, 32));
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[i]->editing, i == 3);
        EXPECT_EQ(pieces[i]->get_node_as<Node2D>(NodePath("PlacePreview"))->is_visible(), i == 3);
    }
    // The way back on the last piece shows the erasing preview.
    EXPECT_EQ(pieces[3]->get_node_as<Sprite2D>(NodePath("PlacePreview/1"))->get_frame(), 1);
    EXPECT_EQ(pieces[3]->get_node_as<Sprite2D>(NodePath("PlacePreview/3"))->get_frame(), 0);

    point_at({72, -24});  // back onto the piece before: the last one goes
    tick(3);
    EXPECT_EQ(t->get_path(), steps({kRight, kDownRight}));
    pieces = pieces_of(t);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_TRUE(pieces[2]->editing);
    Input::get().action_release("mb_left");

    // Cancelling ends the editing and hands the editor back to its idle state.
    Input::get().action_press("ui_cancel");
    tick();
    Input::get().action_release("ui_cancel");
    EXPECT_FALSE(t->editing);
    EXPECT_EQ(editor->current_state, LevelEditor::IDLE);
    EXPECT_FALSE(pieces[2]->editing);
    editor->current_state = LevelEditor::TILE_MENU;  // keeps the editor's own tools off the click
    point_at({88, -40});
    Input::get().action_press("mb_left");
    tick(2);
    EXPECT_EQ(t->step_count(), 2);  // no more drawing
}

TEST_F(TrackEditing, AnInvisibleTrackIsFaintWhileEditedAndHiddenInPlay) {
    Track* t = track(steps({kRight}), {40, -40});
    t->set_invisible(true);
    tick();
    auto* start = pieces_of(t)[0]->get_node_as<Sprite2D>(NodePath("Start"));
    EXPECT_EQ(start->get_texture(), pieces_of(t)[0]->faint_sheet);
    EXPECT_TRUE(t->is_visible());
    editor->current_state = LevelEditor::PLAYTESTING;
    tick();
    EXPECT_FALSE(t->is_visible());
    editor->current_state = LevelEditor::IDLE;
    global->current_game_mode = Global::CUSTOM_LEVEL;
    tick();
    EXPECT_FALSE(t->is_visible());
    t->set_invisible(false);
    tick();
    EXPECT_TRUE(t->is_visible());
    EXPECT_EQ(start->get_texture(), pieces_of(t)[0]->track_sheet);
}

}  // namespace
}  // namespace kestrin::test
