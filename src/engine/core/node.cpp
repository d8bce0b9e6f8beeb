/*
 * Implements the tree side of Node: unique child names, ownership of children, entering and
 * leaving the tree, path lookup, groups, freeing and copying. add_child and remove_child drive the
 * propagate_* walks, which run subclass hooks and signals and keep the SceneTree's groups and draw
 * order informed. Hooks and handlers may change the tree during a walk, so the enter, ready and
 * exit walks go over ObjectRef copies of the child list and recheck each node before touching it.
 * One generation counter is shared by all nodes: an edit that can change a "%Name" answer must
 * raise it, or find_unique returns stale results. Work that outlives the current call is keyed by
 * object id and dropped once the node is gone.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/message_queue.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/core/tween.h"

namespace eng {

ENG_REGISTER(Node)

void Node::bind(ClassBuilder<Node>& b) {
    // With storage off, duplicate() skips this property in its property loop and copies name_
    // directly, which avoids the character cleaning in set_name.
    b.property("name", &Node::get_name, &Node::set_name).storage = false;
    // The labels stand in the order of the ProcessMode enumerators, so a change to one list needs
    // the same change in the other.
    b.property("process_mode", &Node::get_process_mode, &Node::set_process_mode, PropertyHint::ENUM,
               "Inherit,Pausable,WhenPaused,Always,Disabled");
    b.property("unique_name_in_owner", &Node::is_unique_name_in_owner, &Node::set_unique_name_in_owner).storage =
        false;
    b.method("queue_free", &Node::queue_free);
    b.method("add_to_group", &Node::add_to_group, {false});
    b.method("remove_from_group", &Node::remove_from_group);
    b.method("is_in_group", &Node::is_in_group);
    b.method("set_process", &Node::set_process);
    b.method("set_physics_process", &Node::set_physics_process);
    b.method("get_child_count", &Node::get_child_count);
    b.method("request_ready", &Node::request_ready);
    b.signal("tree_entered", &Node::tree_entered);
    b.signal("ready", &Node::ready);
    b.signal("tree_exiting", &Node::tree_exiting);
    b.signal("tree_exited", &Node::tree_exited);
    b.signal("renamed", &Node::renamed);
    b.signal("child_entered_tree", &Node::child_entered_tree, {"node"});
    b.signal("child_exiting_tree", &Node::child_exiting_tree, {"node"});
}

Node::Node() = default;

Node::~Node() {
    ++unique_names_generation_;
    // Goes through current() because tree_ is already null for a node that left its tree before
    // being deleted. Sequences owned by this id must not resume on a dead node.
    if (SceneTree* t = SceneTree::current()) t->tasks().cancel_owner(get_instance_id());
    if (tree_) {
        // Deleted while still in a tree (only the tree's own teardown does this): leave quietly.
        for (const auto& g : groups_) tree_->group_leave(this, g);
        tree_->mark_order_dirty();
    }
    // Children are deleted last to first. Each is unlinked before its delete, so code run by its
    // destructor cannot reach this half-destroyed parent through get_parent().
    while (!children_.empty()) {
        Node* c = children_.back();
        children_.pop_back();
        c->parent_ = nullptr;
        delete c;
    }
}

// ---------------------------------------------------------------------------------------------
// Names

namespace {

// Children a node may have before it keeps an index of their names.
constexpr size_t kIndexChildNamesFrom = 32;

// A name split into its base and trailing number ("Coin12" → "Coin", 12; "Coin" → "Coin", 1).
std::pair<std::string, int64_t> split_name_number(const std::string& name) {
    // Ends up as the index where the trailing digits begin. A name without any keeps n = 1, so the
    // next candidate for "Coin" is "Coin2". At most nine digits are parsed, which std::stoll
    // always accepts; for a longer run the whole name becomes the base.
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    int64_t n = 1;
    // Long digit runs are part of the base: no sibling numbering reaches them.
    if (digits < name.size() && name.size() - digits <= 9) n = std::stoll(name.substr(digits));
    else digits = name.size();
    return {name.substr(0, digits), n};
}

}  // namespace

// Name index of one parent. `count` holds how many children bear each name, and an entry is erased
// when it reaches zero, so presence alone means "taken". It stores no node pointers, so path
// lookup still scans children_.
struct Node::ChildNames {
    std::unordered_map<std::string, int> count;
    // For a base name, the number up to which base2..baseN are known to be taken, so the
    // search for a free number starts past them.
    std::unordered_map<std::string, int64_t> taken_up_to;

    void forget(const std::string& name) {
        auto it = count.find(name);
        if (it != count.end() && --it->second == 0) count.erase(it);
        auto [base, n] = split_name_number(name);
        auto run = taken_up_to.find(base);
        // Freeing a number inside the known run shortens the run to just below it. With
        // Coin2..Coin7 taken (run 7), forgetting "Coin4" sets the run to 3, and the next clash on
        // "Coin" tries Coin4 first. Numbers above the gap are found again by probing.
        if (run != taken_up_to.end() && n >= 2 && n <= run->second) run->second = n - 1;
    }
};

// The index ignores `except`: callers make sure that node is not counted at this point. Only the
// linear scan has to skip it by pointer.
bool Node::child_name_taken(const Node* except, const std::string& name) const {
    if (child_names_) return child_names_->count.count(name) > 0;
    for (Node* c : children_)
        if (c != except && c->name_ == name) return true;
    return false;
}

void Node::forget_child_name(const std::string& name) {
    if (child_names_) child_names_->forget(name);
}

// `child` is not counted in the index (it is new here, or its old name was forgotten).
void Node::make_name_unique(Node* child) {
    if (child->name_.empty()) {
        // The counter is shared by every class and parent, so generated names differ from each
        // other. set_name turns '@' into '_', so a name set through it cannot imitate one.
        static uint64_t counter = 0;
        child->name_ = "@" + child->get_class() + "@" + std::to_string(++counter);
    }
    // Checked before add_child appends, so the index is first built when a node with 32 children
    // gets another, or when one of 32 or more is renamed. Once built it stays, and every later
    // name change must go through forget_child_name and make_name_unique to keep the counts right.
    if (!child_names_ && children_.size() >= kIndexChildNamesFrom) {
        child_names_ = std::make_unique<ChildNames>();
        for (Node* c : children_)
            if (c != child) ++child_names_->count[c->name_];
    }
    if (child_name_taken(child, child->name_)) {
        // "Coin" becomes "Coin2", "Coin3"...; a trailing number is continued ("Coin2" → "Coin3").
        auto [base, n] = split_name_number(child->name_);
        int64_t* run = nullptr;
        if (child_names_) {
            // A new base starts with run 1, meaning that no numbered name is known to be taken
            // yet.
            run = &child_names_->taken_up_to.try_emplace(base, 1).first->second;
            // base(n+1)..base(run) are all taken: start past them.
            if (n < *run) n = *run;
        }
        // The run may grow only if the search began at its end. With run 3, a clash on "Coin"
        // starts at 4, and landing on 6 proves 4 and 5 taken, so the run becomes 6. A clash on
        // "Coin50" starts at 51 and says nothing about 4..49, so the run stays 3.
        const bool from_run_start = run && n <= *run;
        std::string candidate;
        do candidate = base + std::to_string(++n);
        while (child_name_taken(child, candidate));
        if (from_run_start) *run = n;
        child->name_ = candidate;
    }
    // Counts the final name, whether or not it was altered. This pairs with the forget done on
    // rename or removal; a missed pair would leave a name blocked or wrongly free.
    if (child_names_) ++child_names_->count[child->name_];
}

void Node::set_name(const std::string& name) {
    std::string clean;
    // '/' separates path steps and a leading '%' asks for a unique name in get_node_or_null, so
    // neither may occur in a name. "a/b" becomes "a_b".
    for (char c : name)
        clean += (c == '/' || c == ':' || c == '.' || c == '%' || c == '@' || c == '"') ? '_' : c;
    // Compares the cleaned text, so setting the same name again emits no signal and takes no new
    // number.
    if (clean == name_) return;
    // The old name has to leave the parent's index while name_ still holds it. make_name_unique
    // below then counts the new one.
    if (parent_) parent_->forget_child_name(name_);
    name_ = clean;
    ++unique_names_generation_;
    if (parent_) parent_->make_name_unique(this);
    // Emitted last, so handlers read the final name, including any number added to keep it unique.
    renamed.emit();
}

// ---------------------------------------------------------------------------------------------
// Children

Node* Node::add_child(Node* child) {
    if (!child) return nullptr;
    // is_ancestor_of does not count a node as its own ancestor, hence the separate test. A cycle
    // would make every walk up parent_ endless. A refused child is still returned, so the return
    // value does not tell whether it was added.
    if (child == this || child->is_ancestor_of(this)) {
        push_error("cannot add node '" + child->name_ + "' under itself");
        return child;
    }
    if (child->parent_) {
        push_error("node '" + child->name_ + "' already has the parent '" + child->parent_->name_ + "'");
        return child;
    }
    if (blocked_) {
        push_error("node '" + name_ + "' is busy setting up its children; add '" + child->name_ +
                   "' with call_deferred");
        // Added anyway (the walk works on a copy), so nothing leaks.
    }
    // Runs before the child joins children_, so the child is not compared with itself or counted
    // twice.
    make_name_unique(child);
    children_.push_back(child);
    child->parent_ = this;
    ++unique_names_generation_;
    if (tree_) {
        tree_->mark_order_dirty();
        child->propagate_enter(tree_);
        child_entered_tree.emit(child);
        // If this node is not ready yet, the child waits: this node's own propagate_ready will
        // reach it, which keeps children ready before their parent. After that point nobody else
        // would do it, so it happens here.
        if (ready_done_) child->propagate_ready();
    }
    return child;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) {
        push_error("node '" + (child ? child->name_ : std::string("null")) + "' is not a child of '" + name_ + "'");
        return nullptr;
    }
    if (child->tree_) {
        // Emitted while the child is still linked and in the tree, so handlers can use its path
        // and parent.
        child_exiting_tree.emit(child);
        child->propagate_exit();
        tree_->mark_order_dirty();
    }
    // Signal handlers and exit hooks may have changed children_ in the meantime, which would
    // invalidate the first iterator, so the child is looked up again.
    it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {
        children_.erase(it);
        forget_child_name(child->name_);
    }
    child->parent_ = nullptr;
    ++unique_names_generation_;
    return std::unique_ptr<Node>(child);
}

void Node::reparent(Node* new_parent, bool keep_global_transform) {
    if (!new_parent || new_parent == parent_) return;
    auto* as2d = dynamic_cast<Node2D*>(this);
    // The global transform depends on the ancestors, so it is read before the node is detached and
    // restored only once the new parent is in place.
    Transform2D global;
    if (as2d) global = as2d->get_global_transform();
    std::unique_ptr<Node> self;
    // Inside a tree this is a real exit and re-entry: _exit_tree and _enter_tree hooks run and
    // groups are left and joined again. _ready does not repeat, because ready_done_ stays set.
    if (parent_) self = parent_->remove_child(this);
    new_parent->add_child(self ? self.release() : this);
    if (as2d && keep_global_transform) as2d->set_global_transform(global);
    _tree_transform_changed();
}

void Node::move_child(Node* child, int to) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    int n = int(children_.size());
    // n is the count after the erase, so n + 1 is the original count. With four children, -1 gives
    // 3 (last) and -4 gives 0 (first); values beyond either end are clamped.
    if (to < 0) to = std::max(0, n + 1 + to);
    to = std::min(to, n);
    children_.insert(children_.begin() + to, child);
    // When several nodes match a unique name, sibling order decides which one search_unique meets
    // first, so a move voids remembered answers too.
    ++unique_names_generation_;
    if (tree_) tree_->mark_order_dirty();
}

Node* Node::get_child(int index) const {
    int n = int(children_.size());
    if (index < 0) index += n;
    return (index < 0 || index >= n) ? nullptr : children_[size_t(index)];
}

int Node::get_index() const {
    if (!parent_) return -1;
    auto& s = parent_->children_;
    return int(std::find(s.begin(), s.end(), this) - s.begin());
}

// ---------------------------------------------------------------------------------------------
// Lifecycle propagation

void Node::propagate_enter(SceneTree* tree) {
    // Set before any hook runs, so a child added from _enter_tree enters at once through
    // add_child. The loop below then skips it, because its tree_ is already set.
    tree_ = tree;
    for (const auto& g : groups_) tree_->group_join(this, g);
    // Needs the parent's effective mode, which is resolved already because parents enter first.
    // Without a parent in the tree, INHERIT falls back to PAUSABLE.
    effective_mode_ = process_mode_ != ProcessMode::INHERIT
                          ? process_mode_
                          : (parent_ && parent_->tree_ ? parent_->effective_mode_ : ProcessMode::PAUSABLE);
    tree_->node_entered(this);
    _enter_tree();
    tree_entered.emit();
    tree_->node_added.emit(this);
    std::vector<ObjectRef<Node>> list(children_.begin(), children_.end());
    blocked_ = true;
    for (auto& c : list)
        if (Node* n = c.get(); n && n->parent_ == this && !n->tree_) n->propagate_enter(tree);
    blocked_ = false;
}

void Node::propagate_ready() {
    // A hook may free, move or remove siblings. The weak references read null for freed nodes, and
    // the parent and tree checks drop those that moved away.
    std::vector<ObjectRef<Node>> list(children_.begin(), children_.end());
    blocked_ = true;
    for (auto& c : list)
        if (Node* n = c.get(); n && n->parent_ == this && n->tree_) n->propagate_ready();
    blocked_ = false;
    if (!ready_done_ && tree_) {
        // Set before _ready, so children added inside _ready get their own ready step at once from
        // add_child, and a nested call cannot run _ready twice.
        ready_done_ = true;
        _ready();
        ready.emit();
    }
}

void Node::propagate_exit() {
    std::vector<ObjectRef<Node>> list(children_.rbegin(), children_.rend());
    for (auto& c : list)
        if (Node* n = c.get(); n && n->parent_ == this && n->tree_) n->propagate_exit();
    // A child's exit handler may already have taken this node out of the tree, in which case its
    // exit steps are done.
    if (!tree_) return;
    _exit_tree();
    tree_exiting.emit();
    // tree_ stays valid through _exit_tree, tree_exiting and the tree's own bookkeeping. It is
    // cleared just before tree_exited, whose handlers therefore see a node outside the tree.
    SceneTree* t = tree_;
    t->node_removed.emit(this);
    for (const auto& g : groups_) t->group_leave(this, g);
    t->node_exiting(this);
    tree_ = nullptr;
    tree_exited.emit();
}

void Node::set_process_mode(ProcessMode mode) {
    process_mode_ = mode;
    if (tree_) propagate_process_mode();
}

void Node::propagate_process_mode() {
    effective_mode_ = process_mode_ != ProcessMode::INHERIT
                          ? process_mode_
                          : (parent_ && parent_->tree_ ? parent_->effective_mode_ : ProcessMode::PAUSABLE);
    // Stops at children with a mode of their own, since nothing below them depends on this node.
    // Under a parent set to ALWAYS, a DISABLED child and its inheriting subtree stay disabled.
    for (Node* c : children_)
        if (c->process_mode_ == ProcessMode::INHERIT) c->propagate_process_mode();
}

bool Node::can_process() const {
    if (!tree_) return false;
    switch (effective_mode_) {
        case ProcessMode::DISABLED: return false;
        case ProcessMode::ALWAYS: return true;
        case ProcessMode::WHEN_PAUSED: return tree_->is_paused();
        case ProcessMode::PAUSABLE:
        case ProcessMode::INHERIT: return !tree_->is_paused();
    }
    return false;
}

void Node::set_process(bool on) { processing_ = on; }
void Node::set_physics_process(bool on) { physics_processing_ = on; }
void Node::set_process_input(bool on) { processing_input_ = on; }
void Node::set_process_unhandled_input(bool on) { processing_unhandled_input_ = on; }

// ---------------------------------------------------------------------------------------------
// Paths and lookup

Node* Node::find_unique(const std::string& name) const {
    if (!unique_answers_) unique_answers_ = std::make_unique<std::unordered_map<std::string, UniqueAnswer>>();
    auto it = unique_answers_->find(name);
    // An answer counts only if nothing relevant changed in any tree since it was stored. Misses
    // are remembered as well: `found` tells "no such node" from a node that was found and later
    // freed.
    if (it != unique_answers_->end() && it->second.generation == unique_names_generation_) {
        // A remembered node that has been freed since reads null: look again.
        if (!it->second.found) return nullptr;
        if (Node* n = it->second.node.get()) return n;
    }
    Node* found = search_unique(name);
    (*unique_answers_)[name] = UniqueAnswer{unique_names_generation_, ObjectRef<Node>(found), found != nullptr};
    return found;
}

Node* Node::search_unique(const std::string& name) const {
    // Unique names are looked up among the nodes owned by the scene root this node is in.
    auto search = [&](const Node* root) -> Node* {
        std::vector<const Node*> stack{root};
        while (!stack.empty()) {
            const Node* n = stack.back();
            stack.pop_back();
            for (Node* c : n->children_) {
                // The walk also enters instanced sub-scenes, but their inner nodes have another
                // owner, so equal names there do not match.
                if (c->unique_name_ && c->owner_.get() == root && c->name_ == name) return c;
                stack.push_back(c);
            }
        }
        return nullptr;
    };
    // First treats this node as a scene root and looks among the nodes it owns, then tries the
    // scene that it belongs to itself. A scene root thus finds its own unique names before those
    // of the scene around it.
    if (Node* found = search(this)) return found;
    if (Node* o = owner_.get()) return search(o);
    return nullptr;
}

Node* Node::get_node_or_null(const NodePath& path) const {
    const Node* cur = this;
    const auto& names = path.names();
    size_t i = 0;
    if (path.is_absolute()) {
        if (!tree_) return nullptr;
        cur = tree_->get_root();
        if (names.empty()) return const_cast<Node*>(cur);
        // The first name of an absolute path must be the root's own name, so the walk goes on from
        // the second. For "/root/Global" the loop only has to find "Global".
        if (names[0] != cur->name_) return nullptr;
        i = 1;
    }
    for (; i < names.size() && cur; ++i) {
        const std::string& n = names[i];
        if (n == ".") continue;
        if (n == "..") {
            // Going above the topmost node makes cur null, which ends the loop and yields null.
            cur = cur->parent_;
            continue;
        }
        if (n[0] == '%') {
            cur = cur->find_unique(n.substr(1));
            continue;
        }
        const Node* next = nullptr;
        for (Node* c : cur->children_)
            if (c->name_ == n) {
                next = c;
                break;
            }
        cur = next;
    }
    return const_cast<Node*>(cur);
}

Node* Node::get_node(const NodePath& path) const {
    Node* n = get_node_or_null(path);
    if (!n) push_error("node not found: '" + path.text() + "' (from '" + get_path().text() + "')");
    return n;
}

static bool glob_match(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    // '*' first tries to match nothing, then swallows one character and tries again. "Co*n" on
    // "Coin": the star matching nothing leaves "n" against "in", which fails; swallowing 'i'
    // leaves "n" against "n", which matches. Case matters, and the whole text must match.
    if (*pattern == '*') return glob_match(pattern + 1, text) || (*text && glob_match(pattern, text + 1));
    if (*text && (*pattern == '?' || *pattern == *text)) return glob_match(pattern + 1, text + 1);
    return false;
}

Node* Node::find_child(const std::string& pattern, bool recursive, bool owned) const {
    // All direct children are tested before any branch is entered, so a direct child wins over a
    // deeper match. With `owned`, a child passes if this node owns it or if both have the same
    // owner, which includes both having none.
    for (Node* c : children_)
        if ((!owned || c->owner_.get() == this || c->owner_.get() == owner_.get()) &&
            glob_match(pattern.c_str(), c->name_.c_str()))
            return c;
    if (recursive)
        for (Node* c : children_)
            if (Node* f = c->find_child(pattern, true, owned)) return f;
    return nullptr;
}

std::vector<Node*> Node::find_children(const std::string& pattern, const std::string& type, bool recursive,
                                       bool owned) const {
    std::vector<Node*> out;
    std::vector<const Node*> stack{this};
    const Node* root_owner = this;
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        // Pushed in reverse so that the first child is popped first. Each node's children are
        // reported together before the first branch is entered: for A (holding A1) and B (holding
        // B1) the result is A, B, A1, B1.
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) {
            Node* c = *it;
            if (recursive) stack.push_back(c);
        }
        for (Node* c : n->children_) {
            bool owner_ok = !owned || c->owner_.get() == root_owner || c->owner_.get() == root_owner->owner_.get();
            if (owner_ok && glob_match(pattern.c_str(), c->name_.c_str()) && (type.empty() || c->is_class(type)))
                out.push_back(c);
        }
    }
    return out;
}

NodePath Node::get_path() const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
    // Outside a tree there is no leading slash, and the path starts with the name of the topmost
    // ancestor.
    std::string s = tree_ ? "/" : "";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) s += "/";
        s += (*it)->name_;
    }
    return NodePath(s);
}

NodePath Node::get_path_to(const Node* other) const {
    if (!other) return {};
    // Common ancestor, then ".." up and names down.
    std::vector<const Node*> up;
    for (const Node* n = this; n; n = n->parent_) up.push_back(n);
    std::vector<const Node*> down;
    const Node* common = nullptr;
    for (const Node* n = other; n; n = n->parent_) {
        // The first node on the way up from `other` that is also on this node's chain is the
        // nearest common ancestor. From /root/A/B to /root/C/D that is root: two steps up and then
        // the names give "../../C/D". A node's path to itself is ".", and nodes without a common
        // ancestor give an empty path.
        if (std::find(up.begin(), up.end(), n) != up.end()) {
            common = n;
            break;
        }
        down.push_back(n);
    }
    if (!common) return {};
    std::string s;
    for (const Node* n : up) {
        if (n == common) break;
        s += s.empty() ? ".." : "/..";
    }
    for (auto it = down.rbegin(); it != down.rend(); ++it) s += (s.empty() ? "" : "/") + (*it)->name_;
    return NodePath(s.empty() ? "." : s);
}

bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* n = other ? other->parent_ : nullptr; n; n = n->parent_)
        if (n == this) return true;
    return false;
}

Node* Node::get_viewport_node() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->is_viewport()) return const_cast<Node*>(n);
    return tree_ ? tree_->get_root() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Groups

void Node::add_to_group(const std::string& group, bool /*persistent*/) {
    if (is_in_group(group)) return;
    // groups_ is the node's own record and is kept outside a tree as well; propagate_enter and
    // propagate_exit join and leave the tree's groups from it. Repeated joins are ignored, so one
    // removal is enough.
    groups_.push_back(group);
    if (tree_) tree_->group_join(this, group);
}

