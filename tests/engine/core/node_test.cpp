/*
 * Checks how nodes behave in a SceneTree: entering and leaving, stepping, pausing, freeing,
 * naming, lookup, copying, timers and deferred calls. Tests build small trees of LogNode objects,
 * whose callbacks append to one static log, and step the tree by hand, so a frame or tick happens
 * only when a test asks for it. The order tests then compare the whole log with an expected list.
 * Building a tree writes to the log too, so they clear it just before the step or change they are
 * about.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"

using namespace eng;

namespace eng {
// Records its lifecycle and steps into a shared log.
class LogNode : public Node2D {
    ENG_CLASS(LogNode, Node2D)
public:
    // The names bound here are what the string-based calls below go by: call_group uses "poke" and
    // set_deferred uses "value".
    static void bind(ClassBuilder<LogNode>& b) {
        b.property("value", &LogNode::value);
        b.method("poke", &LogNode::poke);
    }
    // One vector shared by all LogNodes, so the order of events between different nodes can be
    // seen. It lives until the program ends, which is why entries have to be cleared between
    // tests.
    static std::vector<std::string>& log() {
        static std::vector<std::string> l;
        return l;
    }
    int value = 0;
    int pokes = 0;
    void poke(int by) { pokes += by; }
    void _enter_tree() override { log().push_back("enter " + get_name()); }
    void _ready() override { log().push_back("ready " + get_name()); }
    void _exit_tree() override { log().push_back("exit " + get_name()); }
    void _physics_process(double) override { log().push_back("tick " + get_name()); }
    void _process(double) override { log().push_back("frame " + get_name()); }
};
ENG_REGISTER(LogNode)
}  // namespace eng

// Returns a bare pointer that the caller must hand over, normally to add_child. A node that never
// gets a parent has to be deleted by the test.
static LogNode* make(const std::string& name) {
    auto* n = new LogNode();
    n->set_name(name);
    return n;
}

class NodeTest : public ::testing::Test {
protected:
    // Runs after the fixture's tree is constructed, so each test body starts with an empty log
    // whatever an earlier test left in it.
    void SetUp() override { LogNode::log().clear(); }
    SceneTree tree;
    std::vector<std::string>& log = LogNode::log();
};

// The subtree is put together while detached, so nothing is logged until A joins the root.
// Entering then goes from parent to child, ready from child to parent, and exit in the exact
// reverse of entering.
TEST_F(NodeTest, LifecycleOrder) {
    LogNode* a = make("A");
    LogNode* b = a->add_child(make("B"));
    b->add_child(make("C"));
    a->add_child(make("D"));
    tree.get_root()->add_child(a);
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "enter B", "enter C", "enter D", "ready C", "ready B",
                                             "ready D", "ready A"}));
    log.clear();
    // remove_child hands back ownership. Keeping it in detached is what keeps A and its children
    // alive until release() gives the same nodes to the tree again.
    auto detached = tree.get_root()->remove_child(a);
    EXPECT_EQ(log, (std::vector<std::string>{"exit D", "exit C", "exit B", "exit A"}));
    log.clear();
    tree.get_root()->add_child(detached.release());
    // Ready runs once per node.
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "enter B", "enter C", "enter D"}));
}

// The parent was ready long before, so B does not wait for it, yet inside the new subtree C still
// gets ready before B.
TEST_F(NodeTest, ChildAddedToReadyParentBecomesReadyAtOnce) {
    LogNode* a = tree.get_root()->add_child(make("A"));
    log.clear();
    LogNode* b = make("B");
    b->add_child(make("C"));
    a->add_child(b);
    EXPECT_EQ(log, (std::vector<std::string>{"enter B", "enter C", "ready C", "ready B"}));
}

// The walk is depth first: C, a grandchild, ticks before D, a direct child of A. Each node needs
// its own set_physics_process(true) to appear in the log.
TEST_F(NodeTest, TickOrderParentBeforeChildren) {
    LogNode* a = tree.get_root()->add_child(make("A"));
    a->add_child(make("B"))->add_child(make("C"));
    a->add_child(make("D"));
    for (auto* n : {a, a->get_node_as<LogNode>("B"), a->get_node_as<LogNode>("B/C"), a->get_node_as<LogNode>("D")})
        n->set_physics_process(true);
    log.clear();
    tree.physics_step();
    EXPECT_EQ(log, (std::vector<std::string>{"tick A", "tick B", "tick C", "tick D"}));
}

// The mode under test sits on the parent, and the child picks it up by inheriting. Only the child
// has physics processing on, so a non-empty log means that the child ticked. The INHERIT rows give
// the same results as the PAUSABLE ones.
TEST_F(NodeTest, PauseTable) {
    struct Case {
        ProcessMode mode;
        bool paused;
        bool runs;
    };
    const Case cases[] = {
        {ProcessMode::INHERIT, false, true},      {ProcessMode::INHERIT, true, false},
        {ProcessMode::PAUSABLE, false, true},     {ProcessMode::PAUSABLE, true, false},
        {ProcessMode::WHEN_PAUSED, false, false}, {ProcessMode::WHEN_PAUSED, true, true},
        {ProcessMode::ALWAYS, false, true},       {ProcessMode::ALWAYS, true, true},
        {ProcessMode::DISABLED, false, false},    {ProcessMode::DISABLED, true, false},
    };
    for (const auto& c : cases) {
        LogNode* parent = tree.get_root()->add_child(make("P"));
        parent->set_process_mode(c.mode);
        LogNode* child = parent->add_child(make("Q"));  // inherits
        child->set_physics_process(true);
        tree.set_pause(c.paused);
        // Adding the two nodes logged their enter and ready lines, which would otherwise count as
        // a run.
        log.clear();
        tree.physics_step();
        EXPECT_EQ(!log.empty(), c.runs) << int(c.mode) << " paused=" << c.paused;
        EXPECT_EQ(child->can_process(), c.runs);
        // Unpaused and emptied again, so one case cannot affect the next.
        tree.set_pause(false);
        parent->free();
    }
}

// queue_free only marks the node: ra is still valid straight after it and reads null once
// physics_step has ended. B was never queued itself but goes with its parent.
TEST_F(NodeTest, QueueFreeAtEndOfTickAndHandlesReadNull) {
    LogNode* a = tree.get_root()->add_child(make("A"));
    LogNode* b = a->add_child(make("B"));
    ObjectRef<LogNode> ra(a), rb(b);
    a->queue_free();
    a->queue_free();  // twice is harmless
    EXPECT_TRUE(ra.is_valid());
    tree.physics_step();
    EXPECT_FALSE(ra.is_valid());
    EXPECT_FALSE(rb.is_valid());
    EXPECT_EQ(tree.get_root()->get_child_count(), 0);
}

TEST_F(NodeTest, FreedDuringTickIsNotStepped) {
    LogNode* a = tree.get_root()->add_child(make("A"));
    LogNode* b = tree.get_root()->add_child(make("B"));
    a->set_physics_process(true);
    b->set_physics_process(true);
    tree.physics_step();
    log.clear();
    // A frees B immediately during its step; the walk must skip it.
    struct Killer : LogNode {
        // An ObjectRef reads null once its node is gone, so a further step would not touch the
        // freed victim.
        ObjectRef<Node> victim;
        void _physics_process(double) override {
            if (auto* v = victim.get()) v->free();
        }
    };
    auto* k = new Killer();
    k->victim = b;
    k->set_physics_process(true);
    // Moved to the front so that it steps before A and B. At the end of the list it would run
    // after B had already ticked, and the skip would go untested.
    tree.get_root()->move_child(tree.get_root()->add_child(k), 0);
    log.clear();
    tree.physics_step();
    // The exit line comes from free() inside the Killer's step. No "tick B" follows, and A, next
    // in line, still gets its tick.
    EXPECT_EQ(log, (std::vector<std::string>{"exit B", "tick A"}));
}

// Nodes join the group as B, C, A but come back as A, C, B, which is their order in the tree.
TEST_F(NodeTest, GroupCallsInTreeOrderSkippingFreed) {
    LogNode* a = tree.get_root()->add_child(make("A"));
    LogNode* b = tree.get_root()->add_child(make("B"));
    LogNode* c = a->add_child(make("C"));
    b->add_to_group("Enemies");
    c->add_to_group("Enemies");
    a->add_to_group("Enemies");
    auto members = tree.get_nodes_in_group("Enemies");
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0], a);
    EXPECT_EQ(members[1], c);
    EXPECT_EQ(members[2], b);
    tree.call_group("Enemies", "poke", {2});
    EXPECT_EQ(a->pokes + b->pokes + c->pokes, 6);
    // A member freed by an earlier member's call is skipped.
    int calls = 0;
    // The call for A frees B while the group is being walked. C is still visited and B is not,
    // which makes two calls and leaves two members.
    tree.call_group_fn("Enemies", [&](Node* n) {
        ++calls;
        if (n == a) b->free();
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(tree.get_node_count_in_group("Enemies"), 2u);
}

TEST_F(NodeTest, PathsNamesAndUniqueNames) {
    LogNode* level = tree.get_root()->add_child(make("Level"));
    LogNode* player = level->add_child(make("Player"));
    LogNode* sprite = player->add_child(make("Sprite"));
    // A % name is looked up among the nodes of one owner. With level as owner of both, %Sprite
    // resolves from level itself and from player, which level owns.
    player->set_owner(level);
    sprite->set_owner(level);
    sprite->set_unique_name_in_owner(true);
    EXPECT_EQ(level->get_node_or_null("Player/Sprite"), sprite);
    EXPECT_EQ(sprite->get_node_or_null("../.."), level);
    EXPECT_EQ(player->get_node_or_null("/root/Level"), level);
    EXPECT_EQ(level->get_node_or_null("%Sprite"), sprite);
    EXPECT_EQ(player->get_node_or_null("%Sprite"), sprite);
    EXPECT_EQ(level->get_node_or_null("Nope"), nullptr);
    EXPECT_EQ(sprite->get_path().text(), "/root/Level/Player/Sprite");
    EXPECT_EQ(sprite->get_path_to(level).text(), "../..");
    EXPECT_EQ(level->find_child("Spr*"), sprite);
    LogNode* dup = level->add_child(make("Player"));
    EXPECT_EQ(dup->get_name(), "Player2");
}

// Same-named children are numbered with the first free number past the name's own, whether
// the parent has a few children or hundreds (where it keeps an index of their names), through
// adds, removals and renames.
TEST_F(NodeTest, SameNamedChildrenTakeTheFirstFreeNumber) {
    Node* parent = tree.get_root()->add_child(make("Layer"));
    // A fixed seed repeats the same sequence of operations, so a failing step number can be
    // reproduced.
    std::mt19937 rng(7);
    // Works out the expected name by plain scanning, with no index, as an independent check on the
    // parent's own numbering.
    auto first_free = [&](const std::string& name) {
        auto taken = [&](const std::string& n) {
            for (Node* c : parent->get_children())
                if (c->get_name() == n) return true;
            return false;
        };
        if (!taken(name)) return name;
        size_t d = name.size();
        while (d > 0 && std::isdigit(static_cast<unsigned char>(name[d - 1]))) --d;
        // Counting starts after the name's own number, or after 1 if it has none: a taken "Brick"
        // tries Brick2 first, and a taken "Brick12" tries Brick13 even if lower numbers are free.
        int n = d < name.size() ? std::stoi(name.substr(d)) : 1;
        std::string candidate;
        do candidate = name.substr(0, d) + std::to_string(++n);
        while (taken(candidate));
        return candidate;
    };
    const char* names[] = {"Brick", "Brick", "Brick", "Brick3", "Coin", "Coin9", "Brick12"};
    for (int step = 0; step < 3000; ++step) {
        const std::string name = names[rng() % std::size(names)];
        const int kids = parent->get_child_count();
        const unsigned pick = rng() % 10;
        // About six adds to two removals and two renames, so the parent gains some 0.4 children a
        // step, roughly 600 by step 1500. With fewer than two children it adds.
        if (pick < 6 || kids < 2) {
            const std::string expect = first_free(name);
            EXPECT_EQ(parent->add_child(make(name))->get_name(), expect) << "step " << step;
        } else if (pick < 8) {
            Node* victim = parent->get_child(int(rng() % unsigned(kids)));
            parent->remove_child(victim).reset();
        } else {
            Node* renamed = parent->get_child(int(rng() % unsigned(kids)));
            const std::string old = renamed->get_name();
            renamed->set_name("Temp");  // leaves the old name free for first_free
            if (renamed->get_name() != "Temp") continue;
            const std::string expect = first_free(name);
            renamed->set_name(name);
            EXPECT_EQ(renamed->get_name(), expect) << "step " << step << " renaming " << old;
        }
        if (step == 1500)  // most names freed at once, then numbered again
            while (parent->get_child_count() > 5) parent->remove_child(parent->get_child(0)).reset();
    }
    std::set<std::string> seen;
    for (Node* c : parent->get_children()) EXPECT_TRUE(seen.insert(c->get_name()).second) << c->get_name();
}

// Unique-name answers are remembered between lookups; every change to the scene shows at once.
TEST_F(NodeTest, UniqueNameLookupsFollowTheScene) {
    LogNode* hud = tree.get_root()->add_child(make("HUD"));
    // Adds n at a path relative to hud, where "." is hud itself, then makes hud its owner and
    // turns on the unique name, so that %name can find it from hud.
    auto own = [&](LogNode* n, const std::string& parent_path) {
        hud->get_node_or_null(NodePath(parent_path))->add_child(n);
        n->set_owner(hud);
        n->set_unique_name_in_owner(true);
        return n;
    };
    // Asking first matters: if this miss were remembered past the add below, the next lookup would
    // still give null.
    EXPECT_EQ(hud->get_node_or_null("%Time"), nullptr);  // asked before it exists
    LogNode* time = own(make("Time"), ".");
    EXPECT_EQ(hud->get_node_or_null("%Time"), time);
    time->set_name("Clock");
    EXPECT_EQ(hud->get_node_or_null("%Time"), nullptr);
    EXPECT_EQ(hud->get_node_or_null("%Clock"), time);
    time->set_unique_name_in_owner(false);
    EXPECT_EQ(hud->get_node_or_null("%Clock"), nullptr);
    time->set_unique_name_in_owner(true);
    LogNode* box = own(make("Box"), ".");
    LogNode* score = own(make("Score"), "Box");
    EXPECT_EQ(hud->get_node_or_null("%Score"), score);
    // Score is destroyed along with Box, so a remembered answer would now be a dangling pointer.
    hud->remove_child(box).reset();  // freed with its child
    EXPECT_EQ(hud->get_node_or_null("%Score"), nullptr);
    LogNode* other = tree.get_root()->add_child(make("Other"));
    LogNode* moved = own(make("Score"), ".");
    EXPECT_EQ(hud->get_node_or_null("%Score"), moved);
    // The node stays a child of hud, but lookup goes by owner, so hud no longer finds it.
    moved->set_owner(other);
    EXPECT_EQ(hud->get_node_or_null("%Score"), nullptr);
    EXPECT_EQ(hud->get_node_or_null("%Clock"), time);
    time->queue_free();
    tree.physics_step(SceneTree::TICK);
    EXPECT_EQ(hud->get_node_or_null("%Clock"), nullptr);
}

// C starts at (105, 5) globally. Keeping that under B makes its local position (95, -15). The
// second move keeps the local position instead, so under A at (100, 0) it lands on (195, -15).
TEST_F(NodeTest, ReparentKeepsGlobalPosition) {
    LogNode* a = tree.get_root()->add_child(make("A"));
    LogNode* b = tree.get_root()->add_child(make("B"));
    a->set_position({100, 0});
    b->set_position({10, 20});
    LogNode* c = a->add_child(make("C"));
    c->set_position({5, 5});
    c->reparent(b, true);
    EXPECT_EQ(c->get_parent(), b);
    EXPECT_TRUE(c->get_global_position().is_equal_approx({105, 5}));
    c->reparent(a, false);
    EXPECT_TRUE(c->get_global_position().is_equal_approx({100 + 95, -15}));
}

TEST_F(NodeTest, DuplicateCopiesPropertiesGroupsMetaAndOwners) {
    LogNode* a = make("A");
    a->value = 42;
    a->set_position({3, 4});
    a->add_to_group("Shells");
    a->set_meta("kind", "green");
    LogNode* child = a->add_child(make("Child"));
    child->value = 7;
    child->set_owner(a);
    auto copy = a->duplicate();
    auto* c = dynamic_cast<LogNode*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->value, 42);
    EXPECT_EQ(c->get_position(), Vector2(3, 4));
    EXPECT_TRUE(c->is_in_group("Shells"));
    EXPECT_EQ(c->get_meta("kind").as_string(), "green");
    auto* cc = c->get_node_as<LogNode>("Child");
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->value, 7);
    // The owner is carried over to the copied tree: the new child belongs to the copy, not to the
    // original A.
    EXPECT_EQ(cc->get_owner(), c);
    // A never joined the tree, so nothing else would free it. The copy is released by its own
    // smart pointer.
    delete a;
}

// At 60 ticks a second, 0.5 s is 30 ticks and 0.25 s is 15. The tree is new, so its frame counter
// gives the tick number directly.
TEST_F(NodeTest, TimerNodeAndTreeTimersFireOnTheExactTick) {
    Timer* t = tree.get_root()->add_child(new Timer());
    t->wait_time = 0.5;
    t->one_shot = true;
    t->process_callback = Timer::ProcessCallback::PHYSICS;
    int fired_tick = -1;
    t->timeout.connect([&] { fired_tick = int(tree.get_physics_frames()); });
    t->start();
    auto tt = tree.create_timer(0.25, true, true);
    int tree_tick = -1;
    tt->timeout.connect([&] { tree_tick = int(tree.get_physics_frames()); });
    for (int i = 0; i < 40; ++i) tree.physics_step();
    EXPECT_EQ(fired_tick, 30);
    EXPECT_EQ(tree_tick, 15);
    EXPECT_TRUE(t->is_stopped());
}

// Deferred work waits for the next physics_step. The second call is queued on a node that is freed
// before that step, so it is dropped and the count stays at 1.
TEST_F(NodeTest, DeferredCallsDieWithTheirNode) {
    LogNode* a = tree.get_root()->add_child(make("A"));
    int calls = 0;
    a->call_deferred([&] { ++calls; });
    a->set_deferred("value", 9);
    tree.physics_step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(a->value, 9);
    a->call_deferred([&] { ++calls; });
    a->free();
    tree.physics_step();
    EXPECT_EQ(calls, 1);
}

TEST_F(NodeTest, DuplicateLeavesOutInternalChildren) {
    // A child a node made for itself is not copied: the copy makes its own.
    LogNode holder;
    auto* plain = holder.add_child(make("Plain"));
    auto* made = plain->add_child(make("Made"));
    made->set_internal(true);
    auto copy = holder.duplicate();
    ASSERT_NE(copy->get_node_or_null("Plain"), nullptr);
    EXPECT_EQ(copy->get_node_or_null("Plain/Made"), nullptr);
    EXPECT_NE(holder.get_node_or_null("Plain/Made"), nullptr);
}
