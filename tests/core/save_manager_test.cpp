/*
 * Follows a save through SaveManager: templates written at the first start, keys merged into the
 * JSON file by write_save, records read back by load_save and put into Global by apply_save. SetUp
 * does not boot, so that a test can place its own files in the user folder before the services
 * read them. Ranks and challenge results are static members of other classes and outlive a test,
 * so they are reset each time.
 */
#include <fstream>

#include "core_fixture.h"
#include "engine/io/json.h"
#include "frontend/challenge_mode_handler.h"
#include "level/disco_level.h"

using namespace eng;
using kestrin::Global;
using kestrin::SaveManager;

// The fallback differs from the one read() gives, so a missing save and a missing fixture never
// compare as equal.
static std::string fixture(const std::string& name) {
    return fs::read_file(std::string(KESTRIN_TEST_FIXTURES) + "/core/" + name).value_or("<missing fixture>");
}

class SaveTest : public CoreFixture {
protected:
    void SetUp() override {
        kestrin::DiscoLevel::level_ranks = std::string(32, 'Z');
        kestrin::ChallengeModeHandler::top_challenge_scores = {};
        kestrin::ChallengeModeHandler::red_coins_collected = {};
    }
};

TEST_F(SaveTest, FirstStartWritesTemplatesAchievementsAndSettings) {
    boot();
    EXPECT_EQ(read("saves/KTR1.sav"), fixture("template.sav"));
    EXPECT_EQ(read("saves/KTRVX.sav"), fixture("template.sav"));
    EXPECT_EQ(read("saves/KTRQ.sav"), fixture("template.sav"));
    // KTRNOX starts from a template of its own; the other three campaigns share one.
    EXPECT_EQ(read("saves/KTRNOX.sav"), fixture("template_ktrnox.sav"));
    EXPECT_EQ(read("achievements.sav"), std::string(28, '0'));
    EXPECT_EQ(read("settings.cfg"), fixture("default_settings.cfg"));
    EXPECT_TRUE(fs::dir_exists(fs::user_path("resource_packs")));
}

TEST_F(SaveTest, EachModeWritesOnlyItsKeysKeepingOrder) {
    boot();
    // Without this, the unforced writes below would be refused.
    global->debugged_in = false;
    global->current_game_mode = Global::CAMPAIGN;
    global->world_num = 3;
    global->score = 500;
    saves->write_save("KTR1");
    global->current_game_mode = Global::CHALLENGE;
    // These values differ from the ones saved above on purpose: if the challenge write touched
    // campaign keys, the file would show 7 and 9999 instead of 3 and 500.
    global->world_num = 7;
    global->score = 9999;
    kestrin::ChallengeModeHandler::top_challenge_scores[0][1] = 12000;
    kestrin::ChallengeModeHandler::red_coins_collected[0][1] = 63;
    saves->write_save("KTR1");
    JsonParse doc = json_parse(read("saves/KTR1.sav"));
    ASSERT_TRUE(doc.ok());
    const Dictionary& d = doc.value.as_dictionary();
    EXPECT_EQ(d.get("World").as_int(), 3);  // the challenge left campaign keys alone
    EXPECT_EQ(d.get("Score").as_int(), 500);
    EXPECT_EQ(d.get("ChallengeScores").as_array()[0].as_array()[1].as_int(), 12000);
    EXPECT_EQ(d.get("RedCoins").as_array()[0].as_array()[1].as_int(), 63);
    Dictionary templ = SaveManager::SAVE_TEMPLATE();
    // The keys must stand in the template's order, so a rewrite may not reshuffle the file.
    for (size_t i = 0; i < templ.size(); ++i) EXPECT_EQ(d.key_at(i), templ.key_at(i));
    EXPECT_EQ(d.key_at(templ.size()).as_string(), "SecondQuest");  // added later, at the end
}

