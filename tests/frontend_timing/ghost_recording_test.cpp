/*
 * Tests a speedrun's ghost from both ends: the samples taken while a level runs, their packing
 * into a recording file, and their playback into a ghost node. The tests share the static state
 * reached through SR, so they plant values there and read results back from it. In the full round
 * trip, level entry and ticks build up samples, run_finished writes the file and empties the
 * lists, and two separate loads bring back the time and the samples. Damaged files and campaign
 * names that point outside the recordings folder are covered as well.
 */
#include "engine/io/codecs.h"
#include "engine/io/json.h"
#include "engine/render/animated_sprite2d.h"
#include "timing_fixture.h"

using namespace eng;
using kestrin::Global;
using kestrin::SpeedrunHandler;

namespace kestrin {
// Stands in for the replay ghost: remembers every sample handed to it.
class GhostProbe : public eng::Node2D {
    ENG_CLASS(GhostProbe, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<GhostProbe>& b) {
        b.method("apply_data", &GhostProbe::apply_data);
        b.property("idx", &GhostProbe::idx);
    }
    std::vector<std::string> samples;
    // Starts at a value other than 0, so that a test can tell a reset by the level entry from a
    // count that was never touched.
    int idx = 5;
    void apply_data(const std::string& sample) {
        samples.push_back(sample);
        show();
    }
};
ENG_REGISTER(GhostProbe)
}  // namespace kestrin

class GhostTest : public TimingFixture {
protected:
    // A body of the group "Players" with its sprite, standing at pos and facing left.
    Node2D* add_player(Vector2 pos) {
        auto* body = new Node2D();
        body->set_name("Player");
        body->add_to_group("Players");
        auto* sprite = new AnimatedSprite2D();
        sprite->set_name("Sprite");
        // The negative x scale is what a sample stores as its facing, the -1 in the sixth field.
        sprite->set_scale({-1, 1});
        body->add_child(sprite);
        body->set_position(pos);
        return h.tree().get_root()->add_child(body);
    }
    void write_recording(const std::string& rel, const std::string& text) {
        // An ASSERT leaves just this helper; the calling test goes on after a failed write.
        ASSERT_TRUE(fs::write_user_file(rel, text));
    }
};

TEST_F(GhostTest, APracticeBestIsRecordedAndReadsBack) {
    global->current_game_mode = Global::MARATHON_PRACTICE;
    global->world_num = 1;
    global->level_num = 1;
    SR::enable_recording = true;
    global->player_power_states = "1000";
    enter_level();
    // The fractions tell truncation from the alternatives: 12.9 must give 12, not 13, and -34.7
    // must give -34, where rounding down would give -35.
    Node2D* player = add_player({12.9, -34.7});
    for (int i = 0; i < 3; ++i) {
        tick_after(17);
        // The move follows the tick, so the first sample still holds the starting x of 12 and the
        // last one 14; the final position is never sampled.
        player->set_position(player->get_position() + Vector2{1, 0});
    }
    // The sprite set's own first animation name is "default".
    // Samples: whole pixels toward zero, the power, the animation, frame, facing and level.
    EXPECT_EQ(SR::current_recording, "12=-34=1=0=0=-1=0,13=-34=1=0=0=-1=0,14=-34=1=0=0=-1=0,");
    ASSERT_EQ(SR::levels.size(), 1u);
    EXPECT_EQ(SR::levels[0], "Scenes/Levels/KTR1/World1/1-1");
    // Copied before the run ends, because run_finished empties the recording and the file check
    // below needs the text.
    std::string samples = SR::current_recording;
    // Replaces the time counted so far with a value that binary floating point holds exactly, so
    // the text in the file and the time read back can be compared without a tolerance.
    SR::timer = 17.25;
    speedrun->run_finished();
    EXPECT_TRUE(SR::current_recording.empty());
    EXPECT_TRUE(SR::levels.empty());

    // The file: Base64 of a zlib stream of the compact JSON array.
    auto text = fs::read_user_file("marathon_recordings/KTR1/1-1.json");
    ASSERT_TRUE(text);
    BytesResult raw = base64_decode(*text);
    ASSERT_TRUE(raw.ok());
    BytesResult json = zlib_inflate(raw.bytes, 1 << 20);
    ASSERT_TRUE(json.ok());
    // The order of the elements is the file format: time, samples, level paths, a text, animation
    // names. The samples refer to the two lists by index, so they can't be read without them.
    EXPECT_EQ(json.bytes, "[17.25,\"" + samples + "\",[\"Scenes/Levels/KTR1/World1/1-1\"],\"0\",[\"default\"]]");

    // Loading the campaign's bests takes the time from it; the ghost takes its samples.
    SR::best_level_warpless_times = SR::empty_level_table();
    SR::best_time_campaign.clear();
    // With both tables emptied, 17.25 can only come from the file. World and level count from 1
    // and the table from 0, so 1-1 lands in [0][0], while 1-2 has no file and keeps -1.
    speedrun->load_best_times("KTR1");
    EXPECT_EQ(SR::best_level_warpless_times[0][0], 17.25);
    EXPECT_EQ(SR::best_level_warpless_times[0][1], -1);
    EXPECT_TRUE(SR::best_level_any_times.empty());
    speedrun->load_best_marathon();
    EXPECT_TRUE(SR::ghost_active);
    // The recording ends with a comma, which must not turn into a fourth, empty sample.
    ASSERT_EQ(SR::ghost_path.size(), 3u);
    EXPECT_EQ(SR::ghost_path[0], "12=-34=1=0=0=-1=0");
}

