/*
 * Checks the order of a state machine's calls and signals by letting both write into one journal.
 * The probe states log their enter, exit and tick calls, while the fixture's handlers add the
 * entered and exited signals, so one vector comparison covers the whole sequence. The journal is
 * static and outlives a test, so the fixture empties it around loading the scene.
 */
#include <gtest/gtest.h>

#include "engine/testing/harness.h"
#include "player/state_machine.h"

using namespace eng;
using kestrin::State;
using kestrin::StateMachine;

namespace kestrin {
// Logs what the machine does to it into a shared journal.
class ProbeState : public State {
    ENG_CLASS(ProbeState, State)
public:
    static std::vector<std::string>& journal() {
        static std::vector<std::string> j;
        return j;
    }
    void enter(const Dictionary& msg) override {
        // Only the key's presence counts: a message with "Pit" set to false would be logged as "
        // pit" too.
        journal().push_back("enter " + get_name() + (msg.has("Pit") ? " pit" : ""));
    }
    void exit() override { journal().push_back("exit " + get_name()); }
    void physics_update(double) override { journal().push_back("tick " + get_name()); }
};
ENG_REGISTER(ProbeState)
}  // namespace kestrin

using kestrin::ProbeState;

class StateMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProbeState::journal().clear();
        body = h.load_scene("MachineProbe");
        ASSERT_NE(body, nullptr);
        machine = body->get_node_as<StateMachine>("States");
        ASSERT_NE(machine, nullptr);
        for (const char* s : {"Normal", "Freeze"}) {
            auto* st = machine->get_node_as<State>(s);
            // Capturing the pointer s by value is enough, since it points to a string literal that
            // outlives the loop.
            st->state_entered.connect([this, s] { j.push_back(std::string("entered ") + s); });
            st->state_exited.connect([this, s] { j.push_back(std::string("exited ") + s); });
        }
        // Drops whatever loading the scene logged, so a test sees only what it causes itself.
        j.clear();
    }
    eng::testing::Harness h{{KESTRIN_TEST_FIXTURES "/player"}};
    Node* body = nullptr;
    StateMachine* machine = nullptr;
    std::vector<std::string>& j = ProbeState::journal();
};

TEST_F(StateMachineTest, StartsInTheSceneStateAndForwardsTicks) {
    EXPECT_EQ(machine->get_state(), "Normal");
    h.step(1);
    // Comparing the whole journal also proves that Freeze, which is not current, got no tick.
    EXPECT_EQ(j, (std::vector<std::string>{"tick Normal"}));
}

TEST_F(StateMachineTest, TransitionOrderAndReenteringTheSameState) {
    machine->transition_to("Freeze", Dictionary{{"Pit", true}});
    EXPECT_EQ(j, (std::vector<std::string>{"exit Normal", "exited Normal", "enter Freeze pit", "entered Freeze"}));
    EXPECT_TRUE(machine->is_state("Freeze"));
    j.clear();
    machine->transition_to("Freeze");
    EXPECT_EQ(j, (std::vector<std::string>{"exit Freeze", "exited Freeze", "enter Freeze", "entered Freeze"}));
}

TEST_F(StateMachineTest, UnknownStateIsRefusedAndUnsetMachineReportsNothing) {
    machine->transition_to("Flying");
    EXPECT_EQ(machine->get_state(), "Normal");
    EXPECT_TRUE(h.logged("has no state 'Flying'"));
    StateMachine empty;
    EXPECT_EQ(empty.get_state(), "");
}
