/*
 * Moves campaign progress between JSON files and the running game, and keeps the achievements in a
 * separate text file. Reading goes from file to Dictionary to current_file in load_save; nothing
 * reaches Global or the mode handlers until apply_save is called with such a Dictionary. Writing
 * goes the other way: write_save reads the existing file, overwrites the keys of the current game
 * mode and stores the result. Both directions fall back on SAVE_TEMPLATE when a file gives nothing
 * usable. The mode handlers' static tables and Global are the shared state, so a load followed by
 * apply_save must come before a write that should preserve that campaign's progress.
 */
#include "core/save_manager.h"

#include <algorithm>

#include "core/global.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "frontend/achievement_menu.h"
#include "frontend/challenge_mode_handler.h"
#include "frontend/speedrun_handler.h"
#include "frontend/wispel_race_handler.h"
#include "level/disco_level.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(SaveManager)

SaveManager* SaveManager::instance_ = nullptr;

void SaveManager::bind(ClassBuilder<SaveManager>& b) {
    b.property("visited_levels", &SaveManager::visited_levels);
    b.method("load_save", &SaveManager::load_save, {"KTR1"});
    b.method("apply_save", &SaveManager::apply_save);
    b.method("write_save", &SaveManager::write_save, {"", false});
    b.method("write_achievements", &SaveManager::write_achievements);
}

// One character per level, indexed as in get_level_idx: 52 characters are 13 worlds of 4 levels.
// Index 0 is world 1 level 1 and index 32 is world 9 level 1, since (9 - 1) * 4 + 0 = 32; both
// start as visited.
static std::string initial_visited() {
    std::string v(52, '0');
    v[0] = '1';
    v[32] = '1';
    return v;
}

SaveManager::SaveManager() : visited_levels(initial_visited()) {
    instance_ = this;
    set_name("SaveManager");
}

SaveManager::~SaveManager() {
    if (instance_ == this) instance_ = nullptr;
}

SaveManager* SaveManager::get() { return instance_; }

static Array table_of(double v) {
    Array rows;
    for (int w = 0; w < 8; ++w) rows.push_back(Array{v, v, v, v});
    return rows;
}

// The contents of a new save and the source of fallback values in apply_save. It builds a new
// Dictionary on each call, so callers may change theirs freely.
Dictionary SaveManager::SAVE_TEMPLATE() {
    Array wispel_times;
    for (int i = 0; i < 8; ++i) wispel_times.push_back(-1.0);
    return Dictionary{
        {"World", 1},
        {"Level", 1},
        {"Lives", 3},
        {"Coins", 0},
        {"Score", 0},
        {"GameWin", false},
        {"PowerStates", "0000"},
        {"LevelsVisited", std::string(1, '1') + std::string(51, '0')},
        {"BestAnyTime", 0.0},
        {"BestWarplessTime", 0.0},
        {"ClearedWispelLevels", "00000000"},
        {"ChallengeScores", table_of(0.0)},
        {"RedCoins", table_of(0.0)},
        {"WispelBestTimes", wispel_times},
        {"HighScore", 0},
        {"ExtraWorldWin", false},
        {"CurrentQuest", 1},
    };
}

// Both numbers count from 1: world 2 level 3 gives 1 * 4 + 2 = 6. There is no range check, so the
// caller must keep the result inside visited_levels.
int SaveManager::get_level_idx(int world_num, int level_num) { return (world_num - 1) * 4 + (level_num - 1); }

// Only names listed in CAMPAIGNS become a path, so an arbitrary string cannot name a file. The
// callers take "" as the sign of an unknown campaign and stop or fall back.
std::string SaveManager::save_path(const std::string& campaign) {
    const auto& c = Global::CAMPAIGNS;
    if (std::find(c.begin(), c.end(), campaign) == c.end()) return "";
    return fs::user_path("saves/" + campaign + ".sav");
}

void SaveManager::report(const std::string& msg) {
    if (Global* g = Global::get())
        g->log_error(msg);
    else
        push_error(msg);
}

// Creates missing campaign files before anything asks for them. Both steps need Global: without it
// write_save and load_achievements return at once.
void SaveManager::_enter_tree() {
    verify_saves();
    load_achievements();
}

