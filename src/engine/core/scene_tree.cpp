/*
 * Drives a tree of nodes through physics ticks and frames, and keeps the timers, tweens, groups,
 * hooks and pending deletions that go with it. Both kinds of step follow one pattern: list the
 * nodes that want work in tree order, call them, then run deferred calls, timers and tweens, and
 * free queued nodes. The cached order and the sorting of groups both hang on tree_version_, which
 * every change to the tree must raise through mark_order_dirty. Handlers may change nearly
 * anything while a step runs, so loops work on copies and look again at each node before calling
 * it.
 */
#include "engine/core/scene_tree.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/message_queue.h"
#include "engine/core/task.h"
#include "engine/core/tween.h"

namespace eng {

ENG_REGISTER(SceneTreeTimer)
ENG_REGISTER(SceneTree)

// Timers fire when their time left is within this of zero, so that a timer of n/60 seconds
// fires on tick n despite the rounding of 1/60 in binary.
static constexpr double TIMER_EPSILON = 1e-6;

void SceneTreeTimer::bind(ClassBuilder<SceneTreeTimer>& b) {
    b.property("time_left", &SceneTreeTimer::get_time_left, &SceneTreeTimer::set_time_left);
    b.signal("timeout", &SceneTreeTimer::timeout);
}

void SceneTree::bind(ClassBuilder<SceneTree>& b) {
    b.property("paused", &SceneTree::is_paused, &SceneTree::set_pause);
    // The lists here and for quit repeat the default arguments declared in the header, so change
    // both together.
    b.method("call_group", &SceneTree::call_group, {Array()});
    b.method("quit", &SceneTree::quit, {0});
    b.signal("process_frame", &SceneTree::process_frame);
    b.signal("physics_frame", &SceneTree::physics_frame);
}

namespace {
SceneTree*& current_tree() {
    // A static inside a function is set up on first use, so this works whatever order static
    // objects are initialised in.
    static SceneTree* t = nullptr;
    return t;
}
}  // namespace

SceneTree* SceneTree::current() { return current_tree(); }

SceneTree::SceneTree() : tasks_(std::make_unique<TaskScheduler>()) {
    // Trees nest: each one remembers the tree that was current before it, and its destructor puts
    // that one back. This tree becomes current before the root enters, so code run by the entry
    // can already use current().
    previous_current_ = current_tree();
    current_tree() = this;
    root_ = std::make_unique<Node>();
    root_->set_name("root");
    root_->propagate_enter(this);
    root_->propagate_ready();
}

SceneTree::~SceneTree() {
    if (root_) {
        // The root goes first, while groups, queues and tasks still exist for nodes to use as they
        // leave. The current tree is switched back last, so current() still answers with this tree
        // during the teardown.
        root_->propagate_exit();
        root_.reset();
    }
    delete_queue_.clear();
    timers_.clear();
    tweens_.clear();
    MessageQueue::clear();
    tasks_.reset();
    if (current_tree() == this) current_tree() = previous_current_;
}

void SceneTree::set_root(std::unique_ptr<Node> root) {
    // The old root leaves and is destroyed before the new one is stored. A null root is accepted
    // and leaves the tree empty.
    if (root_) {
        root_->propagate_exit();
        root_.reset();
    }
    root_ = std::move(root);
    if (root_) {
        if (root_->get_name().empty()) root_->set_name("root");
        root_->propagate_enter(this);
        root_->propagate_ready();
    }
    mark_order_dirty();
}

void SceneTree::set_pause(bool paused) { paused_ = paused; }

// ---------------------------------------------------------------------------------------------
// Tree order

const std::vector<Node*>& SceneTree::tree_order() {
    // The version counter starts at 1 and the cached one at 0, so the first call always builds.
    // The returned reference is to the cache itself, which a later call may rebuild, so callers
    // copy what they need before running handlers.
    if (order_version_ == tree_version_) return order_;
    order_.clear();
    if (root_) {
        std::vector<Node*> stack{root_.get()};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            order_.push_back(n);
            const auto& ch = n->get_children();
            // Children are pushed in reverse so that the first is popped first. A root with
            // children A and B, where A has child C, gives root, A, C, B.
            for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
        }
    }
    order_version_ = tree_version_;
    return order_;
}

void SceneTree::node_entered(Node*) { mark_order_dirty(); }
void SceneTree::node_exiting(Node*) { mark_order_dirty(); }

// ---------------------------------------------------------------------------------------------
// Ticks and frames

namespace {
// The id is kept beside the pointer because a node may be freed before its turn. The id is looked
// up first, and the pointer is followed only if the object is still alive.
struct Entry {
    Node* node;
    ObjectID id;
};
}  // namespace

