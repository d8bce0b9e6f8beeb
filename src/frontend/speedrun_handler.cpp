/*
 * Times runs, keeps the best times and records the player's path so that a ghost can replay it.
 * Every physics step goes through tick, which advances the clock, appends one sample to
 * current_recording and moves the ghost on by one sample. When a run ends, run_finished compares
 * the time with the stored best, writes the recording for a new best in practice mode, checks the
 * medals and saves. Samples refer to level and animation names by their index in `levels` and
 * anim_list, so those lists must travel with the samples.
 */
#include "frontend/speedrun_handler.h"

#include <algorithm>

#include "core/global.h"
#include "core/save_manager.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/codecs.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/render/animated_sprite2d.h"
#include "level/level.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(SpeedrunHandler)

void SpeedrunHandler::bind(ClassBuilder<SpeedrunHandler>& b) {
    b.method("start_timer", &SpeedrunHandler::start_timer);
    b.method("run_finished", &SpeedrunHandler::run_finished);
    b.method("load_best_times", &SpeedrunHandler::load_best_times, {std::string()});
    b.method("check_for_medal_achievement", &SpeedrunHandler::check_for_medal_achievement);
    b.method("save_recording", &SpeedrunHandler::save_recording);
    b.method("load_best_marathon", &SpeedrunHandler::load_best_marathon);
    b.method_array("get_best_time", 0, [](SpeedrunHandler&, const Array&) { return Variant(get_best_time()); });
    // The array forms take what they are given: a missing time counts as 0 here, and as -1, no
    // time, in met_target_time.
    b.method_array("format_time", 1, [](SpeedrunHandler&, const Array& a) {
        return Variant(format_time(a.size() > 0 ? a[0].as_float() : 0.0));
    });
    b.method_array("gen_time_string", 1, [](SpeedrunHandler&, const Array& a) {
        return Variant(gen_time_string(a.size() > 0 ? a[0].as_dictionary() : Dictionary()));
    });
    b.method_array("met_target_time", 2, [](SpeedrunHandler&, const Array& a) {
        return Variant(met_target_time(a.size() > 0 ? a[0].as_float() : -1.0, a.size() > 1 ? a[1].as_float() : 0.0));
    });
}

SpeedrunHandler::SpeedrunHandler() {
    set_name("SpeedrunHandler");
    // The stopwatch counts through pauses; the step itself decides what a pause leaves out.
    set_process_mode(ProcessMode::ALWAYS);
    set_physics_process(true);
    // The first handler made becomes the shared instance; a later one does not replace it, and the
    // destructor clears the pointer only for the handler it names.
    if (!instance_) instance_ = this;
}

SpeedrunHandler::~SpeedrunHandler() {
    if (instance_.get() == this) instance_.reset();
}

void SpeedrunHandler::_physics_process(double) { tick(); }

// ---------------------------------------------------------------------------------------------
// The stopwatch

void SpeedrunHandler::start_timer() {
    timer = 0.0;
    paused_time = 0.0;
    timer_active = true;
    show_timer = true;
    start_time = double(os::get_ticks_msec());
}

void SpeedrunHandler::tick() {
    Global* g = Global::get();
    if (timer_active) {
        bool menu_open = g && g->game_paused;
        // In MARATHON the clock runs on through an open menu. In the other modes the timer keeps
        // its value while the pause adds up.
        if (menu_open && g->current_game_mode != Global::MARATHON) {
            // One step counts as a sixtieth of a second, so the sum is right only at 60 physics
            // steps per second.
            paused_time += 1.0 / 60.0;
        } else {
            // Derived from the clock each step instead of summed, so late steps cause no drift.
            // Started at 10000 ms and read at 25500 ms with 2 s of pause, it gives 15.5 - 2 = 13.5
            // seconds.
            timer = std::fabs(start_time - double(os::get_ticks_msec())) / 1000.0 - paused_time;
        }
        if (enable_recording && get_tree())
            if (Node* player = get_tree()->get_first_node_in_group("Players")) record_frame(player);
    } else {
        paused_time = 0.0;
    }
    playback_step();
}