// Forces the write so that files are created even while debugged_in is set. Existing files are not
// opened here, so damage shows up only on a later read.
void SaveManager::verify_saves() {
    for (const auto& c : Global::CAMPAIGNS)
        if (!fs::file_exists(save_path(c))) write_save(c, true);
}

// Fills out with whatever can be used and returns true if that is the whole object or at least one
// salvaged record. On false the caller must supply its own contents; the callers here use the
// template or pass the failure on.
bool SaveManager::read_save_file(const std::string& path, Dictionary& out) {
    // Asking for one byte more than the limit reveals an oversized file without reading all of it.
    auto text = fs::read_file_head(path, MAX_SAVE_BYTES + 1);
    if (!text) return false;
    std::string damage;
    if (text->size() > MAX_SAVE_BYTES) {
        damage = "larger than " + std::to_string(MAX_SAVE_BYTES >> 10) + " KiB";
        // An oversized file is not salvaged. The empty result makes the function return false
        // after the copy and the report.
        out.clear();
    } else {
        JsonParse parsed = json_parse(*text);
        // Text such as [1,2] is valid JSON but not an object, so it goes on to the salvage step
        // too, with its own message.
        if (parsed.ok() && parsed.value.is(VariantType::DICTIONARY)) {
            out = parsed.value.as_dictionary();
            return true;
        }
        // One damaged record must not cost the others: keep every one that still reads.
        size_t dropped = 0;
        out = json_salvage_object(*text, &dropped);
        damage = (parsed.ok() ? std::string("not a JSON object") : parsed.error) + "; " +
                 std::to_string(out.size()) + (out.size() == 1 ? " record" : " records") + " kept, " +
                 std::to_string(dropped) + " lost";
    }
    // Keep the damaged file for the player; the other campaigns' files are untouched, and the
    // next write replaces this one with what was kept.
    if (reported_damage_.insert(path).second) {
        fs::copy_file(path, path + ".bad");
        report("save file " + path + " is damaged (kept as .bad): " + damage);
    }
    return !out.empty();
}

static Array table_to_array(const ChallengeModeHandler::Table& t) {
    Array rows;
    for (const auto& row : t) rows.push_back(Array{row[0], row[1], row[2], row[3]});
    return rows;
}

// The campaign argument chooses the file only; the values come from the game as it stands in
// Global and the handlers. An empty name means the current campaign, and force overrides nothing
// but the debugged_in check.
void SaveManager::write_save(const std::string& campaign_in, bool force) {
    Global* g = Global::get();
    if (!g) return;
    if (g->debugged_in && !force) return;
    std::string campaign = campaign_in.empty() ? g->current_campaign : campaign_in;
    std::string path = save_path(campaign);
    if (path.empty()) {
        report("not a campaign: '" + campaign + "'; no save written");
        return;
    }
    Dictionary doc;
    // Starting from the stored file keeps the keys of the other modes: a marathon write changes
    // two times and leaves World, Coins and the rest as they were.
    if (!read_save_file(path, doc)) doc = SAVE_TEMPLATE();

    switch (g->current_game_mode) {
        case Global::CAMPAIGN:
            // Raised before either value is stored, so the file's HighScore is not below its
            // Score: a score of 5000 against a high score of 3000 saves 5000 for both.
            if (g->high_score < g->score) g->high_score = g->score;
            doc["World"] = g->world_num;
            doc["Level"] = g->level_num;
            doc["Lives"] = g->lives;
            doc["Coins"] = g->get_coins();
            doc["Score"] = g->score;
            doc["GameWin"] = g->game_beaten;
            doc["PowerStates"] = g->player_power_states;
            doc["LevelsVisited"] = visited_levels;
            doc["HighScore"] = g->high_score;
            doc["ExtraWorldWin"] = g->extra_worlds_win;
            doc["SecondQuest"] = g->second_quest;
            break;
        case Global::MARATHON:
            doc["BestAnyTime"] = SpeedrunHandler::marathon_best_any_time;
            doc["BestWarplessTime"] = SpeedrunHandler::marathon_best_warpless_time;
            break;
        case Global::WISPEL_RACE: {
            doc["ClearedWispelLevels"] = WispelRaceHandler::cleared_wispel_levels;
            Array times;
            for (double t : WispelRaceHandler::best_times) times.push_back(t);
            doc["WispelBestTimes"] = times;
            break;
        }
        case Global::CHALLENGE:
            doc["ChallengeScores"] = table_to_array(ChallengeModeHandler::top_challenge_scores);
            doc["RedCoins"] = table_to_array(ChallengeModeHandler::red_coins_collected);
            break;
        default: break;
    }
    // Outside the switch, so the ranks go into this campaign's file in whichever mode it is
    // written.
    if (campaign == "KTRNOX") doc["Ranks"] = DiscoLevel::level_ranks;

    std::string err;
    // The directory must exist before the write. If creating it fails, the write is skipped and
    // err stays empty, hence the shorter message.
    if (!fs::make_dirs(fs::user_path("saves")) || !fs::write_file_atomic(path, json_tabbed(doc), &err))
        report("cannot write the save " + path + (err.empty() ? "" : ": " + err));
}

