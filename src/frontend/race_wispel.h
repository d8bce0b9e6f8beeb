// The rival of the Wispel race, and the path it rides. The rival flies the whole path in the
// time its colour allows, laughing at intervals; reaching the end first puts the player out
// by time-up.
#pragma once

#include "engine/core/node2d.h"
#include "engine/core/task.h"
#include "engine/core/tween.h"

namespace kestrin {

// A path follower: a polyline in its parent's space and a progress ratio along it (0 the first
// point, 1 the last, by length); setting the ratio moves this node there.
class RacePath : public eng::Node2D {
    ENG_CLASS(RacePath, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<RacePath>& b);
    eng::Array points;  // Vector2 points; a single point or none keeps the node where it is

    double get_progress_ratio() const { return progress_ratio_; }
    // Clamps into 0..1 and moves the node to that point of the path.
    void set_progress_ratio(double ratio);
    // The point at a ratio along the path, in the parent's space.
    eng::Vector2 point_at(double ratio) const;
    void _ready() override { set_progress_ratio(progress_ratio_); }

private:
    double progress_ratio_ = 0.0;
};

class RaceWispel : public eng::Node2D {
    ENG_CLASS(RaceWispel, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<RaceWispel>& b);
    RaceWispel();

    eng::NodePath path;  // the RacePath it rides
    // Seconds the rival needs for the whole path, by colour.
    eng::Array time_needed{60.0, 45.0, 30.0};
    // Another value than -1 sets the race colour when the rival becomes ready.
    int force_colour = -1;
    static constexpr double CLOSE_RATIO = 0.8;  // the rival is near its end
    static constexpr double ICON_INSET = 8.0;    // off-screen icon inset from the screen edge
    static constexpr double LAUGH_SECONDS = 1.0;

    bool moving = false;
    eng::Vector2 last_position;
    eng::Ref<eng::Tween> move_tween_ref;

    void _ready() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;

    // Starts flying from where it stands to the end of its path.
    void move_tween();
    // Stops as beaten.
    void flag_die();
    // Laughs for a second, with the warning sign when the level has switch blocks.
    void play_laugh_animation();
    // Reached the end first: the player is out by time-up.
    void wispel_win();
    // Seconds for the whole path at the current colour; a colour without a usable entry takes
    // the nearest one below it, and a list with none takes DEFAULT_SECONDS.
    double path_seconds() const;
    static constexpr double DEFAULT_SECONDS = 60.0;
    // Plays "Win" when the first player dies.
    void on_player_dead();

private:
    eng::Task laugh_task();
    RacePath* race_path() const;
    void play(const std::string& anim);
    bool player_connected_ = false;
};

}  // namespace kestrin