// The best time that the current run has to beat: per level in practice mode, otherwise for the
// whole marathon, each split by is_warp_run. A result of zero or less means that there is none
// yet.
double SpeedrunHandler::get_best_time() {
    Global* g = Global::get();
    if (g && g->current_game_mode == Global::MARATHON_PRACTICE) {
        if (is_warp_run) {
            auto it = best_level_any_times.find(level_key(g->world_num, g->level_num));
            return it == best_level_any_times.end() ? -1.0 : it->second;
        }
        // The table is indexed from 0 with 13 worlds of 4 levels, so numbers outside it must not
        // get as far as the lookup.
        if (g->world_num < 1 || g->world_num > 13 || g->level_num < 1 || g->level_num > 4) return -1.0;
        return best_level_warpless_times[size_t(g->world_num - 1)][size_t(g->level_num - 1)];
    }
    return is_warp_run ? marathon_best_any_time : marathon_best_warpless_time;
}

void SpeedrunHandler::run_finished() {
    if (!timer_active) return;  // the run already ended
    ghost_active = false;
    // playback_step increments before it reads, so -1 makes the next replay start at sample 0.
    ghost_idx = -1;
    timer_active = false;
    Global* g = Global::get();
    if (!g) return;
    if (g->current_game_mode != Global::WISPEL_RACE) {
        double best = get_best_time();
        // An equal time is no new best, so the older recording stays.
        if (best <= 0 || best > timer) {
            if (g->current_game_mode == Global::MARATHON_PRACTICE) {
                // The recording holds the time as its first element, and load_best_times reads the
                // level bests back from there; the table entries below keep the running game in
                // step with the file.
                save_recording();
                if (is_warp_run) {
                    best_level_any_times[level_key(g->world_num, g->level_num)] = timer;
                } else if (g->world_num >= 1 && g->world_num <= 13 && g->level_num >= 1 && g->level_num <= 4) {
                    best_level_warpless_times[size_t(g->world_num - 1)][size_t(g->level_num - 1)] = timer;
                }
            } else if (is_warp_run) {
                marathon_best_any_time = timer;
            } else {
                marathon_best_warpless_time = timer;
            }
        }
        if (g->current_game_mode == Global::MARATHON) {
            const std::string& c = g->current_campaign;
            if (c == "KTR1") g->unlock_achievement(Global::KTR1_RUN);
            if (c == "KTRVX") g->unlock_achievement(Global::KTRVX_RUN);
            if (c == "KTRQ") g->unlock_achievement(Global::KTRQ_RUN);
        }
        check_for_medal_achievement();
    }
    // Comes last so that the save is written after the new times and achievements are in place. A
    // WISPEL_RACE run skips both but is still saved.
    if (SaveManager* sm = SaveManager::get()) sm->write_save(g->current_campaign);
}

void SpeedrunHandler::check_for_medal_achievement() {
    Global* g = Global::get();
    if (!g) return;
    const std::string& c = g->current_campaign;
    int base;  // the campaign's bronze achievement; silver and gold follow three and six places on
    if (c == "KTR1")
        base = Global::KTR1_BRONZE;
    else if (c == "KTRVX")
        base = Global::KTRVX_BRONZE;
    else if (c == "KTRQ")
        base = Global::KTRQ_BRONZE;
    else
        return;
    // A medal needs everything at once: each level listed for the any table, 8 worlds of 4
    // warpless levels, and both marathon times. The targets are the gold times multiplied by the
    // factor, so a gold time of 20 s with a factor of 1.5 would allow 30 s.
    auto earns = [&](double factor) {
        for (const auto& [key, gold] : LEVEL_GOLD_ANY_TIMES(c)) {
            auto it = best_level_any_times.find(key);
            // A listed level without a recorded time fails the medal.
            if (it == best_level_any_times.end() || !met_target_time(it->second, gold * factor)) return false;
        }
        const LevelTable& golds = LEVEL_GOLD_WARPLESS_TIMES(c);
        for (size_t w = 0; w < 8; ++w)
            for (size_t l = 0; l < 4; ++l)
                if (!met_target_time(best_level_warpless_times[w][l], golds[w][l] * factor)) return false;
        return met_target_time(marathon_best_any_time, GOLD_ANY_TIMES(c) * factor) &&
               met_target_time(marathon_best_warpless_time, GOLD_WARPLESS_TIMES(c) * factor);
    };
    // Gold, silver, bronze, each when earned.
    for (int m = GOLD; m >= BRONZE; --m)
        if (earns(MEDAL_CONVERSIONS[size_t(m)])) g->unlock_achievement(base + 3 * m);
}