void Node::remove_from_group(const std::string& group) {
    auto it = std::find(groups_.begin(), groups_.end(), group);
    if (it == groups_.end()) return;
    groups_.erase(it);
    if (tree_) tree_->group_leave(this, group);
}

bool Node::is_in_group(const std::string& group) const {
    return std::find(groups_.begin(), groups_.end(), group) != groups_.end();
}

// ---------------------------------------------------------------------------------------------
// Freeing, copying, deferred work

void Node::queue_free() {
    if (queued_for_deletion_) return;
    queued_for_deletion_ = true;
    // A detached node is also handed to the current tree for later deletion. Only when there is no
    // tree at all is it deleted right here, so the caller must not touch it afterwards.
    SceneTree* t = tree_ ? tree_ : SceneTree::current();
    if (t)
        t->queue_delete(this);
    else
        free();
}

void Node::free() {
    if (parent_) {
        // remove_child hands ownership back as a unique_ptr; it is released so that `delete this`
        // below is the only deletion.
        auto self = parent_->remove_child(this);
        (void)self.release();
    } else if (tree_) {
        // A node in a tree without a parent has nobody to detach it, so it runs the exit walk
        // itself before it is deleted.
        propagate_exit();
    }
    delete this;
}

std::unique_ptr<Node> Node::duplicate() const {
    if (!class_info().create) {
        push_error("cannot duplicate '" + name_ + "': class " + get_class() + " cannot be created");
        return nullptr;
    }
    std::unique_ptr<Node> copy(static_cast<Node*>(class_info().create()));
    // Maps each original node of the subtree to its copy, to carry ownership over.
    std::vector<std::pair<const Node*, Node*>> map;
    // A std::function because the lambda calls itself for each child.
    std::function<void(const Node*, Node*)> fill = [&](const Node* from, Node* to) {
        map.emplace_back(from, to);
        for (const PropertyInfo* p : from->class_info().all_properties())
            if (p->storage && p->getter && p->setter) p->setter(*to, p->getter(*from));
        // Written straight to the fields, so names such as "@Node@3" survive unchanged. Tree
        // state, the ready flag and a pending deletion are not carried over: the copy gets its own
        // _ready when it enters a tree.
        to->name_ = from->name_;
        to->groups_ = from->groups_;
        to->process_mode_ = from->process_mode_;
        to->unique_name_ = from->unique_name_;
        to->scene_file_path_ = from->scene_file_path_;
        to->processing_ = from->processing_;
        to->physics_processing_ = from->physics_processing_;
        to->processing_input_ = from->processing_input_;
        to->processing_unhandled_input_ = from->processing_unhandled_input_;
        const Dictionary& meta = from->get_meta_dict();
        for (size_t i = 0; i < meta.size(); ++i) to->set_meta(meta.key_at(i).as_string(), meta.value_at(i));
        for (Node* c : from->children_) {
            // Skipping a child leaves out its whole subtree, whether it is internal or of a class
            // that cannot be created.
            if (c->internal_ || !c->class_info().create) continue;
            Node* cc = static_cast<Node*>(c->class_info().create());
            // Linked by hand, which keeps the names just as copied; the generation is raised once
            // at the end instead of for every child.
            to->children_.push_back(cc);
            cc->parent_ = to;
            fill(c, cc);
        }
    };
    fill(this, copy.get());
    // Nodes owned by a node of the copied subtree are owned by that node's copy.
    for (auto& [from, to] : map) {
        const Node* o = from->owner_.get();
        for (auto& [f2, t2] : map)
            if (o && f2 == o) to->owner_ = t2;
    }
    ++unique_names_generation_;
    return copy;
}

