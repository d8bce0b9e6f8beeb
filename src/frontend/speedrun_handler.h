// The stopwatch of timed runs. Only the full-run bests that the campaign save keeps are here
// so far; the stopwatch itself comes with the timed modes.
#pragma once

namespace kestrin {

class SpeedrunHandler {
public:
    // Best full-run times of the current campaign in seconds; 0 or less means none.
    static inline double marathon_best_any_time = 0.0;
    static inline double marathon_best_warpless_time = 0.0;
    // The running stopwatch, in seconds, and whether it counts.
    static inline double timer = 0.0;
    static inline bool timer_active = false;
    // The best time of the run under way (the level's in marathon practice); 0 or less: none.
    static inline double best_time = -1.0;
};

}  // namespace kestrin