void SpeedrunHandler::load_best_times(const std::string& campaign_arg) {
    Global* g = Global::get();
    std::string campaign = campaign_arg.empty() ? (g ? g->current_campaign : "KTR1") : campaign_arg;
    // The files are read once per campaign; asking again for the same one returns at once, and
    // until another campaign is loaded new bests arrive through run_finished.
    if (best_time_campaign == campaign) return;
    best_time_campaign = campaign;
    best_level_any_times.clear();
    for (int w = 1; w <= 13; ++w)
        for (int l = 1; l <= 4; ++l) {
            auto time_of = [&](bool warpless) {
                Array rec = load_recording(w, l, warpless, campaign);
                if (rec.empty()) return -1.0;
                const Variant& t = rec[0];
                bool number = t.is(VariantType::FLOAT) || t.is(VariantType::INT);
                double v = number ? t.as_float() : -1.0;
                // Written as a negated comparison so that NaN, for which every comparison is
                // false, is refused too; the second test refuses infinity.
                if (!(v > 0) || !std::isfinite(v)) {
                    push_warning(recording_file(campaign, w, l, warpless) + ": the time is not a positive number");
                    return -1.0;
                }
                return v;
            };
            best_level_warpless_times[size_t(w - 1)][size_t(l - 1)] = time_of(true);
            double any = time_of(false);
            // The two tables mark a missing time differently: the warpless one stores -1, the any
            // map has no entry, which is what the lookups test for.
            if (any > 0) best_level_any_times[level_key(w, l)] = any;
        }
    check_for_medal_achievement();
}

// ---------------------------------------------------------------------------------------------
// Ghost recordings

std::string SpeedrunHandler::recording_file(const std::string& campaign, int world, int level, bool warpless) {
    // Only the campaigns' own folders, so an id from a save can never name another path.
    if (std::find(Global::CAMPAIGNS.begin(), Global::CAMPAIGNS.end(), campaign) == Global::CAMPAIGNS.end()) return "";
    if (world < -1 || world > 13 || level < 1 || level > 4) return "";
    // Both kinds of run have their own file: for KTR1 the name is the level key plus ".json" when
    // warpless and the level key plus "warp.json" otherwise.
    return "marathon_recordings/" + campaign + "/" + level_key(world, level) + (warpless ? "" : "warp") + ".json";
}

std::string SpeedrunHandler::make_sample(double x, double y, int power, const std::string& anim, int frame,
                                         double scale_x, const std::string& level_path) {
    // Returns the position of a name and appends it on first use, so each name is stored once
    // however many samples use it. Entries must not be reordered while samples refer to them.
    auto index_in = [](std::vector<std::string>& list, const std::string& s) {
        auto it = std::find(list.begin(), list.end(), s);
        if (it != list.end()) return int64_t(it - list.begin());
        list.push_back(s);
        return int64_t(list.size() - 1);
    };
    int64_t l = index_in(levels, level_path);
    int64_t a = index_in(anim_list, anim);
    auto whole = [](double v) { return std::isfinite(v) ? std::to_string(int64_t(std::trunc(v))) : std::string("0"); };
    // Seven fields joined by "=": position (100.7, -20.3), power 1, animation index 2, frame 3,
    // facing left and level index 0 give "100=-20=1=2=3=-1=0". Coordinates are cut towards zero,
    // and one that is not finite becomes 0.
    return whole(x) + "=" + whole(y) + "=" + std::to_string(power) + "=" + std::to_string(a) + "=" +
           std::to_string(frame) + "=" + (scale_x < 0 ? "-1" : "1") + "=" + std::to_string(l);
}

