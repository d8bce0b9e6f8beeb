#include "core/pack_stream_player.h"

#include "core/audio_manager.h"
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
    // Always from the packaged stream, so that a pack switched off gives the packaged sound back.
    if (!original_) original_ = get_stream();
    if (!original_) return;
    auto replaced = sound_packs::resource(original_);
    if (replaced && replaced != get_stream()) {
        bool was_playing = is_playing();
        set_stream(replaced);
        if (was_playing) play();
    }
}

}  // namespace kestrin
