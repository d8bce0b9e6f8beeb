/*
 * Encodes a sublevel's settings and background options as strings of seven number tokens, each
 * followed by '=', and applies such strings back onto existing structs. Tokens have no names: the
 * order in the encoders must match the indexes in the apply functions. Decoding changes a field
 * only when its token is usable, so whatever the caller put in beforehand acts as the default. The
 * two formats treat empty tokens differently, which decides what each encoder writes for a value
 * it cannot store.
 */
#include "editor/level_settings.h"

#include <cstdint>
#include <vector>

#include "editor/level_digits.h"
#include "engine/core/log.h"

namespace kestrin {

namespace {

// The parts are views into text, which must outlive them. "a=b=" gives "a", "b" and "" with
// keep_empty, and only "a" and "b" without; an empty text gives one empty part or none.
std::vector<std::string_view> split(std::string_view text, char sep, bool keep_empty) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(sep, start);
        std::string_view part =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (keep_empty || !part.empty()) out.push_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// A value as a token; "" with a warning outside 0..4095.
std::string token(int64_t value, const char* what, const std::string& where) {
    // Two base-64 digits reach 64 * 64 - 1 = 4095, so anything above cannot be written as a token.
    if (value < 0 || value > kMaxTwoDigitValue) {
        eng::push_warning(where + ": " + what + " " + std::to_string(value) +
                          " is outside 0..4095, not stored");
        return "";
    }
    return encode_number(value);
}

int64_t abs64(int v) {
    // Widened before negating, because the lowest int has no positive counterpart in int.
    return v < 0 ? -int64_t(v) : int64_t(v);
}

// Reads token i as a number in 0..limit-1 (limit 0: any value). False, with a warning, when
// the token is missing, not one or two digits, or out of range.
bool read_token(const std::vector<std::string_view>& tokens, size_t i, int limit, const char* what,
                const std::string& where, const char* string_name, int& out) {
    if (i >= tokens.size()) {
        eng::push_warning(where + ": " + string_name + " string has no " + what + " token; kept");
        return false;
    }
    const int v = decode_number_token(tokens[i]);
    if (v < 0) {
        eng::push_warning(where + ": " + string_name + " " + what + " token \"" + std::string(tokens[i]) +
                          "\" is not one or two digits; kept");
        return false;
    }
    if (limit > 0 && v >= limit) {
        eng::push_warning(where + ": " + string_name + " " + what + " " + std::to_string(v) +
                          " is outside 0.." + std::to_string(limit - 1) + "; kept");
        return false;
    }
    // out is written only on this path; after any failure the caller's value stands.
    out = v;
    return true;
}

}  // namespace

std::string music_track_path(int index) {
    if (index < 0 || index >= int(kMusicTracks.size())) return "";
    return "Assets/Audio/BGM/" + std::string(kMusicTracks[size_t(index)].name) + ".json";
}

std::string encode_data_string(const LevelData& d, const std::string& where) {
    std::string out;
    // This order is the file format. The values are int64_t, so the height's magnitude fits
    // whatever the int was.
    for (auto [value, what] : {std::pair<int64_t, const char*>{d.theme, "theme"},
                               {d.time_of_day, "time of day"},
                               {d.music, "music"},
                               {d.campaign, "campaign"},
                               {d.can_backscroll ? 1 : 0, "back-scroll"},
                               {abs64(d.vertical_height), "level height"},
                               {d.time_limit, "time limit"}}) {
        out += token(value, what, where);
        // Written even after an empty token, which keeps the later ones in place: a music value of
        // 5000 leaves token 2 empty and the campaign is still token 3.
        out += '=';
    }
    return out;
}

void apply_data_string(std::string_view text, LevelData& d, const std::string& where) {
    // Empty parts are kept because position gives a token its meaning. The closing '=' of a full
    // string adds an eighth, empty part that is never read.
    const auto tokens = split(text, '=', true);
    int v = 0;
    // The limits are the table sizes, so an accepted value can index its table directly.
    if (read_token(tokens, 0, int(kLevelThemes.size()), "theme", where, "Data", v)) d.theme = v;
    if (read_token(tokens, 1, int(kThemeTimes.size()), "time of day", where, "Data", v)) d.time_of_day = v;
    if (read_token(tokens, 2, int(kMusicTracks.size()), "music", where, "Data", v)) d.music = v;
    if (read_token(tokens, 3, int(kCampaigns.size()), "campaign", where, "Data", v)) d.campaign = v;
    if (read_token(tokens, 4, 0, "back-scroll", where, "Data", v)) d.can_backscroll = v != 0;
    // An empty height or time limit reads as 0, as a text token read as a number would.
    if (tokens.size() > 5 && tokens[5].empty())
        d.vertical_height = 0;
    else if (read_token(tokens, 5, 0, "level height", where, "Data", v))
        d.vertical_height = -v;
    // Only a token that is present but empty means 0. One that is absent goes on to read_token,
    // which warns and keeps the old limit.
    if (tokens.size() > 6 && tokens[6].empty())
        d.time_limit = 0;
    else if (read_token(tokens, 6, 0, "time limit", where, "Data", v))
        d.time_limit = v;
}

std::string encode_bg_string(const BackgroundSettings& bg, const std::string& where) {
    std::string out;
    // Signs are dropped for every number here. On reading only the offset gets one back, and it is
    // always made negative: both 32 and -32 are stored as 32 and return as -32.
    for (auto [value, what] : {std::pair<int64_t, const char*>{abs64(bg.primary_layer), "primary layer"},
                               {abs64(bg.second_layer), "second layer"},
                               {abs64(bg.second_layer_offset_y), "second layer offset"},
                               {abs64(bg.time_of_day), "time of day"},
                               {abs64(bg.particles), "particles"},
                               {abs64(bg.liquid_layer), "liquid layer"},
                               {bg.overlay_clouds ? 1 : 0, "overlay clouds"}}) {
        // Stored as 0 and not left empty, because apply_bg_string drops empty tokens and all later
        // values would move up one place.
        if (value > kMaxTwoDigitValue) {
            eng::push_warning(where + ": background " + what + " " + std::to_string(value) +
                              " is outside 0..4095, stored as 0");
            value = 0;
        }
        out += encode_number(value);
        out += '=';
    }
    return out;
}

void apply_bg_string(std::string_view text, BackgroundSettings& bg, const std::string& where) {
    // Doubled separators are skipped here, so "1==2=" reads as tokens 1 and 2 with no gap.
    const auto tokens = split(text, '=', false);
    int v = 0;
    // The limit is exclusive: 4 admits layers 0..3. A limit of 0, as for the offset and the
    // clouds, accepts any number the token can hold.
    if (read_token(tokens, 0, 4, "primary layer", where, "BG", v)) bg.primary_layer = v;
    if (read_token(tokens, 1, 3, "second layer", where, "BG", v)) bg.second_layer = v;
    if (read_token(tokens, 2, 0, "second layer offset", where, "BG", v)) bg.second_layer_offset_y = -v;
    if (read_token(tokens, 3, 3, "time of day", where, "BG", v)) bg.time_of_day = v;
    if (read_token(tokens, 4, 5, "particles", where, "BG", v)) bg.particles = v;
    if (read_token(tokens, 5, 4, "liquid layer", where, "BG", v)) bg.liquid_layer = v;
    if (read_token(tokens, 6, 0, "overlay clouds", where, "BG", v)) bg.overlay_clouds = v != 0;
}

}  // namespace kestrin
