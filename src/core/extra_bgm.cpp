/*
 * Chooses the track once, in _ready: the setting falls back to 1, and changing it later has no
 * effect here.
 */
#include "core/extra_bgm.h"

#include "core/music_setter.h"
#include "core/settings.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(ExtraBGM)

void ExtraBGM::bind(ClassBuilder<ExtraBGM>& b) {
    b.property("extra_track", &ExtraBGM::extra_track, PropertyHint::FILE, "*.json");
}

void ExtraBGM::_ready() {
    if (Settings::get_int("audio", "extra_bgm", 1) != 1) return;
    set_level_music(get_owner(), extra_track);
}

}  // namespace kestrin
