// Pipe mouths. An entry pipe takes a player who stands at its mouth (or, going up, is anywhere
// there) holding its direction; an exit-only pipe lets the players out after a trip. The entry
// and the exit never exist at once (a trip changes scene or sublevel): they meet through the
// class-level exiting_pipe_id. Teleport pipes jump to a pipe of the same scene; warp pipes lead
// to the start of another level through the between-level card.
//
// The class-level fields are header-inline so that the level base, the card and the checkpoints
// read them without linking this module.
#pragma once

#include <string>

#include "engine/core/node2d.h"
#include "engine/core/task.h"
#include "engine/physics/area_2d.h"

namespace kestrin {

class Player;

class PipeArea : public eng::Node2D {
    ENG_CLASS(PipeArea, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<PipeArea>& b);
    enum Direction { DOWN, UP, LEFT, RIGHT };
    // Side pipes sit their entry box this much lower than up and down pipes.
    static constexpr double SIDE_BOX_OFFSET = 14.0;
    // How far from the entry box's centre a standing player may be and still go in.
    static constexpr double ENTRY_DISTANCE = 6.0;
    static constexpr double EXIT_DELAY = 0.5;

    // ----- Settings -----
    int enter_direction = DOWN;
    int pipe_id = 0;
    int target_sub_level = 0;
    std::string target_level;
    bool exit_only = false;

    bool can_enter = true;
    // The pipe_id of the pipe a player has just entered; -1 while no trip is pending.
    static inline int exiting_pipe_id = -1;

    eng::Signal<> pipe_entered;
    eng::Signal<> pipe_exited;

    PipeArea();
    // Lets the players out when this is an exit-only pipe with the pending trip's id.
    void run_pipe_check();
    // Puts every player at this pipe, then lets them out one after the other.
    void exit_pipe();
    // The entry test for one player overlapping the entry box; enters the pipe when it passes.
    virtual void run_player_check(Player* player);
    // Shows the arrow and id while the level is being edited, hides them otherwise.
    virtual void update_visuals();
    // (0, 1), (0, -1), (-1, 0), (1, 0) for down, up, left, right; (0, 0) otherwise.
    static eng::Vector2 get_vector(int direction);
    // "move_down", "move_up", "move_left", "move_right"; "" otherwise.
    static std::string get_input_direction(int direction);
    // True while the level is being edited rather than played.
    static bool is_editing();

    // Property access to the class-level id (the player writes it by name).
    int get_exiting_pipe_id() const { return exiting_pipe_id; }
    void set_exiting_pipe_id(int id) { exiting_pipe_id = id; }
    // Settings that change the editing marks run update_visuals again.
    void set_enter_direction(int d);
    int get_enter_direction() const { return enter_direction; }
    void set_pipe_id(int id);
    int get_pipe_id() const { return pipe_id; }
    void set_exit_only(bool on);
    bool get_exit_only() const { return exit_only; }

    void _ready() override;
    void _physics_process(double delta) override;

protected:
    // Teleport and warp pipes never let players out as they enter the level.
    virtual bool checks_exit_on_ready() const { return true; }
    // The text of the editing label.
    virtual std::string label_text() const { return std::to_string(pipe_id); }
    void place_hitbox();
    void show_marks(bool on);

private:
    eng::Task exit_sequence();
};

// A pipe to another pipe of the same scene, under a cover, without a scene change.
class TeleportPipeArea : public PipeArea {
    ENG_CLASS(TeleportPipeArea, PipeArea)
public:
    static void bind(eng::ClassBuilder<TeleportPipeArea>& b);
    static constexpr double COVER_DELAY = 1.0;
    static constexpr double COVER_HOLD = 0.25;

    eng::NodePath connecting_pipe;

    // Any player holding the direction goes in; 1.25 s later the players come out of the
    // connecting pipe.
    void run_player_check(Player* player) override;
    void update_visuals() override;
    PipeArea* get_connecting_pipe() const;

protected:
    bool checks_exit_on_ready() const override { return false; }
    std::string label_text() const override;

private:
    eng::Task teleport_sequence();
    void show_cover(bool on);
};

// A pipe to the start of another level (warp zones and warp runs).
class WarpPipeArea : public PipeArea {
    ENG_CLASS(WarpPipeArea, PipeArea)
public:
    static void bind(eng::ClassBuilder<WarpPipeArea>& b);
    static constexpr double RESULTS_DELAY = 1.0;

    int world_num = 1;
    int level_num = 1;
    // A warp pipe was taken in this level: the level's end keeps the world and level it chose.
    static inline bool has_warped = false;

    WarpPipeArea();
    // Any player holding the direction goes in; the run becomes a warp run and leads to the
    // warp's level (or ends, in the practice marathon).
    void run_player_check(Player* player) override;
    void update_visuals() override;

    void _enter_tree() override;
    void _exit_tree() override;

protected:
    bool checks_exit_on_ready() const override { return false; }
    std::string label_text() const override;

private:
    bool warping_ = false;
    eng::Task warp_sequence();
    void set_destination() const;
};

}  // namespace kestrin
