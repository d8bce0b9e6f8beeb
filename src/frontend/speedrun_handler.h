// SpeedrunHandler: the stopwatch of timed runs (the full-campaign marathon, the single-level
// practice marathon and the race), the best times of the current campaign, the gold-time
// tables behind the bronze, silver and gold medals, and the ghost recordings of practice runs.
//
// It is a process-wide service created at start with the others; its step runs every physics
// tick, also while the game is paused. Its run state is class-level, so that the level base,
// the HUD, the save manager and the pickers read and write it without a handle, and without
// linking this module: everything they touch (fields, time texts, medal tables) is defined in
// this header. Code below this module ends a run with end_run(), which reaches the live
// service by name.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/platform/os.h"

namespace kestrin {

class SpeedrunHandler : public eng::Node {
    ENG_CLASS(SpeedrunHandler, eng::Node)
public:
    static void bind(eng::ClassBuilder<SpeedrunHandler>& b);
    SpeedrunHandler();
    ~SpeedrunHandler() override;
    // The live service, or null when none was started.
    static SpeedrunHandler* get() { return static_cast<SpeedrunHandler*>(instance_.get()); }

    using LevelTable = std::array<std::array<double, 4>, 13>;
    // A per-level table with no time (-1 everywhere).
    static LevelTable empty_level_table() {
        LevelTable t;
        for (auto& row : t) row.fill(-1.0);
        return t;
    }

    // ----- The stopwatch -----
    // Stopwatch value of the run under way, in seconds, and whether it counts.
    static inline double timer = 0.0;
    static inline bool timer_active = false;
    // The HUD shows the stopwatch and the difference to best_time.
    static inline bool show_timer = false;
    // Millisecond tick count at which the stopwatch started.
    static inline double start_time = 0.0;
    // Seconds of pause menu to leave out of the elapsed time.
    static inline double paused_time = 0.0;
    // Reference best of the run under way (shown as PB); 0 or less means none.
    static inline double best_time = 0.0;
    // Category of the run: any% (warps allowed) when true, warpless when false.
    static inline bool is_warp_run = false;

    // ----- Best times of the current campaign -----
    // Full-run bests (kept in the campaign save); 0 or less means none.
    static inline double marathon_best_any_time = 0.0;
    static inline double marathon_best_warpless_time = 0.0;
    // Any% best per level key ("4-2"); a level without a time has no key.
    static inline std::map<std::string, double> best_level_any_times;
    // Warpless best per [world - 1][level - 1]; -1 means none.
    static inline LevelTable best_level_warpless_times = empty_level_table();
    // Campaign whose per-level bests are loaded.
    static inline std::string best_time_campaign;

    // ----- Ghost recordings -----
    // Samples are taken while the stopwatch runs (switched on by the first practice run).
    static inline bool enable_recording = false;
    // The samples of the run under way, each followed by ",".
    static inline std::string current_recording;
    // Scene paths and animation names that samples index (shared by recording and playback).
    static inline std::vector<std::string> levels;
    static inline std::vector<std::string> anim_list;
    // The player chose to race the saved ghost / playback runs.
    static inline bool ghost_enabled = false;
    static inline bool ghost_active = false;
    // The loaded recording: its sample text, its samples, the sample applied this tick.
    static inline std::string ghost_recording;
    static inline std::vector<std::string> ghost_path;
    static inline int ghost_idx = -1;

