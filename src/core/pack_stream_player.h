// PackStreamPlayer: a non-positional sound player that follows the resource packs. Its getter
// remembers the stream it was given in its scene, and the player plays the enabled packs'
// version of it, looked up again when it becomes ready and at every level theme change (the
// pack page and the debug reload announce pack changes that way).
#pragma once

#include "assets/resource_getter.h"
#include "engine/audio/audio_stream_player.h"

namespace kestrin {

class PackStreamPlayer : public eng::AudioStreamPlayer {
    ENG_CLASS(PackStreamPlayer, eng::AudioStreamPlayer)
public:
    // Replaces the stream by the packs' version of the remembered one (a playing sound goes on
    // from the beginning with the new stream).
    void update_stream();

    void _ready() override;

    ResourceGetter getter;
};

}  // namespace kestrin
