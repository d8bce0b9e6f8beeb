// The audio manager: the effect library, the override queue, the level music's hurry clip,
// pause and muffle. Overrides play short generated fixture tunes from a packaged root of the
// test's own; the level music is the game's own Overworld document.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "../engine/temp_dir.h"
#include "assets/resource_setter_new.h"
#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_decoded.h"
#include "engine/io/resource_loader.h"
#include "engine/io/files.h"
#include "engine/io/wav_writer.h"
#include "engine/render/camera2d.h"
#include "engine/render/viewport.h"
#include "engine/testing/harness.h"

namespace kestrin {
// Stands in for a level: only its music document matters here.
class AudioTestLevel : public eng::Node {
    ENG_CLASS(AudioTestLevel, eng::Node)
public:
    // Binding makes the field reachable by the name "music", so code that holds the level as a
    // plain Node can read and write it.
    static void bind(eng::ClassBuilder<AudioTestLevel>& b) { b.property("music", &AudioTestLevel::music); }
    std::string music;
};
ENG_REGISTER(AudioTestLevel)
}  // namespace kestrin

namespace {

using namespace eng;
using kestrin::AudioManager;
using kestrin::Global;
using O = AudioManager::MUSIC_OVERRIDES;

// Seconds of each fixture override tune. The time warning is short so that its end comes soon.
double fixture_length(int o) { return o == AudioManager::TIME_WARNING ? 0.2 : 2.0; }

// A mono sine at 48000 samples per second; 0.5 s gives 24000 samples. The peak of 8000 stays well
// inside the 16-bit range. Tests recognise a tune by its length, so the requested seconds must
// carry over exactly.
std::string tone(double seconds) {
    std::vector<int16_t> s(size_t(seconds * 48000));
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(8000 * std::sin(double(i) * 0.05));
    return encode_wav(s, 1, 48000);
}

// A packaged root holding a music document and a tune for every override.
std::vector<std::string> fixture_root(const test::TempDir& dir) {
    for (int o = 0; o < AudioManager::OVERRIDE_COUNT; ++o) {
        std::string path = AudioManager::OVERRIDE_STREAMS[size_t(o)];
        // Overrides whose stream is not a music document get no fixture tune.
        if (path.find(".json") == std::string::npos) continue;
        // Drops the five characters of ".json", so the tune lies beside its document under the
        // same stem. playing_override() depends on this pairing to tell which override is heard.
        std::string stem = path.substr(0, path.size() - 5);
        std::string name = stem.substr(stem.rfind('/') + 1);
        fs::make_dirs(dir / "Assets/Audio/BGM");
        // The source is a bare file name because a document refers to files in its own folder.
        fs::write_file_atomic(dir / path, "{\"variations\": {\"source\": \"" + name + ".wav\"}}");
        fs::write_file_atomic(dir / (stem + ".wav"), tone(fixture_length(o)));
    }
    fs::make_dirs(dir / "Assets/Audio/SFX");
    return {dir.path()};
}

class AudioManagerTest : public ::testing::Test {
protected:
    // The fixture root has to be complete before the harness is built from it. The audio server is
    // shared by the whole process, so it is reset here to drop players and bus effects that an
    // earlier test may have left.
    AudioManagerTest() : h(fixture_root(roots)) {
        AudioServer::get().reset();
        auto root = std::make_unique<Viewport>();
        root->set_size({256, 240});
        h.tree().set_root(std::move(root));
        global = h.tree().get_root()->add_child(new Global());
        audio = h.tree().get_root()->add_child(new AudioManager());
        settings = h.tree().get_root()->add_child(new kestrin::Settings());
    }
    // A destructor's body runs before the members are destroyed, so the server is reset while the
    // harness and its nodes still exist.
    ~AudioManagerTest() override { AudioServer::get().reset(); }

