// The synthesiser tools on tiny scripts: exact lengths, peaks, envelope levels, loop points,
// and error messages that name the file and line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "music_script.h"
#include "sfx_script.h"
#include "wav_reader.h"

namespace {

using synth::RenderedSound;

RenderedSound sfx(const std::string& text) { return synth::render_sfx(synth::parse_sfx(text, "t.sfx")); }

RenderedSound music(const std::string& text, double tempo_scale = 1.0) {
  return synth::render_music(synth::parse_music(text, "t.mus", tempo_scale));
}

int zero_crossings(const std::vector<int16_t>& s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to && i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  return n;
}

struct OneNoteCase {
  const char* name;
  const char* script;
  size_t frames;
  int max;
  int min;
};

class OneNote : public ::testing::TestWithParam<OneNoteCase> {};

TEST_P(OneNote, HasTheExpectedLengthAndPeak) {
  const OneNoteCase& c = GetParam();
  const RenderedSound s = sfx(c.script);
  ASSERT_EQ(s.samples.size(), c.frames);
  EXPECT_EQ(*std::max_element(s.samples.begin(), s.samples.end()), c.max);
  EXPECT_EQ(*std::min_element(s.samples.begin(), s.samples.end()), c.min);
  EXPECT_FALSE(s.loop);
}

INSTANTIATE_TEST_SUITE_P(
    Sfx, OneNote,
    ::testing::Values(
        // 100 ms at 48 kHz; a square at half volume reaches 0.5 * 32767 on both sides.
        OneNoteCase{"square", "voice v square vol=0.5 attack=0 release=0\nnote v 0 100 A4\n", 4800, 16384, -16384},
        // The start offset and the release both lengthen the file: 20 + 100 + 50 ms. A narrow
        // pulse has no DC offset: its short high part peaks at the volume, its low part stays
        // at -1/7 of it.
        OneNoteCase{"offset_release", "voice v pulse12 vol=0.25 attack=0 release=50\nnote v 20 100 C5\n", 8160, 8192,
                    -1170},
        // 375 Hz has a 128-frame period, so the triangle hits both of its corners exactly.
        OneNoteCase{"triangle", "voice v triangle vol=0.8 attack=0 release=0\nnote v 0 10 375hz\n", 480, 26214, -26214},
        // The master volume scales everything; a note setting overrides the voice's volume.
        OneNoteCase{"master_gain", "volume 0.5\nvoice v square vol=0.1 attack=0 release=0\nnote v 0 10 A4 vol=1\n", 480,
                    16384, -16384},
        // Two voices at once add up and clip at full scale instead of wrapping around.
        OneNoteCase{"clipping", "voice a square vol=0.8 attack=0 release=0\nvoice b square vol=0.8 attack=0 release=0\n"
                                "note a 0 10 375hz\nnote b 0 10 375hz\n",
                    480, 32767, -32767}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SfxEnvelope, AttackDecayAndReleaseSetTheLevel) {
  // 375 Hz square: every probed frame lies on a flat part of the wave, so |sample| = level.
  const RenderedSound s = sfx(
      "voice v square vol=0.5 attack=10 decay=40 sustain=0.5 release=20\n"
      "note v 0 100 375hz\n");
  ASSERT_EQ(s.samples.size(), 120u * 48);
  EXPECT_EQ(s.samples[0], 0);                                        // attack starts from silence
  EXPECT_EQ(std::abs(s.samples[240]), std::lround(0.5 * 0.5 * 32767));  // half-way up (5 ms)
  // 20 ms into the 40 ms decay: sustain + (1 - sustain) * 0.5^2.
  EXPECT_EQ(std::abs(s.samples[30 * 48]), std::lround(0.625 * 0.5 * 32767));
  EXPECT_EQ(std::abs(s.samples[80 * 48]), std::lround(0.5 * 0.5 * 32767));  // sustained
  // 10 ms into the 20 ms release from 0.5: 0.5 * 0.5^2.
  EXPECT_EQ(std::abs(s.samples[110 * 48]), std::lround(0.125 * 0.5 * 32767));
  EXPECT_LE(std::abs(s.samples.back()), 20);  // fades out to nothing
}

TEST(SfxWaves, PulseDutyIsTheShareOfHighFramesWithoutDC) {
  for (const auto& [wave, duty] : {std::pair{"pulse12", 0.125}, {"pulse25", 0.25}, {"square", 0.5}, {"pulse75", 0.75}}) {
    const RenderedSound s =
        sfx(std::string("voice v ") + wave + " vol=0.5 attack=0 release=0\nnote v 0 1000 375hz\n");
    size_t high = 0;
    double sum = 0.0;
    for (int16_t x : s.samples) {
      high += x > 0;
      sum += x;
    }
    EXPECT_NEAR(static_cast<double>(high) / s.samples.size(), duty, 0.01) << wave;
    EXPECT_NEAR(sum / s.samples.size(), 0.0, 20.0) << wave << " has a DC offset";
    EXPECT_EQ(test_peak(s.samples), 16384) << wave;  // the larger level is the volume
  }
}

TEST(SfxWaves, ShortNoiseRepeatsAndLongNoiseDoesNot) {
  // Clocked once per frame, the short register mode cycles every 93 steps.
  const RenderedSound metal = sfx("voice v noise_short vol=0.5 attack=0 release=0\nnote v 0 100 48000hz\n");
  const RenderedSound hiss = sfx("voice v noise vol=0.5 attack=0 release=0\nnote v 0 100 48000hz\n");
  auto repeats = [](const std::vector<int16_t>& s, size_t period) {
    for (size_t i = 200; i + period < s.size(); ++i)
      if (s[i] != s[i + period]) return false;
    return true;
  };
  EXPECT_TRUE(repeats(metal.samples, 93));
  EXPECT_FALSE(repeats(hiss.samples, 93));
  EXPECT_EQ(test_peak(hiss.samples), 16384);
}

TEST(SfxPitch, SweepsAndArpeggiosMoveThePitchTheRightWay) {
  const RenderedSound up = sfx("voice v square attack=0 release=0\nnote v 0 200 C4 to=C6\n");
  const RenderedSound down = sfx("voice v square attack=0 release=0\nnote v 0 200 C6 sweep=-24\n");
  const size_t q = up.samples.size() / 4;
  // The glide is even in semitones: from the first quarter's middle to the last quarter's
  // the pitch climbs an octave and a half, 2.83 times the frequency.
  EXPECT_GT(zero_crossings(up.samples, 3 * q, 4 * q), 2.5 * zero_crossings(up.samples, 0, q));
  EXPECT_GT(zero_crossings(down.samples, 0, q), 2.5 * zero_crossings(down.samples, 3 * q, 4 * q));

  const RenderedSound arp = sfx("voice v square attack=0 release=0\narp v 0 50 40 C4 C5 C6\n");
  ASSERT_EQ(arp.samples.size(), 140u * 48);
  EXPECT_EQ(arp.samples[45 * 48], 0);  // the gap between two notes is silent
  const int c4 = zero_crossings(arp.samples, 0, 40 * 48);
  const int c6 = zero_crossings(arp.samples, 100 * 48, 140 * 48);
  ASSERT_GT(c4, 0);
  EXPECT_NEAR(static_cast<double>(c6) / c4, 4.0, 0.3);
}

TEST(SfxLoop, WritesTheLoopInFrames) {
  const RenderedSound s = sfx("voice v square\nnote v 0 50 A4\nloop 10 40\n");
  ASSERT_TRUE(s.loop);
  EXPECT_EQ(s.loop->start, 480u);
  EXPECT_EQ(s.loop->end, 1919u);
  // A loop longer than the sound makes the file reach the loop's end.
  const RenderedSound longer = sfx("voice v square release=0\nnote v 0 10 A4\nloop 0 100\n");
  EXPECT_EQ(longer.samples.size(), 4800u);
}

constexpr const char* kSong =
    "tempo 120\n"  // 120 beats a minute, 4 steps a beat: 6000 frames a step
    "voice lead square vol=0.3 release=10\n"
    "voice bass triangle vol=0.4 release=5\n"
    "pattern A\n"
    "  lead C5 - E5 .\n"
    "  bass C3 . . .\n"
    "end\n"
    "pattern B\n"
    "  lead G5 - - . | E5 . C5 -\n"
    "  bass C3 . G2 . | C3 . G2 -\n"
    "end\n";

TEST(MusicLoop, SmplLoopSkipsTheIntroAndTheLongestRelease) {
  const RenderedSound s = music(std::string(kSong) + "song A loop B\n");
  const size_t tail = 481;  // 10 ms release + 1 frame
  ASSERT_EQ(s.samples.size(), 12u * 6000 + tail);
  ASSERT_TRUE(s.loop);
  EXPECT_EQ(s.loop->start, 4u * 6000 + tail);
  EXPECT_EQ(s.loop->end, 12u * 6000 + tail - 1);

  // Without a loop point the whole song loops.
  const RenderedSound whole = music(std::string(kSong) + "song A B\n");
  EXPECT_EQ(whole.loop->start, tail);
  EXPECT_EQ(whole.loop->end, 12u * 6000 + tail - 1);

  // A jingle plays once: the song and its last release, and no loop.
  const RenderedSound once = music(std::string(kSong) + "song A B once\n");
  EXPECT_EQ(once.samples.size(), 12u * 6000 + tail);
  EXPECT_FALSE(once.loop);
  EXPECT_GT(test_peak(once.samples, 4 * 6000, 12 * 6000), 5000);

  // The hurry version plays the same steps twice as fast.
  const RenderedSound fast = music(std::string(kSong) + "song A loop B\n", 2.0);
  EXPECT_EQ(fast.loop->start, 4u * 3000 + tail);
}

TEST(MusicLoop, TheLoopedPartWrapsWithoutASeam) {
  // Playing the loop region again after its end must sound like the song going on: compare
  // it with a render where the looped part simply repeats.
  const RenderedSound looped = music(std::string(kSong) + "song A loop B\n");
  const RenderedSound repeated = music(std::string(kSong) + "song A B B B\n");
  const size_t body = 8 * 6000;
  const size_t start = looped.loop->start, end = looped.loop->end;
  int worst = 0;
  for (size_t i = start; i <= end; ++i)
    worst = std::max(worst, std::abs(int(looped.samples[i]) - int(repeated.samples[i + body])));
  EXPECT_LE(worst, 1);
  EXPECT_GT(test_peak(looped.samples, start, end), 5000);
}

TEST(MusicVoices, AVoiceIsCutByItsNextNote) {
  // A long release would ring on under the next note; a mono voice stops it there.
  const RenderedSound s = music(
      "tempo 120\nvoice v square vol=0.5 attack=0 release=2000\n"
      "pattern A\n v 375hz 375hz\nend\nsong A\n");
  // Past the second note's start and the cut's fade, only one note sounds.
  EXPECT_EQ(test_peak(s.samples, 6000 + 200, 12000), 16384);
}

struct BadScript {
  const char* name;
  bool is_music;
  const char* text;
  const char* message;
};

class BadScripts : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScripts, NameTheFileAndLine) {
  const BadScript& c = GetParam();
  try {
    if (c.is_music)
      synth::parse_music(c.text, "t.mus");
    else
      synth::parse_sfx(c.text, "t.sfx");
    FAIL() << "no error";
  } catch (const synth::ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sfx, BadScripts,
    ::testing::Values(
        BadScript{"unknown_wave", false, "voice v sine\n", "t.sfx:1: unknown wave 'sine'"},
        BadScript{"unknown_voice", false, "voice v square\nnote w 0 10 C4\n", "t.sfx:2: unknown voice 'w'"},
        BadScript{"bad_pitch", false, "voice v square\n\n# a comment\nnote v 0 10 H4\n",
                  "t.sfx:4: not a pitch: 'H4' (use C4, F#5, Bb3 or 440hz)"},
        BadScript{"volume_range", false, "voice v square vol=2\n", "t.sfx:1: vol 2 is outside 0 to 1"},
        BadScript{"too_long", false, "voice v square\nnote v 0 40000 C4\n", "t.sfx:2: length 40000 is outside 0 to 30000"},
        BadScript{"not_a_number", false, "voice v square\nnote v 0 1O C4\n", "t.sfx:2: length is not a number: '1O'"},
        BadScript{"unknown_setting", false, "voice v square\nnote v 0 10 C4 colour=red\n",
                  "t.sfx:2: unknown note setting 'colour'"},
        BadScript{"silent", false, "voice v square\n", "t.sfx:1: the script plays no note"},
        BadScript{"track_lengths", true,
                  "voice a square\nvoice b square\npattern P\n a C4 . . .\n b C3 .\n b . \nend\nsong P\n",
                  "t.mus:6: voice 'b' has 3 steps in pattern 'P', voice 'a' has 4"},
        BadScript{"hold_nothing", true, "voice a square\npattern P\n a - C4\nend\nsong P\n",
                  "t.mus:3: '-' at the start of a pattern has no note to hold"},
        BadScript{"unknown_pattern", true, "voice a square\npattern P\n a C4\nend\nsong P loop Q\n",
                  "t.mus:5: unknown pattern 'Q'"},
        BadScript{"unclosed", true, "voice a square\npattern P\n a C4\n", "t.mus:2: pattern 'P' has no 'end'"},
        BadScript{"no_song", true, "voice a square\npattern P\n a C4\nend\n", "t.mus:1: the script has no song line"},
        BadScript{"empty_loop", true, "voice a square\npattern P\n a C4\nend\nsong P loop\n",
                  "t.mus:5: nothing follows the loop point"},
        BadScript{"once_not_last", true, "voice a square\npattern P\n a C4\nend\nsong P once P\n",
                  "t.mus:5: 'once' must end the song line"},
        BadScript{"once_looped", true, "voice a square\npattern P\n a C4\nend\nsong P loop P once\n",
                  "t.mus:5: a song played once has no loop point"},
        BadScript{"tempo_range", true, "tempo 1000\n", "t.mus:1: tempo 1000 is outside 20 to 400"}),
    [](const auto& info) { return std::string(info.param.name); });

class ToolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs of two builds at the same time apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("content_sound_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& text) {
    const std::string p = (dir_ / name).string();
    std::ofstream(p) << text;
    return p;
  }
  // Runs a tool; returns its exit status and leaves its error output in `err`.
  int run(const std::string& tool, const std::string& args, std::string& err) {
    const std::string err_path = (dir_ / "stderr.txt").string();
    const int status = std::system((tool + " " + args + " 2>" + err_path).c_str());
    std::ifstream f(err_path);
    err.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return status;
  }
  std::filesystem::path dir_;
};

TEST_F(ToolRun, SfxToolWritesTheWavOrFailsNamingTheLine) {
  const std::string good = write("good.sfx", "voice v square vol=0.5 attack=0 release=0\nnote v 0 100 A4\n");
  const std::string bad = write("bad.sfx", "voice v square\nnote v 0 10 Q9\n");
  const std::string out = (dir_ / "sub" / "out.wav").string();
  std::string err;

  ASSERT_EQ(run(KESTRIN_SFX_TOOL, good + " " + out, err), 0) << err;
  const TestWav w = parse_test_wav(read_test_file(out));
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.format, 1);
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.bits, 16);
  EXPECT_EQ(w.rate, 48000u);
  EXPECT_EQ(w.samples.size(), 4800u);
  EXPECT_EQ(test_peak(w.samples), 16384);
  EXPECT_FALSE(w.loop);

  const std::string bad_out = (dir_ / "bad.wav").string();
  EXPECT_NE(run(KESTRIN_SFX_TOOL, bad + " " + bad_out, err), 0);
  EXPECT_NE(err.find(bad + ":2: not a pitch: 'Q9'"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(bad_out));
}

