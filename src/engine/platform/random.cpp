#include "engine/platform/random.h"

#include <chrono>
#include <random>

namespace eng::rng {

namespace {
struct State {
    std::mt19937_64 engine{0};
    uint64_t seed = 0;
    State() {
        seed = uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
        engine.seed(seed);
    }
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void seed(uint64_t s) {
    state().seed = s;
    state().engine.seed(s);
}

void randomize() {
    seed(uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

uint64_t get_seed() {
    return state().seed;
}

uint32_t randi() {
    return uint32_t(state().engine() >> 32);
}

double randf() {
    return double(state().engine() >> 11) * (1.0 / 9007199254740992.0);
}

int64_t randi_range(int64_t from, int64_t to) {
    if (from > to) std::swap(from, to);
    // Rejection sampling keeps every value equally likely (std's distributions differ
    // between library versions, so they would break reproducible runs).
    uint64_t span = uint64_t(to) - uint64_t(from) + 1;
    if (span == 0) return int64_t(state().engine());  // the whole 64-bit range
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t x;
    do x = state().engine();
    while (x >= limit);
    return int64_t(uint64_t(from) + x % span);
}

double randf_range(double from, double to) {
    return from + (to - from) * randf();
}

}  // namespace eng::rng