    // Makes the new level current without removing an earlier one from the tree. The music path is
    // set after the node is added but before the next step, which is when the tests expect the
    // manager to act on it.
    kestrin::AudioTestLevel* add_level(const std::string& music) {
        auto* level = h.tree().get_root()->add_child(new kestrin::AudioTestLevel());
        level->music = music;
        global->current_level = level;
        return level;
    }
    // The override whose tune the override player holds, NONE when it plays nothing.
    int playing_override() const {
        // Maps the stream back to its override by swapping the document's ".json" for ".wav",
        // which works because fixture_root() gives both the same stem.
        auto* p = audio->music_override_player;
        if (!p->is_playing() || !p->get_stream()) return AudioManager::NONE;
        for (int o = 0; o < AudioManager::OVERRIDE_COUNT; ++o) {
            std::string doc = AudioManager::OVERRIDE_STREAMS[size_t(o)];
            if (p->get_stream()->get_path() == doc.substr(0, doc.size() - 5) + ".wav") return o;
        }
        // Something is playing that belongs to no override. The value differs from NONE so that a
        // test expecting silence does not pass by accident.
        return -2;
    }
    // Gives -1 when the level player has no playback or one that is not made of clips, which keeps
    // that case apart from the clip numbers 0 and 1.
    int music_clip() const {
        auto pb = std::dynamic_pointer_cast<AudioStreamPlaybackInteractive>(audio->music_player->get_stream_playback());
        return pb ? pb->get_current_clip_index() : -1;
    }

    // Members are built in the order they are declared, and the harness takes its packaged root
    // from this folder, so roots has to stay above h. In reverse order the folder is removed after
    // the harness is gone.
    test::TempDir roots;
    eng::testing::Harness h;
    Global* global = nullptr;
    AudioManager* audio = nullptr;
    kestrin::Settings* settings = nullptr;
};

// ----- The effect library ----------------------------------------------------------------------

TEST_F(AudioManagerTest, EveryLibraryNameResolvesToAGeneratedFile) {
    const Dictionary& lib = AudioManager::DEFAULT_SFX_LIBRARY();
    ASSERT_EQ(lib.size(), 57u);
    for (size_t i = 0; i < lib.size(); ++i) {
        std::string name = lib.key_at(i).as_string(), path = lib.value_at(i).as_string();
        EXPECT_TRUE(fs::packaged_exists(path)) << name << " -> " << path;
        // Loading goes further than the existence check: the file must also decode into an audio
        // stream.
        EXPECT_TRUE(ResourceLoader::load_as<AudioStream>(path)) << name << " -> " << path;
    }
    // The names whose file is not their CamelCase spelling, and a few that are.
    const std::pair<const char*, const char*> files[] = {
        {"small_jump", "SmallJump"},   {"wispel_laugh", "WispelLaugh"}, {"power_up", "Powerup"},
        {"block_break", "BreakBlock"}, {"bridge_break", "BreakBridge"}, {"enemy_stomp", "Stomp"},
        {"1_up", "1up"},               {"beep", "Score"},               {"icicle_break", "IcicleCrash"},
        {"score", "ScoreLoop"},        {"score_end", "Score"},          {"drakmor_flame", "DrakmorFire"},
        {"rank_up_1", "RankUpCBA"},    {"rank_up_2", "RankUpSP"},       {"combo_lost", "ComboMeterLoss"},
        {"gillip", "GillipJump"},      {"menu_move", "MenuNavigate"},   {"timer_warning", "TimerRunningLow"},
        {"door_locked", "DoorLocked"},
    };
    for (auto [name, file] : files)
        EXPECT_EQ(lib.get(name).as_string(), std::string("Assets/Audio/SFX/") + file + ".wav") << name;
    // The library keeps its entries in order: with 57 names the first is at index 0 and the last
    // at 56.
    EXPECT_EQ(lib.key_at(0).as_string(), "small_jump");
    EXPECT_EQ(lib.key_at(56).as_string(), "door_locked");
}

TEST_F(AudioManagerTest, ANameSoundsOnceAtATimeAndUnknownNamesPlayNothing) {
    auto* first = audio->play_sfx("coin", {40, 50}, 1.5);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->is_playing());
    EXPECT_EQ(first->get_bus(), "SFX");
    EXPECT_DOUBLE_EQ(first->get_pitch_scale(), 1.5);
    EXPECT_EQ(first->get_position(), Vector2(40, 50));
    // The raw pointer dangles once the node is freed, so freeing is observed through a reference
    // that turns false.
    ObjectRef<Node> first_ref(first);
    auto* second = audio->play_sfx("coin");
    ASSERT_NE(second, nullptr);
    // The cut-off effect stops at once but is freed during the next step, so it may still be asked
    // here and no longer after h.step(1).
    EXPECT_FALSE(first->is_playing());
    EXPECT_EQ(audio->active_sfxs.at("coin").get(), second);
    h.step(1);
    EXPECT_FALSE(first_ref) << "a cut-off effect is freed";

