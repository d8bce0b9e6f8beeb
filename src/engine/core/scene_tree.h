// SceneTree: the root node, groups, pause, time scale, timers, tweens, sequences and the order
// of work inside one physics tick or one frame:
//   tick:  counter+1, physics_frame (tasks waiting for a tick resume), per-tick steps of every
//          node that can process in tree order (parent before children), deferred calls,
//          physics timers, physics tweens, physics hooks (the physics space: area overlaps),
//          deferred calls again, the free queue.
//   frame: the same with process_frame, per-frame steps, idle timers and idle tweens, then
//          frame hooks (drawing).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"

namespace eng {

class Tween;
class TaskScheduler;
class InputEvent;

// A one-shot countdown made by SceneTree::create_timer.
class SceneTreeTimer : public Resource {
    ENG_CLASS(SceneTreeTimer, Resource)
public:
    static void bind(ClassBuilder<SceneTreeTimer>& b);
    Signal<> timeout;
    double time_left = 0.0;
    bool process_always = true;
    bool process_in_physics = false;
    bool ignore_time_scale = false;
    double get_time_left() const { return time_left; }
    void set_time_left(double t) { time_left = t; }
};

class SceneTree : public Object {
    ENG_CLASS(SceneTree, Object)
public:
    SceneTree();
    ~SceneTree() override;
    static void bind(ClassBuilder<SceneTree>& b);

    // The tree that is running now (the last one created and not yet destroyed).
    static SceneTree* current();

    Node* get_root() const { return root_.get(); }
    // Replaces the root (before anything is added to it), e.g. with a viewport.
    void set_root(std::unique_ptr<Node> root);
    Node* get_current_scene() const { return current_scene_.get(); }
    void set_current_scene(Node* scene) { current_scene_ = scene; }

    bool is_paused() const { return paused_; }
    void set_pause(bool paused);
    double get_time_scale() const { return time_scale_; }
    void set_time_scale(double s) { time_scale_ = s < 0 ? 0 : s; }
    static constexpr int PHYSICS_TICKS_PER_SECOND = 60;
    static constexpr double TICK = 1.0 / PHYSICS_TICKS_PER_SECOND;

    // One physics tick and one frame of the given (unscaled) length.
    void physics_step(double delta = TICK);
    void process_step(double delta);
    bool is_in_physics_frame() const { return in_physics_; }
    uint64_t get_physics_frames() const { return physics_frames_; }
    uint64_t get_process_frames() const { return process_frames_; }
    // Game time elapsed in ticks and frames (scaled, stopped while paused) and real time.
    double get_unpaused_time() const { return unpaused_time_; }
    // The unscaled length of the tick or frame being processed (for timers that ignore the
    // time scale).
    double get_unscaled_delta() const { return unscaled_delta_; }
    // The frames-per-second reading of the main loop (60 in fixed-step runs).
    double get_frames_per_second() const { return fps_; }
    void set_frames_per_second(double fps) { fps_ = fps; }

    Signal<> process_frame;
    Signal<> physics_frame;
    Signal<Node*> node_added;
    Signal<Node*> node_removed;

    // Groups. Members are listed in tree order. Group calls work on a copy of the member list
    // and skip members freed during the call.
    std::vector<Node*> get_nodes_in_group(const std::string& group);
    Node* get_first_node_in_group(const std::string& group);
    size_t get_node_count_in_group(const std::string& group);
    bool has_group(const std::string& group) const;
    void call_group(const std::string& group, const std::string& method, const Array& args = {});
    void call_group_fn(const std::string& group, const std::function<void(Node*)>& fn);
    void set_group(const std::string& group, const std::string& property, const Variant& value);

    // Timers and tweens not bound to a node.
    Ref<SceneTreeTimer> create_timer(double seconds, bool process_always = true, bool process_in_physics = false,
                                     bool ignore_time_scale = false);
    Ref<Tween> create_tween();

    // Quitting: the main loop stops after the current frame.
    void quit(int exit_code = 0);
    bool is_quit_requested() const { return quit_requested_; }
    int get_exit_code() const { return exit_code_; }

    // Input: delivered to _input of every node that takes input, last node first, then to
    // _unhandled_input the same way, until a handler marks it handled.
    void push_input(const InputEvent& event);
    void set_input_as_handled() { input_handled_ = true; }
    bool is_input_handled() const { return input_handled_; }

    // Work the engine's other modules plug into the tick (physics space) and the frame (drawing).
    using Hook = std::function<void(double)>;
    int add_physics_hook(Hook hook);
    int add_frame_hook(Hook hook);
    void remove_hook(int id);

    TaskScheduler& tasks() { return *tasks_; }

    // Bookkeeping used by Node; not for game code.
    void queue_delete(Node* node);
    void flush_delete_queue();
    void node_entered(Node* node);
    void node_exiting(Node* node);
    void group_join(Node* node, const std::string& group);
    void group_leave(Node* node, const std::string& group);
    void mark_order_dirty() { ++tree_version_; }
    // Moves on whenever a node enters, leaves or moves among its siblings.
    uint64_t get_tree_version() const { return tree_version_; }
    void tween_started(const Ref<Tween>& t);

private:
    std::unique_ptr<Node> root_;
    ObjectRef<Node> current_scene_;
    bool paused_ = false;
    double time_scale_ = 1.0;
    bool in_physics_ = false;
    uint64_t physics_frames_ = 0;
    uint64_t process_frames_ = 0;
    double unpaused_time_ = 0.0;
    double unscaled_delta_ = 0.0;
    double fps_ = 60.0;
    bool quit_requested_ = false;
    int exit_code_ = 0;
    bool input_handled_ = false;
    std::vector<ObjectRef<Node>> delete_queue_;
    struct Group {
        std::vector<Node*> members;
        uint64_t sorted_version = 0;
        bool dirty = false;
    };
    std::unordered_map<std::string, Group> groups_;
    uint64_t tree_version_ = 1;
    // Nodes in tree order, rebuilt when the tree changed.
    std::vector<Node*> order_;
    uint64_t order_version_ = 0;
    std::vector<Ref<SceneTreeTimer>> timers_;
    std::vector<Ref<Tween>> tweens_;
    struct HookEntry {
        int id;
        Hook fn;
    };
    std::vector<HookEntry> physics_hooks_;
    std::vector<HookEntry> frame_hooks_;
    int next_hook_ = 1;
    std::unique_ptr<TaskScheduler> tasks_;
    SceneTree* previous_current_ = nullptr;

    const std::vector<Node*>& tree_order();
    void sort_group(Group& g);
    void process_timers(bool physics, double delta);
    void process_tweens(bool physics, double delta);
};

}  // namespace eng