void SceneTree::physics_step(double delta) {
    in_physics_ = true;
    unscaled_delta_ = delta;
    ++physics_frames_;
    double scaled = delta * time_scale_;
    // Emitted before the list is built, so a node added by a handler here can still be stepped in
    // this tick, while one added during the steps below waits for the next.
    physics_frame.emit();

    std::vector<Entry> list;
    for (Node* n : tree_order())
        if (n->is_physics_processing()) list.push_back({n, n->get_instance_id()});
    // Every condition is tested again just before the call, since an earlier node may have freed,
    // removed, paused or queued this one.
    for (auto& e : list)
        if (ObjectDB::get(e.id) && e.node->is_inside_tree() && e.node->is_physics_processing() &&
            e.node->can_process() && !e.node->is_queued_for_deletion())
            e.node->_physics_process(scaled);

    MessageQueue::flush();
    // Timers and tweens get the unscaled delta because each decides for itself whether the time
    // scale applies. Passing the scaled value would apply it twice.
    process_timers(true, delta);
    process_tweens(true, delta);
    // The loop runs over a copy, so a hook added by a hook first runs next tick, and one removed
    // meanwhile still runs this time. Hooks come before the second flush so that calls they defer
    // and nodes they queue are dealt with in this tick.
    for (auto hooks = physics_hooks_; auto& h : hooks) h.fn(scaled);
    MessageQueue::flush();
    flush_delete_queue();
    if (!paused_) unpaused_time_ += scaled;
    in_physics_ = false;
}

void SceneTree::process_step(double delta) {
    unscaled_delta_ = delta;
    ++process_frames_;
    double scaled = delta * time_scale_;
    process_frame.emit();

    std::vector<Entry> list;
    for (Node* n : tree_order())
        if (n->is_processing()) list.push_back({n, n->get_instance_id()});
    for (auto& e : list)
        if (ObjectDB::get(e.id) && e.node->is_inside_tree() && e.node->is_processing() && e.node->can_process() &&
            !e.node->is_queued_for_deletion())
            e.node->_process(scaled);

    MessageQueue::flush();
    process_timers(false, delta);
    process_tweens(false, delta);
    MessageQueue::flush();
    flush_delete_queue();
    // Unlike the physics hooks, these run after the free queue, so they see the tree without the
    // nodes freed in this frame.
    for (auto hooks = frame_hooks_; auto& h : hooks) h.fn(scaled);
}

void SceneTree::process_timers(bool physics, double delta) {
    // Timers made while this runs start counting on the next tick.
    std::vector<Ref<SceneTreeTimer>> list = timers_;
    for (auto& t : list) {
        if (t->process_in_physics != physics) continue;
        if (paused_ && !t->process_always) continue;
        // With delta 1/60 and a time scale of 0.5, a normal timer loses 1/120 and one that ignores
        // the scale loses 1/60.
        t->time_left -= t->ignore_time_scale ? delta : delta * time_scale_;
        if (t->time_left <= TIMER_EPSILON) {
            t->time_left = 0.0;
            auto it = std::find(timers_.begin(), timers_.end(), t);
            // Removed before the signal goes out, so setting time_left in a timeout handler does
            // not restart the timer. The copied list keeps the timer alive until the emit is over.
            if (it != timers_.end()) timers_.erase(it);
            t->timeout.emit();
        }
    }
}

void SceneTree::process_tweens(bool physics, double delta) {
    std::vector<Ref<Tween>> list = tweens_;
    for (auto& t : list) {
        Tween::ProcessMode want = physics ? Tween::ProcessMode::PHYSICS : Tween::ProcessMode::IDLE;
        if (t->get_process_mode() != want) continue;
        bool alive = true;
        // A tween that can't step now but is still valid, such as one held by a pause, stays
        // listed. It is dropped when step reports the end or when it is no longer valid.
        if (t->can_step(paused_)) alive = t->step(t->ignores_time_scale() ? delta : delta * time_scale_);
        else if (!t->is_valid()) alive = false;
        if (!alive) {
            auto it = std::find(tweens_.begin(), tweens_.end(), t);
            if (it != tweens_.end()) tweens_.erase(it);
        }
    }
}

// No check for duplicates: a tween listed twice would be stepped twice.
void SceneTree::tween_started(const Ref<Tween>& t) { tweens_.push_back(t); }

Ref<SceneTreeTimer> SceneTree::create_timer(double seconds, bool process_always, bool process_in_physics,
                                            bool ignore_time_scale) {
    auto t = std::make_shared<SceneTreeTimer>();
    t->time_left = seconds;
    t->process_always = process_always;
    t->process_in_physics = process_in_physics;
    t->ignore_time_scale = ignore_time_scale;
    // Even a timer of 0 seconds doesn't fire here, but at the next matching step that counts it.
    timers_.push_back(t);
    return t;
}

Ref<Tween> SceneTree::create_tween() {
    auto t = std::make_shared<Tween>();
    tweens_.push_back(t);
    return t;
}

void SceneTree::quit(int exit_code) {
    // Only records the request. The current step runs to its end, and a later call replaces the
    // exit code.
    quit_requested_ = true;
    exit_code_ = exit_code;
}

// ---------------------------------------------------------------------------------------------
// Freeing

void SceneTree::queue_delete(Node* node) { delete_queue_.emplace_back(node); }