    EXPECT_EQ(audio->play_sfx("no_such_sound"), nullptr);
    // An effect is forgotten and freed at its end.
    ObjectRef<Node> second_ref(second);
    // 240 steps are four seconds, enough for the effect to reach its end. Its entry must go
    // together with the node, or active_sfxs would keep a name with nothing behind it.
    h.step(240);
    EXPECT_FALSE(second_ref);
    EXPECT_EQ(audio->active_sfxs.count("coin"), 0u);
}

TEST_F(AudioManagerTest, GlobalEffectsPlayAtTheCameraCentreOrNotAtAll) {
    // Without a camera there is no centre to play at, so the call gives null instead of choosing
    // some other place.
    EXPECT_EQ(audio->play_global_sfx("switch"), nullptr);
    auto* cam = h.tree().get_root()->add_child(new Camera2D());
    cam->set_position({500, 300});
    h.step(1);
    auto* p = audio->play_global_sfx("switch");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_position(), cam->get_screen_center_position());
    // Global reaches the manager by name: a hundredth coin plays "1_up" at the camera centre.
    global->game_viewport = h.tree().get_root();
    global->set_coins(100);
    // Asserted first because at() throws when the name is absent.
    ASSERT_TRUE(audio->active_sfxs.count("1_up"));
    EXPECT_EQ(audio->active_sfxs.at("1_up")->get_position(), cam->get_screen_center_position());
}

TEST_F(AudioManagerTest, ACharacterSoundSetReplacesThePreviousOne) {
    audio->load_sfx_map(Dictionary{{"small_jump", "Assets/Audio/SFX/Bump.wav"}, {"yell", "Assets/Audio/SFX/Kick.wav"}});
    EXPECT_EQ(audio->sfx_library.get("small_jump").as_string(), "Assets/Audio/SFX/Bump.wav");
    // The 57 default names plus "yell" make 58; "small_jump" replaces an entry and adds none.
    EXPECT_EQ(audio->sfx_library.size(), 58u);
    // The second set is laid over the defaults and not over the first set, so "small_jump" returns
    // to its packaged file and "yell" disappears.
    audio->load_sfx_map(Dictionary{{"coin", "Assets/Audio/SFX/Pipe.wav"}});
    EXPECT_EQ(audio->sfx_library.get("small_jump").as_string(), "Assets/Audio/SFX/SmallJump.wav");
    EXPECT_FALSE(audio->sfx_library.has("yell"));
    EXPECT_EQ(audio->sfx_library.get("coin").as_string(), "Assets/Audio/SFX/Pipe.wav");
}

// ----- The override queue ----------------------------------------------------------------------

struct QueueStep {
    // RUN_TO_END runs past the end of the short warning tune, RUN_LONG past a long tune's end.
    enum Kind { REQUEST, STOP, FORCE_STOP, RUN_TO_END, RUN_LONG } kind;
    int override_id = AudioManager::NONE;
    int priority = 0;
    bool stop_on_finish = false;
    // Expected afterwards.
    int current;
    // This is -1 when no override is current. It is not always the priority the current override
    // was requested with, since a resumed one keeps the priority of the one before it.
    int current_priority;
    // From front to back, with the current override last. A request of lower priority goes in at
    // the front: HAMMER at 4 against STAR at 5 gives {HAM, STAR}. One of equal or higher priority
    // is appended and takes over the player.
    std::vector<int> queue;
    // What the override player plays, when not the current override.
    std::optional<int> playing = std::nullopt;
};

