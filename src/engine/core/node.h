// Node: the element of the scene tree. A node owns its children; everyone else holds an
// ObjectRef. Lifecycle (see SceneTree for the tick order):
//   enter tree: parent first (groups joined, process mode resolved, _enter_tree, tree_entered)
//   ready:      children first, once per node (_ready, then the `ready` signal)
//   exit tree:  children first, last child to first (_exit_tree, groups left, tree_exited)
// Per-frame and per-tick steps run only when enabled with set_process / set_physics_process.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"

namespace eng {

class SceneTree;
class Tween;
class Task;
class InputEvent;
class CanvasItem;

enum class ProcessMode : uint8_t { INHERIT, PAUSABLE, WHEN_PAUSED, ALWAYS, DISABLED };

class Node : public Object {
    ENG_CLASS(Node, Object)
public:
    Node();
    ~Node() override;
    static void bind(ClassBuilder<Node>& b);

    // Hooks for subclasses.
    virtual void _enter_tree() {}
    virtual void _ready() {}
    virtual void _exit_tree() {}
    virtual void _process(double /*delta*/) {}
    virtual void _physics_process(double /*delta*/) {}
    // Input events travel the tree from the last node to the first; a handler that uses an
    // event calls SceneTree::set_input_as_handled(). Enabled with set_process_input.
    virtual void _input(const InputEvent& /*event*/) {}
    virtual void _unhandled_input(const InputEvent& /*event*/) {}

    Signal<> tree_entered;
    Signal<> ready;
    Signal<> tree_exiting;
    Signal<> tree_exited;
    Signal<> renamed;
    Signal<Node*> child_entered_tree;
    Signal<Node*> child_exiting_tree;

    // Name, unique among siblings ("@Class@N" is given to unnamed nodes).
    const std::string& get_name() const { return name_; }
    void set_name(const std::string& name);

    // Children. add_child takes ownership and returns the child. Adding while the parent's
    // children are being walked by the tree is an error; use call_deferred.
    Node* add_child(Node* child);
    template <class T>
    T* add_child(T* child) {
        add_child(static_cast<Node*>(child));
        return child;
    }
    template <class T>
    T* add_child(std::unique_ptr<T> child) {
        return add_child(child.release());
    }
    // Detaches a child (it leaves the tree) and hands its ownership back.
    [[nodiscard]] std::unique_ptr<Node> remove_child(Node* child);
    // Moves this node under new_parent, keeping its place on screen when keep_global_transform.
    void reparent(Node* new_parent, bool keep_global_transform = true);
    // Moves a child to index `to` (negative counts from the end).
    void move_child(Node* child, int to);
    Node* get_parent() const { return parent_; }
    int get_child_count() const { return int(children_.size()); }
    // Child by index; negative indexes count from the end. Null when out of range.
    Node* get_child(int index) const;
    const std::vector<Node*>& get_children() const { return children_; }
    int get_index() const;

    // Paths: "Child/Grandchild", "..", "/root/Global", "%Unique" (a unique name in the owner).
    Node* get_node_or_null(const NodePath& path) const;
    Node* get_node(const NodePath& path) const;  // logs an error naming the path when missing
    template <class T>
    T* get_node_as(const NodePath& path) const {
        return dynamic_cast<T*>(get_node_or_null(path));
    }
    bool has_node(const NodePath& path) const { return get_node_or_null(path) != nullptr; }
    // First descendant whose name matches the pattern ("*" and "?" wildcards). With `owned`,
    // only nodes whose owner is this node count.
    Node* find_child(const std::string& pattern, bool recursive = true, bool owned = true) const;
    std::vector<Node*> find_children(const std::string& pattern, const std::string& type = "",
                                     bool recursive = true, bool owned = true) const;
    NodePath get_path() const;
    NodePath get_path_to(const Node* other) const;
    bool is_ancestor_of(const Node* other) const;

    // The root of the instanced scene this node belongs to (null for a scene's own root).
    Node* get_owner() const { return owner_.get(); }
    void set_owner(Node* owner) {
        owner_ = owner;
        ++unique_names_generation_;
    }
    const std::string& get_scene_file_path() const { return scene_file_path_; }
    void set_scene_file_path(const std::string& p) { scene_file_path_ = p; }
    bool is_unique_name_in_owner() const { return unique_name_; }
    void set_unique_name_in_owner(bool u) {
        unique_name_ = u;
        ++unique_names_generation_;
    }

    // Groups, in the order they were joined.
    void add_to_group(const std::string& group, bool persistent = false);
    void remove_from_group(const std::string& group);
    bool is_in_group(const std::string& group) const;
    const std::vector<std::string>& get_groups() const { return groups_; }

