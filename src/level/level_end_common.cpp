#include "level/level_end_common.h"

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/io/translation.h"
#include "player/player.h"

namespace kestrin {

using namespace eng;

Task wait_for_override_end() {
    AudioManager* audio = AudioManager::get();
    if (!audio || !audio->music_override_player || !audio->music_override_player->is_playing()) co_return;
    co_await signal_of(audio->music_override_player->finished);
}

std::string replace_placeholder(std::string text, const std::string& key, const std::string& value) {
    const std::string mark = "{" + key + "}";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}

std::string player_character_name() {
    Global* g = Global::get();
    const int idx = g ? g->get_player_characters()[0] : 0;
    const auto& names = Player::CHARACTERS();
    return tr(idx >= 0 && idx < int(names.size()) ? names[size_t(idx)] : names[0]);
}

}  // namespace kestrin