TEST_F(AudioManagerTest, OverrideQueueFollowsPriorities) {
    using S = QueueStep;
    const int N = AudioManager::NONE, STAR = AudioManager::STAR, TW = AudioManager::TIME_WARNING,
              HAM = AudioManager::HAMMER, PS = AudioManager::PSWITCH, DEATH = AudioManager::DEATH;
    // The rows form one continuous run on the same manager, so each starts from the queue and
    // priority the row above left behind. Adding or moving a row changes what the later ones must
    // expect.
    const std::vector<QueueStep> steps = {
        // The warning (5) over the star (1): the star waits, and returns from its beginning at
        // the warning's end, keeping priority 5 so that a request of 1 to 4 now waits.
        {S::REQUEST, STAR, 1, false, STAR, 1, {STAR}},
        {S::REQUEST, TW, 5, true, TW, 5, {STAR, TW}},
        {S::RUN_TO_END, N, 0, false, STAR, 5, {STAR}},
        {S::REQUEST, HAM, 4, false, STAR, 5, {HAM, STAR}},
        // Stopping one that only waits leaves the playing one alone.
        {S::STOP, HAM, 0, false, STAR, 5, {STAR}},
        {S::STOP, STAR, 0, false, N, -1, {}},
        // A stop with nothing playing has nothing to take from the queue.
        {S::STOP, N, 0, false, N, -1, {}},
        // The star (1) asked for during the warning (5) waits at the front and plays at its end.
        {S::REQUEST, TW, 5, true, TW, 5, {TW}},
        {S::REQUEST, STAR, 1, false, TW, 5, {STAR, TW}},
        {S::RUN_TO_END, N, 0, false, STAR, 5, {STAR}},
        // Equal priority takes over; a stop of the playing one resumes the last waiting one.
        {S::REQUEST, PS, 99, false, PS, 99, {STAR, PS}},
        {S::REQUEST, DEATH, 99, false, DEATH, 99, {STAR, PS, DEATH}},
        {S::STOP, DEATH, 0, false, PS, 99, {STAR, PS}},
        // A forced stop empties everything.
        {S::FORCE_STOP, N, 0, false, N, -1, {}},
        {S::FORCE_STOP, N, 0, false, N, -1, {}},
        // An automatic end waits for the player's next end: when another override took the
        // player meanwhile, that end is the other's, and the earlier one only leaves the queue.
        {S::REQUEST, TW, 5, true, TW, 5, {TW}},
        {S::REQUEST, DEATH, 999, false, DEATH, 999, {TW, DEATH}},
        {S::RUN_LONG, N, 0, false, DEATH, 999, {DEATH}, N},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const QueueStep& s = steps[i];
        switch (s.kind) {
            case S::REQUEST: audio->set_music_override(s.override_id, s.priority, s.stop_on_finish); break;
            case S::STOP: audio->stop_music_override(s.override_id); break;
            case S::FORCE_STOP: audio->stop_music_override(s.override_id, true); break;
            // The warning lasts 0.2 s, so this is 12 + 2 = 14 steps. The two spare steps let the
            // end be noticed and the next override start.
            case S::RUN_TO_END: h.step(int(fixture_length(TW) * 60) + 2); break;
            // A long tune lasts 2.0 s, so this is 120 + 2 = 122 steps.
            case S::RUN_LONG: h.step(int(fixture_length(DEATH) * 60) + 2); break;
        }
        // Counts from 0 and names the row in the failures reported below it.
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(audio->current_music_override, s.current);
        EXPECT_EQ(audio->music_override_priority, s.current_priority);
        // The manager's queue holds enum values; copying them into ints lets it be compared with
        // the plain numbers of the row.
        std::vector<int> queue(audio->audio_override_queue.begin(), audio->audio_override_queue.end());
        EXPECT_EQ(queue, s.queue);
        // Normally the current override is also the one heard. The last row is the exception:
        // DEATH stays current although its tune has ended and the player is silent.
        EXPECT_EQ(playing_override(), s.playing.value_or(s.current));
        if (s.kind == S::RUN_TO_END) {
            // 0.05 s is three steps. The run above has two spare steps, so a longer run there
            // would break this limit even for a correct restart.
            EXPECT_LT(audio->music_override_player->get_playback_position(), 0.05)
                << "a resumed override starts from its beginning";
        }
    }
}

