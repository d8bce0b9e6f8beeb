/*
 * Tests the text form of level data and of background settings, plus the music table. Both forms
 * write a setting as one or two base-64 digits ended by '=', with A as 0 and / as 63, so 400 is GQ
 * (6 * 64 + 16). Tokens are matched to settings by position, not by name. Negative settings travel
 * as magnitudes and regain their sign on reading. The data form keeps the place of an empty token,
 * while the background form drops it.
 */
#include <gtest/gtest.h>

#include "editor/level_settings.h"
#include "log_capture.h"

namespace kestrin {
namespace {

using testing::LogCapture;

TEST(LevelSettings, DataStringDefaultsAndCustomValues) {
    LogCapture log;
    EXPECT_EQ(encode_data_string(LevelData{}, "t"), "A=A=A=A=A=DQ=GQ=");
    const LevelData custom{18, 1, 23, 3, true, -4095, 63};
    EXPECT_EQ(encode_data_string(custom, "t"), "S=B=X=D=B=//=/=");
    LevelData back;
    apply_data_string("S=B=X=D=B=//=/=", back, "t");
    EXPECT_EQ(back, custom);
    // Differs from the defaults in every field, so equality afterwards must come from the text.
    LevelData def{5, 1, 2, 1, true, -1, 1};
    apply_data_string("A=A=A=A=A=DQ=GQ=", def, "t");
    EXPECT_EQ(def, LevelData{});
    EXPECT_TRUE(log.warnings.empty());
}

TEST(LevelSettings, DataValuesOutOfRangeKeepTheirPlace) {
    LogCapture log;
    LevelData d;
    d.time_limit = 5000;
    d.music = -2;
    const std::string text = encode_data_string(d, "lvl");
    EXPECT_EQ(text, "A=A==A=A=DQ==");
    EXPECT_EQ(log.warnings.size(), 2u);
    EXPECT_TRUE(log.warned("lvl: time limit 5000"));

    LevelData back;
    back.music = 7;
    apply_data_string(text, back, "lvl");
    EXPECT_EQ(back.music, 7);               // skipped value kept
    EXPECT_EQ(back.vertical_height, -208);  // later tokens in place
    EXPECT_EQ(back.time_limit, 0);          // an empty time limit reads as 0
}

TEST(LevelSettings, BadDataTokensLeaveSettingsAlone) {
    struct Case {
        const char* text;
        LevelData expect;
    };
    const LevelData base{2, 1, 3, 2, true, -100, 300};
    // The values one past the lists are 19, 2, 24 and 4; a refused token keeps base's value and
    // still uses up its place.
    const Case cases[] = {
        {"T=A=A=A=A=A=A=", {2, 0, 0, 0, false, 0, 0}},  // theme 19 is outside the list
        {"A=C=Y=E=A=A=A=", {0, 1, 3, 2, false, 0, 0}},  // time 2, music 24, campaign 4
        {"ABC=!=A=A=", {2, 1, 0, 0, true, -100, 300}},  // bad tokens, then missing ones
        {"", base},
        {"B=B=B=B=B=B=B=B=B=B=", {1, 1, 1, 1, true, -1, 1}},  // extra tokens ignored
    };
    for (const auto& c : cases) {
        LevelData d = base;
        apply_data_string(c.text, d, "t");
        EXPECT_EQ(d, c.expect) << c.text;
    }
}

TEST(LevelSettings, BgStringDefaultsCustomAndOffset) {
    EXPECT_EQ(encode_bg_string(BackgroundSettings{}, "t"), "A=A=A=A=A=A=A=");
    const BackgroundSettings custom{3, 2, -24, 2, 4, 3, true};
    EXPECT_EQ(encode_bg_string(custom, "t"), "D=C=Y=C=E=D=B=");
    BackgroundSettings back;
    apply_bg_string("D=C=Y=C=E=D=B=", back, "t");
    EXPECT_EQ(back, custom);
    EXPECT_EQ(back.second_layer_offset_y, -24);

    // Empty tokens are dropped, two-character tokens are two digits.
    BackgroundSettings b2;
    b2.liquid_layer = 2;
    apply_bg_string("==B==C=BA=A=", b2, "t");
    EXPECT_EQ(b2, (BackgroundSettings{1, 2, -64, 0, 0, 2, false}));
}

TEST(LevelSettings, BgValuesOutOfRange) {
    LogCapture log;
    BackgroundSettings big;
    big.second_layer_offset_y = -5000;
    big.particles = 1;
    // The offset falls back to A rather than to an empty token, which a reader would drop and so
    // shift the particles into the wrong place.
    EXPECT_EQ(encode_bg_string(big, "lvl"), "A=A=A=A=B=A=A=");
    EXPECT_TRUE(log.warned("lvl: background second layer offset 5000"));

    BackgroundSettings bg{1, 1, -8, 1, 1, 1, true};
    // One step beyond the custom case above, which read 3, 2, 2, 4 and 3: here 4, 3, 3, 5 and 4
    // are refused.
    apply_bg_string("E=D=A=D=F=E=B=", bg, "lvl");  // every option but the offset out of range
    EXPECT_EQ(bg, (BackgroundSettings{1, 1, 0, 1, 1, 1, true}));
}

TEST(LevelSettings, MusicList) {
    EXPECT_EQ(kMusicTracks.size(), 24u);
    EXPECT_EQ(music_track_path(0), "Assets/Audio/BGM/Silence.json");
    EXPECT_EQ(music_track_path(16), "Assets/Audio/BGM/WispelRace.json");
    EXPECT_EQ(kMusicTracks[16].key, "BGM_RACE");
    EXPECT_EQ(music_track_path(23), "Assets/Audio/BGM/Airship.json");
    // Valid indexes run from 0 to 23; either side gives an empty path, not a failure.
    EXPECT_EQ(music_track_path(24), "");
    EXPECT_EQ(music_track_path(-1), "");
}

}  // namespace
}  // namespace kestrin