TEST_F(ToolRun, MusicToolWritesTheSmplLoop) {
  const std::string song = write("song.mus", std::string(kSong) + "song A loop B\n");
  const std::string out = (dir_ / "song.wav").string();
  std::string err;
  ASSERT_EQ(run(KESTRIN_MUSIC_TOOL, "--tempo-scale 2 " + song + " " + out, err), 0) << err;
  const TestWav w = parse_test_wav(read_test_file(out));
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.loop_count, 1u);
  ASSERT_TRUE(w.loop);
  EXPECT_EQ(w.loop->first, 4u * 3000 + 481);
  EXPECT_EQ(w.loop->second, 12u * 3000 + 481 - 1);
  EXPECT_EQ(w.samples.size(), 12u * 3000 + 481);

  const std::string bad = write("bad.mus", "voice a square\npattern P\n a C4 .\n");
  EXPECT_NE(run(KESTRIN_MUSIC_TOOL, bad + " " + (dir_ / "bad.wav").string(), err), 0);
  EXPECT_NE(err.find(bad + ":2: pattern 'P' has no 'end'"), std::string::npos) << err;
}

}  // namespace

// A jingle can be written as MP3 (frames of MPEG audio); a looping tune cannot, since the
// format keeps no loop point.
TEST_F(ToolRun, MusicToolWritesJinglesAsMp3AndRefusesLoops) {
  const std::string jingle = write("jingle.mus", std::string(kSong) + "song A B once\n");
  const std::string looped = write("looped.mus", std::string(kSong) + "song A loop B\n");
  const std::string out = (dir_ / "jingle.mp3").string();
  std::string err;
  ASSERT_EQ(run(KESTRIN_MUSIC_TOOL, jingle + " " + out, err), 0) << err;
  const std::vector<uint8_t> bytes = read_test_file(out);
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes[0], 0xFF);  // a frame sync, no tag in front
  EXPECT_EQ(bytes[1] & 0xE0, 0xE0);

  const std::string refused = (dir_ / "looped.mp3").string();
  EXPECT_NE(run(KESTRIN_MUSIC_TOOL, looped + " " + refused, err), 0);
  EXPECT_NE(err.find("keeps no loop point"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(refused));
}