    // ----- Tables -----
    // Medal limit factors of a gold time by medal: 0 bronze, 1 silver, 2 gold.
    static constexpr std::array<double, 3> MEDAL_CONVERSIONS = {2.0, 1.5, 1.0};
    enum Medal { NO_MEDAL = -1, BRONZE = 0, SILVER = 1, GOLD = 2 };
    // Full-run gold times of a campaign (-1 for a campaign without a table).
    static double GOLD_ANY_TIMES(const std::string& campaign);
    static double GOLD_WARPLESS_TIMES(const std::string& campaign);
    // Level keys of the levels that have a warp, and their any% gold times, in table order.
    static const std::vector<std::pair<std::string, double>>& LEVEL_GOLD_ANY_TIMES(const std::string& campaign);
    static std::vector<std::string> WARP_LEVELS(const std::string& campaign);
    // Warpless gold times [world - 1][level - 1]; -1 where a level has no target.
    static const LevelTable& LEVEL_GOLD_WARPLESS_TIMES(const std::string& campaign);
    // Any% gold time of a level key, or -1 when the level has no warp.
    static double level_gold_any_time(const std::string& campaign, const std::string& level_key);
    // Warpless gold time of a level, or -1 when it has none or is out of range.
    static double level_gold_warpless_time(const std::string& campaign, int world, int level);
    // "4-2" for world 4 level 2.
    static std::string level_key(int world, int level) { return std::to_string(world) + "-" + std::to_string(level); }

    // ----- Time texts and targets -----
    struct TimeParts {
        int64_t mins = 0;
        int secs = 0;
        int mils = 0;  // hundredths
    };
    // Whole minutes, seconds and hundredths of |time| (rounded down to the hundredth).
    static TimeParts time_parts(double time);
    // The same as the dictionary {"mils", "secs", "mins"}.
    static eng::Dictionary format_time(double time = 0.0);
    // "mm:ss:hh", each part at least two digits ("100:00:00" past 99 minutes).
    static std::string gen_time_string(const eng::Dictionary& parts);
    static std::string gen_time_string(const TimeParts& parts);
    // The time text of a time in seconds.
    static std::string time_string(double time) { return gen_time_string(time_parts(time)); }
    // The time text of a best time, "--:--:--" when there is none (0 or less).
    static std::string best_time_string(double time) { return time > 0 ? time_string(time) : "--:--:--"; }
    // Whether a recorded time meets a target, compared in whole hundredths (equal meets); a
    // negative record or target never meets.
    static bool met_target_time(double record_time = -1.0, double target_time = 0.0);
    // The best medal a time earns against a gold time, or NO_MEDAL.
    static Medal medal_for(double time, double gold_time);
    // Medal of a level's stored warpless / any% best against the campaign's gold time (NO_MEDAL
    // without a best or a gold time).
    static Medal warpless_medal(const std::string& campaign, int world, int level);
    static Medal any_medal(const std::string& campaign, int world, int level);
    // The lowest medal a level holds over its categories (any% only where it has an any% gold
    // time): what a world's badge summarises.
    static Medal level_medal(const std::string& campaign, int world, int level);

    // ----- The run -----
    // Starts the stopwatch from 0 now and shows it (the race's countdown end).
    void start_timer();
    // Ends the run under way once: keeps a new best, unlocks achievements, writes the save.
    void run_finished();
    // Stored best of the current mode, level and category (-1 or 0 and below: none).
    static double get_best_time();
    // Fills the per-level bests of a campaign ("" = the current one) from its recordings.
    void load_best_times(const std::string& campaign = "");
    // Unlocks the medal achievements of the current campaign that the stored bests earn.
    void check_for_medal_achievement();
    // The per-tick step: stopwatch, recording, ghost playback.
    void tick();
    // Ends the run on the live service, from code that does not link this module.
    static void end_run() {
        // Through the node, not get(): a cast to this class would need this module linked.
        if (eng::Node* s = instance_.get()) s->call("run_finished");
    }
    // What a level's entering does to the stopwatch and the ghost (first_load: the level
    // starts afresh rather than coming back from a sublevel).
    static void level_entered(bool first_load) {
        timer_active = true;
        ghost_active = true;
        if (first_load) {
            current_recording.clear();
            if (timer <= 0) start_time = double(eng::os::get_ticks_msec());
        }
    }

