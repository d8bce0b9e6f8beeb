/*
 * Exercises the object system through one small class: properties and methods reached by name,
 * handles to objects that get deleted, and signals. Probe's bind fills the registry entry that the
 * ClassRegistry tests read back and that set, get, call and connect by name rely on. The signal
 * tests emit from a local Probe and watch counters or fields, so each expectation depends on the
 * emits, flushes and disconnects made before it in the same test.
 */
#include <gtest/gtest.h>

#include "engine/core/message_queue.h"
#include "engine/core/node.h"

using namespace eng;

namespace eng {
class Probe : public Object {
    ENG_CLASS(Probe, Object)
public:
    static void bind(ClassBuilder<Probe>& b) {
        b.property("speed", &Probe::speed, PropertyHint::RANGE, "0,100");
        // Bound through a getter and setter, while speed and offset are bound straight to their
        // fields, so both ways of registering are covered.
        b.property("label", &Probe::get_label, &Probe::set_label);
        b.property("offset", &Probe::offset);
        // The list holds defaults for the trailing parameters: a call with just 2 becomes add(2,
        // 10) and gives 12.
        b.method("add", &Probe::add, {10});
        b.method("hit", &Probe::hit);
        b.method("record", &Probe::record);
        b.signal("changed", &Probe::changed, {"value"});
    }
    double speed = 5.0;
    Vector2 offset;
    std::string label_ = "none";
    int hits = 0;
    Signal<int> changed;
    std::string get_label() const { return label_; }
    void set_label(std::string s) { label_ = std::move(s); }
    int add(int a, int b) { return a + b; }
    void hit() { ++hits; }
    int last = 0;
    // Packs both arguments into one number so that their order shows: record(4, 9) leaves 409, the
    // swapped call would leave 904.
    void record(int a, int b) { last = a * 100 + b; }
};
ENG_REGISTER(Probe)
}  // namespace eng

TEST(ClassRegistry, PropertiesInDeclarationOrderWithDefaults) {
    const ClassInfo* c = ClassDB::find("Probe");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->is_a("Object"));
    auto props = c->all_properties();
    ASSERT_EQ(props.size(), 3u);
    EXPECT_EQ(props[0]->name, "speed");
    EXPECT_EQ(props[0]->type, VariantType::FLOAT);
    EXPECT_EQ(props[0]->hint_string, "0,100");
    EXPECT_EQ(props[1]->name, "label");
    // The default has to agree with the member initialiser of speed; changing one there means
    // changing it here.
    EXPECT_EQ(c->property_default("speed").as_float(), 5.0);
    EXPECT_EQ(c->property_default("label").as_string(), "none");
}

TEST(ClassRegistry, SetGetCallByName) {
    std::unique_ptr<Object> o(ClassDB::create("Probe"));
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->set("speed", 7));
    EXPECT_EQ(o->get("speed").as_float(), 7.0);
    EXPECT_TRUE(o->set("label", "go"));
    EXPECT_EQ(o->get("label").as_string(), "go");
    // The part after the colon picks one component, so y can be written without touching x.
    EXPECT_TRUE(o->set_indexed("offset:y", 3.5));
    EXPECT_EQ(o->get_indexed("offset:y").as_float(), 3.5);
    EXPECT_EQ(o->call("add", {2, 3}).as_int(), 5);
    EXPECT_EQ(o->call("add", {2}).as_int(), 12);         // default fills the rest
    EXPECT_EQ(o->call("add", {1, 2, 99}).as_int(), 3);   // extras are dropped
    EXPECT_FALSE(o->set("nope", 1));
    EXPECT_TRUE(o->call("nope").is_nil());
}

TEST(Handles, ReadNullOnceFreed) {
    auto* p = new Probe();
    ObjectRef<Probe> ref(p);
    EXPECT_EQ(ref.get(), p);
    delete p;
    EXPECT_EQ(ref.get(), nullptr);
    auto* q = new Probe();  // may reuse the slot; the old handle must stay null
    EXPECT_EQ(ref.get(), nullptr);
    delete q;
}

TEST(Signals, OneShotDeferredAndTargetLifetime) {
    Probe emitter;
    auto* target = new Probe();
    int plain = 0, once = 0, deferred = 0, tied = 0;
    emitter.changed.connect([&](int v) { plain += v; });
    emitter.changed.connect([&](int) { ++once; }, CONNECT_ONE_SHOT);
    emitter.changed.connect([&](int v) { deferred += v; }, CONNECT_DEFERRED);
    emitter.changed.connect(target, [&](int) { ++tied; });
    emitter.changed.emit(2);
    emitter.changed.emit(3);
    EXPECT_EQ(plain, 5);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(deferred, 0);
    // Both emits queued a call with its own value, so the flush adds 2 and 3 at once.
    MessageQueue::flush();
    EXPECT_EQ(deferred, 5);
    EXPECT_EQ(tied, 2);
    delete target;
    emitter.changed.emit(1);
    EXPECT_EQ(tied, 2);
    // Four were connected: the one-shot went after its first emit and the tied one with its
    // target, which leaves plain and deferred.
    EXPECT_EQ(emitter.changed.connection_count(), 2u);
}

TEST(Signals, ByNameWithBindsAndUnbinds) {
    Probe emitter, target;
    // "hit" takes no argument: the signal's value is dropped.
    EXPECT_NE(emitter.connect("changed", &target, "hit"), 0u);
    emitter.emit_signal("changed", {4});
    EXPECT_EQ(target.hits, 1);

    Probe other;
    uint64_t c = emitter.connect("changed", &other, "record", {9});
    emitter.changed.emit(4);
    EXPECT_EQ(other.last, 409);  // signal argument, then the bound one
    emitter.changed.disconnect(c);
    // The last two arguments are the flags and the number of signal arguments to drop. Dropping
    // the 4 leaves the bound pair, so record(7, 8) gives 708.
    emitter.connect("changed", &other, "record", {7, 8}, 0, 1);
    emitter.changed.emit(4);
    EXPECT_EQ(other.last, 708);  // the signal's argument unbound

    // A connect that fails returns id 0, for an unknown signal as well as an unknown method.
    EXPECT_EQ(emitter.connect("nosignal", &target, "hit"), 0u);
    EXPECT_EQ(emitter.connect("changed", &target, "nomethod"), 0u);
}

TEST(Signals, HandlerMayDisconnectOthersDuringEmit) {
    Probe e;
    int second = 0;
    uint64_t id2 = 0;
    // id2 is captured by reference because the second connection, and so its id, does not exist
    // yet. Handlers run in the order they were connected, so this one removes the other before its
    // turn comes.
    e.changed.connect([&](int) { e.changed.disconnect(id2); });
    id2 = e.changed.connect([&](int) { ++second; });
    e.changed.emit(1);
    EXPECT_EQ(second, 0);
}