TEST_F(AudioManagerTest, RepeatRequestsRestartOnlyWhenAsked) {
    audio->set_music_override(AudioManager::PSWITCH, 99, false);
    // Half a second into a tune of 2.0 s, so the position is clearly away from the start and the
    // tune cannot have ended.
    h.step(30);
    double before = audio->music_override_player->get_playback_position();
    ASSERT_GT(before, 0.4);
    audio->set_music_override(AudioManager::PSWITCH, 99, false, /*restart=*/false);
    EXPECT_GE(audio->music_override_player->get_playback_position(), before);
    // Leaving out the last argument means a restart, so the position falls back to the beginning.
    audio->set_music_override(AudioManager::PSWITCH, 99, false);
    EXPECT_LT(audio->music_override_player->get_playback_position(), 0.05);
    // Three requests for the same override leave a single entry in the queue.
    EXPECT_EQ(audio->audio_override_queue.size(), 1u);
    // A repeat of one that waits does not move it.
    audio->set_music_override(AudioManager::STAR, 1, false);
    audio->set_music_override(AudioManager::STAR, 1, false);
    EXPECT_EQ(audio->audio_override_queue, (std::vector<O>{AudioManager::STAR, AudioManager::PSWITCH}));
    EXPECT_EQ(playing_override(), AudioManager::PSWITCH);
}

TEST_F(AudioManagerTest, TheFlagpoleSlidePlaysOnTheEffectsBus) {
    audio->set_music_override(AudioManager::FLAG_POLE, 99, false);
    EXPECT_EQ(audio->music_override_player->get_bus(), "SFX");
    EXPECT_TRUE(audio->music_override_player->is_playing());
    // The same player serves every override, so the bus set for the slide has to be put back by
    // the next one.
    audio->set_music_override(AudioManager::LEVEL_COMPLETE, 99, false);
    EXPECT_EQ(audio->music_override_player->get_bus(), "Music");
}

// ----- Level music -----------------------------------------------------------------------------

TEST_F(AudioManagerTest, LevelMusicSwitchesToItsHurryClipAtOneHundred) {
    add_level("Assets/Audio/BGM/Overworld.json");
    struct Case {
        int64_t time;
        int clip;
    };
    // The limit includes 100 itself: 101 gives clip 0 and 100 gives clip 1. The 150 between two
    // low times shows that the switch works in both directions, and the player must keep running
    // throughout.
    for (Case c : {Case{101, 0}, Case{100, 1}, Case{150, 0}, Case{99, 1}}) {
        global->time = c.time;
        h.step(2);
        EXPECT_TRUE(audio->music_player->is_playing()) << c.time;
        EXPECT_EQ(music_clip(), c.clip) << "time " << c.time;
    }
    EXPECT_EQ(audio->current_level_theme, "Assets/Audio/BGM/Overworld.json");
}

TEST_F(AudioManagerTest, LevelMusicRestartsOnItsHurryClipAfterTheWarning) {
    add_level("Assets/Audio/BGM/Overworld.json");
    global->time = 101;
    // 60 steps bring the music to about 1 s. Without this distance a restart could not be told
    // from music that carried on.
    h.step(60);
    ASSERT_GT(audio->music_player->get_playback_position(), 0.9);
    global->time = 100;
    // Requested without a third argument, and the override still ends by itself below, so
    // finishing with the tune is the default. The time has already dropped to 100, but the
    // override silences the level music before the hurry clip can be heard.
    audio->set_music_override(AudioManager::TIME_WARNING, 5);
    h.step(1);
    EXPECT_FALSE(audio->music_player->is_playing());
    // With the step above, 15 steps have passed since the request, and the warning takes 12 of
    // them. That leaves the level music about three steps old, inside the 0.1 s (six steps)
    // allowed below.
    h.step(int(fixture_length(AudioManager::TIME_WARNING) * 60) + 2);
    EXPECT_EQ(audio->current_music_override, AudioManager::NONE);
    EXPECT_TRUE(audio->music_player->is_playing());
    EXPECT_EQ(music_clip(), AudioManager::HURRY_CLIP);
    // Started again after the warning (a few ticks ago), not where it stood before it.
    EXPECT_LT(audio->music_player->get_playback_position(), 0.1);
    // A clock item lifts the time back above the limit.
    global->time = 200;
    h.step(1);
    EXPECT_EQ(music_clip(), AudioManager::NORMAL_CLIP);
}