void SpeedrunHandler::record_frame(Node* player) {
    auto* body = dynamic_cast<Node2D*>(player);
    Level* level = Level::current();
    if (!body || !level) return;
    Global* g = Global::get();
    int power = 0;
    int id = player->has_property("player_id") ? int(player->get("player_id").as_int()) : 0;
    // The power state is a digit character, turned into a number and bounded to 0..2: '1' gives 1,
    // '7' gives 2. An id outside the string leaves 0.
    if (g && id >= 0 && size_t(id) < g->player_power_states.size())
        power = std::clamp(g->player_power_states[size_t(id)] - '0', 0, 2);
    std::string anim;
    int frame = 0;
    double facing = 1;
    if (auto* sprite = dynamic_cast<AnimatedSprite2D*>(player->get_node_or_null(NodePath("Sprite")))) {
        anim = sprite->get_animation();
        frame = sprite->get_frame();
        facing = sprite->get_scale().x < 0 ? -1 : 1;
    }
    // Upside down, the picture is turned over, which mirrors it as seen on screen.
    if (player->has_property("gravity_vector") && player->get("gravity_vector").as_vector2().y < 0) facing = -facing;
    Vector2 p = body->get_global_position();
    // The comma ends each sample, so the text has one after the last sample as well;
    // load_best_marathon splits on it.
    current_recording += make_sample(p.x, p.y, power, anim, frame, facing, level->scene_path()) + ",";
}

std::string SpeedrunHandler::compress_recording(const std::string& json_text) {
    return base64_encode(zlib_compress(json_text));
}

// Undoes compress_recording stage by stage: Base64, zlib, JSON. Nil is returned at the first stage
// that fails, with the reason in `error` if the caller passed one; a success is always an array.
Variant SpeedrunHandler::decompress_recording(const std::string& file_text, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return Variant();
    };
    // Tolerate the line break an editor may add at the end.
    std::string text = file_text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    BytesResult raw = base64_decode(text);
    if (!raw.ok()) return fail("not Base64: " + raw.error);
    BytesResult json = zlib_inflate(raw.bytes, MAX_RECORDING_BYTES);
    if (!json.ok()) return fail("not a zlib stream: " + json.error);
    JsonParse doc = json_parse(json.bytes);
    if (!doc.ok()) return fail("not JSON: " + doc.error);
    if (!doc.value.is(VariantType::ARRAY)) return fail("not a JSON array");
    return doc.value;
}

// Checks the shape of a recording: a time, the sample text and the two name lists.
static std::string recording_shape_error(const Array& rec) {
    // Messages count elements from 1, the code from 0. Further elements are accepted, and the
    // fourth is not checked.
    if (rec.size() < 5) return "has " + std::to_string(rec.size()) + " elements instead of 5";
    if (!rec[0].is(VariantType::FLOAT) && !rec[0].is(VariantType::INT)) return "element 1 (the time) is not a number";
    if (!rec[1].is(VariantType::STRING)) return "element 2 (the samples) is not a text";
    for (size_t i : {size_t(2), size_t(4)}) {
        if (!rec[i].is(VariantType::ARRAY)) return "element " + std::to_string(i + 1) + " is not a list";
        for (const Variant& v : rec[i].as_array())
            if (!v.is(VariantType::STRING)) return "element " + std::to_string(i + 1) + " holds a value that is not a text";
    }
    return "";
}

// Returns the five-part recording or an empty array, so callers need only test for empty. A file
// that does not exist is the normal case and gives no warning; one that exists but cannot be used
// does.
Array SpeedrunHandler::load_recording(int world, int level, bool warpless, const std::string& campaign) {
    std::string rel = recording_file(campaign, world, level, warpless);
    if (rel.empty()) return {};
    std::string path = fs::safe_user_path(rel);
    if (path.empty() || !fs::file_exists(path)) return {};
    // One byte more than allowed is requested, so that an oversized file shows itself by its
    // length without being read whole.
    auto text = fs::read_file_head(path, MAX_RECORDING_FILE_BYTES + 1);
    if (!text) {
        push_warning(path + ": cannot be read; counted as no recording");
        return {};
    }
    if (text->size() > MAX_RECORDING_FILE_BYTES) {
        push_warning(path + ": larger than " + std::to_string(MAX_RECORDING_FILE_BYTES) + " bytes; counted as no recording");
        return {};
    }
    std::string why;
    Variant v = decompress_recording(*text, &why);
    if (v.is_nil()) {
        push_warning(path + ": " + why + "; counted as no recording");
        return {};
    }
    Array rec = v.as_array();
    if (std::string shape = recording_shape_error(rec); !shape.empty()) {
        push_warning(path + ": " + shape + "; counted as no recording");
        return {};
    }
    return rec;
}