// Reads a save without creating a missing file and without touching current_file or Global. An
// unknown campaign returns false with no report.
bool SaveManager::peek_save(const std::string& campaign, Dictionary& out) {
    const std::string path = save_path(campaign);
    return !path.empty() && fs::file_exists(path) && read_save_file(path, out);
}

// Resets a campaign by writing the template; the file itself remains. Memory is changed only after
// the write has succeeded, so on failure the running game and the disk both keep the old progress.
bool SaveManager::delete_save(const std::string& campaign) {
    const std::string path = save_path(campaign);
    if (path.empty()) {
        report("not a campaign: '" + campaign + "'");
        return false;
    }
    const Dictionary fresh = SAVE_TEMPLATE();
    std::string err;
    // Written over the old file in one step: a failed write leaves the old save whole.
    if (!fs::make_dirs(fs::user_path("saves")) || !fs::write_file_atomic(path, json_tabbed(fresh), &err)) {
        report("cannot write the save " + path + ": " + err);
        return false;
    }
    Global* g = Global::get();
    // The campaign in play is reset in memory too, or the next campaign-mode write would put the
    // old progress from Global back into the file.
    if (g && g->current_campaign == campaign) {
        current_file = fresh;
        apply_save(fresh);
    }
    return true;
}

// Returns the document and keeps it in current_file, but leaves the running game alone until
// apply_save. Even a bad name or an unreadable file gives a full template, so the caller gets a
// usable Dictionary.
Dictionary SaveManager::load_save(const std::string& campaign) {
    std::string path = save_path(campaign);
    if (path.empty()) {
        report("not a campaign: '" + campaign + "'");
        current_file = SAVE_TEMPLATE();
        return current_file;
    }
    // This write is not forced. With debugged_in set it creates nothing, the read below fails, and
    // the template is used in memory only.
    if (!fs::file_exists(path)) write_save(campaign);
    Dictionary doc;
    if (read_save_file(path, doc)) {
        print_line(json_tabbed(doc));
        current_file = doc;
    } else {
        current_file = SAVE_TEMPLATE();
    }
    return current_file;
}

namespace {
// Reads a table of 8 rows of 4 numbers; cells missing or not numbers stay as they were.
void read_table(const Variant& v, ChallengeModeHandler::Table& t) {
    const Array& rows = v.as_array();
    // Rows past the eighth and cells past the fourth are ignored, which keeps a longer table in
    // the file from writing outside t.
    for (size_t w = 0; w < rows.size() && w < 8; ++w) {
        const Array& row = rows[w].as_array();
        for (size_t l = 0; l < row.size() && l < 4; ++l)
            if (row[l].is_num()) t[w][l] = row[l].as_float();
    }
}
}  // namespace