TEST_F(GhostTest, PlaybackStartsAtSampleZeroAndHidesWhenTheSamplesRunOut) {
    auto* ghost = global->add_child(new kestrin::GhostProbe());
    global->player_ghost = ghost;
    SR::ghost_enabled = true;
    SR::ghost_path = {"1=2=0=0=0=1=0", "3=4=0=0=0=1=0"};
    enter_level();  // the level entry starts playback and the ghost's own count
    EXPECT_TRUE(SR::ghost_active);
    EXPECT_EQ(ghost->idx, 0);
    // Each step hands over one sample: the first step gives index 0, the second index 1, and the
    // third finds none left, ends the playback and hides the ghost.
    h.step(1);
    ASSERT_EQ(ghost->samples.size(), 1u);
    EXPECT_EQ(ghost->samples[0], "1=2=0=0=0=1=0");
    EXPECT_TRUE(ghost->is_visible());
    h.step(1);
    EXPECT_EQ(ghost->samples.back(), "3=4=0=0=0=1=0");
    h.step(1);
    EXPECT_FALSE(SR::ghost_active);
    EXPECT_FALSE(ghost->is_visible());
    h.step(3);
    EXPECT_EQ(ghost->samples.size(), 2u);
    EXPECT_FALSE(ghost->is_visible());
}

TEST_F(GhostTest, NoRecordingClearsTheGhostAndThePB) {
    global->current_game_mode = Global::MARATHON_PRACTICE;
    // Old values are planted so that the checks show the load clearing them, not just leaving an
    // empty state alone.
    SR::best_time = 20;
    SR::levels = {"Scenes/Levels/KTR1/World1/1-1"};
    speedrun->load_best_marathon();
    EXPECT_EQ(SR::best_time, -1);
    EXPECT_FALSE(SR::ghost_active);
    EXPECT_TRUE(SR::ghost_path.empty());
    EXPECT_TRUE(SR::levels.empty());
}

struct BadFile {
    const char* name;
    std::string text;
    const char* reason;
};