    // ----- Ghost recordings -----
    // The folder of a campaign's recordings and the file of one level and category (relative
    // to the user folder; "" for a campaign id or level that cannot name a file).
    static std::string recording_file(const std::string& campaign, int world, int level, bool warpless);
    // One sample text from the player's state (adds new scene paths and animations to the lists).
    static std::string make_sample(double x, double y, int power, const std::string& anim, int frame, double scale_x,
                                   const std::string& level_path);
    // Appends one sample of the player (a Node2D of the group "Players") to current_recording.
    void record_frame(eng::Node* player);
    // Writes the recording of the current campaign, level and category; empties the samples.
    void save_recording();
    // Base64 of the zlib stream of the text / the parsed array of a file's text (nil on error,
    // with the reason in error).
    static std::string compress_recording(const std::string& json_text);
    static eng::Variant decompress_recording(const std::string& file_text, std::string* error = nullptr);
    // The parsed array of a recording file, or an empty array when it is missing or unreadable.
    static eng::Array load_recording(int world = 0, int level = 0, bool warpless = true,
                                     const std::string& campaign = "KTR1");
    // Loads the recording of the current level and category for playback.
    void load_best_marathon();

    // Cap on the inflated size of a recording file (an hour of samples fits many times over).
    static constexpr size_t MAX_RECORDING_BYTES = 64u << 20;
    // Cap on the Base64 text read from a recording file.
    static constexpr size_t MAX_RECORDING_FILE_BYTES = 32u << 20;