void SceneTree::flush_delete_queue() {
    // Deleting may queue more (an _exit_tree that frees another node): run until empty.
    while (!delete_queue_.empty()) {
        std::vector<ObjectRef<Node>> batch;
        // Swapping leaves the member empty, so nodes queued during free() go to a fresh list
        // instead of growing the one being looped over. A reference to a node already freed, say
        // along with its parent or by a duplicate entry, yields null and is skipped.
        batch.swap(delete_queue_);
        for (auto& ref : batch)
            if (Node* n = ref.get()) {
                // The root belongs to root_, so freeing it here would destroy it twice.
                if (n == root_.get()) continue;
                n->free();
            }
    }
}

// ---------------------------------------------------------------------------------------------
// Groups

void SceneTree::group_join(Node* node, const std::string& group) {
    Group& g = groups_[group];
    g.members.push_back(node);
    g.dirty = true;
}

void SceneTree::group_leave(Node* node, const std::string& group) {
    auto it = groups_.find(group);
    if (it == groups_.end()) return;
    auto& m = it->second.members;
    auto pos = std::find(m.begin(), m.end(), node);
    // Erasing keeps the others in their relative order, so the group needn't be marked dirty.
    if (pos != m.end()) m.erase(pos);
}

void SceneTree::sort_group(Group& g) {
    // Sorting is skipped only if nobody has joined and the tree hasn't changed since the last
    // sort.
    if (!g.dirty && g.sorted_version == tree_version_) return;
    if (g.members.size() > 1) {
        const auto& order = tree_order();
        std::unordered_map<const Node*, size_t> index;
        index.reserve(order.size());
        // Maps each node to its position once, so that comparisons are lookups rather than walks
        // through the tree.
        for (size_t i = 0; i < order.size(); ++i) index[order[i]] = i;
        std::stable_sort(g.members.begin(), g.members.end(),
                         [&](const Node* a, const Node* b) { return index[a] < index[b]; });
    }
    g.dirty = false;
    g.sorted_version = tree_version_;
}

std::vector<Node*> SceneTree::get_nodes_in_group(const std::string& group) {
    auto it = groups_.find(group);
    if (it == groups_.end()) return {};
    sort_group(it->second);
    return it->second.members;
}

Node* SceneTree::get_first_node_in_group(const std::string& group) {
    auto it = groups_.find(group);
    if (it == groups_.end() || it->second.members.empty()) return nullptr;
    sort_group(it->second);
    return it->second.members.front();
}

size_t SceneTree::get_node_count_in_group(const std::string& group) {
    auto it = groups_.find(group);
    return it == groups_.end() ? 0 : it->second.members.size();
}

bool SceneTree::has_group(const std::string& group) const {
    auto it = groups_.find(group);
    // A group whose last member left keeps its map entry, so an empty list counts as no group.
    return it != groups_.end() && !it->second.members.empty();
}

void SceneTree::call_group_fn(const std::string& group, const std::function<void(Node*)>& fn) {
    // Nodes that join during the call are not visited, while those that leave the group but stay
    // alive still are.
    std::vector<ObjectRef<Node>> members;
    for (Node* n : get_nodes_in_group(group)) members.emplace_back(n);
    for (auto& m : members)
        if (Node* n = m.get()) fn(n);
}

void SceneTree::call_group(const std::string& group, const std::string& method, const Array& args) {
    call_group_fn(group, [&](Node* n) {
        if (n->has_method(method)) n->call(method, args);
    });
}

void SceneTree::set_group(const std::string& group, const std::string& property, const Variant& value) {
    call_group_fn(group, [&](Node* n) {
        if (n->has_property(property)) n->set(property, value);
    });
}

// ---------------------------------------------------------------------------------------------
// Input and hooks

void SceneTree::push_input(const InputEvent& event) {
    input_handled_ = false;
    auto deliver = [&](bool unhandled) {
        std::vector<Entry> list;
        for (Node* n : tree_order())
            if (unhandled ? n->is_processing_unhandled_input() : n->is_processing_input())
                list.push_back({n, n->get_instance_id()});
        // The flag is tested before each delivery, so the handler that sets it is the last to get
        // the event. The second pass builds its own list and so sees changes made by the first.
        for (auto it = list.rbegin(); it != list.rend() && !input_handled_; ++it)
            if (ObjectDB::get(it->id) && it->node->is_inside_tree() && it->node->can_process()) {
                if (unhandled)
                    it->node->_unhandled_input(event);
                else
                    it->node->_input(event);
            }
    };
    deliver(false);
    if (!input_handled_) deliver(true);
}

int SceneTree::add_physics_hook(Hook hook) {
    physics_hooks_.push_back({next_hook_, std::move(hook)});
    // Both hook lists share one counter, so an id is never in both and remove_hook can search each
    // without knowing the kind.
    return next_hook_++;
}

int SceneTree::add_frame_hook(Hook hook) {
    frame_hooks_.push_back({next_hook_, std::move(hook)});
    return next_hook_++;
}

void SceneTree::remove_hook(int id) {
    std::erase_if(physics_hooks_, [id](const HookEntry& h) { return h.id == id; });
    std::erase_if(frame_hooks_, [id](const HookEntry& h) { return h.id == id; });
}

}  // namespace eng
