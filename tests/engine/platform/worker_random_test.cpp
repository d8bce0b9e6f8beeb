/*
 * Checks the one-job worker thread and the seeded random generator. The generator's state is
 * shared through free functions, so a case seeds it before relying on a sequence.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "engine/platform/random.h"
#include "engine/platform/worker_thread.h"

namespace {

using namespace eng;

TEST(WorkerThread, StartAliveJoin) {
    WorkerThread w;
    EXPECT_FALSE(w.is_alive());
    // Holds the job open until the test has looked, so the checks for a live thread do not depend
    // on timing.
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    ASSERT_TRUE(w.start([&] {
        while (!release) std::this_thread::yield();
        ++runs;
    }));
    EXPECT_TRUE(w.is_alive());
    EXPECT_FALSE(w.start([] {})) << "one job at a time";
    release = true;
    w.join();
    EXPECT_FALSE(w.is_alive());
    // The refused second job was dropped, not queued, and join waited for the first to finish.
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(w.start([&] { ++runs; }));  // reusable after join
    w.join();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(w.start(nullptr));
}

TEST(Random, SameSeedSameSequenceAndRangesHold) {
    rng::seed(1234);
    EXPECT_EQ(rng::get_seed(), 1234u);
    std::vector<int64_t> first;
    for (int i = 0; i < 50; ++i) first.push_back(rng::randi_range(-3, 3));
    rng::seed(1234);
    std::vector<int64_t> second;
    for (int i = 0; i < 50; ++i) second.push_back(rng::randi_range(3, -3));  // bounds in either order
    EXPECT_EQ(first, second);

    std::set<int64_t> seen(first.begin(), first.end());
    // Fifty draws from seven values hit each of them for this seed, which shows that both bounds
    // are included.
    EXPECT_EQ(seen, (std::set<int64_t>{-3, -2, -1, 0, 1, 2, 3}));
    for (int i = 0; i < 1000; ++i) {
        double f = rng::randf();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
        double g = rng::randf_range(2.0, 2.5);
        ASSERT_GE(g, 2.0);
        ASSERT_LT(g, 2.5);
    }
    EXPECT_EQ(rng::randi_range(5, 5), 5);
    rng::seed(99);
    uint32_t a = rng::randi();
    rng::seed(100);
    EXPECT_NE(rng::randi(), a);
}

}  // namespace
