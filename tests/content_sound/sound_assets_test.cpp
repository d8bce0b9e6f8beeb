// The generated sounds in the build's packaged tree: every effect the game's sound library
// names exists as a playable 48 kHz mono WAV, the tunes loop, and the effects whose
// character matters to play (jumps rise, damage falls, coins ping high) sound that way.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "wav_reader.h"

namespace {

const std::string kSfxDir = std::string(KESTRIN_TEST_GEN_DIR) + "/Assets/Audio/SFX/";
const std::string kBgmDir = std::string(KESTRIN_TEST_GEN_DIR) + "/Assets/Audio/BGM/";

// The default sound library: effect name and its file under Audio/SFX.
const std::pair<const char*, const char*> kLibrary[] = {
    {"small_jump", "SmallJump"},    {"big_jump", "BigJump"},
    {"coin", "Coin"},               {"bump", "Bump"},
    {"skid", "Skid"},               {"pipe", "Pipe"},
    {"damage", "Damage"},           {"power_up", "Powerup"},
    {"item_appear", "ItemAppear"},  {"block_break", "BreakBlock"},
    {"bridge_break", "BreakBridge"}, {"enemy_stomp", "Stomp"},
    {"kick", "Kick"},               {"fireball", "Fireball"},
    {"1_up", "1up"},                {"cannon", "Cannon"},
    {"checkpoint", "Checkpoint"},   {"magic", "Magic"},
    {"beep", "Score"},              {"switch", "Switch"},
    {"wispel_laugh", "WispelLaugh"}, {"icicle_fall", "IcicleFall"},
    {"icicle_break", "IcicleCrash"}, {"score", "ScoreLoop"},
    {"score_end", "Score"},         {"pause", "Pause"},
    {"spring", "Spring"},           {"swim", "Swim"},
    {"skelkin_crumble", "SkelkinCrumble"}, {"clock_get", "ClockGet"},
    {"drakmor_flame", "DrakmorFire"}, {"correct", "Correct"},
    {"note_block", "NoteBlock"},    {"scorchet", "Scorchet"},
    {"hammer_throw", "HammerThrow"}, {"firework", "Firework"},
    {"timer_beep", "TimerBeep"},    {"wespin", "Wespin"},
    {"hammer_hit", "HammerHit"},    {"burner", "Burner"},
    {"rank_up_1", "RankUpCBA"},     {"rank_up_2", "RankUpSP"},
    {"rank_down", "RankDown"},      {"combo_lost", "ComboMeterLoss"},
    {"nimbrel_throw", "NimbrelThrow"}, {"lift_fall", "LiftFall"},
    {"gillip", "GillipJump"},       {"menu_move", "MenuNavigate"},
    {"timer_warning", "TimerRunningLow"}, {"door_open", "DoorOpen"},
    {"door_close", "DoorClose"},    {"key_collect", "KeyCollect"},
    {"lucky_star", "LuckyStar"},    {"bumper", "Bumper"},
    {"bumper_high", "BumperHigh"},  {"door_unlock", "DoorUnlock"},
    {"door_locked", "DoorLocked"},
};

TestWav load(const std::string& path) { return parse_test_wav(read_test_file(path)); }

void expect_playable(const TestWav& w, const std::string& what) {
  ASSERT_TRUE(w.ok) << what << " is not a complete WAV";
  EXPECT_EQ(w.format, 1) << what;
  EXPECT_EQ(w.channels, 1) << what;
  EXPECT_EQ(w.bits, 16) << what;
  EXPECT_EQ(w.rate, 48000u) << what;
  EXPECT_GT(test_peak(w.samples), 3000) << what << " is (nearly) silent";
}

TEST(SoundAssets, EveryLibraryEffectIsAShortPlayableWav) {
  ASSERT_EQ(std::size(kLibrary), 57u);
  for (const auto& [name, file] : kLibrary) {
    const std::string path = kSfxDir + file + ".wav";
    ASSERT_TRUE(std::filesystem::exists(path)) << name << ": " << path;
    const TestWav w = load(path);
    expect_playable(w, path);
    EXPECT_GE(w.samples.size(), 48u * 20) << path;       // at least 20 ms
    EXPECT_LE(w.samples.size(), 48000u * 4) << path;     // effects stay short
    // Effects end in silence rather than a click.
    EXPECT_LE(std::abs(int(w.samples.back())), 300) << path;
  }
  const TestWav slide = load(kSfxDir + "FlagSlide.wav");
  expect_playable(slide, "FlagSlide.wav");
  // The dragon-king's fall is its scene's own sound; it must end within the boss's 5 s fall.
  const TestWav fall = load(kSfxDir + "DrakmorFall.wav");
  expect_playable(fall, "DrakmorFall.wav");
  EXPECT_LE(fall.samples.size(), 48000u * 4);
  EXPECT_LE(std::abs(int(fall.samples.back())), 300);
  // The race countdown's tick must die away before the next number, a second later.
  for (const char* file : {"RaceCountdown", "RaceGo"}) {
    const TestWav w = load(kSfxDir + file + ".wav");
    expect_playable(w, file);
    EXPECT_LE(w.samples.size(), 48000u * 1) << file;
    EXPECT_LE(std::abs(int(w.samples.back())), 300) << file;
  }
}

// Pitch from the zero-crossing rate over the frames that sound, in Hz.
double pitch(const std::vector<int16_t>& s, size_t from, size_t to) {
  size_t crossings = 0, sounding = 0;
  for (size_t i = from + 1; i < to && i < s.size(); ++i) {
    if (s[i] != 0) ++sounding;
    crossings += (s[i - 1] < 0) != (s[i] < 0);
  }
  return sounding ? 0.5 * 48000.0 * static_cast<double>(crossings) / static_cast<double>(sounding) : 0.0;
}

enum class Shape { Rises, Falls, High, Low };

TEST(SoundAssets, EffectsHaveTheirCharacter) {
  const std::pair<const char*, Shape> kChecks[] = {
      {"SmallJump", Shape::Rises}, {"BigJump", Shape::Rises}, {"Powerup", Shape::Rises},
      {"1up", Shape::Rises},       {"Damage", Shape::Falls},  {"FlagSlide", Shape::Falls},
      {"Coin", Shape::High},       {"Stomp", Shape::Low},
  };
  for (const auto& [file, shape] : kChecks) {
    const TestWav w = load(kSfxDir + std::string(file) + ".wav");
    ASSERT_TRUE(w.ok) << file;
    // Compare the first and last thirds of the part louder than a tenth of the peak.
    const int floor = test_peak(w.samples) / 10;
    size_t first = 0, last = w.samples.size();
    while (first < last && std::abs(int(w.samples[first])) < floor) ++first;
    while (last > first && std::abs(int(w.samples[last - 1])) < floor) --last;
    const size_t third = (last - first) / 3;
    const double start = pitch(w.samples, first, first + third);
    const double end = pitch(w.samples, last - third, last);
    const double whole = pitch(w.samples, first, last);
    switch (shape) {
      case Shape::Rises: EXPECT_GT(end, 1.2 * start) << file; break;
      case Shape::Falls: EXPECT_LT(end, start / 1.2) << file; break;
      case Shape::High: EXPECT_GT(whole, 900.0) << file; break;
      case Shape::Low: EXPECT_LT(whole, 300.0) << file; break;
    }
  }
}

TEST(SoundAssets, TunesCarryALoopInsideTheFile) {
  std::vector<std::string> tunes = {"Title", "RomVerifier", "Glintrun", "PSwitch", "Hammer", "Drakmor", "Ending", "Wing"};
  for (const char* level : {"Overworld", "Underground", "Castle", "Underwater", "Desert", "Snow", "Jungle", "Space",
                            "Autumn", "Pipeland", "Garden", "Athletic", "Beach", "Bonus", "CoinHeaven", "GhostHouse",
                            "Mountain", "WispelRace", "Sky", "Volcano", "Airship", "FinalDrakmor"}) {
    tunes.push_back(level);
    tunes.push_back(std::string(level) + "Hurry");
  }
  for (const std::string& file : tunes) {
    const std::string path = kBgmDir + file + ".wav";
    const TestWav w = load(path);
    expect_playable(w, path);
    ASSERT_TRUE(w.loop) << path;
    EXPECT_LT(w.loop->first, w.loop->second) << path;
    EXPECT_EQ(w.loop->second + 1, w.samples.size()) << path << ": the loop runs to the end of the file";
    EXPECT_GE(w.samples.size(), 48000u * 8) << path << ": a tune of at least 8 s";
  }
  // Jingles end: no loop, and short enough for the waits they fill (death waits 3 s).
  for (const auto& [file, max_seconds] : std::vector<std::pair<const char*, double>>{
           {"PlayerDie", 3.0}, {"LevelFinish", 6.0}, {"CastleFinish", 7.0}, {"Hurry", 3.0}, {"WinRace", 3.0},
           {"LoseRace", 5.0}}) {
    const std::string path = kBgmDir + file + ".wav";
    const TestWav w = load(path);
    expect_playable(w, path);
    EXPECT_FALSE(w.loop) << path;
    EXPECT_LE(w.samples.size(), size_t(48000 * max_seconds)) << path;
  }
  // The hurry clip is the same tune played faster.
  EXPECT_LT(load(kBgmDir + "OverworldHurry.wav").samples.size(), load(kBgmDir + "Overworld.wav").samples.size());
}

}  // namespace
