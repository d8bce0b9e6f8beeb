// The two settings strings of a sublevel ("Data": the level's own settings, "BG": its
// background) and the music list the Data string indexes.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kestrin {

// Theme names by the index a level file stores.
inline constexpr std::array<std::string_view, 19> kLevelThemes = {
    "Overworld",  "Underground", "Desert",      "Snow",     "Jungle", "Beach",      "Garden",
    "Mountain",   "Skyland",     "Autumn",      "Pipeland", "Space",  "Underwater", "Volcano",
    "GhostHouse", "Castle",      "CastleWater", "Airship",  "Bonus"};
// Campaign ids by stored index.
inline constexpr std::array<std::string_view, 4> kCampaigns = {"KTR1", "KTRVX", "KTRQ", "KTRNOX"};
// "Day", "Night" by stored index.
inline constexpr std::array<std::string_view, 2> kThemeTimes = {"Day", "Night"};

struct MusicTrack {
    std::string_view name;  // the document Assets/Audio/BGM/<name>.json
    std::string_view key;   // translation key of its label
};
// The editor's music choices; the Data string stores the index.
inline constexpr std::array<MusicTrack, 24> kMusicTracks = {{
    {"Silence", "BGM_NONE"},
    {"Athletic", "BGM_ATHLETIC"},
    {"Autumn", "BGM_AUTUMN"},
    {"Beach", "BGM_BEACH"},
    {"Bonus", "BGM_BONUS"},
    {"Drakmor", "BGM_DRAKMOR"},
    {"FinalDrakmor", "BGM_FINALDRAKMOR"},
    {"Castle", "BGM_CASTLE"},
    {"CoinHeaven", "BGM_COINHEAVEN"},
    {"Desert", "BGM_DESERT"},
    {"Garden", "BGM_GARDEN"},
    {"GhostHouse", "BGM_GHOSTHOUSE"},
    {"Jungle", "BGM_JUNGLE"},
    {"Mountain", "BGM_MOUNTAIN"},
    {"Overworld", "BGM_OVERWORLD"},
    {"Pipeland", "BGM_PIPELAND"},
    {"WispelRace", "BGM_RACE"},
    {"Sky", "BGM_SKY"},
    {"Snow", "BGM_SNOW"},
    {"Space", "BGM_SPACE"},
    {"Underground", "BGM_UNDERGROUND"},
    {"Underwater", "BGM_UNDERWATER"},
    {"Volcano", "BGM_VOLCANO"},
    {"Airship", "BGM_AIRSHIP"},
}};
// Packaged path of a music index's document; "" outside the list.
std::string music_track_path(int index);

// A sublevel's level settings (the Data string). Defaults are those of a new level.
struct LevelData {
    int theme = 0;        // index into kLevelThemes
    int time_of_day = 0;  // index into kThemeTimes
    int music = 0;        // index into kMusicTracks (the editor's bgm_id)
    int campaign = 0;     // index into kCampaigns
    bool can_backscroll = false;
    int vertical_height = -208;  // the level's top (stored as its absolute value)
    int time_limit = 400;
    bool operator==(const LevelData&) const = default;
};

// A sublevel's background options (the BG string), as the level background holds them.
struct BackgroundSettings {
    int primary_layer = 0;  // 0 Hills, 1 Bush, 2 None, 3 Auto
    int second_layer = 0;   // 0 None, 1 Mushrooms, 2 Trees
    int second_layer_offset_y =
        0;                 // vertical part of the second layer's offset (stored as its absolute value)
    int time_of_day = 0;   // 0 Day, 1 Night, 2 Auto
    int particles = 0;     // 0 None, 1 Snow, 2 Leaves, 3 Ember, 4 Auto
    int liquid_layer = 0;  // 0 None, 1 Water, 2 Lava, 3 Poison
    bool overlay_clouds = false;
    bool operator==(const BackgroundSettings&) const = default;
};

// Seven tokens each followed by '='. A value outside 0..4095 gives an empty token and a
// warning naming `where` (the reader then keeps that setting, or takes 0 for the height and
// the time limit), so the later tokens keep their places.
std::string encode_data_string(const LevelData& data, const std::string& where);
// Applies a Data string to `data`. Tokens are split at '=' keeping empty ones; a missing
// token, a token that is not one or two digits, or an index outside its list leaves that
// setting as it was, with a warning naming `where`.
void apply_data_string(std::string_view text, LevelData& data, const std::string& where);

// Seven tokens each followed by '='. The reader drops empty tokens, so a value outside
// 0..4095 is written as 0 (the option's default) with a warning instead of shifting the rest.
std::string encode_bg_string(const BackgroundSettings& bg, const std::string& where);
// Applies a BG string to `bg` (empty tokens dropped; the offset token v gives offset -v). A
// token that is not one or two digits, or a value outside its option, leaves that option as it
// was, with a warning naming `where`.
void apply_bg_string(std::string_view text, BackgroundSettings& bg, const std::string& where);

}  // namespace kestrin