TEST_F(SaveTest, DebuggedInRefusesUnforcedWritesAndHighScoreRises) {
    boot();
    global->current_game_mode = Global::CAMPAIGN;
    global->score = 700;
    global->high_score = 300;
    saves->write_save("KTRQ");  // debugged_in is set at start
    // The refused write leaves the file exactly as the first start made it.
    EXPECT_EQ(read("saves/KTRQ.sav"), fixture("template.sav"));
    saves->write_save("KTRQ", true);
    JsonParse doc = json_parse(read("saves/KTRQ.sav"));
    // The stored high score follows the run when it is beaten: 700 replaces 300.
    EXPECT_EQ(doc.value.as_dictionary().get("HighScore").as_int(), 700);
    global->score = 100;
    saves->write_save("KTRQ", true);
    // The lower score of 100 does not pull the record down.
    EXPECT_EQ(json_parse(read("saves/KTRQ.sav")).value.as_dictionary().get("HighScore").as_int(), 700);
}

TEST_F(SaveTest, KtrnoxAlwaysCarriesRanksAndPracticeChangesNothingElse) {
    boot();
    global->debugged_in = false;
    // One P in front makes the ranks differ from what SetUp stored, so the last check cannot pass
    // on old values.
    kestrin::DiscoLevel::level_ranks = std::string(1, 'P') + std::string(31, 'Z');
    global->current_game_mode = Global::MARATHON_PRACTICE;
    std::string before = read("saves/KTR1.sav");
    saves->write_save("KTR1");
    // Compared as text, so practice may not even reformat the file.
    EXPECT_EQ(read("saves/KTR1.sav"), before);
    saves->write_save("KTRNOX");
    EXPECT_EQ(json_parse(read("saves/KTRNOX.sav")).value.as_dictionary().get("Ranks").as_string(),
              kestrin::DiscoLevel::level_ranks);
}

// JSON numbers may arrive as doubles, and 2.0 has to end as level 2. A world of -1 becomes 1, and
// 250 coins leave 50. A visited string replaces only as many digits as it has, while a save
// without one ends with the first digit set.
TEST_F(SaveTest, ApplyPartialAndOddSaves) {
    boot();
    struct Case {
        const char* json;
        int world, level;
        int64_t lives, coins;
        std::string visited_prefix;
    };
    const Case cases[] = {
        {R"({})", 1, 1, 3, 0, "1000"},
        {R"({"World": -1, "Level": 2.0, "Lives": 7.0, "Coins": 250.0})", 1, 2, 7, 50, "1000"},
        {R"({"World": 4.0, "LevelsVisited": "0110"})", 4, 1, 3, 0, "0110"},
        {R"({"LevelsVisited": "1111111111111111111111111111111111111111111111111111111111"})", 1, 1, 3, 0, "1111"},
    };
    for (const auto& c : cases) {
        // All rows share one manager, so the digits of the row before have to be cleared first.
        saves->visited_levels = std::string(52, '0');
        global->current_game_mode = Global::CHALLENGE;  // no 1-ups, so coins keep their remainder
        // Stands for the lives of the current run; a save that names no lives must end at 3 as
        // well.
        global->lives = 3;
        saves->apply_save(json_parse(c.json).value.as_dictionary());
        EXPECT_EQ(global->world_num, c.world) << c.json;
        EXPECT_EQ(global->level_num, c.level) << c.json;
        EXPECT_EQ(global->lives, c.lives) << c.json;
        EXPECT_EQ(global->get_coins(), c.coins) << c.json;
        EXPECT_EQ(saves->visited_levels.substr(0, 4), c.visited_prefix) << c.json;
        // Whatever the length of the string in the save, the list keeps its 52 digits.
        EXPECT_EQ(saves->visited_levels.size(), 52u);
        EXPECT_EQ(global->player_power_states, "0000");
    }
}

// The result always has 28 digits: a short file is filled up with 0, a long one is cut, and a
// character that is not a digit counts as 0, so "1x1" reads as 101.
TEST_F(SaveTest, AchievementsFileIsReadCharacterByCharacter) {
    struct Case {
        std::string file;
        std::string expect;
    };
    const Case cases[] = {
        {"1", std::string(1, '1') + std::string(27, '0')},
        {std::string(30, '1'), std::string(28, '1')},
        {std::string("1x1") + std::string(25, '0'), std::string("101") + std::string(25, '0')},
    };
    for (const auto& c : cases) {
        eng::testing::Harness hh;
        // Written before SaveManager joins the tree, because the file is read at that moment;
        // Global is added ahead of it to receive the digits.
        ASSERT_TRUE(fs::write_file_atomic(fs::user_path("achievements.sav"), c.file));
        auto* g = hh.tree().get_root()->add_child(new Global());
        hh.tree().get_root()->add_child(new SaveManager());
        EXPECT_EQ(g->achievements, c.expect) << c.file;
    }
}