// Copies a save into Global and the static tables of the mode handlers. Most missing keys take a
// template value or a fixed default, while short tables, short visit strings and absent Ranks
// leave the present values in place.
void SaveManager::apply_save(const Dictionary& json) {
    Global* g = Global::get();
    if (!g) return;
    const Dictionary templ = SAVE_TEMPLATE();
    // A key with no fallback of its own that is missing takes its template value.
    auto value = [&](const char* key) { return json.has(key) ? json.get(key) : templ.get(key); };
    // The template's number is also handed to as_int as its fallback, so Lives has 3 to fall back
    // on, not 0.
    auto whole = [&](const char* key) { return value(key).as_int(templ.get(key).as_int()); };

    g->world_num = json.has("World") ? int(json.get("World").as_int(1)) : 1;
    // Worlds count from 1, and a world of 0 would give get_level_idx a negative index.
    if (g->world_num < 1) g->world_num = 1;
    g->level_num = json.has("Level") ? int(json.get("Level").as_int(1)) : 1;
    g->lives = whole("Lives");
    g->set_coins(whole("Coins"));
    g->score = whole("Score");
    read_table(value("RedCoins"), ChallengeModeHandler::red_coins_collected);
    read_table(value("ChallengeScores"), ChallengeModeHandler::top_challenge_scores);
    // Another type under this key is replaced by the template's eight zeros instead of being
    // converted to text.
    std::string cleared = value("ClearedWispelLevels").is(VariantType::STRING)
                              ? value("ClearedWispelLevels").as_string()
                              : templ.get("ClearedWispelLevels").as_string();
    WispelRaceHandler::cleared_wispel_levels = cleared;
    std::string powers = value("PowerStates").as_string();
    // Covers a key that is present but empty, which the template lookup does not catch.
    g->player_power_states = powers.empty() ? "0000" : powers;
    g->game_beaten = value("GameWin").as_bool();
    std::string visited = value("LevelsVisited").as_string();
    // Copies in place, so visited_levels keeps its length. A stored string of 32 characters sets
    // indexes 0 to 31 and leaves index 32 onwards as it was.
    for (size_t i = 0; i < visited.size() && i < visited_levels.size(); ++i) visited_levels[i] = visited[i];
    g->extra_worlds_win = json.has("ExtraWorldWin") && json.get("ExtraWorldWin").as_bool();
    SpeedrunHandler::marathon_best_any_time = json.has("BestAnyTime") ? json.get("BestAnyTime").as_float(-1) : -1;
    SpeedrunHandler::marathon_best_warpless_time =
        json.has("BestWarplessTime") ? json.get("BestWarplessTime").as_float(-1.0) : -1.0;
    g->high_score = whole("HighScore");
    if (json.has("Ranks") && json.get("Ranks").is(VariantType::STRING)) DiscoLevel::level_ranks = json.get("Ranks").as_string();
    if (json.has("WispelBestTimes")) {
        const Array& times = json.get("WispelBestTimes").as_array();
        for (size_t i = 0; i < times.size() && i < 8; ++i) WispelRaceHandler::best_times[i] = times[i].as_float(-1.0);
    }
    g->second_quest = json.has("SecondQuest") && json.get("SecondQuest").as_bool();
}

// Loads one character per achievement over the current ones. A file shorter than the list leaves
// the rest unchanged, and the length of the list never changes.
void SaveManager::load_achievements() {
    Global* g = Global::get();
    if (!g) return;
    std::string path = fs::user_path("achievements.sav");
    // A missing file is first created from the current state, so the read that follows normally
    // finds one.
    if (!fs::file_exists(path)) write_achievements();
    // Only the first characters count, so only they are read.
    auto text = fs::read_file_head(path, g->achievements.size());
    if (text)
        for (size_t i = 0; i < text->size() && i < g->achievements.size(); ++i) {
            char c = (*text)[i];
            // Anything but "0" and "1" counts as locked.
            g->achievements[i] = (c == '1') ? '1' : '0';
        }
    // The menu gets its copy even when the read failed, so it agrees with Global either way.
    AchievementMenu::unlocked_achievements = g->achievements;
}

// Stores the characters as plain text, one per achievement in list order, which is the layout
// load_achievements reads back by position.
void SaveManager::write_achievements() {
    Global* g = Global::get();
    if (!g) return;
    std::string err;
    if (!fs::write_file_atomic(fs::user_path("achievements.sav"), g->achievements, &err))
        report("cannot write the achievements: " + err);
}

}  // namespace kestrin