Ref<Tween> Node::create_tween() {
    auto t = std::make_shared<Tween>();
    t->bind_node(this);
    if (SceneTree* tree = tree_ ? tree_ : SceneTree::current()) tree->tween_started(t);
    return t;
}

void Node::start(Task task) {
    // A node outside a tree can still start a sequence through the current tree. With no tree at
    // all, the task is destroyed when this returns.
    SceneTree* tree = tree_ ? tree_ : SceneTree::current();
    if (!tree) {
        push_error("cannot start a sequence on '" + name_ + "': no scene tree");
        return;
    }
    tree->tasks().start(this, std::move(task));
}

void Node::call_deferred(std::function<void()> fn) {
    // The id is captured instead of `this`, because the node may be deleted before the flush; the
    // lookup then finds nothing and fn is not called.
    ObjectID id = get_instance_id();
    MessageQueue::push([id, fn = std::move(fn)] {
        if (ObjectDB::get(id)) fn();
    });
}

void Node::set_deferred(const std::string& property, const Variant& value) {
    ObjectID id = get_instance_id();
    MessageQueue::push([id, property, value] {
        // The property is resolved at the flush, so it overwrites whatever was set directly in
        // between.
        if (Object* o = ObjectDB::get(id)) o->set_indexed(property, value);
    });
}

}  // namespace eng
