// Tracks: rails laid on the 16 px grid as a chain of unit steps from an origin, and the riders
// that carry an entity along them. An entity can ride when it has a child TrackJoint; the
// rider takes it under its own "Joint", glides it from piece to piece, turns back at closed
// ends, flies off open ends, falls, and snaps onto another track it touches.
//
// In the level editor a track's path is drawn piece by piece: the last piece shows eight
// placement areas around it, and dragging the held mouse into one adds a piece there (or, on
// the one pointing back, takes the last piece away). The level file stores the path as the
// index of each step in DIRECTIONS.
//
// Collision layers: every piece has an overlap area "Hitbox" on layer 9 that detects nothing;
// a rider's "Hitbox" detects layer 9 (pieces) and the layers entities sit on (1 and 5).
#pragma once

#include <array>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/core/task.h"
#include "engine/io/texture.h"

namespace eng {
class Area2D;
class Sprite2D;
}  // namespace eng

namespace kestrin {

class Track;
class TrackRider;

// The steps a path is made of, in the order the level file numbers them.
inline constexpr std::array<eng::Vector2i, 8> DIRECTIONS = {
    eng::Vector2i{-1, -1}, eng::Vector2i{0, -1}, eng::Vector2i{1, -1}, eng::Vector2i{1, 0},
    eng::Vector2i{1, 1},   eng::Vector2i{0, 1},  eng::Vector2i{-1, 1}, eng::Vector2i{-1, 0}};

// One node of a track. Its sprites "Start" and "Connect" draw the half rails towards the
// previous and the next piece, "End" the cap of the last piece.
class TrackPiece : public eng::Node2D {
    ENG_CLASS(TrackPiece, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<TrackPiece>& b);
    TrackPiece();

    static constexpr int CELL = 16;
    // The cell of the track sheet that draws the half rail towards a step ((0, 0): no link).
    static eng::Rect2 sprite_cell(eng::Vector2i step);

    int idx = 0;
    eng::Vector2i starting_direction;    // towards the previous piece; (0, 0) on the first
    eng::Vector2i connecting_direction;  // towards the next piece; (0, 0) on the last
    bool editing = false;
    int mouse_in_areas = 0;  // bit i: the mouse is over placement area i
    eng::Ref<eng::Texture2D> track_sheet;
    eng::Ref<eng::Texture2D> faint_sheet;

    // The track this piece belongs to (the parent of its "Pieces").
    Track* track() const;
    void update_direction_textures();
    // Editing: the placement areas look for the mouse (off, they forget it).
    void set_editing(bool on);
    void on_mouse_entered(int area);
    void on_mouse_exited(int area);

    // Connects each placement area "MouseArea<i>" to on_mouse_entered / on_mouse_exited with i.
    void _ready() override;
    void _process(double delta) override;
};

class Track : public eng::Node2D {
    ENG_CLASS(Track, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<Track>& b);
    Track();

    enum EndPoint { CLOSED = 0, OPEN = 1 };
    static constexpr const char* PIECE_SCENE = "Scenes/Prefabs/Entities/Tracks/TrackPiece";
    // A level file may hold a path of any length; pieces beyond this are not built.
    static constexpr int MAX_STEPS = 1024;

    // The steps from the origin (Vector2i, each one of DIRECTIONS).
    eng::Array path;
    // The pieces added for the steps (the origin piece comes with the scene and is not here).
    std::vector<eng::ObjectRef<TrackPiece>> pieces;
    int length = 0;
    int start_point = CLOSED;
    int end_point = CLOSED;
    bool editing = false;

    // Keeps the steps that are one of DIRECTIONS, at most MAX_STEPS of them (with a warning).
    void set_path(const eng::Array& steps);
    const eng::Array& get_path() const { return path; }
    bool is_invisible() const { return invisible_; }
    // Setting it refreshes the pieces (they take the faint sheet while invisible).
    void set_invisible(bool on);

    int step_count() const { return int(path.size()); }
    // Step i of the path ((0, 0) outside it).
    eng::Vector2i step(int i) const;
    // Whether the track is hidden now: invisible, and the level not being edited.
    bool hidden_now() const;

    // Adds the piece that step s leads to; with `append`, s also joins the path.
    void add_piece(eng::Vector2i s, bool append = true);
    // Frees the last added piece; a frame later its step leaves the path.
    void remove_last_piece();
    void update_pieces();

    // Builds the pieces of the path.
    void _ready() override;
    void _process(double delta) override;

private:
    bool invisible_ = false;
    bool removing_ = false;
    eng::Node* pieces_node() const;
    eng::Task finish_removal();
};

// The component an entity carries to be ridden.
class TrackJoint : public eng::Node {
    ENG_CLASS(TrackJoint, eng::Node)
public:
    static void bind(eng::ClassBuilder<TrackJoint>& b);

    eng::Vector2 offset{0, 8};  // the entity's place under the rider's Joint
    eng::ObjectRef<eng::Node> movement_node;
    bool disable_physics = true;
    eng::ObjectRef<TrackRider> rider;
    bool is_attached = false;
    eng::Signal<> attached;

    // Lets the entity go: it stays where it is, beside where the rider was, moving by itself
    // again; the rider is freed. Nothing without a rider.
    void detach();

private:
    friend class TrackRider;
    bool stopped_physics_ = false;
};

class TrackRider : public eng::Node2D {
    ENG_CLASS(TrackRider, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<TrackRider>& b);
    TrackRider();

    enum Direction { FORWARD = 0, BACKWARD = 1 };
    static constexpr double GRAVITY = 10.0;        // px/s added each tick while flying
    static constexpr double LAUNCH_FACTOR = 48.0;  // flight speed = step x speed x this
    static constexpr double REATTACH_DELAY = 0.1;  // s of game time before it can snap again
    static constexpr double DIAGONAL = 1.414;

    eng::ObjectRef<eng::Node2D> attached_entity;
    int direction = FORWARD;
    eng::Vector2 velocity;
    eng::Vector2i direction_vector;
    eng::ObjectRef<Track> current_track;
    int track_idx = -1;
    bool can_attach = true;
    bool travelling_on_rail = false;

    int get_speed() const { return speed_; }
    // Held to 1..8.
    void set_speed(int s);
    // Seconds one step takes at the current speed.
    double step_time(eng::Vector2i step) const;

    // Takes the entity under Joint at its joint's offset.
    void attach_to_joint(eng::Node2D* entity);

    void _ready() override;
    void _physics_process(double delta) override;

private:
    int speed_ = 2;
    eng::Vector2 move_from_;
    double move_elapsed_ = 0.0;
    eng::Area2D* hitbox() const;
    eng::Node2D* joint_node() const;
    void look_for_entity();
    void look_for_rail();
    void start_move();
    void finish_move();
    void leave_rail();
    eng::Task attach_after_a_tick();
    eng::Task allow_attach_later();
};

}  // namespace kestrin