TEST_F(AudioManagerTest, AfterTheTitleScreenTheNextLevelBuildsItsMusicAfresh) {
    add_level("Assets/Audio/BGM/Overworld.json");
    h.step(60);
    auto before = audio->music_player->get_stream();
    ASSERT_TRUE(before);
    // The same document again does not rebuild or restart it.
    add_level("Assets/Audio/BGM/Overworld.json");
    h.step(1);
    EXPECT_EQ(audio->music_player->get_stream(), before);
    // The position still counts from the first level: 61 steps are a little over 1 s.
    EXPECT_GT(audio->music_player->get_playback_position(), 0.9);
    global->current_level = nullptr;
    global->in_title_screen = true;
    h.step(1);
    // Forgetting the document's name is what makes the next level count as new music even though
    // it names the same document.
    EXPECT_EQ(audio->current_level_theme, "");
    global->in_title_screen = false;
    auto* level = add_level("Assets/Audio/BGM/Overworld.json");
    h.step(1);
    EXPECT_NE(audio->music_player->get_stream(), before);
    EXPECT_LT(audio->music_player->get_playback_position(), 0.1);

    audio->stop_all_music();
    // Stopping also empties the level's own field. The manager plays whatever the current level
    // names, so a path left there would call the music back.
    EXPECT_EQ(level->music, "");
    EXPECT_FALSE(audio->music_player->is_playing());
}

TEST_F(AudioManagerTest, AMissingDocumentLeavesTheMusicSilentAndIsNamed) {
    add_level("Assets/Audio/BGM/NoSuchTrack.json");
    h.step(2);
    EXPECT_FALSE(audio->music_player->is_playing());
    // The failure is not silent: the log has to mention the document that could not be found.
    EXPECT_TRUE(h.logged("NoSuchTrack.json"));
}

// ----- Pause and muffle ------------------------------------------------------------------------

TEST_F(AudioManagerTest, PauseHoldsBothPlayersWhenPauseBgmIsZero) {
    // With 0 the players stand still during a pause; the default setting is covered by the muffle
    // test below.
    settings->set_setting("audio", "pause_bgm", 0);
    add_level("Assets/Audio/BGM/Overworld.json");
    h.step(2);
    audio->set_music_override(AudioManager::STAR, 1, false);
    auto* music = audio->music_player;
    auto* over = audio->music_override_player;
    h.step(10);
    global->game_paused = true;
    h.step(1);
    // Read one step after the pause began, once it has reached the player. From here on the
    // position must not move at all, hence the exact comparison.
    double held = over->get_playback_position();
    h.step(30);
    EXPECT_TRUE(over->get_stream_paused());
    EXPECT_DOUBLE_EQ(over->get_playback_position(), held);
    EXPECT_FALSE(AudioServer::get().is_bus_effect_enabled(AudioServer::BUS_MUSIC, 0));
    global->game_paused = false;
    // Six steps are 0.1 s, so the tune should stand at held + 0.1. The tolerance of 0.04 allows
    // for about two steps of delay in noticing the change.
    h.step(6);
    EXPECT_FALSE(over->get_stream_paused());
    EXPECT_NEAR(over->get_playback_position(), held + 0.1, 0.04) << "resumes where it stood";
    EXPECT_FALSE(music->is_playing()) << "the level music stays off under the override";
}

TEST_F(AudioManagerTest, PauseMufflesTheMusicBusWhenPauseBgmIsOne) {
    // The setting is left untouched here, so this also checks that muffling is what happens by
    // default.
    add_level("Assets/Audio/BGM/Overworld.json");
    h.step(2);
    global->game_paused = true;
    // The tree is paused as well, so the manager has to keep working while ordinary nodes stand
    // still.
    h.tree().set_pause(true);
    double before = audio->music_player->get_playback_position();
    h.step(30);
    EXPECT_TRUE(AudioServer::get().is_bus_effect_enabled(AudioServer::BUS_MUSIC, 0));
    // 30 steps are 0.5 s; 0.4 leaves room for a few steps of delay.
    EXPECT_GT(audio->music_player->get_playback_position(), before + 0.4) << "the music plays on, muffled";
    global->game_paused = false;
    h.tree().set_pause(false);
    h.step(1);
    EXPECT_FALSE(AudioServer::get().is_bus_effect_enabled(AudioServer::BUS_MUSIC, 0));
}

// ----- Streams ---------------------------------------------------------------------------------