TEST_F(GhostTest, ABrokenRecordingCountsAsNoneAndNamesTheFile) {
    // Wraps the JSON in a valid zlib and Base64 envelope, so that a case built with it fails on
    // its content and not on its packing.
    auto packed = [](const std::string& json) { return base64_encode(zlib_compress(json)); };
    // The cases move inward through the layers: Base64, zlib, JSON, the array's shape, its element
    // types and the range of the time. The last one is a valid stream of spaces, one byte longer
    // than the cap once inflated, and is reported like a broken stream.
    const BadFile cases[] = {
        {"not Base64", "%%%%", "not Base64"},
        {"not zlib", base64_encode("plain bytes"), "not a zlib stream"},
        {"not JSON", packed("[1, 2"), "not JSON"},
        {"an object", packed("{\"time\": 3}"), "not a JSON array"},
        {"too short", packed("[12.5, \"\"]"), "2 elements"},
        {"time as text", packed("[\"12\", \"\", [], \"0\", []]"), "not a number"},
        {"level list of numbers", packed("[12, \"\", [3], \"0\", []]"), "not a text"},
        {"negative time", packed("[-4, \"\", [], \"0\", []]"), "not a positive number"},
        {"inflates past the cap", base64_encode(zlib_compress(std::string(SpeedrunHandler::MAX_RECORDING_BYTES + 1, ' '), 9)),
         "not a zlib stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        // Without this, a reason logged for an earlier case could satisfy the checks of the
        // current one.
        h.clear_messages();
        write_recording("marathon_recordings/KTRQ/2-3.json", c.text);
        speedrun->load_best_times("KTRQ");
        EXPECT_EQ(SR::best_level_warpless_times[1][2], -1);
        EXPECT_TRUE(h.logged("KTRQ/2-3.json")) << (h.messages().empty() ? "" : h.messages().back());
        EXPECT_TRUE(h.logged(c.reason)) << (h.messages().empty() ? "" : h.messages().back());
    }
    // A good file beside it still counts.
    write_recording("marathon_recordings/KTRQ/2-4warp.json", packed("[19.5,\"\",[],\"0\",[]]"));
    reset_state();
    speedrun->load_best_times("KTRQ");
    // The "warp" in the file name sends the time to the any% map under the key "2-4" and not to
    // the warpless table.
    EXPECT_EQ(SR::best_level_any_times.at("2-4"), 19.5);
}

TEST_F(GhostTest, RecordingFilesStayInTheirCampaignFolder) {
    // The last argument is true for a warpless run; false adds "warp" before the extension.
    EXPECT_EQ(SpeedrunHandler::recording_file("KTR1", 4, 2, false), "marathon_recordings/KTR1/4-2warp.json");
    EXPECT_EQ(SpeedrunHandler::recording_file("KTRVX", 13, 4, true), "marathon_recordings/KTRVX/13-4.json");
    EXPECT_EQ(SpeedrunHandler::recording_file("../KTR1", 1, 1, true), "");
    EXPECT_EQ(SpeedrunHandler::recording_file("KTR1", 1, 5, true), "");
    // A run in a campaign that names no folder keeps its samples out of any file.
    global->current_game_mode = Global::MARATHON_PRACTICE;
    global->current_campaign = "../../elsewhere";
    // The watch has to be running, since run_finished does nothing for a stopped one and the test
    // would then never reach the saving step.
    SR::timer_active = true;
    SR::timer = 10;
    speedrun->run_finished();
    EXPECT_TRUE(h.logged("recording not saved"));
    EXPECT_TRUE(fs::list_dirs(fs::user_path("marathon_recordings")).empty());
    EXPECT_FALSE(fs::exists(h.user_dir() + "/../elsewhere"));
}

TEST_F(GhostTest, ARunThroughABonusRoomIndexesBothScenes) {
    global->current_game_mode = Global::MARATHON_PRACTICE;
    SR::enable_recording = true;
    SR::levels = {"Scenes/Levels/KTR1/World1/1-1"};  // lists loaded with a ghost come first
    // "default" is second in this list, so the animation field of both samples is 1. In the same
    // way 1-2 and 1-2a are appended behind the loaded 1-1 and get the level indices 1 and 2.
    SR::anim_list = {"Idle", "default"};
    kestrin::Level* main_room = enter_level("Scenes/Levels/KTR1/World1/1-2.scene.json");
    add_player({5, 6});
    tick_after(17);
    main_room->free();
    // An entry with first_load set empties the current recording, which would lose the sample from
    // the main room. The player hangs on the root and not on the level, so it outlives the freed
    // room and is sampled again at 5, 6.
    kestrin::Level::first_load = false;  // into the bonus room and back, one run
    enter_level("Scenes/Levels/KTR1/World1/1-2a.scene.json");
    tick_after(17);
    EXPECT_EQ(SR::levels, (std::vector<std::string>{"Scenes/Levels/KTR1/World1/1-1", "Scenes/Levels/KTR1/World1/1-2",
                                                    "Scenes/Levels/KTR1/World1/1-2a"}));
    EXPECT_EQ(SR::current_recording, "5=6=0=1=0=-1=1,5=6=0=1=0=-1=2,");
}
