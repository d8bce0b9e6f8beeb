#include "core/pack_stream_player.h"

#include "core/global.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(PackStreamPlayer)

void PackStreamPlayer::_ready() {
    AudioStreamPlayer::_ready();
    if (Global* g = Global::get()) g->level_theme_changed.connect(this, [this]() { update_stream(); });
    update_stream();
}

void PackStreamPlayer::update_stream() {
    if (!get_stream()) return;
    // The getter always resolves the stream it was first given, so a pack switched off gives
    // the packaged sound back.
    auto replaced = std::dynamic_pointer_cast<AudioStream>(getter.get_resource(get_stream()));
    if (!replaced || replaced == get_stream()) return;
    bool was_playing = is_playing();
    set_stream(replaced);
    if (was_playing) play();
}

}  // namespace kestrin