TEST_F(AudioManagerTest, MusicDocumentsOfTheGeneratedTunesBuildStreams) {
    auto overworld = std::dynamic_pointer_cast<AudioStreamInteractive>(
        audio->create_stream_from_json("Assets/Audio/BGM/Overworld.json"));
    ASSERT_TRUE(overworld);
    // Clip 0 is the normal tune and clip 1 the hurry tune, the same numbers music_clip() reports.
    EXPECT_EQ(overworld->get_clip_stream(0)->get_path(), "Assets/Audio/BGM/Overworld.wav");
    EXPECT_EQ(overworld->get_clip_stream(1)->get_path(), "Assets/Audio/BGM/OverworldHurry.wav");
    // Every packaged music document leads to a generated tune, and so does every override.
    int documents = 0;
    for (const fs::DirEntry& e : fs::list_packaged("Assets/Audio/BGM")) {
        // The length is tested first because size() - 5 would wrap around for a shorter name and
        // substr would throw.
        if (e.name.size() < 5 || e.name.substr(e.name.size() - 5) != ".json") continue;
        const std::string doc = "Assets/Audio/BGM/" + e.name;
        auto s = audio->create_stream_from_json(doc);
        ASSERT_TRUE(s) << doc;
        EXPECT_GT(s->get_length(), 0.0) << doc;  // the fixtures' own short clips stand in for some
        ++documents;
    }
    // Guards the loop itself: an empty folder listing would otherwise pass without checking a
    // single document.
    EXPECT_GE(documents, 30);
    for (const char* doc : AudioManager::OVERRIDE_STREAMS) EXPECT_TRUE(audio->create_stream_from_json(doc)) << doc;
    // A plain sound path is loaded as it is.
    EXPECT_TRUE(audio->create_stream_from_json("Assets/Audio/SFX/FlagSlide.wav"));
}

TEST_F(AudioManagerTest, PacksReplaceEffectsDocumentsAndClips) {
    // The dot in the pack's name is deliberate input: it must not be taken for the start of a file
    // extension.
    const std::string pack = h.user_dir() + "/resource_packs/My.Pack";
    fs::make_dirs(pack + "/Audio/SFX");
    fs::make_dirs(pack + "/Audio/BGM");
    fs::write_file_atomic(pack + "/Audio/SFX/Coin.wav", tone(0.5));
    fs::write_file_atomic(pack + "/Audio/BGM/Overworld.wav", tone(0.75));
    // The pack's document picks its variation by theme: underground levels get the title tune.
    fs::write_file_atomic(pack + "/Audio/BGM/Overworld.json",
                          R"({"variations": {"Underground": {"source": "Title.wav"}, "default": {"source": "Overworld.bgm"}}})");
    // Earlier names win, so My.Pack is asked before BaseAssets.
    settings->set_setting("visuals", "resource_packs", Array{"My.Pack", "BaseAssets"});

    auto* coin = audio->play_sfx("coin");
    ASSERT_NE(coin, nullptr);
    // The length tells the files apart: the pack's tone was written at exactly 0.5 s.
    EXPECT_NEAR(coin->get_stream()->get_length(), 0.5, 1e-3) << "the pack's effect wins";
    auto* bump = audio->play_sfx("bump");
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(bump->get_stream()->get_path(), "Assets/Audio/SFX/Bump.wav") << "the rest stay packaged";

    auto overworld = std::dynamic_pointer_cast<AudioStreamInteractive>(
        audio->create_stream_from_json("Assets/Audio/BGM/Overworld.json"));
    ASSERT_TRUE(overworld);
    // The pack's document points to a clip list, and each clip is then looked up separately. The
    // normal clip has a replacement of 0.75 s in the pack; the hurry clip has none and stays
    // packaged.
    EXPECT_NEAR(overworld->get_clip_stream(0)->get_length(), 0.75, 1e-3) << "the pack's normal clip";
    EXPECT_EQ(overworld->get_clip_stream(1)->get_path(), "Assets/Audio/BGM/OverworldHurry.wav");
    EXPECT_EQ(audio->resource_setter->current_resource_pack, "My.Pack");

    // The same path now leads elsewhere because the variation is chosen when the stream is
    // created. The pack has no Title.wav, so the packaged one is used.
    global->set_level_theme("Underground");
    auto title = audio->create_stream_from_json("Assets/Audio/BGM/Overworld.json");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->get_path(), "Assets/Audio/BGM/Title.wav");
}

