// The process-wide random number generator of the game. Seeded once at start from the
// clock; tests and replays seed it to get the same sequence again. Main thread only.
#pragma once

#include <cstdint>

namespace eng::rng {

// Restarts the sequence from a seed: the same seed gives the same numbers.
void seed(uint64_t s);
// Reseeds from the clock (a time-based seed).
void randomize();
// The seed last given (or chosen by randomize).
uint64_t get_seed();
// A uniformly distributed 32-bit number.
uint32_t randi();
// A float in [0, 1).
double randf();
// An integer in [from, to] (inclusive; the bounds may come in either order).
int64_t randi_range(int64_t from, int64_t to);
// A float in [from, to).
double randf_range(double from, double to);

}  // namespace eng::rng