    // Processing.
    ProcessMode get_process_mode() const { return process_mode_; }
    void set_process_mode(ProcessMode mode);
    // Whether the node may run now, by its effective process mode and the tree's pause.
    bool can_process() const;
    void set_process(bool on);
    void set_physics_process(bool on);
    void set_process_input(bool on);
    void set_process_unhandled_input(bool on);
    bool is_processing() const { return processing_; }
    bool is_physics_processing() const { return physics_processing_; }
    bool is_processing_input() const { return processing_input_; }
    bool is_processing_unhandled_input() const { return processing_unhandled_input_; }

    // Freeing. queue_free removes and deletes the node at the end of the current tick or frame.
    void queue_free();
    bool is_queued_for_deletion() const { return queued_for_deletion_; }
    // Deletes the node at once (it leaves the tree first). Never call on a node whose code is
    // running further up the stack; use queue_free.
    void free();

    // A deep copy of this subtree with every registered property, groups and metadata. The
    // copy is not in any tree; the caller owns it. Internal children are left out.
    [[nodiscard]] std::unique_ptr<Node> duplicate() const;
    // A child the node makes for itself (in its constructor, or from its own settings) is
    // internal: duplicate() does not copy it, since the copy makes its own.
    void set_internal(bool internal) { internal_ = internal; }
    bool is_internal() const { return internal_; }

    bool is_inside_tree() const { return tree_ != nullptr; }
    bool is_node_ready() const { return ready_done_; }
    // Asks for _ready to run again the next time the node enters the tree.
    void request_ready() { ready_done_ = false; }
    SceneTree* get_tree() const { return tree_; }
    // The nearest ancestor (or self) that is a viewport, or the tree's root.
    Node* get_viewport_node() const;
    virtual bool is_viewport() const { return false; }
    // This node as a canvas item, or null: a virtual call instead of a cast, for the renderer's
    // walk over every node of every frame.
    virtual CanvasItem* as_canvas_item() { return nullptr; }

    // A tween bound to this node: it pauses with the node and dies with it.
    Ref<Tween> create_tween();
    // Starts a sequence owned by this node. It runs at once up to its first wait; it is
    // destroyed, never to resume, when the node is freed.
    void start(Task task);
    // Runs fn at the next flush of deferred calls, unless this node is gone by then.
    void call_deferred(std::function<void()> fn);
    // Sets a registered property at the next flush of deferred calls.
    void set_deferred(const std::string& property, const Variant& value);

    // Effective process mode after resolving INHERIT (valid while in the tree).
    ProcessMode effective_process_mode() const { return effective_mode_; }

protected:
    // Called when the node's global transform may have changed because it moved in the tree.
    virtual void _tree_transform_changed() {}

private:
    friend class SceneTree;
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    // The children's names, kept once a node has many children, so that naming the next
    // "Brick" does not scan every sibling for each candidate.
    struct ChildNames;
    std::unique_ptr<ChildNames> child_names_;
    ObjectRef<Node> owner_;
    std::string scene_file_path_;
    std::vector<std::string> groups_;
    SceneTree* tree_ = nullptr;
    ProcessMode process_mode_ = ProcessMode::INHERIT;
    ProcessMode effective_mode_ = ProcessMode::PAUSABLE;
    bool unique_name_ = false;
    bool processing_ = false;
    bool physics_processing_ = false;
    bool processing_input_ = false;
    bool processing_unhandled_input_ = false;
    bool queued_for_deletion_ = false;
    bool ready_done_ = false;
    bool blocked_ = false;  // children are being walked: add/remove is refused
    bool internal_ = false;

    void propagate_enter(SceneTree* tree);
    void propagate_ready();
    void propagate_exit();
    void propagate_process_mode();
    void make_name_unique(Node* child);
    bool child_name_taken(const Node* except, const std::string& name) const;
    void forget_child_name(const std::string& name);
    Node* find_unique(const std::string& name) const;
    Node* search_unique(const std::string& name) const;

    // Unique-name lookups ("%Name" paths) walk whole scenes, and the HUD makes a score of them
    // every frame, so each node remembers its answers. Any change that could alter an answer
    // (a child added, removed or moved, a name, an owner or a unique flag set) moves the
    // generation on, which voids every remembered answer at once.
    static inline uint64_t unique_names_generation_ = 0;
    struct UniqueAnswer {
        uint64_t generation;
        ObjectRef<Node> node;
        bool found;
    };
    mutable std::unique_ptr<std::unordered_map<std::string, UniqueAnswer>> unique_answers_;
};

}  // namespace eng