TEST_F(AudioManagerTest, BadDocumentsGiveNoStreamAndNameTheirFault) {
    // Written after the harness has started, so the documents are found at the moment they are
    // asked for.
    fs::write_file_atomic(roots / "Assets/Audio/BGM/Escape.json", R"({"variations": {"source": "../SFX/Coin.wav"}})");
    fs::write_file_atomic(roots / "Assets/Audio/BGM/NoSource.json", R"({"variations": {}})");
    fs::write_file_atomic(roots / "Assets/Audio/BGM/Broken.json", R"({"variations": )");
    fs::write_file_atomic(roots / "Assets/Audio/BGM/BadClip.json", R"({"variations": {"source": "BadClip.bgm"}})");
    // The document above is well formed and the fault sits one level deeper, in the clip list it
    // names. A clip's source has to pass the same kind of check as a document's.
    fs::write_file_atomic(roots / "Assets/Audio/BGM/BadClip.bgm", R"({"Normal": {"source": "/etc/passwd", "loop": 0}})");
    struct Case {
        const char* doc;
        const char* message;
    };
    for (Case c : {Case{"Escape.json", "must name a file in the document's folder"},
                   Case{"NoSource.json", "no \"source\""}, Case{"Broken.json", "Broken.json"},
                   Case{"BadClip.json", "must name a file in Audio/BGM"}}) {
        // Without clearing, a message from an earlier row could satisfy the check for this one.
        h.clear_messages();
        EXPECT_FALSE(audio->create_stream_from_json(std::string("Assets/Audio/BGM/") + c.doc)) << c.doc;
        EXPECT_TRUE(h.logged(c.message)) << c.doc;
    }
}


TEST_F(AudioManagerTest, ImportStreamLoadsByExtensionAndLoopsACopy) {
    // Files outside the packaged tree (packs) load by their extension, dots in folders aside.
    const std::string pack = h.user_dir() + "/my.pack";
    fs::make_dirs(pack);
    // The content is a valid WAV, so the refusal below can come from the missing extension alone.
    // The dot in "my.pack" must not be read as one.
    fs::write_file_atomic(pack + "/Tune", tone(0.1));
    h.clear_messages();
    EXPECT_FALSE(audio->import_stream(pack + "/Tune"));
    EXPECT_TRUE(h.logged("not an MP3, Ogg or WAV file"));
    fs::write_file_atomic(pack + "/Tune.wav", tone(0.1));
    // The loop point of 1.0 s lies beyond the 0.1 s tune; the stream still loads and keeps its
    // length.
    auto wav = audio->import_stream(pack + "/Tune.wav", 1.0);
    ASSERT_TRUE(wav);
    EXPECT_NEAR(wav->get_length(), 0.1, 1e-3);

    auto ogg_bytes = fs::read_file(std::string(KESTRIN_TEST_FIXTURES) + "/audio/sine440.ogg");
    ASSERT_TRUE(ogg_bytes);
    fs::write_file_atomic(roots / "Assets/Audio/BGM/Loop.ogg", *ogg_bytes);
    // Passing an offset turns looping on and sets where the repeat starts, here 0.25 s into the
    // tune.
    auto looped = std::dynamic_pointer_cast<AudioStreamDecoded>(audio->import_stream("Assets/Audio/BGM/Loop.ogg", 0.25));
    ASSERT_TRUE(looped);
    EXPECT_TRUE(looped->loop);
    EXPECT_DOUBLE_EQ(looped->loop_offset, 0.25);
    // Loaded by the same path after the looping import. Had that import changed the shared stream,
    // other users of the file would begin to loop too.
    auto shared = ResourceLoader::load_as<AudioStreamDecoded>("Assets/Audio/BGM/Loop.ogg");
    ASSERT_TRUE(shared);
    EXPECT_FALSE(shared->loop) << "the shared packaged stream is left as it was";
    // Without an offset the stream plays once, even though the same file was imported with a loop
    // just before.
    auto once = std::dynamic_pointer_cast<AudioStreamDecoded>(audio->import_stream("Assets/Audio/BGM/Loop.ogg"));
    EXPECT_FALSE(once->loop);
}

}  // namespace