// A damaged save keeps every record that still reads; the file is kept aside, the player told
// once, and the next write keeps those records. Other campaigns' files are untouched.
TEST_F(SaveTest, DamagedSaveKeepsItsReadableRecordsAndTheOthersSurvive) {
    // Four records are broken, each in its own way: Lives never closes its array, Score has a
    // letter in its number, GameWin is cut short and LevelsVisited has no closing quote. World,
    // Coins, HighScore and ChallengeScores can still be read, which makes the four kept and four
    // lost in the message.
    const std::string damaged =
        "{\"World\": 3.0, \"Lives\": [1, \"Coins\": 40.0,\n\"Score\": 12x00, \"HighScore\": 9000.0, "
        "\"ChallengeScores\": [[1, 2, 3, 4]], \"GameWin\": tru, \"LevelsVisited\": \"11";
    write("saves/KTR1.sav", damaged);
    write("saves/KTRQ.sav", "{\"World\": 5.0}");
    boot();
    global->debugged_in = false;
    Dictionary d = saves->load_save("KTR1");
    EXPECT_EQ(d.get("World").as_int(), 3);
    EXPECT_EQ(d.get("Coins").as_int(), 40);
    EXPECT_EQ(d.get("HighScore").as_int(), 9000);
    EXPECT_EQ(d.get("ChallengeScores").to_string(), "[[1.0, 2.0, 3.0, 4.0]]");
    // Lost records are absent here, not replaced by defaults; apply_save supplies those later.
    for (const char* lost : {"Lives", "Score", "GameWin", "LevelsVisited"}) EXPECT_FALSE(d.has(lost)) << lost;
    saves->apply_save(d);
    EXPECT_EQ(global->world_num, 3);
    EXPECT_EQ(global->lives, 3);  // from the template
    EXPECT_EQ(read("saves/KTR1.sav.bad"), damaged);
    saves->load_save("KTR1");
    int told = 0;
    // Adds 1 for each matching message, so a second report from the second load would make it 2.
    for (const auto& m : h.messages()) told += m.find("KTR1.sav is damaged") != std::string::npos;
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(h.logged("4 records kept, 4 lost"));

    // Challenge mode writes no campaign keys, so the World and HighScore found afterwards can only
    // be the records rescued from the damaged file.
    global->current_game_mode = Global::CHALLENGE;
    saves->write_save("KTR1");
    JsonParse rewritten = json_parse(read("saves/KTR1.sav"));
    ASSERT_TRUE(rewritten.ok()) << rewritten.error;
    EXPECT_EQ(rewritten.value.as_dictionary().get("World").as_int(), 3);
    EXPECT_EQ(rewritten.value.as_dictionary().get("HighScore").as_int(), 9000);

    EXPECT_EQ(read("saves/KTRQ.sav"), "{\"World\": 5.0}");
    EXPECT_EQ(saves->load_save("KTRQ").get("World").as_int(), 5);

    // Too large to be a save: nothing of it is read, and it is kept aside the same way.
    write("saves/KTRVX.sav", "{\"World\": 2.0, \"Pad\": \"" + std::string(SaveManager::MAX_SAVE_BYTES, 'x') + "\"}");
    // The padding alone has the maximum size, so the text around it pushes the file over. The
    // result is 1 and not the 2 in the file, although its JSON is well formed.
    EXPECT_EQ(saves->load_save("KTRVX").get("World").as_int(), 1);
    EXPECT_TRUE(h.logged("KTRVX.sav is damaged (kept as .bad): larger than 1024 KiB"));
}

TEST_F(SaveTest, UnknownCampaignNeverBecomesAFileName) {
    boot();
    // Rules out the debug guard, so that the refusal comes from the campaign name.
    global->debugged_in = false;
    saves->write_save("../../evil");
    EXPECT_TRUE(h.logged("not a campaign"));
    EXPECT_FALSE(fs::exists(fs::user_path("../../evil.sav")));
    EXPECT_EQ(SaveManager::get_level_idx(9, 1), 32);
}