    void _physics_process(double delta) override;

private:
    static inline eng::ObjectRef<eng::Node> instance_;
    void playback_step();
};

inline double SpeedrunHandler::GOLD_ANY_TIMES(const std::string& c) {
    return c == "KTR1" ? 390 : c == "KTRVX" ? 660 : c == "KTRQ" ? 1440 : -1;
}
inline double SpeedrunHandler::GOLD_WARPLESS_TIMES(const std::string& c) {
    return c == "KTR1" ? 1320 : c == "KTRVX" ? 1380 : c == "KTRQ" ? 1440 : -1;
}

inline const std::vector<std::pair<std::string, double>>& SpeedrunHandler::LEVEL_GOLD_ANY_TIMES(const std::string& c) {
    static const std::vector<std::pair<std::string, double>> ktr1 = {{"1-2", 25}, {"4-2", 26}};
    static const std::vector<std::pair<std::string, double>> vx = {
        {"1-2", 40}, {"3-1", 22}, {"5-1", 52}, {"5-2", 35}, {"8-1", 44}};
    static const std::vector<std::pair<std::string, double>> q = {{"4-2", 30}};
    static const std::vector<std::pair<std::string, double>> none;
    return c == "KTR1" ? ktr1 : c == "KTRVX" ? vx : c == "KTRQ" ? q : none;
}

inline std::vector<std::string> SpeedrunHandler::WARP_LEVELS(const std::string& c) {
    std::vector<std::string> keys;
    for (const auto& [key, gold] : LEVEL_GOLD_ANY_TIMES(c)) keys.push_back(key);
    return keys;
}

inline const SpeedrunHandler::LevelTable& SpeedrunHandler::LEVEL_GOLD_WARPLESS_TIMES(const std::string& c) {
    auto make = [](std::array<std::array<double, 4>, 8> rows) {
        LevelTable t = empty_level_table();
        for (size_t i = 0; i < rows.size(); ++i) t[i] = rows[i];
        return t;
    };
    static const LevelTable ktr1 = make({{{17, 24, 17, 16},
                                          {23, 38, 25, 16},
                                          {23, 23, 17, 16},
                                          {24, 25, 16, 22},
                                          {22, 22, 17, 16},
                                          {21, 25, 18, 16},
                                          {20, 38, 25, 23},
                                          {40, 24, 24, 50}}});
    static const LevelTable vx = make({{{21, 25, 19, 17},
                                        {26, 34, 21, 18},
                                        {21, 39, 21, 20},
                                        {22, 23, 21, 25},
                                        {43, 28, 25, 24},
                                        {28, 39, 23, 29},
                                        {21, 26, 32, 36},
                                        {24, 27, 25, 60}}});
    static const LevelTable q = make({{{28, 21, 32, 19},
                                       {27, 40, 31, 19},
                                       {31, 11, 16, 20},
                                       {26, 30, 25, 32},
                                       {28, 26, 19, 19},
                                       {24, 21, 23, 20},
                                       {24, 40, 30, 27},
                                       {30, 35, 30, 43}}});
    static const LevelTable none = empty_level_table();
    return c == "KTR1" ? ktr1 : c == "KTRVX" ? vx : c == "KTRQ" ? q : none;
}

inline double SpeedrunHandler::level_gold_any_time(const std::string& campaign, const std::string& key) {
    for (const auto& [k, gold] : LEVEL_GOLD_ANY_TIMES(campaign))
        if (k == key) return gold;
    return -1;
}

inline double SpeedrunHandler::level_gold_warpless_time(const std::string& campaign, int world, int level) {
    if (world < 1 || world > 13 || level < 1 || level > 4) return -1;
    return LEVEL_GOLD_WARPLESS_TIMES(campaign)[size_t(world - 1)][size_t(level - 1)];
}

inline SpeedrunHandler::TimeParts SpeedrunHandler::time_parts(double time) {
    TimeParts p;
    double hundredths = std::floor(std::fabs(time) * 100.0);
    if (!std::isfinite(hundredths) || hundredths > 9.0e15) hundredths = 0;  // no time to speak of
    auto n = int64_t(hundredths);
    p.mils = int(n % 100);
    p.secs = int((n / 100) % 60);
    p.mins = n / 6000;
    return p;
}

inline eng::Dictionary SpeedrunHandler::format_time(double time) {
    TimeParts p = time_parts(time);
    eng::Dictionary d;
    d["mils"] = int64_t(p.mils);
    d["secs"] = int64_t(p.secs);
    d["mins"] = p.mins;
    return d;
}

inline std::string SpeedrunHandler::gen_time_string(const TimeParts& p) {
    auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return two(p.mins) + ":" + two(p.secs) + ":" + two(p.mils);
}

inline std::string SpeedrunHandler::gen_time_string(const eng::Dictionary& d) {
    TimeParts p;
    p.mins = d.get("mins").as_int();
    p.secs = int(d.get("secs").as_int());
    p.mils = int(d.get("mils").as_int());
    return gen_time_string(p);
}

inline bool SpeedrunHandler::met_target_time(double record_time, double target_time) {
    if (!(record_time >= 0) || !(target_time >= 0)) return false;
    // Whole hundredths, the fraction dropped: 17.009 s meets 17 s, 17.01 s does not.
    return std::trunc(record_time * 100.0) <= std::trunc(target_time * 100.0);
}

inline SpeedrunHandler::Medal SpeedrunHandler::medal_for(double time, double gold_time) {
    if (gold_time < 0) return NO_MEDAL;
    for (int m = GOLD; m >= BRONZE; --m)
        if (met_target_time(time, gold_time * MEDAL_CONVERSIONS[size_t(m)])) return Medal(m);
    return NO_MEDAL;
}

inline SpeedrunHandler::Medal SpeedrunHandler::warpless_medal(const std::string& campaign, int world, int level) {
    if (world < 1 || world > 13 || level < 1 || level > 4) return NO_MEDAL;
    return medal_for(best_level_warpless_times[size_t(world - 1)][size_t(level - 1)],
                     level_gold_warpless_time(campaign, world, level));
}

inline SpeedrunHandler::Medal SpeedrunHandler::any_medal(const std::string& campaign, int world, int level) {
    auto it = best_level_any_times.find(level_key(world, level));
    if (it == best_level_any_times.end()) return NO_MEDAL;
    return medal_for(it->second, level_gold_any_time(campaign, level_key(world, level)));
}

inline SpeedrunHandler::Medal SpeedrunHandler::level_medal(const std::string& campaign, int world, int level) {
    Medal m = warpless_medal(campaign, world, level);
    if (level_gold_any_time(campaign, level_key(world, level)) >= 0) m = std::min(m, any_medal(campaign, world, level));
    return m;
}

}  // namespace kestrin
