#include "engine/input/input_script.h"
#include "player_fixture.h"

using namespace eng;

namespace kestrin::test {
namespace {

using LevelRun = PlayerWorld;

// The recorded run of 1-1 reaches the level's right end alive.
TEST_F(LevelRun, RecordedInputReachesTheRightEndOf1_1) {
    InputScript script;
    std::string err;
    ASSERT_TRUE(script.load_file(std::string(KESTRIN_PLAYER_TEST_DIR) + "/1-1.input", err)) << err;
    Node* level = h.load_scene("Scenes/Levels/KTR1/World1/1-1");
    ASSERT_NE(level, nullptr);
    auto* p = level->get_node_as<Player>(NodePath("Player"));
    ASSERT_NE(p, nullptr);
    double best = p->get_position().x;
    bool swam = false, jumped = false;
    int frame = 0;
    for (; frame < 2400 && p->get_position().x < 3000.0 && !p->is_dead; ++frame) {
        script.apply(uint64_t(frame));
        h.step(1);
        best = std::max(best, p->get_position().x);
        swam |= p->in_water;
        jumped |= p->get_position().y < -60.0;
    }
    EXPECT_TRUE(swam);  // through the pool
    EXPECT_TRUE(jumped);
    EXPECT_FALSE(p->is_dead) << "died at x " << p->get_position().x;
    EXPECT_GE(p->get_position().x, 3000.0) << "best x " << best << " after " << frame << " frames";
    for (const auto& m : h.messages()) EXPECT_EQ(m.rfind("ERROR", 0), std::string::npos) << m;
}

}  // namespace
}  // namespace kestrin::test