void SpeedrunHandler::save_recording() {
    Global* g = Global::get();
    if (!g) return;
    std::string rel = recording_file(g->current_campaign, g->world_num, g->level_num, !is_warp_run);
    if (rel.empty()) {
        push_warning("no recording file for campaign '" + g->current_campaign + "' level " +
                     level_key(g->world_num, g->level_num) + "; recording not saved");
    } else {
        int character = g->get_player_characters()[0];
        Array names_of_levels, names_of_anims;
        for (const auto& s : levels) names_of_levels.push_back(s);
        for (const auto& s : anim_list) names_of_anims.push_back(s);
        // The order is the file format: time, samples, level names, character, animation names.
        // The character is stored as text, and a number outside 0..3 as "-1".
        Array rec{timer, current_recording, names_of_levels, std::to_string(character >= 0 && character <= 3 ? character : -1),
                  names_of_anims};
        JsonWriteOptions opt;
        // Keeps the time from being rounded in the file, since it is read back later as the best
        // time to beat.
        opt.full_precision = true;
        std::string err;
        if (!fs::write_user_file(rel, compress_recording(json_write(rec, opt)), &err))
            push_error("cannot write the recording " + rel + ": " + err);
    }
    // Emptied even when nothing could be written, so that the samples of this run do not end up in
    // front of the next one's.
    current_recording.clear();
    levels.clear();
}

// Prepares the ghost for the current level and kind of run. The name lists are replaced by those
// of the file because the ghost's samples index into them; without a recording, all ghost data is
// cleared.
void SpeedrunHandler::load_best_marathon() {
    Global* g = Global::get();
    std::string campaign = g ? g->current_campaign : "KTR1";
    Array rec = g ? load_recording(g->world_num, g->level_num, !is_warp_run, campaign) : Array();
    ghost_path.clear();
    if (rec.empty()) {
        best_time = -1;
        ghost_active = false;
        ghost_recording.clear();
        levels.clear();
        anim_list.clear();
        return;
    }
    ghost_active = true;
    ghost_recording = rec[1].as_string();
    size_t from = 0;
    // Splits at the commas and skips empty pieces: "a,b," gives "a" and "b". The last round starts
    // at the end of the text, finds nothing and moves `from` past it, which ends the loop.
    while (from <= ghost_recording.size()) {
        size_t comma = ghost_recording.find(',', from);
        if (comma == std::string::npos) comma = ghost_recording.size();
        if (comma > from) ghost_path.push_back(ghost_recording.substr(from, comma - from));
        from = comma + 1;
    }
    levels.clear();
    for (const Variant& v : rec[2].as_array()) levels.push_back(v.as_string());
    anim_list.clear();
    for (const Variant& v : rec[4].as_array()) anim_list.push_back(v.as_string());
}

void SpeedrunHandler::playback_step() {
    Global* g = Global::get();
    Node* ghost = g ? g->player_ghost.get() : nullptr;
    // Hidden at each step, before the checks, so a ghost that is switched off or has run out of
    // samples does not stay on screen.
    if (auto* drawn = dynamic_cast<Node2D*>(ghost)) drawn->hide();
    if (!ghost_active || !ghost_enabled) return;
    // One sample per step, the same pace at which they were recorded. The index also advances
    // while no ghost node exists, so a ghost that appears later joins at the right moment.
    ++ghost_idx;
    if (ghost_idx < 0 || size_t(ghost_idx) >= ghost_path.size()) {
        ghost_active = false;
        return;
    }
    if (ghost && ghost->has_method("apply_data")) ghost->call("apply_data", Array{ghost_path[size_t(ghost_idx)]});
}

}  // namespace kestrin
